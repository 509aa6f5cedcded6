#include "engine/audio/AudioClip.h"

#include "engine/core/ReadFile.h"

#include "engine/audio/SoundDescription.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <fstream>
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

}  // namespace

const AudioClip* ClipLibrary::get(std::string_view name) {
    std::string key(name);
    std::replace(key.begin(), key.end(), ' ', '_');
    if (auto it = clips_.find(key); it != clips_.end()) return it->second.get();

    std::unique_ptr<AudioClip> clip;
    std::error_code ec;
    std::filesystem::path file = folder_ / (key + ".sound");
    if (validName(key) && std::filesystem::is_regular_file(file, ec)) {
        clip = std::make_unique<AudioClip>(loadSound(file, log_));
        clip->name = key;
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
