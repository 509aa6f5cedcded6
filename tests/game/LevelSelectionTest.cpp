// The ten-level selection screen (lock overlays, starting a level through the loading scene,
// the per-level data), the six-level screen (exact "true" unlock keys, back key) and the
// objective panel of a level.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/frontend/LevelObjectiveScript.h"
#include "game/frontend/LevelSelection.h"
#include "game/frontend/LevelSelectionScript.h"
#include "tests/game/MenuTestSupport.h"

namespace {

using game::GameConstants;
using game::LevelObjectiveScript;
using game::LevelSelection;
using game::LevelSelectionScript;
using menus_test::GameWorld;
using menus_test::TestBuild;
namespace Keys = game::Keys;
namespace Scenes = game::Scenes;

// ---- the ten-level screen -------------------------------------------------------------------

// The selection scene built in code: "Levels" with ten buttons, each with its lock overlay as
// child 0 (all locks shown, as the scene authors them), the menu music tagged "Music", and the
// script with its click sound.
struct TenLevelScreen {
    // A negative levelsUnlocked leaves the key out of the store, as on a fresh install; zero or
    // more is stored as given. Both the key and the objects have to be in place before the frame
    // at the end, because the script works out its lock display once, when the screen opens.
    explicit TenLevelScreen(int levelsUnlocked = -1, bool withMusic = true) {
        GameConstants::sceneToLoad = Scenes::MainMenu;
        if (levelsUnlocked >= 0) w.prefs().setInt(Keys::LevelsUnlocked, levelsUnlocked);
        build.enter(Scenes::LevelSelectionScroll);
        auto levels = w.make(game::Objects::Levels);
        // The buttons are made in level order, so locks fills up with level n at index n - 1.
        for (int n = 1; n <= 10; ++n) {
            auto button = w.make("Level" + std::to_string(n) + "Button", levels.get());
            locks.push_back(w.make("Lock", button.get()));
        }
        if (withMusic) {
            music = w.make(game::Objects::MM);
            music->setTag(game::Tags::Music);
            // The object would outlast a scene change by itself, so when a test finds it gone
            // after a press, the script must have destroyed it.
            music->setSurvivesLoads(true);
        }
        auto holder = w.make("LevelSelection");
        holder->add<dw::AudioSource>().clip = "click";
        // This plain pointer does not own the script, which lives in the selection scene. Use it
        // only until a press has loaded another scene.
        script = &w.add<LevelSelectionScript>(holder);
        w.frames(1);
    }

    // The shared scene name outlives the world: leave it as a new run has it.
    ~TenLevelScreen() { GameConstants::sceneToLoad = Scenes::MainMenu; }

    // One entry per level, level n at index n - 1; true means the overlay still covers the button.
    std::vector<bool> locksShown() const {
        std::vector<bool> out;
        for (const auto& l : locks) out.push_back(l->activeSelf());
        return out;
    }
    // The click source is looked up by its holder's name, so ask only while the selection scene is
    // still loaded, that is after a press that started nothing.
    bool clickPlayed() { return w.e.find("LevelSelection")->find<dw::AudioSource>()->isPlaying(); }
    // By the time this returns, a scene load asked for by the button has taken effect: tests read
    // build.current() straight after it, with no further frame.
    void press(int level) {
        menus_test::pressDuringFrame(w, [this, level] { script->LevelButtonClick(level); });
    }

    // Members are initialised in the order they are declared and build takes w.e, so the world has
    // to stay above it.
    GameWorld w;
    // Only levels 1, 4, 7 and 10 are in the build, so a test that goes on past the loading scene
    // has to choose one of these. The loading scene holds a LoadingScript, which moves on to
    // GameConstants::sceneToLoad.
    TestBuild build{w.e,
                    {Scenes::MainMenu, Scenes::LevelSelectionScroll, Scenes::Loading, "Level1", "Level4", "Level7",
                     "Level10"},
                    {{Scenes::Loading, "objects:\n  - name: Loader\n    components:\n      - type: LoadingScript\n"}}};
    std::vector<dw::ObjectRef> locks;  // locks[n - 1] covers level n
    dw::ObjectRef music;
    LevelSelectionScript* script = nullptr;
};

TEST(TenLevelScreen, HidesTheLockOverlaysOfTheOpenLevels) {
    struct Case {
        int levelsUnlocked;  // -1: key absent
        int open;            // levels 1..open lose their overlay (level 1's is never touched)
    };
    const Case cases[] = {{-1, 1}, {1, 1}, {3, 3}, {9, 9}, {10, 10}, {25, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE("Levels Unlocked = " + std::to_string(c.levelsUnlocked));
        TenLevelScreen s(c.levelsUnlocked);
        // Every overlay starts as shown and the loop begins at level 2, so level 1 stays true
        // although it is open. With 3 levels open, indexes 1 and 2 become false and the other
        // eight stay true.
        std::vector<bool> expected(10, true);
        for (int n = 2; n <= c.open; ++n) expected[static_cast<size_t>(n - 1)] = false;
        EXPECT_EQ(s.locksShown(), expected);
        // The stored count is kept as it is, not cut to the ten levels: 25 hides no more overlays
        // than 10 does, yet totalUnlockedLevels reads 25. A missing key counts as 1.
        EXPECT_EQ(s.script->totalUnlockedLevels, c.levelsUnlocked < 0 ? 1 : c.levelsUnlocked);
        // The fallback of -1 tells a key the screen wrote from one it never touched.
        EXPECT_EQ(s.w.prefs().getInt(Keys::ChartBoastPart, -1), 1);
    }
}

// With 2 stored, level 3 is covered. Raising the store to 6 changes nothing over three frames;
// only the direct call to CheckUnlockedLevels reads it again, which uncovers level 6 (index 5) and
// leaves level 7 (index 6) covered.
TEST(TenLevelScreen, TheLockDisplayIsComputedOncePerVisit) {
    TenLevelScreen s(2);
    s.w.prefs().setInt(Keys::LevelsUnlocked, 6);
    s.w.frames(3);
    EXPECT_TRUE(s.locks[2]->activeSelf());
    s.script->CheckUnlockedLevels();
    EXPECT_FALSE(s.locks[5]->activeSelf());
    EXPECT_TRUE(s.locks[6]->activeSelf());
}

TEST(TenLevelScreen, AMissingLevelsObjectOrLockIsReportedAndSkipped) {
    {
        GameWorld w;
        auto holder = w.make("LevelSelection");
        w.add<LevelSelectionScript>(holder);
        w.frames(1);
        EXPECT_TRUE(w.logged("no active object \"Levels\""));
    }
    {
        GameWorld w;
        w.prefs().setInt(Keys::LevelsUnlocked, 10);
        auto levels = w.make(game::Objects::Levels);
        for (int n = 1; n <= 4; ++n) w.make("Button", levels.get());  // four buttons, no locks
        auto holder = w.make("LevelSelection");
        w.add<LevelSelectionScript>(holder);
        w.frames(1);
        // Level 1 is never looked at, so nine levels are checked. Levels 2 to 4 have a button
        // without a child and levels 5 to 10 have no button at all, which gives 3 + 6 = 9 reports.
        EXPECT_EQ(w.loggedCount("has no lock overlay for level"), 9u);
    }
}

// The refusal must leave no trace: no selected level, no objective, the same scene to load, the
// same scene on screen and the music still alive.
TEST(TenLevelScreen, ALockedLevelOnlyPlaysTheClick) {
    TenLevelScreen s;  // fresh install: only level 1
    s.press(2);
    EXPECT_TRUE(s.clickPlayed());
    EXPECT_FALSE(s.w.prefs().hasKey(Keys::SelectedLevel));
    EXPECT_FALSE(s.w.prefs().hasKey(Keys::Objective));
    EXPECT_EQ(GameConstants::sceneToLoad, Scenes::MainMenu);
    EXPECT_EQ(s.build.current(), Scenes::LevelSelectionScroll);
    EXPECT_TRUE(s.music);
}

// A level starts when its number is at most the stored count. The cases sit on both sides of that
// limit: with 3 stored, 3 starts and 4 does not; level 10 needs the full 10.
TEST(TenLevelScreen, WhichPressesStartALevel) {
    struct Case {
        int levelsUnlocked;
        int pressed;
        bool starts;
    };
    const Case cases[] = {{3, 1, true}, {3, 3, true}, {3, 4, false}, {10, 10, true}, {9, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("Levels Unlocked " + std::to_string(c.levelsUnlocked) + ", level " + std::to_string(c.pressed));
        TenLevelScreen s(c.levelsUnlocked);
        s.press(c.pressed);
        // A refused press leaves the key unwritten, so the fallback of -1 comes back.
        EXPECT_EQ(s.w.prefs().getInt(Keys::SelectedLevel, -1), c.starts ? c.pressed : -1);
        EXPECT_EQ(GameConstants::sceneToLoad, c.starts ? "Level" + std::to_string(c.pressed) : "MainMenu");
    }
}

TEST(TenLevelScreen, Level7StoresItsDataRemovesTheMusicAndLoadsTheLoadingScene) {
    TenLevelScreen s(7);
    s.press(7);

    dw::Prefs& p = s.w.prefs();
    EXPECT_EQ(p.getInt(Keys::SelectedLevel, -1), 7);
    EXPECT_EQ(p.getString(Keys::Objective), "Pick up tourists and Drop them to the check post");
    EXPECT_EQ(p.getInt(Keys::BusStopsCount, -1), 1);
    EXPECT_EQ(p.getInt(Keys::PassengersCount, -1), 3);
    EXPECT_EQ(p.getInt(Keys::LevelTime, -1), 320);
    EXPECT_EQ(GameConstants::sceneToLoad, "Level7");
    EXPECT_EQ(s.build.current(), Scenes::Loading);  // the loading scene moves on in its first frame
    EXPECT_FALSE(s.music) << "the surviving menu music is destroyed before the level";
}

// GetLevelData is called directly, with no button, scene or frame involved, so a wrong row points
// to the tables and not to the path that leads there.
TEST(TenLevelScreen, ThePerLevelTablesMatchTheLevels) {
    struct Row {
        int level;
        const char* objective;
        int busStops, passengers, time;
    };
    const Row rows[] = {
        {1, "Pick up the Tourist and Drop him to the next stop", 1, 1, 300},
        {3, "Pick up the tourist and drop them to the hill top", 2, 4, 320},
        {6, "Pick the tourist up and go to the hill top", 3, 6, 305},
        {10, "Pick up tourist and Drop them to the check post", 5, 11, 280},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("level " + std::to_string(r.level));
        GameWorld w;
        auto holder = w.make("LevelSelection");
        auto& script = w.add<LevelSelectionScript>(holder);
        // GetLevelData takes the level from this field, not from the store, so it has to be set
        // before the call.
        script.selectedLevel = r.level;
        script.GetLevelData();
        EXPECT_EQ(w.prefs().getString(Keys::Objective), r.objective);
        EXPECT_EQ(w.prefs().getInt(Keys::BusStopsCount, -1), r.busStops);
        EXPECT_EQ(w.prefs().getInt(Keys::PassengersCount, -1), r.passengers);
        EXPECT_EQ(w.prefs().getInt(Keys::LevelTime, -1), r.time);
    }
}

// Starting a level takes two loads. The press stores the target in sceneToLoad and enters the
// loading scene; that scene's first frame reads the name and loads the level.
TEST(TenLevelScreen, ChoosingLevel4LeadsThroughTheLoadingSceneToLevel4) {
    TenLevelScreen s(4);
    s.press(4);
    EXPECT_EQ(GameConstants::sceneToLoad, "Level4");
    EXPECT_EQ(s.w.prefs().getInt(Keys::SelectedLevel, -1), 4);
    EXPECT_EQ(s.build.current(), Scenes::Loading);
    s.w.frames(1);  // the loading scene's first frame
    EXPECT_EQ(s.build.current(), "Level4");
}

TEST(TenLevelScreen, Level10NamesTheSceneLevel10) {
    TenLevelScreen s(10);
    s.press(10);
    EXPECT_EQ(GameConstants::sceneToLoad, "Level10");
    s.w.frames(1);
    EXPECT_EQ(s.build.current(), "Level10");
}

// Removing the music is a step on the way to the level, so finding no music object must not stop
// the start.
TEST(TenLevelScreen, WithoutMenuMusicTheLevelStillStarts) {
    TenLevelScreen s(1, /*withMusic=*/false);
    s.press(1);
    EXPECT_EQ(s.build.current(), Scenes::Loading);
    EXPECT_EQ(GameConstants::sceneToLoad, "Level1");
}

// With 20 completions stored, 0, -2 and 11 are all within the unlocked count, so only a separate
// range check can turn them away. It has to act before anything is stored or loaded.
TEST(TenLevelScreen, ALevelNumberOutsideOneToTenStartsNothing) {
    for (int level : {0, -2, 11}) {
        SCOPED_TRACE(level);
        TenLevelScreen s(20);  // more than ten completions: the lock test lets 11 through
        s.press(level);
        EXPECT_TRUE(s.w.logged("there is no level " + std::to_string(level)));
        EXPECT_FALSE(s.w.prefs().hasKey(Keys::SelectedLevel));
        EXPECT_FALSE(s.w.prefs().hasKey(Keys::Objective));
        EXPECT_EQ(GameConstants::sceneToLoad, Scenes::MainMenu);
        EXPECT_EQ(s.build.current(), Scenes::LevelSelectionScroll);
    }
}

// The main menu is current right after the press, so this way back does not pass through the
// loading scene.
TEST(TenLevelScreen, BackPlaysTheClickAndLoadsTheMainMenu) {
    TenLevelScreen s;
    menus_test::pressDuringFrame(s.w, [&] { s.script->BackButtonClick(); });
    EXPECT_EQ(s.build.current(), Scenes::MainMenu);
}

TEST(TenLevelScreen, AppQuitIsLogged) {
    TenLevelScreen s;
    s.w.e.appQuit();
    EXPECT_TRUE(s.w.logged(LevelSelectionScript::kQuitLine));
}

// ---- the six-level screen -------------------------------------------------------------------

struct SixLevelScreen {
    // Only enters the scene. The screen itself is built in open(), which gives a test room to
    // write unlock keys or hold a key down first.
    SixLevelScreen() { build.enter("LevelSelection"); }

    // Builds the screen and runs its first frame, in which the locks are set from the store. The
    // image and lock fields are all filled before that frame, since the script uses them there.
    LevelSelection& open() {
        auto holder = w.make("Screen");
        auto& s = w.add<LevelSelection>(holder);
        s.backGround = w.make("Background")->add<dw::Image>().object().get<dw::Image>();
        // Pointers to the script's fields, in level order, let one loop create and link all six
        // images.
        dw::Ref<dw::Image>* images[] = {&s.level1unlocked, &s.level2unlocked, &s.level3unlocked,
                                        &s.level4unlocked, &s.level5unlocked, &s.level6unlocked};
        for (auto* img : images) {
            auto o = w.make("LevelImage");
            auto& image = o->add<dw::Image>();
            // A faint start value, so that full opacity seen later can only have been set by the
            // script.
            image.setAlpha(0.1f);
            *img = o->get<dw::Image>();
        }
        // Level 1 has no lock, so the list starts at level 2: index i belongs to level i + 2.
        dw::ObjectRef* locks[] = {&s.level2locked, &s.level3locked, &s.level4locked, &s.level5locked,
                                  &s.level6locked};
        for (size_t i = 0; i < 5; ++i) {
            *locks[i] = w.make("Lock" + std::to_string(i + 2));
            (*locks[i])->setActive(i % 2 == 0);  // the scene's own state must not matter
        }
        // locksShown() reads through this pointer, so open() has to come before it.
        screen = &s;
        w.frames(1);
        return s;
    }
    // Five entries for levels 2 to 6, so index 0 is level 2, unlike the ten-level screen where
    // index 0 is level 1.
    std::vector<bool> locksShown() const {
        std::vector<bool> out;
        for (const dw::ObjectRef* l : {&screen->level2locked, &screen->level3locked, &screen->level4locked,
                                       &screen->level5locked, &screen->level6locked})
            out.push_back((*l)->activeSelf());
        return out;
    }

    GameWorld w;
    // Both main_menu and MainMenu are in the build, so a back key that chose the wrong one would
    // load it and be noticed.
    TestBuild build{w.e, {"LevelSelection", Scenes::main_menu, Scenes::MainMenu, Scenes::level1, Scenes::level2,
                          Scenes::level3, Scenes::level4, Scenes::level5, Scenes::level6}};
    LevelSelection* screen = nullptr;
};

// Each level depends on its own key alone, so level 3 can be open while level 2 is shut. "True",
// "true " with a trailing space and "1" all leave the lock on. In these cases levelUnlock ends as
// the highest open level, or 1 when none is opened.
TEST(SixLevelScreen, OpensALevelOnlyForTheExactTextTrue) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> keys;
        std::vector<bool> shown;  // locks of levels 2..6
        int levelUnlock;
    };
    const Case cases[] = {
        {"fresh install", {}, {true, true, true, true, true}, 1},
        {"level 3 open, level 2 missing", {{Keys::Level_3_Unlocked, "true"}}, {true, false, true, true, true}, 3},
        {"True against true",
         {{Keys::Level_2_Unlocked, "true"}, {Keys::Level_4_Unlocked, "True"}},
         {false, true, true, true, true},
         2},
        {"other texts", {{Keys::Level_5_Unlocked, "true "}, {Keys::Level_6_Unlocked, "1"}}, {true, true, true, true, true}, 1},
        {"all open",
         {{Keys::Level_2_Unlocked, "true"}, {Keys::Level_3_Unlocked, "true"}, {Keys::Level_4_Unlocked, "true"},
          {Keys::Level_5_Unlocked, "true"}, {Keys::Level_6_Unlocked, "true"}},
         {false, false, false, false, false},
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SixLevelScreen s;
        // The keys have to be stored before open(), because levels 4 to 6 are not looked at again
        // afterwards.
        for (const auto& [key, value] : c.keys) s.w.prefs().setString(key, value);
        auto& screen = s.open();
        EXPECT_EQ(s.locksShown(), c.shown);
        EXPECT_EQ(screen.levelUnlock, c.levelUnlock);
        EXPECT_EQ(s.w.prefs().getInt(Keys::ChartBoastPart, -1), 1);
    }
}

TEST(SixLevelScreen, ImagesAreSetAtOnce) {
    SixLevelScreen s;
    auto& screen = s.open();
    EXPECT_FLOAT_EQ(screen.backGround->alpha(), 0.85f);
    // The opacity is applied directly, so it is already final after one frame and no fade is
    // running.
    EXPECT_FALSE(screen.backGround->fading());
    EXPECT_FLOAT_EQ(screen.level4unlocked->alpha(), 1.0f);  // asked for 80: held at full
}

// All five keys turn to "true" after the screen has opened. One frame later only the locks of
// levels 2 and 3 are gone; those of 4 to 6 keep the state they got at opening.
TEST(SixLevelScreen, OnlyLevels2And3FollowTheStoreWhileOpen) {
    SixLevelScreen s;
    s.open();
    for (const char* key : {Keys::Level_2_Unlocked, Keys::Level_3_Unlocked, Keys::Level_4_Unlocked,
                            Keys::Level_5_Unlocked, Keys::Level_6_Unlocked})
        s.w.prefs().setString(key, "true");
    s.w.frames(1);
    EXPECT_EQ(s.locksShown(), (std::vector<bool>{false, false, true, true, true}));
}

TEST(SixLevelScreen, TheBackKeyLoadsMainUnderscoreMenu) {
    SixLevelScreen s;
    s.open();
    // The key goes down after the screen has opened, so the next frame sees a new press.
    s.w.e.service<dw::Input>().setKey(dw::Key::Escape, true);
    s.w.frames(1);
    EXPECT_EQ(s.build.current(), Scenes::main_menu);
}

// The press happened in a frame before the screen existed. The key is never released, so the
// frames that follow hold no new press and the scene stays.
TEST(SixLevelScreen, TheBackKeyActsWhenItGoesDownNotWhileHeld) {
    SixLevelScreen s;
    s.w.e.service<dw::Input>().setKey(dw::Key::Escape, true);
    s.w.frames(1);  // held before the screen opens
    s.open();
    s.w.frames(3);
    EXPECT_EQ(s.build.current(), "LevelSelection");
}

TEST(SixLevelScreen, EachButtonLoadsItsLevelDirectly) {
    const char* scenes[] = {Scenes::level1, Scenes::level2, Scenes::level3,
                            Scenes::level4, Scenes::level5, Scenes::level6};
    // Member pointers in the same order as scenes, so button i is expected to load scenes[i]. Keep
    // the two lists in step.
    void (LevelSelection::*buttons[])() = {&LevelSelection::level1, &LevelSelection::level2, &LevelSelection::level3,
                                           &LevelSelection::level4, &LevelSelection::level5, &LevelSelection::level6};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(scenes[i]);
        SixLevelScreen s;
        auto& screen = s.open();  // every lock shown: the buttons do not check
        menus_test::pressDuringFrame(s.w, [&] { (screen.*buttons[i])(); });
        EXPECT_EQ(s.build.current(), scenes[i]);
    }
}

// No field is linked, and the stored "true" gives the script a reason to reach for the level 2
// lock in each frame. Ten frames must still leave a single report.
TEST(SixLevelScreen, MissingLocksAreReportedOnceNotEveryFrame) {
    GameWorld w;
    w.prefs().setString(Keys::Level_2_Unlocked, "true");
    auto holder = w.make("Screen");
    w.add<LevelSelection>(holder);
    w.frames(10);
    EXPECT_EQ(w.loggedCount("LevelSelection.level2locked is empty"), 1u);
}

// ---- the objective panel --------------------------------------------------------------------

struct ObjectivePanel {
    // kAbsent leaves the key out of the store; any other number is stored as given, even one that
    // names no level.
    explicit ObjectivePanel(int selected) {
        if (selected != kAbsent) w.prefs().setInt(Keys::SelectedLevel, selected);
        // Built hidden and then shown, as a mission shows its objective panel.
        panel = w.make("ObjectivePanel");
        panel->setActive(false);
        auto label = w.make("ObjectiveText", panel.get());
        label->add<dw::Text>().text = "(objective)";
        // The script is added while the panel is hidden, so its label can be linked before the
        // panel is first shown and the text is written.
        script = &w.add<LevelObjectiveScript>(panel);
        script->text = label->get<dw::Text>();
        panel->setActive(true);
        w.frames(1);
    }
    const std::string& shown() { return script->text->text; }

    // Kept well away from 0, -3 and 11, which tests store as real but invalid levels.
    static constexpr int kAbsent = -1000;
    GameWorld w;
    dw::ObjectRef panel;
    LevelObjectiveScript* script = nullptr;
};

// A missing key gives the same text as level 1.
TEST(ObjectivePanel, ShowsTheObjectiveOfTheSelectedLevel) {
    struct Case {
        int selected;
        const char* text;
    };
    const Case cases[] = {
        {ObjectivePanel::kAbsent, "Catch the purse snatcher"},
        {1, "Catch the purse snatcher"},
        {6, "It's a hit and run, catch the suspect"},
        {10, "Catch the criminal roaming"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        ObjectivePanel p(c.selected);
        EXPECT_EQ(p.shown(), c.text);
    }
}

TEST(ObjectivePanel, AMissionShowsItsOwnObjectiveWhateverLevelIsSelected) {
    // The six-level screen writes no "Selected Level": "level 5" is the hit and run's file.
    struct Case {
        const char* scene;
        const char* file;
        const char* text;
    };
    // Level 3 is selected throughout, so its text may appear only for "Icon". The number comes
    // from the scene's file: "level 5" is backed by Level6.yaml and shows the text of level 6.
    const Case cases[] = {
        {"level 5", "Level6.yaml", "It's a hit and run, catch the suspect"},
        {"Level10", "Level10.yaml", "Catch the criminal roaming"},
        {"Icon", "Icon.yaml", "Catch the shooter"},  // no mission: the selected level's
        {"Level99", "Level99.yaml", "(objective)"},   // a mission with no objective: left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        GameWorld w;
        w.prefs().setInt(Keys::SelectedLevel, 3);
        // The process id in the name keeps test runs going on at the same time out of each other's
        // files.
        const auto dir = std::filesystem::temp_directory_path() / ("dogwatch-objective-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the scene is loaded.
        std::ofstream(dir / c.file) << "objects: []\n";
        auto& scenes = w.e.service<dw::SceneManager>();
        scenes.setBuildList({{c.scene, (dir / c.file).string()}});
        scenes.load(c.scene);
        auto panel = w.make("ObjectivePanel");
        auto label = w.make("ObjectiveText", panel.get());
        label->add<dw::Text>().text = "(objective)";
        auto& script = w.add<LevelObjectiveScript>(panel);
        script.text = label->get<dw::Text>();
        w.frames(1);
        EXPECT_EQ(script.text->text, c.text);
        std::filesystem::remove_all(dir);
    }
}

// The script still takes over the stored number as its level and logs it; only the label keeps its
// authored text.
TEST(ObjectivePanel, ALevelWithoutAnObjectiveLeavesTheTextAlone) {
    for (int selected : {0, 11, -3}) {
        SCOPED_TRACE(selected);
        ObjectivePanel p(selected);
        EXPECT_EQ(p.shown(), "(objective)");
        EXPECT_EQ(p.script->level, selected);
        EXPECT_TRUE(p.w.logged("no objective for level " + std::to_string(selected)));
    }
}

// No frame runs between showing the panel and reading the label, so the refresh has to happen
// within setActive(true) itself. The new level 8 is stored while the panel is hidden.
TEST(ObjectivePanel, RefreshesEachTimeThePanelIsShown) {
    ObjectivePanel p(2);
    EXPECT_EQ(p.shown(), "Catch the criminal");
    p.panel->setActive(false);
    p.w.prefs().setInt(Keys::SelectedLevel, 8);
    p.panel->setActive(true);
    EXPECT_EQ(p.shown(), "Catch the drug dealer");
    EXPECT_EQ(p.script->level, 8);
}

}  // namespace
