/*
 * Writes the component reference as one Markdown string. A registry made just for this call is
 * filled with the engine's types and the game's scripts, and each type found in it becomes a
 * section in one of two groups, chosen by its script flag. Kinds, defaults and handlers come from
 * the registered type data, so a newly registered type appears without a change here.
 */
#include "app/common/ComponentList.h"

#include "engine/core/Registry.h"
#include "engine/runtime/EngineTypes.h"
#include "game/Registration.h"

namespace app {

namespace {

std::string kindOf(const dw::FieldInfo& f) {
    std::string kind = dw::fieldKindName(f.kind);
    if (f.kind == dw::FieldKind::List) kind += " of " + std::string(dw::fieldKindName(f.element));
    // For a list the component type follows the element's kind. Object and Transform fields leave
    // it out even when one is set.
    if (!f.componentType.empty() && f.kind != dw::FieldKind::Object && f.kind != dw::FieldKind::Transform)
        kind += " (" + f.componentType + ")";
    return kind;
}

std::string handlerOf(const dw::HandlerInfo& h) {
    switch (h.arg) {
        case dw::ArgKind::Integer: return "`" + h.name + "(int)`";
        case dw::ArgKind::Object: return "`" + h.name + "(object)`";
        case dw::ArgKind::None: break;
    }
    return "`" + h.name + "()`";
}

std::string section(const dw::TypeInfo& t) {
    std::string out = "### " + t.name + "\n\n";
    if (t.fields.empty()) {
        out += "No fields.\n";
    } else {
        // One new instance serves the whole table: each field's show reads its default from it. A
        // field without show gets an empty default cell.
        const auto made = t.make();
        out += "| field | kind | default |\n|---|---|---|\n";
        for (const dw::FieldInfo& f : t.fields)
            out += "| `" + f.name + "` | " + kindOf(f) + " | `" + (f.show ? f.show(*made) : "") + "` |\n";
    }
    if (!t.handlers.empty()) {
        out += "\nHandlers (for buttons, animation events and delayed calls):";
        for (size_t i = 0; i < t.handlers.size(); ++i) out += (i ? ", " : " ") + handlerOf(t.handlers[i]);
        out += ".\n";
    }
    return out + "\n";
}

}  // namespace

std::string listComponents() {
    dw::Registry registry;
    dw::registerEngineTypes(registry);
    game::registerGameScripts(registry);
    std::string engine, scripts;
    for (const std::string& name : registry.names()) {
        // Within each group the sections keep the order that names() gives.
        const dw::TypeInfo* t = registry.find(name);
        (t->isScript ? scripts : engine) += section(*t);
    }
    return "# Components\n\n"
           "Every component a scene file may carry, with its fields (their kinds and the values they\n"
           "have when a scene does not set them) and the handlers that buttons, animation events and\n"
           "delayed calls may name. Made by `dogwatch-sim --list-components`; `make components-doc`\n"
           "writes it here, and a test fails when it is out of date.\n\n"
           "## Engine components\n\n" + engine + "## Game scripts\n\n" + scripts;
}

}  // namespace app
