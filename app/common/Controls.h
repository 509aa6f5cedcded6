#pragma once
// What each key, button and finger does in the window: the one list that the window program's
// --help prints, and that the README's table and the manual page are checked against.
#include <string>

namespace app {

struct Control {
    const char* input;
    const char* action;
};

inline constexpr Control kControls[] = {
    {"touch, or the mouse", "the on-screen stick and buttons (the mouse is touch 0)"},
    {"arrows, WASD", "the stick; in the menus, move the focus between buttons"},
    {"Space", "hold boost"},
    {"Enter", "OK on the objective panel; in the menus, press the focused button"},
    {"Escape", "back: the pause menu, and again to resume; on the main menu, close the rate-us dialog, else quit"},
    {"game controller", "left stick, d-pad for the focus, A for OK, B for back, a shoulder for boost"},
    {"F11, Alt+Enter", "full screen"},
    {"F10", "save a screenshot (`dogwatch-0001.png`, ... next to the preference store)"},
    {"F3", "show the frame time"},
    {"M", "mute"},
};

// The list as --help shows it.
inline std::string controlsHelp() {
    std::string text = "\nControls:\n";
    for (const Control& c : kControls) {
        std::string input = c.input;
        text += "  " + input + std::string(input.size() < 22 ? 22 - input.size() : 1, ' ') + c.action + "\n";
    }
    return text;
}

}  // namespace app
