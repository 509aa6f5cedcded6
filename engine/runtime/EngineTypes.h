#pragma once
// The engine's own component types, and the services every game starts with.
namespace dw {
class Engine;
class Registry;

void registerEngineTypes(Registry& registry);
// Registers the per-engine services, and the systems with the phases they run in (input,
// screen elements, scenes, tweens, physics, animation, audio, ads). Sound starts silent.
void startEngineServices(Engine& engine);
}  // namespace dw
