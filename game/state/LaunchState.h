#pragma once
// The game's process-wide state (plain statics, the ad singletons' registrations, the shared
// preference object) lives as long as the process. A program launches with it fresh; a process
// that runs many games (the tests, each headless run) puts it back here before each one.

namespace game {

// Every static of the game back to the value it has when the program starts.
void restoreLaunchState();

}  // namespace game
