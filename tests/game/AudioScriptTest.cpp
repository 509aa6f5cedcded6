// The level's sound board: the sixteen sources it makes on load, what each request number
// plays (from the start, or only when idle), the sound switch, and the stop handlers. The
// sounds are short tones written into a temporary folder, so their lengths are known exactly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/scene/SceneManager.h"
#include "game/dog/AudioScript.h"
#include "game/state/Names.h"
#include "game/state/StaticVariables.h"
#include "support/GameWorld.h"

namespace {

using game::AudioScript;
using game::StaticVariables;
using testing_support::GameWorld;

// Every slot with the sound the scenes give it, and the settings of the source the board
// makes for it, in the order the sources are made.
struct SlotRow {
    // Doubles as the field name set through the type registry and the name passed to sourceOf, so
    // it must match both exactly.
    const char* slot;
    // Also the stem of the sound file that the fixture writes, "run" becoming run.sound.
    const char* sound;
    bool loop;
    bool playOnLoad;
    float volume;  // as the source keeps it: at most full scale
};
// The order of the rows is part of the check: the test of the sixteen sources compares row i with
// the i-th source on the object.
const SlotRow kRows[] = {
    {"bgMusic", "gameplay_music", true, true, 0.5f},
    {"tigerAttackClip", "tiger_attack", false, false, 1.0f},
    {"CrocodileAttackClip", "crocodile_attack", false, false, 1.0f},  // asked for at 3
    {"LevelCompleteClip", "level_complete", false, false, 1.0f},
    {"LevelFailClip", "level_fail", false, false, 1.0f},
    {"eatingClip", "eating", false, false, 0.5f},
    {"tigerDeathClip", "tiger_death", false, false, 1.0f},
    {"smallAttackClip", "small_attack", false, false, 1.0f},
    {"runClip", "run", false, false, 0.7f},  // louder than 0.1 so that the gallop is heard
    {"waterSplashClip", "water_splash", false, false, 1.0f},
    {"HowlingClip", "howl", false, false, 1.0f},
    {"ElephantClip", "elephant", false, false, 1.0f},
    {"DeerDeathClip", "deer_death", false, false, 1.0f},
    {"HorseDeathClip", "horse_death", false, false, 1.0f},
    {"ZebraDeathClip", "zebra_death", false, false, 1.0f},
    {"buttonClick", "click", false, false, 1.0f},
};

// The tests step at 60 frames a second, so 0.5 s is 30 frames and 2 s is 120.
constexpr int kShortFrames = 30;  // every test sound lasts 0.5 s...
constexpr int kRunFrames = 120;   // ...but the run sound, 2 s

// Writes the sound files before a board exists, then offers helpers to build a board and to look
// at its sources and the playing voices. Most tests build boards through makeBoard, which also
// sets `hud`, the object the other helpers rely on.
class AudioScriptTest : public ::testing::Test {
protected:
    AudioScriptTest() {
        static int counter = 0;
        // The process id keeps test programs running at the same time apart, and the counter
        // separates the tests within one process, so no fixture deletes a folder another is using.
        folder = std::filesystem::temp_directory_path() /
                 ("dogwatch-board-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(folder);
        for (const SlotRow& r : kRows) {
            // The run sound is longer than the rest, so tests can request it many times while it
            // is still playing.
            const bool run = std::string(r.slot) == "runClip";
            // The stream is a temporary and closes at the end of the statement, so the file is
            // complete before anything reads it.
            std::ofstream(folder / (std::string(r.sound) + ".sound"))
                << "rate 8000\nlength " << (run ? "2" : "0.5") << "\ntone sine 440\n";
        }
        // The world is a member and already exists here; the folder has to be set before a board
        // asks for its clips.
        w.e.service<dw::AudioSystem>().setSoundFolder(folder);
    }
    ~AudioScriptTest() override {
        // The error code form reports failure through `ec` instead of throwing, which matters in a
        // destructor, where an exception would end the program.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // The board on a live "HudCamera", its slots filled (all but `emptySlot`) before it loads.
    AudioScript& makeBoard(const std::string& emptySlot = "") {
        // Unlike a detached object, this one is live from the start, so attaching the component
        // below is what loads it.
        hud = w.make(game::Objects::HudCamera);
        auto c = w.e.registry.make(AudioScript::kType, w.e);
        const dw::TypeInfo* type = w.e.registry.find(AudioScript::kType);
        for (const SlotRow& r : kRows) {
            dw::FieldValue v;
            v.kind = dw::FieldKind::Text;
            // Compared as text because `emptySlot` is a std::string. The default empty name equals
            // no slot, so every slot is filled.
            v.text = r.slot == emptySlot ? "" : r.sound;
            type->field(r.slot)->set(*c, v);
        }
        // Has to come after the loop: the board makes its sources from the slots when it loads,
        // and a slot filled later would be too late for that.
        hud->attach(c);
        return *std::static_pointer_cast<AudioScript>(c);
    }

    dw::AudioSource& source(AudioScript& board, const char* slot) {
        // A missing source is recorded as a failure, then the first source on the object stands
        // in, so the test can go on without a null reference.
        dw::AudioSource* s = board.sourceOf(slot).get();
        EXPECT_NE(s, nullptr) << slot;
        return s ? *s : *hud->find<dw::AudioSource>();
    }
    dw::SilentAudioBackend& backend() {
        // The cast relies on the test world running with the silent backend, whose voices can be
        // counted and read without a sound device.
        return static_cast<dw::SilentAudioBackend&>(w.e.service<dw::AudioSystem>().backend());
    }
    std::vector<dw::AudioSource*> sourcesOnHud() {
        std::vector<dw::AudioSource*> out;
        // Keeps the order of the object's component list and passes over other types, such as the
        // board itself.
        for (const auto& c : hud->components())
            if (auto* s = dynamic_cast<dw::AudioSource*>(c.get())) out.push_back(s);
        return out;
    }

    std::filesystem::path folder;
    GameWorld w;
    // Set by makeBoard, or by hand when a scene file creates the board; empty until then.
    dw::ObjectRef hud;
};

TEST_F(AudioScriptTest, OnLoadMakesSixteenSourcesOnItsOwnObjectInTableOrder) {
    AudioScript& board = makeBoard();
    const std::vector<dw::AudioSource*> made = sourcesOnHud();
    // An assertion that ends the test, because the loop uses the same index into kRows, which has
    // sixteen rows.
    ASSERT_EQ(made.size(), 16u);
    for (size_t i = 0; i < made.size(); ++i) {
        const SlotRow& r = kRows[i];
        SCOPED_TRACE(r.slot);
        EXPECT_EQ(board.sourceOf(r.slot).get(), made[i]);
        EXPECT_EQ(made[i]->clip, r.sound);
        EXPECT_EQ(made[i]->loop, r.loop);
        EXPECT_EQ(made[i]->playOnLoad, r.playOnLoad);
        EXPECT_FLOAT_EQ(made[i]->volume, r.volume);
    }
    // Made at run time with play-on-load set after the source was enabled: nothing plays by
    // itself, the music waits for request -1.
    EXPECT_EQ(backend().voiceCount(), 0u);
    // Two further frames, so that a board making its sources again on its first frame or on later
    // ones would be caught.
    w.frames(2);
    EXPECT_EQ(sourcesOnHud().size(), 16u) << "made once";

    // An unknown name gives an empty reference and a log line, so callers can test the result.
    EXPECT_FALSE(board.sourceOf("crashSource"));
    EXPECT_TRUE(w.logged("AudioScript: no clip slot \"crashSource\""));
}

TEST_F(AudioScriptTest, FirstFrameUnpausesTheLevel) {
    // Stopped before the board exists, so the value of 1 after one frame can come from the board
    // alone. Frames still run while game time stands still.
    w.e.time.timeScale = 0;
    makeBoard();
    w.frames(1);
    EXPECT_EQ(w.e.time.timeScale, 1.0);
}

// What each request number does with sound on: which slot it plays, and whether a second
// request while the sound plays restarts it or leaves it alone.
TEST_F(AudioScriptTest, EachRequestStartsItsSound) {
    struct Case {
        int request;
        const char* slot;
        // True when a request during playback starts the sound afresh, false when it is ignored
        // until the sound is idle.
        bool restarts;
    };
    const Case cases[] = {
        {-1, "bgMusic", true},           {0, "tigerAttackClip", false}, {1, "CrocodileAttackClip", false},
        {2, "eatingClip", true},         {3, "LevelCompleteClip", true}, {4, "LevelFailClip", true},
        {5, "tigerDeathClip", false},    {6, "smallAttackClip", false}, {7, "runClip", false},
        {8, "waterSplashClip", false},   {11, "HowlingClip", false},    {12, "DeerDeathClip", false},
        {13, "ElephantClip", false},     {14, "HorseDeathClip", false}, {15, "ZebraDeathClip", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("request " + std::to_string(c.request));
        AudioScript& board = makeBoard();
        dw::AudioSource& s = source(board, c.slot);
        const int length = std::string(c.slot) == "runClip" ? kRunFrames : kShortFrames;

        board.playMusic(c.request);
        EXPECT_TRUE(s.isPlaying());
        // One voice in total, so a request that also set off another slot would fail here.
        EXPECT_EQ(backend().voiceCount(), 1u) << "only its own sound";
        w.frames(10);
        // Sent 10 frames in. For a 30-frame sound, an ignored request leaves the end at frame 30,
        // while a restart moves it to 40. The next step goes to frame 30 exactly, where the two
        // differ.
        board.playMusic(c.request);
        EXPECT_EQ(backend().voiceCount(), 1u);
        w.frames(length - 10);
        if (std::string(c.slot) == "bgMusic") {
            EXPECT_TRUE(s.isPlaying()) << "the music loops";
        } else {
            // A restart moved the end 10 frames later; a request while playing did not.
            EXPECT_EQ(s.isPlaying(), c.restarts);
            w.frames(10);
            EXPECT_FALSE(s.isPlaying());
        }
        // Each case has its own board, so the old one must be gone, with its voices, before the
        // next count starts from zero.
        hud->destroy();
        w.frames(1);
        EXPECT_EQ(backend().voiceCount(), 0u) << "the sources go with the board's object";
    }
}

TEST_F(AudioScriptTest, TheCrocodileAttackPlaysAtFullScale) {
    AudioScript& board = makeBoard();
    // The table asks for a volume of 3 on this slot, which is limited to 1. The eating sound at
    // 0.5 is started second for comparison, to show that lower values pass through unchanged.
    board.playMusic(1);
    board.playMusic(2);
    ASSERT_EQ(backend().voiceCount(), 2u);
    // Voices are numbered from 1 in the order they start.
    EXPECT_FLOAT_EQ(backend().volume(1), 1.0f);
    EXPECT_FLOAT_EQ(backend().volume(2), 0.5f);
}

TEST_F(AudioScriptTest, TheRunSoundRequestedEveryFrameStartsOnceAndAgainAfterItEnds) {
    AudioScript& board = makeBoard();
    dw::AudioSource& run = source(board, "runClip");
    int starts = 0;
    // 270 frames: two full runs of 120 and 30 frames into a third, so a third start must be seen
    // but not a fourth.
    for (int frame = 0; frame < 2 * kRunFrames + 30; ++frame) {
        // Looked at before the request: if the sound is idle at this point, the request that
        // follows is the one that starts it.
        if (!run.isPlaying()) ++starts;
        board.playMusic(7);
        EXPECT_TRUE(run.isPlaying()) << frame;
        w.frames(1);
    }
    // Started at frames 0, 120 and 240: a request while it plays did not restart it.
    EXPECT_EQ(starts, 3);
}

TEST_F(AudioScriptTest, RequestsWithoutASoundChangeNothingAndReportNothing) {
    for (bool sounds : {true, false}) {
        SCOPED_TRACE(sounds ? "sound on" : "sound off");
        StaticVariables::soundsEnabled = sounds;
        AudioScript& board = makeBoard();
        // Gives the sound-on pass a playing voice that a stray request could disturb. With sound
        // off this starts nothing, so the count is 0.
        board.playMusic(-1);
        const size_t voices = backend().voiceCount();
        const size_t lines = w.e.log.lines().size();
        // Covers the gap at 9 and 10 between the known numbers, one past the highest, one below
        // -2, and a far value.
        for (int request : {9, 10, 16, -3, 100}) board.playMusic(request);
        EXPECT_EQ(backend().voiceCount(), voices);
        EXPECT_EQ(w.e.log.lines().size(), lines);
        hud->destroy();
        w.frames(1);
    }
}

TEST_F(AudioScriptTest, TheSoundSwitchSilencesMusicAndClicksAndOnlyThenStopsTheMusic) {
    struct Case {
        const char* name;
        bool sounds;
        std::vector<int> requests;  // after the music was started with sound on
        // Whether the button sound is also asked for, apart from the numbered requests.
        bool clickCalled;
        bool musicPlays;
        bool clickPlays;
    };
    const Case cases[] = {
        {"on: -2 leaves the music playing", true, {-2}, true, true, true},
        {"off: -2 stops the music", false, {-2}, false, false, false},
        {"off: -1 does not start it again", false, {-2, -1}, true, false, false},
        {"off: effects stay silent", false, {0, 2, 3, 7, 11}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The switch is static and shared by all boards, so it is turned back on here; otherwise
        // the music of a case following a sound-off case would never start.
        StaticVariables::soundsEnabled = true;
        AudioScript& board = makeBoard();
        board.playMusic(-1);
        // Turned off while the music plays. The last case shows that this alone does not stop it:
        // the stop takes request -2 with the switch already off.
        StaticVariables::soundsEnabled = c.sounds;
        for (int r : c.requests) board.playMusic(r);
        if (c.clickCalled) board.playButtonClickSound();
        EXPECT_EQ(source(board, "bgMusic").isPlaying(), c.musicPlays);
        EXPECT_EQ(source(board, "buttonClick").isPlaying(), c.clickPlays);
        // Each flag counts as 0 or 1, so the sum is the number of voices that should exist.
        EXPECT_EQ(backend().voiceCount(), size_t(c.musicPlays) + size_t(c.clickPlays))
            << "no other sound started";
        hud->destroy();
        w.frames(1);
    }
}

TEST_F(AudioScriptTest, TheClickRestartsOnEveryPress) {
    AudioScript& board = makeBoard();
    dw::AudioSource& click = source(board, "buttonClick");
    board.playButtonClickSound();
    w.frames(20);
    board.playButtonClickSound();
    // The second press at frame 20 moves the end from frame 30 to 50. This reaches frame 49, where
    // the sound still plays, and one more frame ends it.
    w.frames(kShortFrames - 1);
    EXPECT_TRUE(click.isPlaying());
    w.frames(1);
    EXPECT_FALSE(click.isPlaying());
}

TEST_F(AudioScriptTest, StopWalkingSoundStopsTheTigerAttackAndTheRunWhateverTheSwitch) {
    for (bool sounds : {true, false}) {
        SCOPED_TRACE(sounds ? "sound on" : "sound off");
        StaticVariables::soundsEnabled = true;
        AudioScript& board = makeBoard();
        board.stopWalkingSound();  // nothing playing: nothing changes
        EXPECT_EQ(backend().voiceCount(), 0u);
        // The tiger attack, the run and the howl, started with sound on. No frame passes before
        // the checks, so a silent source was stopped and did not simply run out.
        for (int r : {0, 7, 11}) board.playMusic(r);
        // Changed after the sounds have started: stopping has to work even when sound was switched
        // off in the meantime.
        StaticVariables::soundsEnabled = sounds;
        board.stopWalkingSound();
        EXPECT_FALSE(source(board, "tigerAttackClip").isPlaying());
        EXPECT_FALSE(source(board, "runClip").isPlaying());
        EXPECT_TRUE(source(board, "HowlingClip").isPlaying()) << "the others go on";
        hud->destroy();
        w.frames(1);
    }
}

TEST_F(AudioScriptTest, AnEmptySlotStillGetsItsSourceAndPlaysNothing) {
    AudioScript& board = makeBoard(/*emptySlot=*/"HowlingClip");
    EXPECT_EQ(sourcesOnHud().size(), 16u);
    dw::AudioSource& howl = source(board, "HowlingClip");
    EXPECT_EQ(howl.clip, "");
    // Request 11 still finds its source, but with no clip there is nothing to play, so it passes
    // without starting a voice.
    board.playMusic(11);
    EXPECT_FALSE(howl.isPlaying());
    EXPECT_EQ(backend().voiceCount(), 0u);
}

TEST_F(AudioScriptTest, ABoardFromASceneFileAnswersTheRequestsItsButtonsSend) {
    auto& scenes = w.e.service<dw::SceneManager>();
    // The file fills three slots. The others stay empty, yet all sixteen sources are expected
    // below.
    ASSERT_TRUE(scenes.loadText("objects:\n"
                                "  - name: HudCamera\n"
                                "    components:\n"
                                "      - {type: AudioScript, bgMusic: gameplay_music, HowlingClip: howl,"
                                " buttonClick: click}\n",
                                "Board"));
    dw::ObjectRef loaded = w.e.find(game::Objects::HudCamera);
    ASSERT_TRUE(loaded);
    AudioScript* board = loaded->find<AudioScript>();
    ASSERT_NE(board, nullptr);
    // The board did not come from makeBoard, so the helper that lists the sources needs this set
    // by hand.
    hud = loaded;
    EXPECT_EQ(sourcesOnHud().size(), 16u);
    board->playMusic(-1);
    board->playMusic(11);
    board->playButtonClickSound();
    EXPECT_TRUE(board->sourceOf("bgMusic")->isPlaying());
    EXPECT_TRUE(board->sourceOf("HowlingClip")->isPlaying());
    EXPECT_TRUE(board->sourceOf("buttonClick")->isPlaying());
    // Music, howl and click each have their own source, so they sound together and none cuts
    // another off.
    EXPECT_EQ(backend().voiceCount(), 3u);
}

}  // namespace
