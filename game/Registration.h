#pragma once
namespace dw {
class Registry;
}

namespace game {
// Names every script type of the game in the registry.
void registerGameScripts(dw::Registry& registry);
}  // namespace game
