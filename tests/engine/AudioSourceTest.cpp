// Audio sources on scene objects, over the silent back end the headless program and the tests
// use. The sounds are written into a temporary folder so their lengths are known exactly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/common/App.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/scene/SceneManager.h"

using namespace dw;

namespace {

constexpr double kStep = 1.0 / 60.0;
constexpr int kToneFrames = 30;  // tone.sound lasts 0.5 s: 30 frames of the fixed step

class AudioSourceTest : public ::testing::Test {
protected:
    static app::AppOptions quiet() {
        app::AppOptions o;
        o.memoryPrefs = true;
        o.echoLog = false;
        return o;
    }
    // The process id keeps apart runs going on at the same time, and the counter keeps apart the
    // tests of one process. Each stream is a temporary that closes at the end of its statement, so
    // both files are complete before the folder is returned.
    static std::filesystem::path makeSoundFolder() {
        static int counter = 0;
        const auto dir = std::filesystem::temp_directory_path() /
                         ("dogwatch-sounds-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "tone.sound") << "rate 8000\nlength 0.5\ntone sine 440\n";
        // Differs from tone.sound in one word, wobble in place of sine, so a source that names it
        // must end up with nothing to play.
        std::ofstream(dir / "broken.sound") << "rate 8000\nlength 0.5\ntone wobble 440\n";
        return dir;
    }

    void SetUp() override { e.service<AudioSystem>().setSoundFolder(folder); }
    // Runs while app is still alive, since members are destroyed after TearDown. With an
    // error_code remove_all reports trouble in ec instead of throwing, and a folder that cannot be
    // removed does not fail the test.
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // A source as the scene loader makes one: fields first, then the object joins the world.
    AudioSource& source(const std::string& clip, bool loop = false, bool playOnLoad = false,
                        Object* parent = nullptr, bool active = true) {
        auto o = e.makeDetached("Speaker");
        auto& s = o->add<AudioSource>();
        s.clip = clip;
        s.loop = loop;
        s.playOnLoad = playOnLoad;
        o->setActive(active);
        if (parent) o->transform().setParent(&parent->transform(), false);
        // playOnLoad has to be set by now: an active source with it is already playing when this
        // call returns, before any frame has run.
        e.addToWorld(o);
        // The local handle ends here, so the reference given to the test relies on the world
        // holding the object until it is destroyed.
        return s;
    }
    // The cast is unchecked. It holds as long as the audio system still has its silent back end,
    // so a test that installs another one must not call this.
    SilentAudioBackend& backend() { return static_cast<SilentAudioBackend&>(e.service<AudioSystem>().backend()); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kStep);
    }

    // Initialised in this order: e is a reference into app, so app must stay above it. SetUp runs
    // after all three and points the audio system at the folder.
    std::filesystem::path folder = makeSoundFolder();
    app::App app{quiet()};
    Engine& e = app.engine();
};

TEST_F(AudioSourceTest, IsPlayingLastsTheClipsLengthInRealTimeAtAnyTimeScale) {
    // A source that counted scaled time would need 120 frames at 0.25 and would never finish at 0,
    // so the same 30 frames at all three scales show that real time is used.
    for (double scale : {1.0, 0.25, 0.0}) {
        SCOPED_TRACE("time scale " + std::to_string(scale));
        e.time.timeScale = scale;
        AudioSource& s = source("tone");
        s.play();
        EXPECT_TRUE(s.isPlaying());
        EXPECT_EQ(backend().voiceCount(), 1u);
        // 29 frames are about 0.483 s, just short of the clip's 0.5 s; the next frame reaches the
        // end.
        frames(kToneFrames - 1);
        EXPECT_TRUE(s.isPlaying());
        frames(1);
        EXPECT_FALSE(s.isPlaying());
        EXPECT_EQ(backend().voiceCount(), 0u);  // the back end ran it out too
        s.object().destroy();
        frames(1);
    }
}

TEST_F(AudioSourceTest, PlayStartsAgainFromTheBeginning) {
    AudioSource& s = source("tone");
    s.play();
    frames(20);
    // Ten frames of the first play are left here. The count of one voice right after it shows that
    // the old voice goes within the call, not at the next frame.
    s.play();
    EXPECT_EQ(backend().voiceCount(), 1u);  // the first voice was stopped
    frames(kToneFrames - 1);                // the first play would have ended 20 frames ago
    EXPECT_TRUE(s.isPlaying());
    frames(1);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, ALoopingSourcePlaysUntilStopped) {
    AudioSource& s = source("tone", /*loop=*/true);
    s.play();
    // Ten full passes and 7 frames more, 307 in all, so the check falls inside a pass and not on
    // the seam between two.
    frames(10 * kToneFrames + 7);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(backend().voiceCount(), 1u);
    // Takes effect before the next frame. The frame run afterwards checks that updating the source
    // does not start the loop again.
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(backend().voiceCount(), 0u);
    frames(1);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, AnEmptyClipPlaysNothingAndIsNeverPlaying) {
    const struct {
        const char* why;
        const char* clip;
        bool loop;
    } cases[] = {
        {"no clip named", "", false},
        {"no clip named, looping", "", true},
        {"a sound with a mistake in its file", "broken", false},
        {"a sound with a mistake in its file, looping", "broken", true},
        {"no such sound", "nosuch", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Sources of earlier rounds stay in the world, so a voice count of zero speaks for them as
        // well as for the new one.
        AudioSource& s = source(c.clip, c.loop);
        s.play();
        EXPECT_FALSE(s.isPlaying());
        EXPECT_EQ(backend().voiceCount(), 0u);
        frames(3);
        EXPECT_FALSE(s.isPlaying());
        s.stop();  // stopping what never started is harmless
    }
    EXPECT_TRUE(e.log.contains("nosuch"));
}

TEST_F(AudioSourceTest, SwitchingTheSourceOffStopsIt) {
    const struct {
        const char* how;
        std::function<void(AudioSource&, bool on)> set;
    } cases[] = {
        {"object deactivated", [](AudioSource& s, bool on) { s.object().setActive(on); }},
        {"parent deactivated", [](AudioSource& s, bool on) { s.object().parent()->setActive(on); }},
        {"source disabled", [](AudioSource& s, bool on) { s.setEnabled(on); }},
        {"object destroyed", [](AudioSource& s, bool) { s.object().destroy(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ObjectRef holder = e.create("Holder");
        // Looping, so silence can come from the switch alone and not from the clip running out.
        // The holder is needed by the case that reaches the source's parent.
        AudioSource& s = source("tone", /*loop=*/true, false, holder.get());
        // Keeps the component alive in the destroy case, where s is still read after its object
        // has gone.
        auto keep = s.object().shareComponent(&s);
        s.play();
        frames(2);
        c.set(s, false);
        // Switching off is given one frame to take effect; stop(), by contrast, is checked
        // straight away in the looping test.
        frames(1);
        EXPECT_FALSE(s.isPlaying());
        EXPECT_EQ(backend().voiceCount(), 0u);
        c.set(s, true);  // coming back does not resume it
        frames(1);
        EXPECT_FALSE(s.isPlaying());
        holder->destroy();
        frames(1);
    }
}

TEST_F(AudioSourceTest, PlayOnLoadStartsWhenTheObjectIsFirstActive) {
    AudioSource& now = source("tone", false, /*playOnLoad=*/true);
    AudioSource& later = source("tone", false, /*playOnLoad=*/true, nullptr, /*active=*/false);
    AudioSource& never = source("tone", false, /*playOnLoad=*/false);
    EXPECT_TRUE(now.isPlaying());
    EXPECT_FALSE(later.isPlaying());
    EXPECT_FALSE(never.isPlaying());

    frames(10);
    // The first source began at frame 0 and this one begins at frame 10. At frame 30 the first has
    // ended and this one has 10 frames left, which leaves one voice.
    later.object().setActive(true);
    EXPECT_TRUE(later.isPlaying());
    frames(kToneFrames - 10);
    EXPECT_FALSE(now.isPlaying());
    EXPECT_TRUE(later.isPlaying());
    EXPECT_EQ(backend().voiceCount(), 1u);
}

TEST_F(AudioSourceTest, PlayOnLoadFromASceneFile) {
    ASSERT_TRUE(e.service<SceneManager>().loadText("objects:\n"
                                                   "  - name: Siren\n"
                                                   "    components:\n"
                                                   "      - {type: AudioSource, clip: tone, loop: true, playOnLoad: true, volume: 3}\n"
                                                   "  - name: Quiet\n"
                                                   "    components:\n"
                                                   "      - {type: AudioSource, clip: tone}\n",
                                                   "Sounds"));
    AudioSource* siren = e.find("Siren")->find<AudioSource>();
    AudioSource* quiet = e.find("Quiet")->find<AudioSource>();
    ASSERT_NE(siren, nullptr);
    ASSERT_NE(quiet, nullptr);
    // Three clip lengths, so a source that had lost its loop setting on loading would be silent by
    // now.
    frames(3 * kToneFrames);
    EXPECT_TRUE(siren->isPlaying());
    EXPECT_FALSE(quiet->isPlaying());
    // Must hold before the volume is asked for, since that names voice 1. The file gives a volume
    // of 3, and the voice is expected at 1.
    ASSERT_EQ(backend().voiceCount(), 1u);
    EXPECT_FLOAT_EQ(backend().volume(1), 1.0f);  // the first voice of this run, held to full scale
}

}  // namespace
