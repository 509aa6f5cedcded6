#pragma once
// Made sounds kept on disk between runs, so that a new process reads the long music in a few
// milliseconds instead of making it again. One file per sound, named after a hash of the
// sound's text and of the synthesiser's version; a file is used only if everything in it
// agrees with what the description says it must be (its length is never taken from the file),
// and a bad, short or foreign file is reported and replaced.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dw {

// Bump when the synthesiser's output changes for the same text: older files are then ignored.
inline constexpr uint32_t kSynthVersion = 1;
// What the files of made sound may take on disk (every sound of the game takes 15 MB).
inline constexpr uintmax_t kSoundCacheBytes = 64ull * 1024 * 1024;

uint64_t hashBytes(const void* data, size_t bytes, uint64_t seed = 0);

class SoundCache {
public:
    enum class Read { Missing, Good, Bad };

    explicit SoundCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The key of a sound's samples: its text and the synthesiser's version.
    static uint64_t keyOf(std::string_view text);
    std::filesystem::path fileFor(uint64_t key) const;

    // Fills `out` with the `frames` samples at `rate` stored for `key`. Bad: `why` says what
    // was wrong with the file that is there (the caller makes the sound and writes it anew).
    Read read(uint64_t key, size_t frames, int rate, std::vector<float>& out, std::string& why) const;
    // Writes through a temporary file, so a reader never meets half a file; false and `why`
    // when it cannot.
    bool write(uint64_t key, int rate, const std::vector<float>& samples, std::string& why) const;

    // Removes the files used longest ago (a good read counts as a use) until the folder's
    // files of made sound come to at most `maxBytes`: sounds whose text changed leave theirs.
    void prune(uintmax_t maxBytes) const;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// The process's cache of made sounds, used by every clip library; empty (the default) keeps
// none. The window sets it beside the preference store.
void setSoundCacheFolder(const std::filesystem::path& folder);
std::filesystem::path soundCacheFolder();

}  // namespace dw
