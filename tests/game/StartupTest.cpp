// Start-up of the ad service and the loading scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/scene/SceneManager.h"
#include "game/frontend/LoadingScript.h"
#include "game/frontend/MyAppStart.h"
#include "game/state/GameConstants.h"
#include "game/state/Names.h"
#include "support/GameWorld.h"

namespace {

using game::GameConstants;
using game::LoadingScript;
using game::MyAppStart;
using testing_support::GameWorld;
using testing_support::kStep;

// Gives the index of the first log line that contains the text, or -1 if there is none, so that
// the order of two messages can be tested by comparing numbers.
int lineIndex(const GameWorld& w, const std::string& text) {
    const auto& lines = w.e.log.lines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
}

// ---- MyAppStart -------------------------------------------------------------------------

TEST(MyAppStart, StartsTheServiceInItsFixedOrder) {
    GameWorld w;
    // Distinctive values, so that the lines in which the script logs the id and the version can be
    // found by their text.
    w.ads->setAdvertiserId("adv-42");
    w.ads->setVersion("sim 9.1");
    w.add<MyAppStart>(w.make("AppStart"));
    w.frames(1);

    const std::vector<std::string> calls = {"setClientSideCallbacks(true)", "advertiserId()", "validateIntegration()",
                                            "version()", "init(a1f4c09e)"};
    // The whole list is compared, so an extra call fails the test just as a missing or misplaced
    // one does.
    EXPECT_EQ(w.ads->calls(), calls);

    const int started = lineIndex(w, "MyAppStart Start");
    const int id = lineIndex(w, "adv-42");
    const int validate = lineIndex(w, "MyAppStart validate integration");
    const int version = lineIndex(w, "sim 9.1");
    const int init = lineIndex(w, "MyAppStart init");
    // Only the first index is checked against -1: if a later line were missing, its -1 would break
    // the rising chain of comparisons below.
    ASSERT_GE(started, 0);
    EXPECT_LT(started, id);
    EXPECT_LT(id, validate);
    EXPECT_LT(validate, version);
    EXPECT_LT(version, init);
    for (int i : {started, id, validate, version, init})
        EXPECT_NE(w.e.log.lines()[static_cast<size_t>(i)].find("ads-script: "), std::string::npos);
}

TEST(MyAppStart, TheKeyIsASceneSetting) {
    GameWorld w;
    // The key comes from the scene text here, and the service must be started once with that value
    // instead of the component's default.
    ASSERT_TRUE(w.e.service<dw::SceneManager>().loadText(
        "objects:\n  - name: AppStart\n    components:\n      - {type: MyAppStart, appKey: \"0f0f0f0f\"}\n", "Loading", 0));
    w.frames(1);
    EXPECT_EQ(w.ads->callCount("init(0f0f0f0f)"), 1u);
}

TEST(MyAppStart, PauseAndResumeAreLoggedAndPassedOn) {
    GameWorld w;
    w.add<MyAppStart>(w.make("AppStart"));
    w.frames(1);
    // Drops the start-up calls, so the comparison at the end sees just what pausing and resuming
    // passed on.
    w.ads->clearCalls();

    w.e.appPause(true);
    w.e.appPause(false);

    const int paused = lineIndex(w, "MyAppStart OnApplicationPause = True");
    const int resumed = lineIndex(w, "MyAppStart OnApplicationPause = False");
    ASSERT_GE(paused, 0);
    EXPECT_LT(paused, resumed);
    const std::vector<std::string> calls = {"onApplicationPause(true)", "onApplicationPause(false)"};
    EXPECT_EQ(w.ads->calls(), calls);
}

TEST(MyAppStart, WithoutAnAdServiceItLogsAndGoesOn) {
    GameWorld w(dw::Device::Platform::Other, /*withAds=*/false);
    // With the service set to null the script finds nothing to call. Both paths are tried,
    // start-up and the pause notice, and each must log that it was skipped.
    w.e.setService<dw::AdMediation>(nullptr);  // a run with no ad service at all
    w.add<MyAppStart>(w.make("AppStart"));
    w.frames(1);
    w.e.appPause(true);
    EXPECT_TRUE(w.logged("no ad service in this run; ad service start-up skipped"));
    EXPECT_TRUE(w.logged("no ad service in this run; onApplicationPause skipped"));
}

// ---- LoadingScript: the scene load ------------------------------------------------------

// Scene files in a private temporary folder, removed at the end of the test.
class TempScenes {
public:
    TempScenes() {
        static int counter = 0;
        // The process id keeps test runs going on side by side apart, and the static counter does
        // the same for several folders within one process, giving names that end in, say,
        // "-4711-1" and "-4711-2".
        dir_ = std::filesystem::temp_directory_path() /
               ("dogwatch-startup-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(dir_);
    }
    ~TempScenes() {
        std::error_code ec;
        // The overload with an error code reports a failed removal without throwing, which matters
        // in a destructor.
        std::filesystem::remove_all(dir_, ec);
    }
    // A scene holding one object named after the scene, "<name> root".
    dw::BuildEntry scene(const std::string& name, const std::string& extraObjects = "") {
        // Files are numbered and not named after the scene, so two scenes of one name would still
        // get separate files.
        const auto file = dir_ / (std::to_string(files_++) + ".yaml");
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before its path is handed out. The extra objects continue the same list and must bring
        // its two-space indentation.
        std::ofstream(file) << "objects:\n  - name: " << name << " root\n" << extraObjects;
        return {name, file.string()};
    }

private:
    std::filesystem::path dir_;
    int files_ = 0;
};

class LoadingScene : public ::testing::Test {
protected:
    // sceneToLoad is static and outlives a test, so it is set to its usual value before and after;
    // a test that wants another name sets it before entering the loading scene.
    LoadingScene() { GameConstants::sceneToLoad = "MainMenu"; }
    ~LoadingScene() override { GameConstants::sceneToLoad = "MainMenu"; }

    // A build of "Loading" (with the loading script), "MainMenu" and "Level4"; the loading
    // scene is entered.
    void enterLoading() {
        auto& scenes = w.e.service<dw::SceneManager>();
        scenes.setBuildList({temp.scene("Loading", "  - name: Loader\n    components:\n      - type: LoadingScript\n"),
                             temp.scene("MainMenu"), temp.scene("Level4")});
        // Index 0 is the loading scene. The loader is still there right after this call, because
        // the script moves on to the chosen scene only when a frame runs.
        ASSERT_TRUE(scenes.loadNow(0));
        ASSERT_TRUE(w.e.find("Loader"));
    }

    // Declared before the world and therefore destroyed after it, so the scene files exist for as
    // long as the world might read them.
    TempScenes temp;
    GameWorld w;
};

TEST_F(LoadingScene, AtProgramStartTheMainMenuIsLoaded) {
    enterLoading();
    w.frames(1);
    EXPECT_EQ(w.e.service<dw::SceneManager>().currentName(), "MainMenu");
    EXPECT_TRUE(w.e.find("MainMenu root"));
    // The loader belonged to the loading scene, so its absence shows that the old scene was
    // replaced and not added to.
    EXPECT_FALSE(w.e.find("Loader"));
}

TEST_F(LoadingScene, TheChosenLevelIsLoadedAndTheNameIsKeptForTheNextVisit) {
    GameConstants::sceneToLoad = "Level4";
    enterLoading();
    w.frames(1);
    EXPECT_EQ(w.e.service<dw::SceneManager>().currentName(), "Level4");

    // The name is not set again before this second visit, so reaching Level4 once more proves that
    // the first load did not clear it.
    w.e.service<dw::SceneManager>().loadNow(0);  // the loading scene again
    w.frames(1);
    EXPECT_EQ(w.e.service<dw::SceneManager>().currentName(), "Level4");
    EXPECT_EQ(GameConstants::sceneToLoad, "Level4");
}

TEST_F(LoadingScene, ANameOutsideTheBuildIsHandedToTheEngineAndTheLoadingSceneStays) {
    GameConstants::sceneToLoad = "Level99";
    enterLoading();
    w.frames(2);
    // The failed load is only logged: the loading scene remains current, also after a second
    // frame.
    EXPECT_EQ(w.e.service<dw::SceneManager>().currentName(), "Loading");
    EXPECT_TRUE(w.logged("scene \"Level99\" is not in the build list"));
}

// The next scene is read ahead on another thread while the loading scene shows; nothing of that
// reaches the log: a character whose rig is missing is reported once, by the load.
TEST_F(LoadingScene, ReadingTheNextSceneAheadWritesNothingOfItsOwn) {
    GameConstants::sceneToLoad = "Level4";
    auto& scenes = w.e.service<dw::SceneManager>();
    scenes.setBuildList({temp.scene("Loading", "  - name: Loader\n    components:\n      - type: LoadingScript\n"),
                         temp.scene("Level4", "  - name: Ghost Dog\n    components:\n"
                                              "      - {type: AnimationPlayer, rig: NoSuchRig}\n"
                                              "  - name: Dog\n    components:\n"
                                              "      - {type: AnimationPlayer, rig: GermanShepherd, clip: walk}\n")});
    ASSERT_TRUE(scenes.loadNow(0));
    const size_t before = w.e.log.lines().size();
    // Waiting for the reading thread to finish makes the comparison meaningful; without it, a line
    // written late could slip past the check.
    scenes.waitForReadAhead();
    EXPECT_EQ(w.e.log.lines().size(), before);
    w.frames(1);
    EXPECT_EQ(scenes.currentName(), "Level4");
    // The file is gone through twice, once ahead and once by the load, so a count of 2 would mean
    // that the read-ahead had logged as well. The missing rig does not keep the other dog out of
    // the scene.
    EXPECT_EQ(w.e.log.count("NoSuchRig.yaml:0: cannot open the rig file"), 1u);
    EXPECT_TRUE(w.e.find("Dog"));
}

// ---- LoadingScript: the timed sequences -------------------------------------------------

class LoadingSequences : public ::testing::Test {
protected:
    LoadingSequences() {
        GameConstants::sceneToLoad = "NotInThisBuild";  // the first frame's load changes nothing
    }
    ~LoadingSequences() override { GameConstants::sceneToLoad = "MainMenu"; }

    // Makes a loader with children Block0, Block1 and so on, then runs one frame, so the script's
    // attempt to load a scene is over before a test starts a sequence. The returned reference is
    // to a component that belongs to the world.
    LoadingScript& makeLoader(int blocks) {
        auto loader = w.make("Loader");
        for (int i = 0; i < blocks; ++i) w.make("Block" + std::to_string(i), loader.get());
        LoadingScript& s = w.add<LoadingScript>(loader);
        w.frames(1);
        return s;
    }
    bool moving(int block) {
        const dw::Vec3 s = w.e.find("Block" + std::to_string(block))->transform().localScale();
        // Only x and y are compared, since a pulse leaves z alone, and the tolerance ignores the
        // rounding left when a pulse has ended.
        return std::abs(s.x - 1.0f) > 1e-4f || std::abs(s.y - 1.0f) > 1e-4f;
    }

    GameWorld w;
};

TEST_F(LoadingSequences, BlocksPulseInTurnHalfASecondApartStartingFromBlockNum) {
    LoadingScript& s = makeLoader(3);
    s.blockNum = 2;
    s.startAnimateLoadingBlocks();
    // The sequence runs up to its first wait inside the starting call: block 2 has been set off
    // and the number has already wrapped to 0, the block that comes next.
    EXPECT_EQ(s.blockNum, 0);

    // Pulses begin at 0 s for block 2, 0.5 s for block 0 and 1 s for block 1; the samples fall
    // midway between the starts. A pulse lasts longer than 1.25 s, which is why the three overlap.
    w.seconds(0.25);
    EXPECT_TRUE(moving(2));
    EXPECT_FALSE(moving(0));
    EXPECT_FALSE(moving(1));

    w.seconds(0.5);  // 0.75 s
    EXPECT_TRUE(moving(2));
    EXPECT_TRUE(moving(0));
    EXPECT_FALSE(moving(1));

    w.seconds(0.5);  // 1.25 s: three blocks move at once
    EXPECT_TRUE(moving(2));
    EXPECT_TRUE(moving(0));
    EXPECT_TRUE(moving(1));

    // The cycle goes on by restarting itself by name, one run at a time.
    EXPECT_EQ(s.runningSequences("animateLoadingBlocks"), 1u);
    // Long enough for several more restarts; a run left behind by one of them would raise the
    // count above 1.
    w.seconds(3.0);
    EXPECT_EQ(s.runningSequences("animateLoadingBlocks"), 1u);
}

TEST_F(LoadingSequences, APulseGrowsTheBlockInXAndYAndReturnsItToOne) {
    LoadingScript& s = makeLoader(3);
    // A z other than 1 would show if the pulse wrote to that axis or reset it at the end.
    w.e.find("Block0")->transform().setLocalScale({1, 1, 0.5f});
    s.startAnimateLoadingBlocks();
    w.seconds(0.5);
    // Stops the cycle that sets off new pulses; the pulse already under way goes on and brings the
    // block back to 1 by the check at 1.6 s.
    s.stopSequences("animateLoadingBlocks");  // one pulse only
    const dw::Vec3 mid = w.e.find("Block0")->transform().localScale();
    EXPECT_GT(mid.x, 1.1f);
    EXPECT_FLOAT_EQ(mid.x, mid.y);
    EXPECT_FLOAT_EQ(mid.z, 0.5f);
    w.seconds(1.1);
    const dw::Vec3 end = w.e.find("Block0")->transform().localScale();
    EXPECT_NEAR(end.x, 1.0f, 1e-4f);
    EXPECT_NEAR(end.y, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(end.z, 0.5f);
}

TEST_F(LoadingSequences, AMissingBlockIsLoggedAndTheCycleStops) {
    LoadingScript& s = makeLoader(2);
    // Starting at 1 makes block 2 the next one, at 0.5 s. The wrap to 0 comes after block 2
    // however many blocks exist, so with two blocks the search fails there.
    s.blockNum = 1;
    s.startAnimateLoadingBlocks();
    w.seconds(0.6);  // block 1 pulsed, then block 2 is missing
    EXPECT_TRUE(w.logged("\"Loader\" has no loading block 2; the block animation stops"));
    EXPECT_EQ(s.runningSequences("animateLoadingBlocks"), 0u);
    w.seconds(2.0);
    // Still one message after 2 s more, so the cycle has ended and does not keep trying.
    EXPECT_EQ(w.loggedCount("has no loading block"), 1u);
}

TEST_F(LoadingSequences, ReplaceSceneLoadsTheMainMenuAfterOneAndAHalfSeconds) {
    TempScenes temp;
    // Set before the loader is made. The loader's own first-frame load asks for a name outside
    // this build, so reaching MainMenu is the work of the sequence.
    w.e.service<dw::SceneManager>().setBuildList({temp.scene("MainMenu")});
    LoadingScript& s = makeLoader(0);
    s.startReplaceScene();
    // Stops two frames short of 1.5 s; the three frames that follow end one frame past it, which
    // brackets the moment of the load.
    w.seconds(1.5 - 2 * kStep);
    EXPECT_FALSE(w.logged("Replace Scene"));
    w.seconds(3 * kStep);
    EXPECT_TRUE(w.logged("Replace Scene"));
    EXPECT_EQ(w.e.service<dw::SceneManager>().currentName(), "MainMenu");
}

TEST_F(LoadingSequences, LoadWaitsForTheHeldOperationOrOneFrameWithoutOne) {
    LoadingScript& s = makeLoader(0);
    // With no operation held the sequence still takes a frame: it is running right after the call
    // and gone one frame later.
    s.startLoad();
    EXPECT_EQ(s.runningSequences("Load"), 1u);
    w.frames(1);
    EXPECT_EQ(s.runningSequences("Load"), 0u);

    // The test plays the part of the loader and sets the flag itself. Ten frames without it show
    // that the wait has no time limit of a few frames; once it is set, the next frame ends the
    // sequence.
    s.async = std::make_shared<game::SceneLoadOperation>();
    s.startLoad();
    w.frames(10);
    EXPECT_EQ(s.runningSequences("Load"), 1u);
    s.async->isDone = true;
    w.frames(1);
    EXPECT_EQ(s.runningSequences("Load"), 0u);
}

}  // namespace
