#include "engine/audio/AudioClip.h"

#include "engine/core/ReadFile.h"

#include "engine/audio/SoundCache.h"
#include "engine/audio/SoundDescription.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>  // the background renderer, where the build has threads

namespace dw {

namespace {

// The clip's name, rate and kind from its text, without its samples; false (and the lines
// saying why) when the text has mistakes.
bool describe(std::string_view text, std::string_view sourceName, Log& log, AudioClip& clip,
              sound::Description& description) {
    clip.name = std::filesystem::path(sourceName).stem().string();
    if (!sound::parse(text, sourceName, log, description)) {
        log.write(std::string(sourceName) + ": sound not made, it stays silent");
        return false;
    }
    clip.sampleRate = description.rate;
    clip.kind = description.kind;
    return true;
}

}  // namespace

AudioClip synthesise(std::string_view text, std::string_view sourceName, Log& log) {
    AudioClip clip;
    sound::Description description;
    if (describe(text, sourceName, log, clip, description)) clip.samples = sound::render(description);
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

// One sound of the process. `described` is complete before the sound is shared and never
// changes; `rendered` gets its samples once, and is handed out only after `state` is Ready
// (under `mutex`, which orders the samples' writing before every reading).
struct ClipLibrary::Made {
    enum class State { Waiting, Queued, Rendering, Ready };

    AudioClip described;
    AudioClip rendered;
    std::vector<std::string> lines;  // what its making wrote, for every log that asks for it
    std::unique_ptr<sound::Description> description;  // until rendered

    std::mutex mutex;
    std::condition_variable done;
    State state = State::Ready;

    uint64_t cacheKey = 0;
    std::vector<std::string> notes;  // what making the samples had to say (the disk cache)

    void render() {
        std::vector<float> samples;
        std::vector<std::string> said;
        const std::filesystem::path folder = soundCacheFolder();
        std::string why;
        SoundCache::Read read = SoundCache::Read::Missing;
        if (!folder.empty()) {
            read = SoundCache(folder).read(cacheKey, described.frameCount, described.sampleRate,
                                           samples, why);
            if (read == SoundCache::Read::Bad)
                said.push_back("sound cache: " + described.name + ": " +
                               SoundCache(folder).fileFor(cacheKey).filename().string() +
                               " ignored (" + why + "), made again");
        }
        if (read != SoundCache::Read::Good) {
            samples = sound::render(*description);
            // A folder that cannot be written is said once, not once per sound.
            static std::atomic<bool> writeFailed{false};
            if (!folder.empty()) {
                const SoundCache cache(folder);
                if (cache.write(cacheKey, described.sampleRate, samples, why)) cache.prune(kSoundCacheBytes);
                else if (!writeFailed.exchange(true))
                    said.push_back("sound cache: " + why + "; sounds are made again at every start");
            }
        }
        std::lock_guard<std::mutex> lock(mutex);
        rendered.samples = std::move(samples);
        notes = std::move(said);
        description.reset();
        state = State::Ready;
        done.notify_all();
    }

    // The clip with its samples: made here unless a render is already under way.
    const AudioClip& full() {
        std::unique_lock<std::mutex> lock(mutex);
        if (state == State::Waiting || state == State::Queued) {
            state = State::Rendering;
            lock.unlock();
            render();
            return rendered;
        }
        done.wait(lock, [this] { return state == State::Ready; });
        return rendered;
    }
};

namespace {

using Made = ClipLibrary::Made;

// A build without threads (the web page without pthreads) makes every sound at its first get().
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define DW_BACKGROUND_RENDERS 0
#else
#define DW_BACKGROUND_RENDERS 1
#endif

#if DW_BACKGROUND_RENDERS
// The process's one background renderer: sounds are made in the order they were prepared.
class Renderer {
public:
    static Renderer& instance() {
        static Renderer renderer;
        return renderer;
    }
    void queue(std::shared_ptr<Made> made) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(made));
        }
        wake_.notify_one();
    }
    ~Renderer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            jobs_.clear();
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

private:
    Renderer() {
        // The tables are made before this object, so they are taken down after its thread.
        sound::prepareTables();
        thread_ = std::thread([this] { run(); });
    }
    void run() {
        for (;;) {
            std::shared_ptr<Made> made;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                made = std::move(jobs_.front());
                jobs_.pop_front();
            }
            {
                std::lock_guard<std::mutex> lock(made->mutex);
                if (made->state != Made::State::Queued) continue;  // made meanwhile by a get()
                made->state = Made::State::Rendering;
            }
            made->render();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Made>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};
#endif

// Plain file names only: letters, digits, '_', '-' and '.', not starting with '.'.
bool validName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
    });
}

// Sounds are described and made once per process: every library (one per engine, and a test
// run or a benchmark makes many) meets the same files. Keyed by the file's name and text, so a
// file changed on disk is made anew. The lines a description wrote are kept with it and written
// again to each log that asks for it: every log reads as if the sound were made there.
std::shared_ptr<Made> madeOnce(const std::filesystem::path& file) {
    std::string body, why;
    if (!readFileBounded(file, kMaxSoundFileBytes, body, why)) {
        auto unread = std::make_shared<Made>();
        unread->described.name = file.stem().string();
        unread->rendered = unread->described;
        unread->lines.push_back("cannot read sound file " + file.string() + ": the file " + why);
        return unread;
    }
    const std::string key = file.string() + '\n' + body;
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<Made>> made;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (auto it = made.find(key); it != made.end()) return it->second;
    }
    Log quiet;
    quiet.setEcho(false);
    auto fresh = std::make_shared<Made>();
    auto description = std::make_unique<sound::Description>();
    fresh->cacheKey = SoundCache::keyOf(body);
    if (describe(body, file.string(), quiet, fresh->described, *description)) {
        fresh->described.frameCount = sound::frameCount(*description);
        if (fresh->described.frameCount > 0) {
            fresh->description = std::move(description);
            fresh->state = Made::State::Waiting;
        }
    }
    fresh->described.name = file.stem().string();
    fresh->rendered = fresh->described;
    fresh->lines = quiet.lines();
    std::lock_guard<std::mutex> lock(mutex);
    return made.emplace(key, std::move(fresh)).first->second;
}

std::string fileKey(std::string_view name) {
    std::string key(name);
    std::replace(key.begin(), key.end(), ' ', '_');
    return key;
}

}  // namespace

ClipLibrary::Entry* ClipLibrary::entry(std::string_view name, std::string& key) {
    key = fileKey(name);
    if (auto it = clips_.find(key); it != clips_.end()) return &it->second;
    Entry e;
    std::error_code ec;
    const std::filesystem::path file = folder_ / (key + ".sound");
    if (validName(key) && std::filesystem::is_regular_file(file, ec)) {
        e.made = madeOnce(file);
        for (const std::string& line : e.made->lines) log_.write(line);
    } else {
        log_.write("no sound named '" + std::string(name) + "' (" + key + ".sound is not there)");
    }
    return &clips_.emplace(key, std::move(e)).first->second;
}

const AudioClip* ClipLibrary::get(std::string_view name, Need need) {
    std::string key;
    Entry* e = entry(name, key);
    if (!e->made) return nullptr;
    if (need == Need::Length) return e->full ? e->full : &e->made->described;
    if (!e->full) {
        e->full = &e->made->full();
        for (const std::string& line : e->made->notes) log_.write(line);
    }
    return e->full;
}

void ClipLibrary::prepare(std::string_view name) {
#if !DW_BACKGROUND_RENDERS
    (void)name;
#else
    const std::string key = fileKey(name);
    // Asked for already: made or under way.
    if (clips_.count(key) || prepared_.count(key) || !validName(key)) return;
    prepared_.insert(key);
    std::error_code ec;
    const std::filesystem::path file = folder_ / (key + ".sound");
    if (!std::filesystem::is_regular_file(file, ec)) return;
    std::shared_ptr<Made> made = madeOnce(file);
    {
        std::lock_guard<std::mutex> lock(made->mutex);
        if (made->state != Made::State::Waiting) return;
        made->state = Made::State::Queued;
    }
    Renderer::instance().queue(std::move(made));
#endif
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
