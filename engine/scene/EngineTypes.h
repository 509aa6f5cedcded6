#pragma once
// The engine's own component types, and the services every game starts with.
namespace dw {
class Engine;
class Registry;

void registerEngineTypes(Registry& registry);
// Creates the per-engine services in their frame order (input, screen elements, physics,
// animation, audio, ads). `window` picks the real sound back end.
void startEngineServices(Engine& engine, bool window);
}  // namespace dw
