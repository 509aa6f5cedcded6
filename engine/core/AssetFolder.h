#pragma once
// Where the game's data lives: one folder holding scenes/ and assets/. Set once at start-up;
// every module that reads data (scenes, rigs, clips, sounds) asks here.
#include <filesystem>

namespace dw {

class AssetFolder {
public:
    void setRoot(std::filesystem::path root) { root_ = std::move(root); }
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path scenes() const { return root_ / "scenes"; }
    std::filesystem::path assets() const { return root_ / "assets"; }

private:
    std::filesystem::path root_;  // empty: relative to the working folder
};

}  // namespace dw
