#pragma once
// Reading a whole text file with a bound. Every reader of the game's files goes through this,
// so that a huge file, a device that never ends (/dev/zero) or a folder is refused with one
// clear reason instead of filling the memory.
#include <cstddef>
#include <filesystem>
#include <string>

namespace dw {

// Reads `file` into `out` when it holds at most `maxBytes` bytes. Otherwise returns false with
// `why` saying what is wrong ("cannot be opened", "is a folder", "is larger than 4194304
// bytes") and `tooLarge` set for the last; no more than maxBytes + 1 bytes are ever read.
bool readFileBounded(const std::filesystem::path& file, size_t maxBytes, std::string& out, std::string& why,
                     bool* tooLarge = nullptr);

}  // namespace dw
