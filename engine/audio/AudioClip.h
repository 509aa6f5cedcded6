#pragma once
// Sound clips: mono samples synthesised from the .sound text files in assets/sounds/ (the
// format is described at the top of engine/audio/SoundParser.cpp and in
// assets/sounds/README.md), and a library that loads them by name on demand.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dw {

class Log;

// What a sound is for: its loudness target, and the bus it plays through.
enum class SoundKind { Effect, Voice, Music };

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    SoundKind kind = SoundKind::Effect;
    std::vector<float> samples;  // mono, in -1..1

    double length() const {
        return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
    }
    bool empty() const { return samples.empty(); }
};

// Makes a clip from the text of a .sound file. `sourceName` names the text in error lines
// ("bark.sound:3: ...") and, without folders and extension, becomes the clip's name. Any
// mistake in the text is logged with its line and gives an empty clip. Deterministic.
AudioClip synthesise(std::string_view text, std::string_view sourceName, Log& log);

// Reads and synthesises a .sound file; a file that cannot be read logs one line and gives an
// empty clip named after the file.
// Sound descriptions past this size are refused unread (the shipped ones are a few kB).
inline constexpr size_t kMaxSoundFileBytes = 1024 * 1024;
AudioClip loadSound(const std::filesystem::path& file, Log& log);

// The sounds of one folder, by name: get("bark") synthesises <folder>/bark.sound the first
// time it is asked for and keeps it. Spaces in a name stand for underscores ("menu music" is
// menu_music.sound). Clips stay where they are for the library's lifetime, so the pointers it
// hands out may be kept by sources and voices while it lives.
class ClipLibrary {
public:
    ClipLibrary(std::filesystem::path folder, Log& log);

    // The clip, or nullptr (and one log line, once per name) when the folder has no such sound.
    // A sound whose file has mistakes comes back as an empty clip, which plays as silence.
    const AudioClip* get(std::string_view name);

    // Names of the .sound files in the folder, sorted.
    std::vector<std::string> names() const;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    Log& log_;
    // nullptr: unknown. Clips are shared with every library of the process (see get()).
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips_;
};

}  // namespace dw
