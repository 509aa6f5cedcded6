#pragma once
// What a rig or clip file reads into, kept for the whole process: every engine (one per game,
// and a test run or a benchmark makes many) meets the same files again. Keyed by the file's
// name and its text, so a file changed on disk is read anew and nothing at run time has to
// forget an entry. The lines a reading logged are kept with it and written again to each log
// that asks: every log reads as if the file were read there.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace dw::anim_detail {

template <class T>
class ReadOnce {
public:
    // The value for `key` (null when its reading had problems), read with `read` the first
    // time. Two threads asking at once may both read; the first to finish is kept (the
    // readings are the same).
    std::shared_ptr<const T> get(const std::string& key, Log& log,
                                 const std::function<std::optional<T>(Log&)>& read) {
        std::shared_ptr<const Entry> e;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (auto it = kept_.find(key); it != kept_.end()) e = it->second;
        }
        if (!e) {
            Log quiet;
            quiet.setEcho(false);
            auto fresh = std::make_shared<Entry>();
            if (auto value = read(quiet)) fresh->value = std::make_shared<const T>(std::move(*value));
            fresh->lines = quiet.lines();
            std::lock_guard<std::mutex> lock(mutex_);
            // Texts made up by tests and fuzzers come and go: past a bound, start again.
            if (bytes_ + key.size() > kMaxKeptBytes) {
                kept_.clear();
                bytes_ = 0;
            }
            auto [it, added] = kept_.emplace(key, std::move(fresh));
            if (added) bytes_ += key.size();
            e = it->second;
        }
        for (const std::string& line : e->lines) log.write(line);
        return e->value;
    }

    bool has(const std::string& key) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return kept_.count(key) > 0;
    }

private:
    static constexpr size_t kMaxKeptBytes = 16 * 1024 * 1024;
    struct Entry {
        std::shared_ptr<const T> value;
        std::vector<std::string> lines;
    };
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const Entry>> kept_;
    size_t bytes_ = 0;
};

}  // namespace dw::anim_detail
