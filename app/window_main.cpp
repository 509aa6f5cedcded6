// dogwatch: the game in a window.
#include "app/common/WindowGame.h"

int main(int argc, char** argv) {
    app::WindowOptions options;
    if (auto stop = app::parseWindowArgs(argc, argv, options)) return *stop;
    app::WindowGame game(options);
    return game.run();
}
