#pragma once
// What a rig or clip file reads into, kept for the whole process: every engine (one per game,
// and a test run or a benchmark makes many) meets the same files again. Keyed by the file's
// name and its text, so a file changed on disk is read anew and nothing at run time has to
// forget an entry. The lines a reading logged are kept with it and written again to each log
// that asks: every log reads as if the file were read there.
#include <cstddef>
#include <functional>
#include <future>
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
    // time. One who asks while another reads the same key waits for that reading rather than
    // reading again (the loading scene's reading ahead and its own characters meet the same
    // rigs).
    std::shared_ptr<const T> get(const std::string& key, Log& log,
                                 const std::function<std::optional<T>(Log&)>& read) {
        std::shared_future<std::shared_ptr<const Entry>> pending;
        std::promise<std::shared_ptr<const Entry>> mine;
        bool reader = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (auto it = kept_.find(key); it != kept_.end()) {
                pending = it->second;
            } else {
                // Texts made up by tests and fuzzers come and go: past a bound, start again.
                if (bytes_ + key.size() > kMaxKeptBytes) {
                    kept_.clear();
                    bytes_ = 0;
                }
                pending = mine.get_future().share();
                kept_.emplace(key, pending);
                bytes_ += key.size();
                reader = true;
            }
        }
        if (reader) {
            try {
                Log quiet;
                quiet.setEcho(false);
                auto fresh = std::make_shared<Entry>();
                if (auto value = read(quiet)) fresh->value = std::make_shared<const T>(std::move(*value));
                fresh->lines = quiet.lines();
                mine.set_value(std::move(fresh));
            } catch (...) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    kept_.erase(key);  // the next asker tries again
                }
                mine.set_exception(std::current_exception());
                throw;
            }
        }
        const std::shared_ptr<const Entry> e = pending.get();
        for (const std::string& line : e->lines) log.write(line);
        return e->value;
    }

private:
    static constexpr size_t kMaxKeptBytes = 16 * 1024 * 1024;
    struct Entry {
        std::shared_ptr<const T> value;
        std::vector<std::string> lines;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_future<std::shared_ptr<const Entry>>> kept_;
    size_t bytes_ = 0;
};

}  // namespace dw::anim_detail
