#pragma once
// The reference of every component a scene file may carry: each registered type with its
// fields (name, kind, default) and its handlers, read from the registry itself.
#include <string>

namespace app {

// The reference as Markdown; docs/components.md is this text (`dogwatch-sim --list-components`).
std::string listComponents();

}  // namespace app
