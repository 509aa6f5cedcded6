#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/device/Prefs.h"
#include "support/FaultyDisk.h"

namespace fs = std::filesystem;
using dw::Log;
using dw::Prefs;

namespace {

// Each test gets its own empty folder under the system's temporary directory.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/') c = '-';
        dir = fs::temp_directory_path() / ("dogwatch-prefs-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "prefs.sqlite";
        log.setEcho(false);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);  // a failed read-only case may leave it locked
        fs::remove_all(dir, ec);
    }

    static void writeBytes(const fs::path& p, const std::string& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string readBytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // A plain SQLite database laid out by someone else.
    static void makeDatabase(const fs::path& p, const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(p.string().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    fs::path dir;
    fs::path file;
    Log log;
};

TEST_F(PrefsTest, TypedReadsWithAndWithoutDefaults) {
    Prefs prefs(file, log);
    prefs.setInt("Levels Unlocked", 4);
    prefs.setInt("zero", 0);
    prefs.setInt("max", std::numeric_limits<int32_t>::max());
    prefs.setInt("min", std::numeric_limits<int32_t>::min());
    prefs.setString("Level_2_Unlocked", "true");
    prefs.setString("empty", "");
    prefs.setString("digits", "12");

    struct Case {
        const char* key;
        bool has;
        int asInt;          // getInt(key)
        int asIntDef;       // getInt(key, 99)
        std::string asStr;  // getString(key)
        std::string asStrDef;  // getString(key, "dflt")
    };
    const Case cases[] = {
        {"Levels Unlocked", true, 4, 4, "", "dflt"},
        {"zero", true, 0, 0, "", "dflt"},  // a stored 0 is not "absent"
        {"max", true, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), "", "dflt"},
        {"min", true, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(), "", "dflt"},
        {"Level_2_Unlocked", true, 0, 99, "true", "true"},
        {"empty", true, 0, 99, "", ""},  // a stored "" is not "absent"
        {"digits", true, 0, 99, "12", "12"},  // text that looks like a number stays text
        {"absent", false, 0, 99, "", "dflt"},
        {"levels unlocked", false, 0, 99, "", "dflt"},  // keys are case-sensitive
        {"", false, 0, 99, "", "dflt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(prefs.hasKey(c.key), c.has);
        EXPECT_EQ(prefs.getInt(c.key), c.asInt);
        EXPECT_EQ(prefs.getInt(c.key, 99), c.asIntDef);
        EXPECT_EQ(prefs.getString(c.key), c.asStr);
        EXPECT_EQ(prefs.getString(c.key, "dflt"), c.asStrDef);
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PrefsTest, OverwritingChangesValueAndType) {
    Prefs prefs(file, log);
    prefs.setInt("rateus", 1);
    prefs.setInt("rateus", 0);
    EXPECT_EQ(prefs.getInt("rateus", 7), 0);
    prefs.setString("rateus", "yes");
    EXPECT_EQ(prefs.getInt("rateus", 7), 7);
    EXPECT_EQ(prefs.getString("rateus"), "yes");
    prefs.setInt("rateus", 3);
    EXPECT_EQ(prefs.getString("rateus", "none"), "none");
    EXPECT_EQ(prefs.dumpLines(), std::vector<std::string>{"\"rateus\" = 3"});
}

TEST_F(PrefsTest, ValuesSurviveReopenAndDumpInKeyOrder) {
    // Keys and values that would break a store that pasted them into SQL text.
    const std::string nasty = "x'); DROP TABLE prefs; --";
    {
        Prefs prefs(file, log);
        prefs.setInt("showAds", 1);
        prefs.setString("Objective", "Catch the \"thief\"\\now\n");
        prefs.setInt("Ads", -3);
        prefs.setString(nasty, nasty);
        prefs.setInt("Levels Unlocked", 2);
        prefs.setInt("Levels Unlocked", 3);
    }
    Prefs prefs(file, log);
    EXPECT_TRUE(prefs.persistent());
    EXPECT_EQ(prefs.getInt("showAds"), 1);
    EXPECT_EQ(prefs.getInt("Levels Unlocked"), 3);
    EXPECT_EQ(prefs.getString(nasty), nasty);
    EXPECT_EQ(prefs.getString("Objective"), "Catch the \"thief\"\\now\n");
    const std::vector<std::string> expected = {
        "\"Ads\" = -3",
        "\"Levels Unlocked\" = 3",
        "\"Objective\" = \"Catch the \\\"thief\\\"\\\\now\\n\"",
        "\"showAds\" = 1",
        "\"x'); DROP TABLE prefs; --\" = \"x'); DROP TABLE prefs; --\"",
    };
    EXPECT_EQ(prefs.dumpLines(), expected);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PrefsTest, SaveFoldsEverythingIntoTheMainFile) {
    Prefs prefs(file, log);
    prefs.setInt("rateus", 1);
    prefs.setString("Level_3_Unlocked", "true");
    prefs.save();
    // The main file alone, without its write-ahead log, must hold the values.
    fs::path copy = dir / "copy.sqlite";
    fs::copy_file(file, copy);
    Log other;
    other.setEcho(false);
    Prefs copied(copy, other);
    EXPECT_EQ(copied.getInt("rateus"), 1);
    EXPECT_EQ(copied.getString("Level_3_Unlocked"), "true");
    EXPECT_TRUE(other.lines().empty());
    EXPECT_TRUE(log.lines().empty());
}

// Files that are not stores of ours: each is moved aside with one error line and a fresh,
// working store takes its place.
TEST_F(PrefsTest, InvalidFilesAreMovedAsideAndAFreshStoreStarts) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"garbage bytes", [](const fs::path& p) { writeBytes(p, std::string(3000, '\x5a') + "not prefs"); }},
        {"damaged header", [](const fs::path& p) { writeBytes(p, std::string("SQLite format 3\0", 16) + std::string(500, '\xff')); }},
        {"foreign database", [](const fs::path& p) { makeDatabase(p, "CREATE TABLE scores(name TEXT, points INTEGER)"); }},
        {"table of the wrong shape", [](const fs::path& p) { makeDatabase(p, "PRAGMA application_id=1146572870; CREATE TABLE prefs(k TEXT, v TEXT, w)"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.make(file);
        const std::string original = readBytes(file);
        const fs::path moved = dir / "prefs.sqlite.corrupt-1";
        {
            Prefs prefs(file, log);
            EXPECT_TRUE(prefs.persistent());
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_NE(log.lines()[0].find(file.string()), std::string::npos) << log.lines()[0];
            EXPECT_NE(log.lines()[0].find(moved.string()), std::string::npos) << log.lines()[0];
            EXPECT_TRUE(readBytes(moved) == original) << "the moved file was changed";
            EXPECT_TRUE(prefs.dumpLines().empty());
            prefs.setInt("once", 1);
        }
        Prefs again(file, log);
        EXPECT_EQ(again.getInt("once"), 1);
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

TEST_F(PrefsTest, SecondCorruptFileDoesNotOverwriteTheFirst) {
    writeBytes(file, "first broken file");
    { Prefs prefs(file, log); }
    writeBytes(file, "second broken file");
    { Prefs prefs(file, log); }
    EXPECT_EQ(readBytes(dir / "prefs.sqlite.corrupt-1"), "first broken file");
    EXPECT_EQ(readBytes(dir / "prefs.sqlite.corrupt-2"), "second broken file");
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_NE(log.lines()[1].find("corrupt-2"), std::string::npos);
}

TEST_F(PrefsTest, UnusablePlacesFallBackToMemory) {
    // A folder where the file should be: never moved, never deleted.
    fs::path folder = dir / "folder.sqlite";
    fs::create_directories(folder / "inside");
    // A file where the folder should be: nothing can be created there.
    fs::path blocker = dir / "blocker";
    writeBytes(blocker, "x");
    const fs::path places[] = {folder, blocker / "prefs.sqlite"};
    for (const fs::path& place : places) {
        SCOPED_TRACE(place.string());
        log.clear();
        Prefs prefs(place, log);
        EXPECT_FALSE(prefs.persistent());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(place.string()), std::string::npos) << log.lines()[0];
        prefs.setInt("Selected Level", 4);
        prefs.setString("Objective", "chase");
        prefs.save();
        EXPECT_EQ(prefs.getInt("Selected Level", 1), 4);
        EXPECT_EQ(prefs.getString("Objective"), "chase");
        EXPECT_EQ(prefs.notice(), "Progress could not be saved: the save file cannot be made");
        EXPECT_EQ(log.lines().size(), 1u);
    }
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_TRUE(Prefs(dir / "fine.sqlite", log).notice().empty()) << "a store that opens has nothing to say";
    EXPECT_EQ(readBytes(blocker), "x");
    EXPECT_FALSE(fs::exists(dir / "folder.sqlite.corrupt-1"));
}

// A good store that cannot be written keeps its values for the run and is never moved aside.
TEST_F(PrefsTest, ReadOnlyStoreKeepsItsValuesAndTakesChangesInMemory) {
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
    const fs::perms readOnlyFile = fs::perms::owner_read;
    const fs::perms readOnlyDir = fs::perms::owner_read | fs::perms::owner_exec;
    for (bool folderToo : {false, true}) {
        SCOPED_TRACE(folderToo ? "read-only folder" : "read-only file");
        log.clear();
        fs::remove_all(dir);
        fs::create_directories(dir);
        { Prefs prefs(file, log); prefs.setInt("Levels Unlocked", 5); }
        fs::permissions(file, readOnlyFile);
        if (folderToo) fs::permissions(dir, readOnlyDir);
        {
            Prefs prefs(file, log);
            EXPECT_FALSE(prefs.persistent());
            EXPECT_EQ(prefs.getInt("Levels Unlocked"), 5);
            prefs.setInt("Levels Unlocked", 6);
            EXPECT_EQ(prefs.getInt("Levels Unlocked"), 6);
            ASSERT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.lines());
            EXPECT_NE(log.lines()[0].find(file.string()), std::string::npos) << log.lines()[0];
        }
        fs::permissions(dir, fs::perms::owner_all);
        EXPECT_FALSE(fs::exists(dir / "prefs.sqlite.corrupt-1"));
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        Prefs reopened(file, log);
        EXPECT_EQ(reopened.getInt("Levels Unlocked"), 5);
    }
}

// A store held by another program is not damaged: it stays where it is, untouched.
TEST_F(PrefsTest, LockedStoreIsLeftInPlace) {
    { Prefs prefs(file, log); prefs.setInt("Levels Unlocked", 7); }
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        Prefs prefs(file, log);
        EXPECT_FALSE(prefs.persistent());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(file.string()), std::string::npos) << log.lines()[0];
        prefs.setInt("Levels Unlocked", 1);
        EXPECT_EQ(prefs.getInt("Levels Unlocked"), 1);
    }
    sqlite3_close(holder);
    EXPECT_FALSE(fs::exists(dir / "prefs.sqlite.corrupt-1"));
    Prefs prefs(file, log);
    EXPECT_EQ(prefs.getInt("Levels Unlocked"), 7);
    EXPECT_EQ(log.lines().size(), 1u);
}

// Sets or clears environment variables for one scope and restores them afterwards.
class EnvScope {
public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvScope() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(PrefsTest, DefaultPathOrder) {
    const std::string home = (dir / "home").string();
    const std::string xdg = (dir / "xdg").string();
    const std::string flag = (dir / "flag.sqlite").string();
    const std::string env = (dir / "env.sqlite").string();
    const std::string emptyFlag;
    struct Case {
        const char* what;
        const std::string* flag;
        const char* env;
        const char* xdg;
        fs::path expected;
    };
    const Case cases[] = {
        {"flag wins", &flag, env.c_str(), xdg.c_str(), flag},
        {"environment next", nullptr, env.c_str(), xdg.c_str(), env},
        {"empty flag is no flag", &emptyFlag, env.c_str(), xdg.c_str(), env},
        {"data folder", nullptr, nullptr, xdg.c_str(), fs::path(xdg) / "dogwatch" / "prefs.sqlite"},
        {"empty environment is unset", nullptr, "", xdg.c_str(), fs::path(xdg) / "dogwatch" / "prefs.sqlite"},
        {"home without data folder", nullptr, nullptr, nullptr, fs::path(home) / ".local/share/dogwatch/prefs.sqlite"},
        {"relative data folder is ignored", nullptr, nullptr, "rel/xdg", fs::path(home) / ".local/share/dogwatch/prefs.sqlite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnvScope scope;
        scope.set("HOME", home.c_str());
        scope.set("DOGWATCH_PREFS", c.env);
        scope.set("XDG_DATA_HOME", c.xdg);
        fs::path got = Prefs::defaultPath(c.flag);
        EXPECT_EQ(got, c.expected);
        if (!c.flag && !(c.env && *c.env)) {
            EXPECT_TRUE(fs::is_directory(got.parent_path()));
        }
    }
    EXPECT_FALSE(fs::exists("rel"));
}

// The folders made for the store and the store itself are the player's alone; a folder that
// was there already keeps its mode, and so does a store that was there already.
TEST_F(PrefsTest, NewFoldersAreOwnerOnlyAndANewStoreIsOwnerReadWrite) {
    auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    const fs::path nested = dir / "a" / "b" / "prefs.sqlite";
    {
        Prefs p(nested, log);
        p.setInt("k", 1);
        p.save();
    }
    EXPECT_EQ(mode(dir / "a"), fs::perms::owner_all);
    EXPECT_EQ(mode(dir / "a" / "b"), fs::perms::owner_all);
    EXPECT_EQ(mode(nested), fs::perms::owner_read | fs::perms::owner_write);
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        const fs::path c = nested.string() + companion;
        if (fs::exists(c)) EXPECT_EQ(mode(c) & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << c;
    }
    EXPECT_EQ(mode(dir), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);

    // The player's own store keeps the mode they gave it.
    const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(nested, shared);
    { Prefs again(nested, log); }
    EXPECT_EQ(mode(nested), shared);

    // The default place under the data folder is made owner-only too.
    EnvScope scope;
    scope.set("DOGWATCH_PREFS", nullptr);
    scope.set("XDG_DATA_HOME", (dir / "xdg").c_str());
    const fs::path where = Prefs::defaultPath(nullptr);
    EXPECT_EQ(mode(where.parent_path()), fs::perms::owner_all);
    EXPECT_EQ(mode(dir / "xdg"), fs::perms::owner_all);
}

// A child process writes keys as fast as it can and reports each write once setX returned;
// it is killed at a random moment. Every reported write must be in the file afterwards, and
// the file must open without complaint.
TEST_F(PrefsTest, AcknowledgedWritesSurviveSigkill) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "desktop only: node runs the program as one process, with no fork or kill";
#endif
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> pause(0, 40);
    const int rounds = 8;
    std::vector<int32_t> acknowledged(rounds, -1);

    auto key = [](int round, int32_t i) { return "r" + std::to_string(round) + "k" + std::to_string(i); };
    auto value = [](int round, int32_t i) { return i * 7 + round; };

    for (int round = 0; round < rounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            Log childLog;
            childLog.setEcho(false);
            Prefs prefs(file, childLog);
            for (int32_t i = 0; i < 10000000; ++i) {
                if (i % 3 == 2) prefs.setString(key(round, i), std::to_string(value(round, i)));
                else prefs.setInt(key(round, i), value(round, i));
                if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
            }
            _exit(0);
        }
        close(fds[1]);
        int32_t got = -1;
        ASSERT_EQ(read(fds[0], &got, sizeof got), static_cast<ssize_t>(sizeof got));  // writing has begun
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(rng)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        int32_t next = 0;
        while (read(fds[0], &next, sizeof next) == static_cast<ssize_t>(sizeof next)) {
            ASSERT_EQ(next, got + 1);
            got = next;
        }
        close(fds[0]);
        acknowledged[round] = got;
        RecordProperty("round" + std::to_string(round) + "_acknowledged", got + 1);

        Prefs prefs(file, log);
        ASSERT_TRUE(prefs.persistent());
        ASSERT_TRUE(log.lines().empty()) << log.lines()[0];
        for (int r = 0; r <= round; ++r) {
            for (int32_t i = 0; i <= acknowledged[r]; ++i) {
                if (i % 3 == 2) {
                    ASSERT_EQ(prefs.getString(key(r, i)), std::to_string(value(r, i))) << key(r, i);
                } else {
                    ASSERT_EQ(prefs.getInt(key(r, i), -1), value(r, i)) << key(r, i);
                }
            }
        }
    }
}

// The keys a player's store holds after a few levels, saved so that all of it is in the file.
void fillLikeAPlayer(Prefs& prefs) {
    prefs.setInt("Levels Unlocked", 4);
    prefs.setInt("Selected Level", 3);
    prefs.setInt("rateus", 1);
    prefs.setInt("AdsCounter", 2);
    prefs.setString("Level_2_Unlocked", "true");
    prefs.setString("Level_3_Unlocked", "true");
    prefs.setString("PlayerName", "Rex");
    prefs.setInt("ChartBoastPart", 1);
    prefs.save();
}

// Every byte of a small real store flipped in turn (the zero bytes of its empty space by a
// seeded sample): the store either opens as it was, with at most the one value that byte
// belongs to changed, or is found damaged and replaced. Either way what the game writes
// afterwards is there when it comes back.
TEST_F(PrefsTest, EveryFlippedByteIsDetectedOrHarmlessAndLaterWritesHold) {
    std::vector<std::string> original;
    {
        Prefs prefs(file, log);
        fillLikeAPlayer(prefs);
        original = prefs.dumpLines();
    }
    const std::string pristine = readBytes(file);
    ASSERT_GE(pristine.size(), 4096u);
    std::vector<size_t> offsets;
    std::mt19937 rng(1207);
    for (size_t i = 0; i < pristine.size(); ++i)
        if (pristine[i] != 0 || rng() % 16 == 0) offsets.push_back(i);

    int detected = 0;
    for (size_t at : offsets) {
        SCOPED_TRACE("byte " + std::to_string(at));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string bytes = pristine;
        bytes[at] = static_cast<char>(bytes[at] ^ 0xff);
        writeBytes(file, bytes);
        Log first;
        first.setEcho(false);
        {
            Prefs prefs(file, first);
            if (first.lines().empty()) {
                // Undetected: then the store is whole, and only one value may read otherwise.
                const auto now = prefs.dumpLines();
                ASSERT_EQ(now.size(), original.size()) << "rows vanished without a word";
                int changed = 0;
                for (size_t i = 0; i < now.size(); ++i) changed += now[i] != original[i];
                ASSERT_LE(changed, 1);
            } else {
                ++detected;
                ASSERT_EQ(first.lines().size(), 1u) << first.lines()[1];
            }
            prefs.setInt("Levels Unlocked", 5);
            prefs.setString("Level_4_Unlocked", "true");
            ASSERT_EQ(prefs.getInt("Levels Unlocked"), 5);
        }
        Log second;
        second.setEcho(false);
        Prefs again(file, second);
        ASSERT_TRUE(second.lines().empty()) << second.lines()[0];
        ASSERT_EQ(again.getInt("Levels Unlocked"), 5);
        ASSERT_EQ(again.getString("Level_4_Unlocked"), "true");
    }
    RecordProperty("flipped", static_cast<int>(offsets.size()));
    RecordProperty("detected", detected);
    EXPECT_GT(detected, 0);
}

// A key byte changed so that the keys are out of order: the quick check passes such a file,
// and lookups in it miss. It is moved aside and what can be read comes along.
TEST_F(PrefsTest, KeysOutOfOrderAreDetectedAndTheReadableRowsCarriedOver) {
    {
        Prefs prefs(file, log);
        prefs.setInt("Levels Unlocked", 4);
        prefs.setInt("Selected Level", 3);
        prefs.setString("Level_2_Unlocked", "true");
        prefs.save();
    }
    std::string bytes = readBytes(file);
    const size_t at = bytes.find("Levels Unlocked");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'Z';  // "Zevels Unlocked" now sorts after "Selected Level"
    writeBytes(file, bytes);

    Prefs prefs(file, log);
    ASSERT_EQ(log.lines().size(), 1u);
    const std::string& line = log.lines()[0];
    EXPECT_NE(line.find("PRIMARY KEY order"), std::string::npos) << line;
    EXPECT_NE(line.find("corrupt-1"), std::string::npos) << line;
    EXPECT_NE(line.find("carried over 3 values"), std::string::npos) << line;
    EXPECT_TRUE(prefs.persistent());
    EXPECT_EQ(prefs.getInt("Selected Level"), 3);
    EXPECT_EQ(prefs.getString("Level_2_Unlocked"), "true");
    EXPECT_EQ(prefs.getInt("Zevels Unlocked"), 4);
    prefs.setInt("Levels Unlocked", 5);
    EXPECT_EQ(prefs.getInt("Levels Unlocked"), 5);
}

// The disk fills after the store opened: the value stays readable, the player is told, the
// next write after space returns saves both, and the notice goes.
TEST_F(PrefsTest, WritesThatFailOnAFullDiskAreKeptAndRetried) {
    testsupport::FaultyDisk disk;
    auto prefs = std::make_unique<Prefs>(file, log);
    prefs->setInt("Levels Unlocked", 2);
    ASSERT_TRUE(log.lines().empty());
    EXPECT_TRUE(prefs->notice().empty());

    disk.full = true;
    prefs->setInt("Levels Unlocked", 3);
    prefs->setString("Level_3_Unlocked", "true");
    EXPECT_GT(disk.refusedWrites.load(), 0);
    EXPECT_EQ(prefs->notice(), "Progress could not be saved: disk full");
    EXPECT_EQ(log.count("Progress could not be saved: disk full"), 1u) << "one notice line, not one per write";
    EXPECT_EQ(log.count("cannot store \"Levels Unlocked\": database or disk is full"), 1u);
    EXPECT_EQ(prefs->getInt("Levels Unlocked"), 3);
    EXPECT_EQ(prefs->getString("Level_3_Unlocked"), "true");
    EXPECT_TRUE(prefs->hasKey("Level_3_Unlocked"));
    EXPECT_EQ(prefs->pendingCount(), 2u);
    const std::vector<std::string> dump = prefs->dumpLines();
    EXPECT_EQ(dump, (std::vector<std::string>{"\"Level_3_Unlocked\" = \"true\"", "\"Levels Unlocked\" = 3"}));
    prefs->appPause(true);  // going to the background tries again, still in vain
    prefs->save();
    EXPECT_EQ(prefs->notice(), "Progress could not be saved: disk full");
    EXPECT_EQ(log.count("Progress could not be saved"), 1u);

    disk.full = false;
    prefs->setInt("Selected Level", 3);
    EXPECT_TRUE(prefs->notice().empty());
    EXPECT_EQ(prefs->pendingCount(), 0u);
    EXPECT_TRUE(log.contains("prefs: progress saved again"));
    prefs.reset();

    Log later;
    later.setEcho(false);
    Prefs again(file, later);
    EXPECT_TRUE(later.lines().empty());
    EXPECT_EQ(again.getInt("Levels Unlocked"), 3);
    EXPECT_EQ(again.getString("Level_3_Unlocked"), "true");
    EXPECT_EQ(again.getInt("Selected Level"), 3);
}

// Going to the background alone (no later write) saves what is pending, and so does the end.
TEST_F(PrefsTest, PendingValuesAreSavedOnPauseAndAtTheEnd) {
    for (bool byPause : {true, false}) {
        SCOPED_TRACE(byPause ? "background" : "end of the run");
        fs::remove_all(dir);
        fs::create_directories(dir);
        testsupport::FaultyDisk disk;
        {
            Prefs prefs(file, log);
            disk.full = true;
            prefs.setInt("Levels Unlocked", 6);
            disk.full = false;
            if (byPause) {
                prefs.appPause(true);
                EXPECT_TRUE(prefs.notice().empty());
            }
        }
        Prefs again(file, log);
        EXPECT_EQ(again.getInt("Levels Unlocked"), 6);
    }
}

// A full disk before any store exists: each launch runs on a store in memory and leaves no
// empty file behind, nor an empty NAME.corrupt-N.
TEST_F(PrefsTest, AFullDiskAtTheFirstStartLeavesNoFiles) {
    testsupport::FaultyDisk disk;
    disk.full = true;
    for (int launch = 0; launch < 3; ++launch) {
        log.clear();
        Prefs prefs(file, log);
        EXPECT_FALSE(prefs.persistent());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("cannot create"), std::string::npos) << log.lines()[0];
        prefs.setInt("Levels Unlocked", 2);
        EXPECT_EQ(prefs.getInt("Levels Unlocked"), 2);
        EXPECT_EQ(prefs.notice(), "Progress could not be saved: disk full");
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << left[0];
}

// A symbolic link to a file whose folder is gone: the link is the player's and stays.
TEST_F(PrefsTest, ADanglingLinkIsNeitherRenamedNorReplaced) {
    const fs::path target = dir / "gone" / "prefs.sqlite";
    fs::create_symlink(target, file);
    {
        Prefs prefs(file, log);
        EXPECT_FALSE(prefs.persistent());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("symbolic link to a missing file"), std::string::npos) << log.lines()[0];
        prefs.setInt("Levels Unlocked", 2);
        EXPECT_EQ(prefs.getInt("Levels Unlocked"), 2);
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_EQ(fs::read_symlink(file), target);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "prefs.sqlite.corrupt-1")));
}

}  // namespace

// Where the file is a copy in memory (the web page), each commit is copied out before the
// write returns, and the copy holds the value just written. A copy that fails is a failed
// write: the value stays pending, the player is told, and the next write copies it again.
TEST_F(PrefsTest, EachCommitIsCopiedOutBeforeTheWriteReturns) {
    Prefs prefs(file, log);
    std::vector<int> copied;  // "Levels Unlocked" as a fresh reader of the file saw it at each copy
    bool refuse = false;
    prefs.setCopyOut([&](std::string& why) {
        Log quiet;
        quiet.setEcho(false);
        copied.push_back(Prefs(file, quiet).getInt("Levels Unlocked", -1));
        if (refuse) why = "quota exceeded";
        return !refuse;
    });
    prefs.setInt("Levels Unlocked", 2);
    EXPECT_EQ(copied, std::vector<int>{2});
    EXPECT_TRUE(prefs.notice().empty());

    refuse = true;
    prefs.setInt("Levels Unlocked", 3);
    EXPECT_EQ(prefs.notice(), "Progress could not be saved: write error");
    EXPECT_EQ(log.count("cannot store \"Levels Unlocked\": quota exceeded"), 1u);
    EXPECT_EQ(prefs.pendingCount(), 1u);
    EXPECT_EQ(prefs.getInt("Levels Unlocked"), 3);

    refuse = false;
    prefs.setString("Level_3_Unlocked", "true");
    EXPECT_EQ(copied.size(), 3u) << "the pending value and the new one go out in one copy";
    EXPECT_EQ(copied.back(), 3);
    EXPECT_EQ(prefs.pendingCount(), 0u);
    EXPECT_TRUE(prefs.notice().empty());
    EXPECT_TRUE(log.contains("prefs: progress saved again"));

    prefs.save();
    EXPECT_EQ(copied.size(), 4u) << "save() folds the log into the file, which is copied again";
}

// A store living in memory has nothing on disk to copy.
TEST_F(PrefsTest, AStoreInMemoryCopiesNothingOut) {
    fs::create_directories(file);  // a folder where the file should be
    Prefs prefs(file, log);
    ASSERT_FALSE(prefs.persistent());
    int copies = 0;
    prefs.setCopyOut([&](std::string&) { return ++copies > 0; });
    prefs.setInt("Levels Unlocked", 2);
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(prefs.getInt("Levels Unlocked"), 2);
}
