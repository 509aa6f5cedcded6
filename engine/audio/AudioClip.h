#pragma once
// Sound clips: mono samples synthesised from the .sound text files in assets/sounds/ (the
// format is described at the top of engine/audio/SoundParser.cpp and in
// assets/sounds/README.md), and a library that loads them by name on demand.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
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
    // The length in samples of a clip known only by its description (no samples made: the
    // headless program needs lengths, not sound). 0 when the samples are there.
    size_t frameCount = 0;

    size_t frames() const { return samples.empty() ? frameCount : samples.size(); }
    double length() const {
        return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0.0;
    }
    bool empty() const { return frames() == 0; }
    bool hasSamples() const { return !samples.empty(); }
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
//
// A sound is made once per process, whichever library asks. Its length comes from its
// description, so asking for the length only (Need::Length) never waits for samples; prepare()
// makes the samples on a background thread (in builds without threads, at the first get()).
class ClipLibrary {
public:
    enum class Need { Samples, Length };

    ClipLibrary(std::filesystem::path folder, Log& log);

    // The clip, or nullptr (and one log line, once per name) when the folder has no such sound.
    // A sound whose file has mistakes comes back as an empty clip, which plays as silence.
    // With Need::Samples the clip has its samples (waiting for a render under way, or making
    // them here); with Need::Length it may have none, only its length (frames()).
    const AudioClip* get(std::string_view name, Need need = Need::Samples);

    // Starts making the sound's samples in the background and returns at once. Writes nothing
    // to the log (get() writes what the sound's making has to say); unknown names are ignored.
    void prepare(std::string_view name);

    // Names of the .sound files in the folder, sorted.
    std::vector<std::string> names() const;

    const std::filesystem::path& folder() const { return folder_; }

    struct Made;  // a sound of the process: see AudioClip.cpp

private:
    struct Entry {
        std::shared_ptr<Made> made;  // nullptr: no such sound
        const AudioClip* full = nullptr;
    };
    Entry* entry(std::string_view name, std::string& key);

    std::filesystem::path folder_;
    Log& log_;
    std::map<std::string, Entry, std::less<>> clips_;
    std::set<std::string, std::less<>> prepared_;
};

}  // namespace dw
