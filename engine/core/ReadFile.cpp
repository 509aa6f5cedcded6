/*
 * Copies a file into a string in chunks, counting bytes as they arrive, and leaves the string
 * empty whenever it reports failure.
 */
#include "engine/core/ReadFile.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace dw {

bool readFileBounded(const std::filesystem::path& file, size_t maxBytes, std::string& out, std::string& why,
                     bool* tooLarge) {
    out.clear();
    if (tooLarge) *tooLarge = false;
    std::error_code ec;
    // On POSIX systems fopen can succeed on a folder and only the read fails, so folders are ruled
    // out first.
    if (std::filesystem::is_directory(file, ec)) {
        why = "is a folder";
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!f) {
        why = "cannot be opened";
        return false;
    }
    // The size the file claims is only a hint (devices and pipes claim 0): the bound is kept
    // by counting what arrives.
    char buf[65536];
    while (true) {
        // One byte past the limit is requested: with maxBytes 10 it asks for 11, so 10 bytes is a
        // short read and passes, while 11 is refused.
        const size_t want = std::min(sizeof buf, maxBytes + 1 - out.size());
        const size_t got = std::fread(buf, 1, want, f.get());
        out.append(buf, got);
        if (out.size() > maxBytes) {
            out.clear();
            out.shrink_to_fit();
            why = "is larger than " + std::to_string(maxBytes) + " bytes";
            if (tooLarge) *tooLarge = true;
            return false;
        }
        if (got < want) break;
    }
    // A short read means either end of file or an error.
    if (std::ferror(f.get())) {
        out.clear();
        why = "cannot be read";
        return false;
    }
    return true;
}

}  // namespace dw
