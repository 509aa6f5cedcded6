#pragma once
// The preference store: typed integer and string values under string keys, kept in an SQLite
// file. Every write is committed before the setter returns, so it survives the process being
// killed; save() additionally checkpoints the write-ahead log and syncs the file to disk.
//
// A file that cannot be opened or does not hold a store is moved aside (NAME.corrupt-1,
// NAME.corrupt-2, ... never overwriting an earlier one) and a fresh store is started; if no
// file can be made at all the store lives in memory for this run. Either way one error line
// goes to the log and the game carries on.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dw {

class Log;

class Prefs {
public:
    Prefs(std::filesystem::path file, Log& log);
    ~Prefs();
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

    // Explicit flush: folds the write-ahead log into the main file and syncs it.
    void save();

    // Every key in key order: `"Key" = 12` or `"Key" = "text"` (quotes, backslashes and
    // control characters inside keys and texts are escaped).
    std::vector<std::string> dumpLines() const;

    // The file the store lives in; persistent() is false after falling back to memory.
    const std::filesystem::path& file() const { return file_; }
    bool persistent() const { return persistent_; }

    // --prefs PATH wins, then $DOGWATCH_PREFS, then $XDG_DATA_HOME/dogwatch/prefs.sqlite, then
    // $HOME/.local/share/dogwatch/prefs.sqlite (the data folder is created when missing).
    static std::filesystem::path defaultPath(const std::string* flagValue);

private:
    enum class Opened { Ok, ReadOnly, Invalid, Busy };
    Opened openFile(std::string& why);
    bool openReadOnly();
    bool checkStore(std::string& why);
    bool openMemory(sqlite3* copyFrom, std::string& why);
    bool prepareStatements(std::string& why);
    void closeDb();
    sqlite3_stmt* lookup(std::string_view key) const;
    void finishWrite(std::string_view key);

    std::filesystem::path file_;
    Log& log_;
    sqlite3* db_ = nullptr;
    bool persistent_ = false;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
    sqlite3_stmt* all_ = nullptr;
};

}  // namespace dw
