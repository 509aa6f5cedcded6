#pragma once
// The preference store: typed integer and string values under string keys, kept in an SQLite
// file. Every write is committed before the setter returns, so it survives the process being
// killed; save() additionally checkpoints the write-ahead log and syncs the file to disk.
//
// The file is checked in full when it opens (the whole store is a few kilobytes). A file that
// cannot be opened, does not hold a store or fails the check is moved aside (NAME.corrupt-1,
// NAME.corrupt-2, ... never overwriting an earlier one) and a fresh store is started, carrying
// over the rows that can still be read; if no file can be made at all the store lives in memory
// for this run. Either way one error line goes to the log and the game carries on. An empty
// file left by a failed start is removed, never moved aside.
//
// A write that fails after the store opened (a full disk) is kept in memory, so the game reads
// it back for the rest of the session, and retried with the next write, at save(), when the
// game goes to the background and by retryPending(). Until a retry succeeds notice() holds the
// line to show the player ("Progress could not be saved: disk full"); it is also logged once.
// A store that had to live in memory from the start (a full disk, a read-only or locked file)
// holds such a notice for the whole run beside its one error line.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dw {

class Log;

class Prefs : public System {
public:
    Prefs(std::filesystem::path file, Log& log);
    ~Prefs() override;
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // Absent keys and keys holding the other type read as the default (0 or "").
    int getInt(std::string_view key) const { return getInt(key, 0); }
    int getInt(std::string_view key, int def) const;
    std::string getString(std::string_view key) const { return getString(key, std::string()); }
    std::string getString(std::string_view key, std::string def) const;

    void setInt(std::string_view key, int32_t value);
    void setString(std::string_view key, std::string_view value);
    bool hasKey(std::string_view key) const;

    // Explicit flush: writes what is pending, folds the write-ahead log into the main file and
    // syncs it.
    void save();

    // Where the file is only a copy in memory (the web page's, kept in IndexedDB), the
    // platform copies it out after each commit and at save(), before the write returns; a
    // false answer (with why) counts as a failed write: the values stay pending and the
    // player is told, as on a full disk. Not called while the store lives in memory.
    using CopyOut = std::function<bool(std::string& why)>;
    void setCopyOut(CopyOut copyOut) { copyOut_ = std::move(copyOut); }

    // Tries again to write the values that a failed write left in memory; true when nothing is
    // pending any more.
    bool retryPending();
    // Empty while everything is saved; otherwise the short line the player is shown.
    const std::string& notice() const { return notice_; }
    size_t pendingCount() const { return pending_.size(); }

    // Going to the background is when a phone may stop the game: a last try to save.
    void appPause(bool paused) override {
        if (paused) retryPending();
    }

    // Every key in key order: `"Key" = 12` or `"Key" = "text"` (quotes, backslashes and
    // control characters inside keys and texts are escaped).
    std::vector<std::string> dumpLines() const;

    // The file the store lives in; persistent() is false after falling back to memory.
    const std::filesystem::path& file() const { return file_; }
    bool persistent() const { return persistent_; }

    // --prefs PATH wins, then $DOGWATCH_PREFS, then $XDG_DATA_HOME/dogwatch/prefs.sqlite, then
    // $HOME/.local/share/dogwatch/prefs.sqlite (the data folder is created when missing).
    static std::filesystem::path defaultPath(const std::string* flagValue);

    struct Row {
        std::string key;
        bool isInt = false;
        int64_t number = 0;
        std::string text;
    };

private:
    enum class Opened { Ok, ReadOnly, Invalid, Busy };
    Opened openFile(std::string& why);
    bool openReadOnly();
    bool checkStore(std::string& why);
    bool openMemory(sqlite3* copyFrom, std::string& why);
    bool prepareStatements(std::string& why);
    void closeDb();
    sqlite3_stmt* lookup(std::string_view key) const;
    void write(Row row);
    bool storeRows(const std::vector<const Row*>& rows, int& rc, std::string& why);
    const Row* pendingRow(std::string_view key) const;
    std::string moveAsideAndStartFresh(const std::string& why);

    std::filesystem::path file_;
    Log& log_;
    sqlite3* db_ = nullptr;
    bool persistent_ = false;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
    sqlite3_stmt* all_ = nullptr;
    // Values whose write did not reach the file yet, by key.
    std::map<std::string, Row, std::less<>> pending_;
    std::string notice_;
    CopyOut copyOut_;
};

}  // namespace dw
