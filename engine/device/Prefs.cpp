#include "engine/device/Prefs.h"

#include <sqlite3.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include "engine/core/CharConv.h"
#include "engine/core/Log.h"

namespace dw {

namespace fs = std::filesystem;

namespace {

// Marks a file as one of our stores ("DWPF"); a database without it is someone else's.
constexpr int kApplicationId = 0x44575046;

// The value column has no declared type, so integers and texts keep their own kinds.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID";

// Files SQLite keeps beside the main file; they travel with it when it is moved aside.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// Resets a cached statement and drops its bindings when the call that used it ends.
struct StatementUse {
    sqlite3_stmt* stmt;
    ~StatementUse() {
        if (stmt) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    }
};

std::string quotedText(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

std::string columnText(sqlite3_stmt* stmt, int col) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    if (!text) return {};
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
}

// Runs a statement that yields at most one interesting row; the first column of the first
// row lands in `first`. Returns the SQLite result code of the run.
int runSingle(sqlite3* db, const char* sql, std::string* first = nullptr) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    bool gotRow = false;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!gotRow && first) *first = columnText(stmt, 0);
        gotRow = true;
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool isBusy(int rc) {
    rc &= 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

fs::path withSuffix(const fs::path& file, std::string_view suffix) {
    fs::path out = file;
    out += std::string(suffix);
    return out;
}

bool pathTaken(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Makes `folder` and its missing parents, each the player's alone (0700) as the XDG base
// directory rules ask of a data folder; folders that were there already keep their modes.
void makePrivateFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    for (fs::path p = folder; !p.empty() && !pathTaken(p); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    std::error_code ec;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (fs::create_directory(*it, ec)) fs::permissions(*it, fs::perms::owner_all, fs::perm_options::replace, ec);
}

// Moves `file` (and SQLite's companion files) to the first NAME.corrupt-N that no earlier
// move has used. Returns the new name, or an empty path with `why` filled in.
fs::path moveAside(const fs::path& file, std::string& why) {
    for (int n = 1; n < 100000; ++n) {
        fs::path target = withSuffix(file, ".corrupt-" + std::to_string(n));
        bool taken = pathTaken(target);
        for (const char* companion : kCompanions) taken = taken || pathTaken(withSuffix(target, companion));
        if (taken) continue;
        std::error_code ec;
        fs::rename(file, target, ec);
        if (ec) {
            why = ec.message();
            return {};
        }
        for (const char* companion : kCompanions) {
            fs::path from = withSuffix(file, companion);
            if (!pathTaken(from)) continue;
            fs::rename(from, withSuffix(target, companion), ec);
            // A leftover log beside a fresh store would be replayed into it: drop it instead.
            if (ec) fs::remove(from, ec);
        }
        return target;
    }
    why = "no free name to move it to";
    return {};
}

// Bytes 18 and 19 of an SQLite file name the format it is written and read in (1 or 2). A
// larger number, which no writer of ours makes, opens read-only or not at all: in our store
// it is damage, and a store taken for read-only would drop every write of the session.
bool unknownFormat(const fs::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    unsigned char header[20] = {};
    const size_t got = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    static const char magic[] = "SQLite format 3";
    return got == sizeof header && std::memcmp(header, magic, sizeof magic) == 0 && (header[18] > 2 || header[19] > 2);
}

// The bytes of the file and its companions; a file that cannot be sized counts as not empty.
bool leftEmpty(const fs::path& file) {
    for (const char* suffix : {"", "-wal", "-journal"}) {
        const fs::path p = suffix[0] ? withSuffix(file, suffix) : file;
        std::error_code ec;
        if (!suffix[0] || pathTaken(p)) {
            const auto size = fs::file_size(p, ec);
            if (ec || size != 0) return false;
        }
    }
    return true;
}

// A URI naming the file for sqlite3_open_v2 with SQLITE_OPEN_URI (every unusual byte escaped).
std::string fileUri(const fs::path& file) {
    std::string uri = "file:";
    for (unsigned char c : file.string()) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            uri += buf;
        }
    }
    return uri;
}

// What could still be read from a damaged store: its rows in table order, and a word on
// what was lost. Returns false when the file holds no readable table of ours at all.
struct Salvage {
    std::vector<Prefs::Row> rows;
    std::vector<std::string> unreadable;  // keys whose values have no usable type
    bool cutShort = false;                // the scan stopped at damage
};

bool salvageRows(const fs::path& file, Salvage& out) {
    sqlite3* db = nullptr;
    // Read-only and immutable: nothing about the damaged file changes, not even its log.
    const std::string name = fileUri(file) + "?immutable=1";
    if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_stmt* stmt = nullptr;
    bool found = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &stmt, nullptr) == SQLITE_OK &&
                 sqlite3_column_count(stmt) == 2;
    if (found) {
        int rc;
        // A damaged page can make a scan loop between pages; the store never holds this many.
        constexpr int kMaxRows = 100000;
        int seen = 0;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW && ++seen <= kMaxRows) {
            if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) {
                out.cutShort = true;
                continue;
            }
            Prefs::Row row;
            row.key = columnText(stmt, 0);
            switch (sqlite3_column_type(stmt, 1)) {
                case SQLITE_INTEGER: {
                    const sqlite3_int64 v = sqlite3_column_int64(stmt, 1);
                    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
                        out.unreadable.push_back(row.key);
                        continue;
                    }
                    row.isInt = true;
                    row.number = v;
                    break;
                }
                case SQLITE_TEXT: row.text = columnText(stmt, 1); break;
                default: out.unreadable.push_back(row.key); continue;
            }
            out.rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) out.cutShort = true;
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return found;
}

std::string salvageNote(const Salvage& s) {
    std::string note = "; carried over " + std::to_string(s.rows.size()) + " value" + (s.rows.size() == 1 ? "" : "s");
    std::string lost;
    for (size_t i = 0; i < s.unreadable.size() && i < 8; ++i) lost += (lost.empty() ? "" : ", ") + quotedText(s.unreadable[i]);
    if (s.unreadable.size() > 8) lost += " and " + std::to_string(s.unreadable.size() - 8) + " more";
    if (s.cutShort) lost += std::string(lost.empty() ? "" : ", ") + "whatever stood past the damage";
    return note + ", lost " + (lost.empty() ? "none that could be seen" : lost);
}

// The player's words when the store could not be opened for writing at all.
std::string openNotice(const std::string& why, const std::string& otherwise) {
    if (why.find("disk is full") != std::string::npos) return "Progress could not be saved: disk full";
    return "Progress could not be saved: " + otherwise;
}

// The player's words for a failed write.
std::string noticeFor(int rc) {
    switch (rc & 0xff) {
        case SQLITE_FULL: return "Progress could not be saved: disk full";
        case SQLITE_READONLY:
        case SQLITE_PERM: return "Progress could not be saved: the save file is read-only";
        default: return "Progress could not be saved: write error";
    }
}

}  // namespace

Prefs::Prefs(fs::path file, Log& log) : file_(std::move(file)), log_(log) {
    std::string why;
    Opened opened = openFile(why);
    if (opened == Opened::Ok) {
        persistent_ = true;
        return;
    }

    const std::string name = file_.string();
    std::string line;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file_, ec);
    const bool isFile = fs::is_regular_file(status) || fs::is_symlink(status);

    // A good store that cannot be written (read-only file or folder) is never moved aside:
    // its values are kept for this run and changes live in memory.
    if (opened == Opened::ReadOnly || (opened == Opened::Invalid && isFile && openReadOnly())) {
        sqlite3* source = db_;
        db_ = nullptr;
        std::string copyWhy;
        const std::string reason = why.empty() ? "" : " (" + why + ")";
        if (openMemory(source, copyWhy)) {
            line = "prefs error: cannot write " + name + reason +
                   "; its values are kept and changes stay in memory for this run";
        } else {
            line = "prefs error: cannot write " + name + reason + " nor copy it (" + copyWhy +
                   "); using an empty store in memory";
        }
        sqlite3_close_v2(source);
        log_.write(line);
        notice_ = openNotice(why, "the save file cannot be written");
        return;
    }

    std::string memWhy;
    std::error_code linkEc;
    if (opened == Opened::Busy) {
        // Another program holds the file; it is not damaged, so it stays where it is.
        line = "prefs error: " + name + " is locked by another program (" + why +
               "); using a store in memory for this run";
    } else if (fs::is_symlink(status) && !fs::exists(fs::status(file_, linkEc))) {
        // The player's link is theirs: it is neither renamed nor replaced by a file.
        line = "prefs error: " + name + " is a symbolic link to a missing file (" +
               fs::read_symlink(file_, linkEc).string() + "); using a store in memory";
    } else if (!fs::exists(status)) {
        line = "prefs error: cannot create " + name + " (" + why + "); using a store in memory";
    } else if (!isFile) {
        line = "prefs error: " + name + " is not a file (" + why + "); using a store in memory";
    } else if (fs::is_regular_file(status) && leftEmpty(file_)) {
        // Nothing was ever stored in it (the start failed, say on a full disk): there is
        // nothing to keep, so no .corrupt file is made of it.
        closeDb();
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            fs::remove(suffix[0] ? withSuffix(file_, suffix) : file_, linkEc);
        line = "prefs error: cannot create " + name + " (" + why + "); using a store in memory";
    } else {
        closeDb();
        line = moveAsideAndStartFresh(why);
        if (persistent_) {
            log_.write(line);
            return;
        }
    }
    closeDb();
    if (!openMemory(nullptr, memWhy)) line += " (memory store failed too: " + memWhy + ")";
    log_.write(line);
    // Nothing of this session reaches the disk: the player is told so, as after a failed write.
    notice_ = openNotice(why, opened == Opened::Busy ? "the save file is in use" : "the save file cannot be made");
}

// Moves the damaged file aside and starts a fresh store with whatever rows can still be read.
// Returns the log line; persistent_ tells whether the fresh store stands.
std::string Prefs::moveAsideAndStartFresh(const std::string& why) {
    const std::string name = file_.string();
    Salvage salvage;
    const bool readable = salvageRows(file_, salvage);
    std::string moveWhy;
    fs::path target = moveAside(file_, moveWhy);
    if (target.empty()) {
        return "prefs error: " + name + " is not a valid preference store (" + why +
               ") and cannot be moved aside (" + moveWhy + "); using a store in memory";
    }
    std::string freshWhy;
    if (openFile(freshWhy) != Opened::Ok) {
        closeDb();
        return "prefs error: " + name + " is not a valid preference store (" + why + "); moved it to " +
               target.string() + " but cannot start a fresh store (" + freshWhy + "); using a store in memory";
    }
    persistent_ = true;
    std::string line = "prefs error: " + name + " is not a valid preference store (" + why + "); moved it to " +
                       target.string() + " and started a fresh store";
    if (!readable) return line;
    std::vector<const Row*> rows;
    for (const Row& r : salvage.rows) rows.push_back(&r);
    int rc = SQLITE_OK;
    std::string storeWhy;
    if (!rows.empty() && !storeRows(rows, rc, storeWhy)) {
        // Kept in memory like any failed write; the next write tries again.
        for (const Row& r : salvage.rows) pending_[r.key] = r;
        notice_ = noticeFor(rc);
        line += "; the values read from it could not be stored yet (" + storeWhy + ")";
    }
    return line + salvageNote(salvage);
}

Prefs::~Prefs() {
    // A last, silent try (the log may be gone by now): space may have come back.
    if (!pending_.empty() && set_) {
        std::vector<const Row*> rows;
        for (const auto& [key, row] : pending_) rows.push_back(&row);
        int rc = SQLITE_OK;
        std::string why;
        storeRows(rows, rc, why);
    }
    closeDb();
}

void Prefs::closeDb() {
    for (sqlite3_stmt** stmt : {&get_, &set_, &all_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

Prefs::Opened Prefs::openFile(std::string& why) {
    closeDb();
    std::error_code ec;
    if (file_.has_parent_path()) makePrivateFolders(file_.parent_path());

    const bool created = !pathTaken(file_);
    int rc = sqlite3_open_v2(file_.string().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    // A new store is readable by the player alone (SQLite gives its logs the store's mode).
    if (rc == SQLITE_OK && created && pathTaken(file_))
        fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    if (rc != SQLITE_OK) {
        why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        closeDb();
        return Opened::Invalid;
    }
    sqlite3_extended_result_codes(db_, 1);
    if (unknownFormat(file_)) {
        why = "damaged: unknown file format number in its header";
        return Opened::Invalid;
    }
    // Another copy of the game may hold the file for a moment (a write, a checkpoint).
    sqlite3_busy_timeout(db_, 1000);

    // Damage and foreign files show up here: garbage is "not a database", a torn page or a key
    // out of order fails the check. The full check also compares keys with their order, which
    // the quick one does not: a store with one flipped key byte would open and then lose
    // writes to keys it cannot find.
    std::string verdict;
    rc = runSingle(db_, "PRAGMA integrity_check(1)", &verdict);
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        return isBusy(rc) ? Opened::Busy : Opened::Invalid;
    }
    if (verdict != "ok") {
        why = "damaged: " + verdict;
        return Opened::Invalid;
    }
    std::string objects;
    rc = runSingle(db_, "SELECT count(*) FROM sqlite_schema", &objects);
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        return isBusy(rc) ? Opened::Busy : Opened::Invalid;
    }
    // Nothing in a file is changed before it is known to be ours (or empty).
    const bool empty = objects == "0";
    if (!empty && !checkStore(why)) return Opened::Invalid;
    if (sqlite3_db_readonly(db_, "main") == 1) {
        if (!empty) return Opened::ReadOnly;
        why = "read-only and empty";
        return Opened::Invalid;
    }

    // The write-ahead log keeps a commit intact through a killed process; the file is synced
    // at checkpoints (and so by save()).
    std::string mode;
    rc = runSingle(db_, "PRAGMA journal_mode=WAL", &mode);
    if (isBusy(rc)) {
        why = sqlite3_errmsg(db_);
        return Opened::Busy;
    }
    runSingle(db_, mode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");

    if (empty) {
        // A new file: lay out the store in one transaction.
        const std::string layout = "BEGIN IMMEDIATE;"
                                   "PRAGMA application_id=" + std::to_string(kApplicationId) + ";" +
                                   kCreateTable + ";COMMIT;";
        rc = sqlite3_exec(db_, layout.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            why = sqlite3_errmsg(db_);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return isBusy(rc) ? Opened::Busy : Opened::Invalid;
        }
    }
    if (!checkStore(why) || !prepareStatements(why)) return Opened::Invalid;
    return Opened::Ok;
}

// Opens the file for reading only and keeps it open when it holds one of our stores. The
// second try ignores the write-ahead log, which cannot be read when its folder is read-only.
bool Prefs::openReadOnly() {
    if (unknownFormat(file_)) return false;
    const std::string uri = fileUri(file_);
    for (const char* options : {"", "?immutable=1"}) {
        closeDb();
        const std::string name = uri + options;
        if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
            continue;
        }
        std::string verdict, objects, why;
        if (runSingle(db_, "PRAGMA integrity_check(1)", &verdict) == SQLITE_OK && verdict == "ok" &&
            runSingle(db_, "SELECT count(*) FROM sqlite_schema", &objects) == SQLITE_OK && objects != "0" &&
            checkStore(why)) {
            return true;
        }
    }
    closeDb();
    return false;
}

// True when the open database is laid out as one of our stores.
bool Prefs::checkStore(std::string& why) {
    std::string id;
    if (runSingle(db_, "PRAGMA application_id", &id) != SQLITE_OK || id != std::to_string(kApplicationId)) {
        why = "not a preference store";
        return false;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid", -1, &stmt,
                           nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        return false;
    }
    std::string layout;
    while (sqlite3_step(stmt) == SQLITE_ROW) layout += columnText(stmt, 0) + ":" + columnText(stmt, 1) + ";";
    sqlite3_finalize(stmt);
    if (layout != "key:1;value:0;") {
        why = "unexpected layout of table prefs";
        return false;
    }
    return true;
}

bool Prefs::openMemory(sqlite3* copyFrom, std::string& why) {
    closeDb();
    int rc = sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        why = sqlite3_errstr(rc);
        closeDb();
        return false;
    }
    if (copyFrom) {
        sqlite3_backup* backup = sqlite3_backup_init(db_, "main", copyFrom, "main");
        rc = sqlite3_errcode(db_);
        if (backup) {
            sqlite3_backup_step(backup, -1);
            rc = sqlite3_backup_finish(backup);
        }
        if (rc != SQLITE_OK) {
            why = sqlite3_errstr(rc);
            std::string ignored;
            openMemory(nullptr, ignored);  // still give the game an empty store to write to
            return false;
        }
    } else {
        rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            why = sqlite3_errmsg(db_);
            closeDb();
            return false;
        }
    }
    if (!prepareStatements(why)) {
        closeDb();
        return false;
    }
    return true;
}

bool Prefs::prepareStatements(std::string& why) {
    struct Entry {
        sqlite3_stmt** stmt;
        const char* sql;
    };
    const Entry entries[] = {
        {&get_, "SELECT value FROM prefs WHERE key = ?1"},
        {&set_, "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
        {&all_, "SELECT key, value FROM prefs ORDER BY key"},
    };
    for (const Entry& e : entries) {
        if (sqlite3_prepare_v3(db_, e.sql, -1, SQLITE_PREPARE_PERSISTENT, e.stmt, nullptr) != SQLITE_OK) {
            why = sqlite3_errmsg(db_);
            return false;
        }
    }
    return true;
}

// Steps the lookup statement for `key`: returns it positioned on the row, or null when the key
// is absent (or the read failed, which is logged). The caller resets it.
sqlite3_stmt* Prefs::lookup(std::string_view key) const {
    if (!get_) return nullptr;
    sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(get_);
    if (rc == SQLITE_ROW) return get_;
    if (rc != SQLITE_DONE) log_.write("prefs error: cannot read " + quotedText(key) + ": " + sqlite3_errmsg(db_));
    return nullptr;
}

const Prefs::Row* Prefs::pendingRow(std::string_view key) const {
    auto it = pending_.find(key);
    return it == pending_.end() ? nullptr : &it->second;
}

int Prefs::getInt(std::string_view key, int def) const {
    if (const Row* r = pendingRow(key)) return r->isInt ? static_cast<int>(r->number) : def;
    StatementUse use{get_};
    sqlite3_stmt* row = lookup(key);
    if (!row || sqlite3_column_type(row, 0) != SQLITE_INTEGER) return def;
    sqlite3_int64 v = sqlite3_column_int64(row, 0);
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return def;
    return static_cast<int>(v);
}

std::string Prefs::getString(std::string_view key, std::string def) const {
    if (const Row* r = pendingRow(key)) return r->isInt ? def : r->text;
    StatementUse use{get_};
    sqlite3_stmt* row = lookup(key);
    if (!row || sqlite3_column_type(row, 0) != SQLITE_TEXT) return def;
    return columnText(row, 0);
}

bool Prefs::hasKey(std::string_view key) const {
    if (pendingRow(key)) return true;
    StatementUse use{get_};
    return lookup(key) != nullptr;
}

void Prefs::setInt(std::string_view key, int32_t value) {
    Row row;
    row.key = std::string(key);
    row.isInt = true;
    row.number = value;
    write(std::move(row));
}

void Prefs::setString(std::string_view key, std::string_view value) {
    Row row;
    row.key = std::string(key);
    row.text = std::string(value);
    write(std::move(row));
}

// The value joins whatever is pending and all of it is written together.
void Prefs::write(Row row) {
    if (!set_) return;
    if (pending_.empty()) {
        int rc = SQLITE_OK;
        std::string why;
        if (storeRows({&row}, rc, why)) return;
        const std::string key = row.key;
        pending_[key] = std::move(row);
        if (notice_.empty()) {
            notice_ = noticeFor(rc);
            log_.write("prefs error: cannot store " + quotedText(key) + ": " + why +
                       "; kept in memory for this session and tried again at the next write");
            log_.write(notice_);
        }
        return;
    }
    pending_[row.key] = std::move(row);
    retryPending();
}

// Writes the rows in one transaction (a lone row commits on its own); on failure nothing of
// them is in the file and rc/why say why.
bool Prefs::storeRows(const std::vector<const Row*>& rows, int& rc, std::string& why) {
    const bool batch = rows.size() > 1;
    if (batch && (rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)) != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        return false;
    }
    for (const Row* r : rows) {
        StatementUse use{set_};
        sqlite3_bind_text(set_, 1, r->key.data(), static_cast<int>(r->key.size()), SQLITE_STATIC);
        if (r->isInt) sqlite3_bind_int64(set_, 2, r->number);
        else sqlite3_bind_text(set_, 2, r->text.data(), static_cast<int>(r->text.size()), SQLITE_STATIC);
        rc = sqlite3_step(set_);
        if (rc != SQLITE_DONE) {
            why = sqlite3_errmsg(db_);
            if (batch) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    if (batch && (rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    if (copyOut_ && persistent_ && !copyOut_(why)) {
        rc = SQLITE_IOERR;
        return false;
    }
    rc = SQLITE_OK;
    return true;
}

bool Prefs::retryPending() {
    if (pending_.empty()) return true;
    if (!set_) return false;
    std::vector<const Row*> rows;
    for (const auto& [key, row] : pending_) rows.push_back(&row);
    int rc = SQLITE_OK;
    std::string why;
    if (!storeRows(rows, rc, why)) {
        const std::string notice = noticeFor(rc);
        if (notice != notice_) {
            notice_ = notice;
            log_.write("prefs error: cannot store " + std::to_string(rows.size()) + " pending value" +
                       (rows.size() == 1 ? "" : "s") + ": " + why);
            log_.write(notice_);
        }
        return false;
    }
    pending_.clear();
    if (!notice_.empty()) {
        notice_.clear();
        log_.write("prefs: progress saved again");
    }
    return true;
}

void Prefs::save() {
    retryPending();
    if (!db_ || !persistent_) return;
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // Someone is reading: fold in what can be folded now; the rest is safe in the log.
        rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) log_.write("prefs error: cannot save " + file_.string() + ": " + sqlite3_errmsg(db_));
    std::string why;
    if (copyOut_ && !copyOut_(why)) log_.write("prefs error: cannot save " + file_.string() + ": " + why);
}

std::vector<std::string> Prefs::dumpLines() const {
    std::vector<std::string> lines;
    if (!all_) return lines;
    StatementUse use{all_};
    // Pending values stand in for what the file holds under their keys, in the same order.
    auto next = pending_.begin();
    auto pendingLine = [](const Row& r) {
        return quotedText(r.key) + " = " + (r.isInt ? std::to_string(r.number) : quotedText(r.text));
    };
    int rc;
    while ((rc = sqlite3_step(all_)) == SQLITE_ROW) {
        const std::string key = columnText(all_, 0);
        for (; next != pending_.end() && next->first < key; ++next) lines.push_back(pendingLine(next->second));
        if (next != pending_.end() && next->first == key) {
            lines.push_back(pendingLine(next->second));
            ++next;
            continue;
        }
        std::string line = quotedText(key) + " = ";
        switch (sqlite3_column_type(all_, 1)) {
            case SQLITE_INTEGER: line += std::to_string(sqlite3_column_int64(all_, 1)); break;
            case SQLITE_TEXT: line += quotedText(columnText(all_, 1)); break;
            case SQLITE_FLOAT: {
                char buf[32];
                auto res = dw::toChars(buf, buf + sizeof buf, sqlite3_column_double(all_, 1));
                line.append(buf, res.ptr);
                break;
            }
            default: line += "<" + std::to_string(sqlite3_column_bytes(all_, 1)) + " bytes>"; break;
        }
        lines.push_back(std::move(line));
    }
    if (rc != SQLITE_DONE) log_.write(std::string("prefs error: cannot list keys: ") + sqlite3_errmsg(db_));
    for (; next != pending_.end(); ++next) lines.push_back(pendingLine(next->second));
    return lines;
}

fs::path Prefs::defaultPath(const std::string* flagValue) {
    if (flagValue && !flagValue->empty()) return fs::path(*flagValue);
    if (const char* env = std::getenv("DOGWATCH_PREFS"); env && *env) return fs::path(env);
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = fs::path(home) / ".local" / "share";
    } else {
        return fs::path("prefs.sqlite");
    }
    fs::path folder = base / "dogwatch";
    makePrivateFolders(folder);
    return folder / "prefs.sqlite";
}

}  // namespace dw
