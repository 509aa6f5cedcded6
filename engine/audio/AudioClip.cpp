#include "engine/audio/AudioClip.h"

#include "engine/core/ReadFile.h"

#include "engine/audio/SoundDescription.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

namespace dw {

AudioClip synthesise(std::string_view text, std::string_view sourceName, Log& log) {
    AudioClip clip;
    clip.name = std::filesystem::path(sourceName).stem().string();
    sound::Description description;
    if (!sound::parse(text, sourceName, log, description)) {
        log.write(std::string(sourceName) + ": sound not made, it stays silent");
        return clip;
    }
    clip.sampleRate = description.rate;
    clip.kind = description.kind;
    clip.samples = sound::render(description);
    return clip;
}

AudioClip loadSound(const std::filesystem::path& file, Log& log) {
    std::string text, why;
    if (!readFileBounded(file, kMaxSoundFileBytes, text, why)) {
        log.write("cannot read sound file " + file.string() + ": the file " + why);
        AudioClip clip;
        clip.name = file.stem().string();
        return clip;
    }
    return synthesise(text, file.string(), log);
}

ClipLibrary::ClipLibrary(std::filesystem::path folder, Log& log)
    : folder_(std::move(folder)), log_(log) {}

namespace {

// Plain file names only: letters, digits, '_', '-' and '.', not starting with '.'.
bool validName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
    });
}

// Sounds are synthesised once per process: every library (one per engine, and a test run or a
// benchmark makes many) meets the same files. Keyed by the file's name and text, so a file
// changed on disk is made anew. The lines a synthesis wrote are kept with its clip and written
// again to each log that asks for it: every log reads as if the sound were made there.
std::shared_ptr<const AudioClip> madeOnce(const std::filesystem::path& file, Log& log) {
    struct Made {
        AudioClip clip;
        std::vector<std::string> lines;
    };
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) return std::make_shared<const AudioClip>(loadSound(file, log));
    const std::string body = text.str();
    const std::string key = file.string() + '\n' + body;
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Made>> made;
    std::shared_ptr<const Made> m;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (auto it = made.find(key); it != made.end()) m = it->second;
    }
    if (!m) {
        Log quiet;
        quiet.setEcho(false);
        auto fresh = std::make_shared<Made>();
        fresh->clip = synthesise(body, file.string(), quiet);
        fresh->clip.name = file.stem().string();
        fresh->lines = quiet.lines();
        std::lock_guard<std::mutex> lock(mutex);
        m = made.emplace(key, std::move(fresh)).first->second;
    }
    for (const std::string& line : m->lines) log.write(line);
    return std::shared_ptr<const AudioClip>(m, &m->clip);
}

}  // namespace

const AudioClip* ClipLibrary::get(std::string_view name) {
    std::string key(name);
    std::replace(key.begin(), key.end(), ' ', '_');
    if (auto it = clips_.find(key); it != clips_.end()) return it->second.get();

    std::shared_ptr<const AudioClip> clip;
    std::error_code ec;
    std::filesystem::path file = folder_ / (key + ".sound");
    if (validName(key) && std::filesystem::is_regular_file(file, ec)) {
        clip = madeOnce(file, log_);
    } else {
        log_.write("no sound named '" + std::string(name) + "' (" + key + ".sound is not there)");
    }
    const AudioClip* result = clip.get();
    clips_.emplace(std::move(key), std::move(clip));
    return result;
}

std::vector<std::string> ClipLibrary::names() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end;
         it.increment(ec)) {
        const auto& path = it->path();
        if (path.extension() == ".sound" && validName(path.stem().string()))
            out.push_back(path.stem().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace dw
