// Hook order: load, enable, first frame, every frame, after frame, and what activation,
// deactivation and disabling do to them.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Script.h"

namespace {

// Every frame in these tests is handed this step explicitly, so clock readings can be checked as
// multiples of it, such as kStep * 4 after four frames.
constexpr double kStep = 1.0 / 60;

// Writes "<id>.<hook>" to the engine's log for every hook it receives.
class Recorder : public dw::Script {
public:
    static constexpr const char* kType = "Recorder";
    // The parameters share the members' names. Inside the brackets of the initialiser list the
    // name means the parameter, so std::move(id) empties the argument and not the member.
    Recorder(std::string id, bool withSequence) : id(std::move(id)), withSequence(withSequence) {}
    std::string id;
    bool withSequence;  // starts a sequence in onLoad that notes when it resumes

    // The note is written before the sequence starts, and the sequence writes nothing ahead of its
    // co_await, so loading leaves one line in the log with or without a sequence.
    void onLoad() override {
        note("onLoad");
        if (withSequence) start(resumesNextFrame());
    }
    void onEnable() override { note("onEnable"); }
    void onDisable() override { note("onDisable"); }
    void onFirstFrame() override { note("onFirstFrame"); }
    void everyFrame() override { note("everyFrame"); }
    void afterFrame() override { note("afterFrame"); }

private:
    // Builds the exact text that the tests compare: a recorder "A" noting "onLoad" logs
    // "A.onLoad". Whole lines are matched, so a change of format here breaks every expected list
    // in the file.
    void note(const char* hook) { log(id + "." + hook); }
    // A coroutine that suspends at once and resumes a single time. Started while its tree enters
    // the world, it writes its line in the first frame, after the everyFrame calls and before the
    // afterFrame calls, and then ends, so later frames show no "sequence" line.
    dw::Sequence resumesNextFrame() {
        co_await dw::nextFrame();
        note("sequence");
    }
};

// If the object is already active in the world, onLoad and onEnable have run and are in the log
// when this returns. Tests that look only at later hooks must therefore clear the log after
// calling it.
Recorder& addRecorder(dw::Object& o, const std::string& id, bool withSequence = false) {
    return o.add<Recorder>(id, withSequence);
}

using Lines = std::vector<std::string>;

// A tree built before it enters the world, the way the scene loader does it:
//   Root [A, B] with child Child [C]
TEST(CoreHooks, ObjectsActiveAtLoadRunLoadEnableThenFirstFrameEveryFrameSequencesAfterFrame) {
    dw::Engine e;
    e.log.setEcho(false);
    auto root = e.makeDetached("Root");
    auto child = e.makeDetached("Child");
    // Linking the two while both are still detached lets the single addToWorld(root) call below
    // bring in the child and its script as well.
    child->transform().setParent(&root->transform(), false);
    addRecorder(*root, "A", /*withSequence=*/true);
    addRecorder(*root, "B");
    addRecorder(*child, "C");
    EXPECT_TRUE(e.log.lines().empty()) << "no hook before the tree is in the world";

    e.addToWorld(root);
    // Each script gets onLoad and onEnable back to back before the next script gets anything; the
    // loads are not run as a pass of their own. Scripts of one object go in the order they were
    // added, and a parent's scripts go before its child's.
    EXPECT_EQ(e.log.lines(), (Lines{"A.onLoad", "A.onEnable", "B.onLoad", "B.onEnable", "C.onLoad", "C.onEnable"}));

    e.log.clear();
    e.frame(kStep);
    // Here the hooks do run in passes: all three onFirstFrame calls finish before the first
    // everyFrame, so a script may rely in everyFrame on what the others set up in onFirstFrame.
    // A's sequence resumes between the last everyFrame and the first afterFrame.
    EXPECT_EQ(e.log.lines(), (Lines{"A.onFirstFrame", "B.onFirstFrame", "C.onFirstFrame",  //
                                    "A.everyFrame", "B.everyFrame", "C.everyFrame",        //
                                    "A.sequence",                                          //
                                    "A.afterFrame", "B.afterFrame", "C.afterFrame"}));

    e.log.clear();
    e.frame(kStep);
    // First-frame hooks are spent and A's sequence has ended, so just the two repeating passes are
    // left.
    EXPECT_EQ(e.log.lines(), (Lines{"A.everyFrame", "B.everyFrame", "C.everyFrame",  //
                                    "A.afterFrame", "B.afterFrame", "C.afterFrame"}));
}

// One object with one recorder "R", driven by a list of steps.
enum class Step { Frame, Activate, Deactivate, Enable, Disable };

// One row of the table below. It is filled by position, so a field inserted in the middle shifts
// the meaning of the values in every row.
struct HookCase {
    const char* name;
    bool activeAtStart;  // false: the object is inactive when the script is added
    std::vector<Step> steps;
    Lines expected;  // journal after the script was added
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HookCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const HookCase& c, std::ostream* os) { *os << c.name; }

// Adds nothing to the GoogleTest base but a name and GetParam(). Each case builds its own engine
// in the test body, so no state passes from one case to the next.
class CoreHookSteps : public ::testing::TestWithParam<HookCase> {};

TEST_P(CoreHookSteps, JournalMatches) {
    const HookCase& c = GetParam();
    dw::Engine e;
    e.log.setEcho(false);
    auto o = e.create("R");
    // Must come before the recorder is added. On an active object the script would load and enable
    // during the add, and the cases that start inactive could no longer see those hooks arrive
    // later.
    if (!c.activeAtStart) o->setActive(false);
    Recorder& r = addRecorder(*o, "R");
    if (c.activeAtStart) {
        // Confirms the common starting point and then clears it away, so the expected lists of
        // these cases begin after loading. In the other branch nothing has been logged yet, and
        // onLoad belongs to the expected list.
        ASSERT_EQ(e.log.lines(), (Lines{"R.onLoad", "R.onEnable"}));
        e.log.clear();
    } else {
        ASSERT_TRUE(e.log.lines().empty());
    }
    // Activate and Deactivate switch the object, Enable and Disable switch the script; the frame
    // hooks need both to be on. The journal is compared once, after the last step, so a case does
    // not tell which step wrote which line.
    for (Step s : c.steps) {
        switch (s) {
            case Step::Frame: e.frame(kStep); break;
            case Step::Activate: o->setActive(true); break;
            case Step::Deactivate: o->setActive(false); break;
            case Step::Enable: r.setEnabled(true); break;
            case Step::Disable: r.setEnabled(false); break;
        }
    }
    EXPECT_EQ(e.log.lines(), c.expected);
}

using S = Step;
// In the last case Activate and Enable repeat the current state and log nothing, and the first
// Deactivate gives "R.onDisable". The second Deactivate and the Disable find the script already
// stopped, and the final Activate stays silent because the script itself is still disabled: one
// line from six steps. The closing lambda turns each name into part of the test name, so names
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoreHookSteps,
    ::testing::Values(
        HookCase{"InactiveObjectGetsNoHooksUntilActivated",
                 false,
                 {S::Frame, S::Frame, S::Activate},
                 {"R.onLoad", "R.onEnable"}},
        HookCase{"LoadOnlyAtFirstActivationEnableEachTimeFirstFrameOnceAtNextFrame",
                 false,
                 {S::Activate, S::Deactivate, S::Activate, S::Frame, S::Frame},
                 {"R.onLoad", "R.onEnable", "R.onDisable", "R.onEnable",  //
                  "R.onFirstFrame", "R.everyFrame", "R.afterFrame",       //
                  "R.everyFrame", "R.afterFrame"}},
        HookCase{"ReactivationAfterFirstFrameRepeatsNeitherLoadNorFirstFrame",
                 true,
                 {S::Frame, S::Deactivate, S::Frame, S::Activate, S::Frame},
                 {"R.onFirstFrame", "R.everyFrame", "R.afterFrame",  //
                  "R.onDisable",                                     //
                  "R.onEnable",                                      //
                  "R.everyFrame", "R.afterFrame"}},
        HookCase{"DisablingTheScriptCallsOnDisableAndStopsEveryFrame",
                 true,
                 {S::Frame, S::Disable, S::Frame, S::Frame, S::Enable, S::Frame},
                 {"R.onFirstFrame", "R.everyFrame", "R.afterFrame",  //
                  "R.onDisable",                                     //
                  "R.onEnable",                                      //
                  "R.everyFrame", "R.afterFrame"}},
        HookCase{"ScriptDisabledBeforeItsFirstFrameGetsFirstFrameWhenEnabled",
                 true,
                 {S::Disable, S::Frame, S::Enable, S::Frame},
                 {"R.onDisable", "R.onEnable", "R.onFirstFrame", "R.everyFrame", "R.afterFrame"}},
        HookCase{"DisabledScriptOnInactiveObjectLoadsButIsNotEnabled",
                 false,
                 {S::Disable, S::Activate, S::Frame, S::Enable, S::Frame},
                 {"R.onLoad", "R.onEnable", "R.onFirstFrame", "R.everyFrame", "R.afterFrame"}},
        HookCase{"RepeatedSetActiveAndSetEnabledDoNothing",
                 true,
                 {S::Activate, S::Enable, S::Deactivate, S::Deactivate, S::Disable, S::Activate},
                 {"R.onDisable"}}),
    [](const ::testing::TestParamInfo<HookCase>& info) { return std::string(info.param.name); });

// In frame 1 a script's everyFrame turns one object on and creates another: both get
// onLoad/onEnable at once and start in frame 2 with onFirstFrame before everyFrame, whether
// they come before or after the script in the scene.
class Switcher : public dw::Script {
public:
    std::vector<dw::ObjectRef> targets;
    void everyFrame() override {
        // The frame counter reads 1 during the first frame. Without this guard each later frame
        // would create another "Made" object and the second frame's journal would no longer match.
        if (engine().time.frame != 1) return;
        for (auto& t : targets) on(t);
        addRecorder(*engine().create("Made"), "M");
    }
};

TEST(CoreHooks, ObjectsActivatedOrCreatedDuringAFrameStartAtTheNextFrame) {
    dw::Engine e;
    e.log.setEcho(false);
    auto before = e.create("Before");
    before->setActive(false);
    addRecorder(*before, "B");
    auto& sw = e.create("Switch")->add<Switcher>();
    // Stands after the switcher in the scene, so frame 1's pass has yet to reach it when the
    // switcher turns it on. The journal still shows no A.everyFrame in that frame.
    auto after = e.create("After");
    after->setActive(false);
    addRecorder(*after, "A");
    sw.targets = {before, after};

    e.frame(kStep);
    // The order is that of the switcher's own actions: its targets as listed, then the new object.
    // Each pair is logged inside the call that activated or created the object.
    EXPECT_EQ(e.log.lines(), (Lines{"B.onLoad", "B.onEnable", "A.onLoad", "A.onEnable", "M.onLoad", "M.onEnable"}));
    e.log.clear();
    e.frame(kStep);
    EXPECT_EQ(e.log.lines(), (Lines{"B.onFirstFrame", "A.onFirstFrame", "M.onFirstFrame",  //
                                    "B.everyFrame", "A.everyFrame", "M.everyFrame",        //
                                    "B.afterFrame", "A.afterFrame", "M.afterFrame"}));
}

TEST(CoreHooks, DeactivatedParentStopsTheHooksOfItsChildrenAndHidesThemFromFinds) {
    dw::Engine e;
    e.log.setEcho(false);
    auto parent = e.create("Parent");
    auto child = e.create("Child", parent.get());
    auto grandchild = e.create("Grandchild", child.get());
    grandchild->setTag("Loot");
    addRecorder(*child, "C");
    addRecorder(*grandchild, "G");
    // Runs the first-frame hooks now and clears them away below, so that whatever is logged
    // afterwards comes from the change of activity alone.
    e.frame(kStep);
    e.log.clear();

    parent->setActive(false);
    EXPECT_EQ(e.log.lines(), (Lines{"C.onDisable", "G.onDisable"}));
    // activeSelf is the object's own switch and is not touched by the parent. activeInHierarchy
    // also needs every ancestor to be on, and that is the state which hooks and finds go by.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_FALSE(grandchild->activeInHierarchy());
    EXPECT_TRUE(e.find("Child").empty());
    EXPECT_TRUE(e.find("Grandchild").empty());
    EXPECT_TRUE(e.findWithTag("Loot").empty());
    EXPECT_TRUE(e.findAllWithTag("Loot").empty());

    e.log.clear();
    e.frame(kStep);
    e.frame(kStep);
    EXPECT_TRUE(e.log.lines().empty()) << "no hooks run under an inactive parent";

    // A child switched off on its own stays off when the parent comes back.
    grandchild->setActive(false);
    parent->setActive(true);
    // G is missing because its object was switched off while the parent was inactive. That call
    // logged nothing either, since G had already received its onDisable.
    EXPECT_EQ(e.log.lines(), (Lines{"C.onEnable"}));
    EXPECT_EQ(e.find("Child").get(), child.get());
    EXPECT_TRUE(e.findWithTag("Loot").empty());
    grandchild->setActive(true);
    EXPECT_EQ(e.findWithTag("Loot").get(), grandchild.get());
}

TEST(CoreHooks, ReparentingUnderAnInactiveParentDisablesAndBackEnables) {
    dw::Engine e;
    e.log.setEcho(false);
    auto off = e.create("Off");
    off->setActive(false);
    auto o = e.create("O");
    addRecorder(*o, "O");
    e.log.clear();

    // No setActive is called on O in this test; the move alone changes its state in the hierarchy
    // and so triggers the hook.
    o->transform().setParent(&off->transform());
    EXPECT_FALSE(o->activeInHierarchy());
    EXPECT_EQ(e.log.lines(), (Lines{"O.onDisable"}));
    o->transform().setParent(nullptr);
    EXPECT_TRUE(o->activeInHierarchy());
    // The log was not cleared between the two moves, so it holds both lines. O returns with
    // onEnable only and does not load again.
    EXPECT_EQ(e.log.lines(), (Lines{"O.onDisable", "O.onEnable"}));
}

TEST(CoreHooks, EveryFrameKeepsRunningWithZeroStepWhenTimeScaleIsZero) {
    class StepWatcher : public dw::Script {
    public:
        std::vector<double> steps;
        void everyFrame() override { steps.push_back(deltaTime()); }
    };
    dw::Engine e;
    e.log.setEcho(false);
    auto& w = e.create("W")->add<StepWatcher>();
    e.frame(kStep);
    // Set between frames, the scale takes effect with the next one. Scales of 1, 0, 0 and 0.5 give
    // the steps kStep, 0, 0 and kStep / 2.
    e.time.timeScale = 0;
    e.frame(kStep);
    e.frame(kStep);
    e.time.timeScale = 0.5;
    e.frame(kStep);
    ASSERT_EQ(w.steps.size(), 4u);
    EXPECT_DOUBLE_EQ(w.steps[0], kStep);
    EXPECT_EQ(w.steps[1], 0.0);
    EXPECT_EQ(w.steps[2], 0.0);
    EXPECT_DOUBLE_EQ(w.steps[3], kStep * 0.5);
    // Game time adds up the scaled steps, 1 + 0 + 0 + 0.5 = 1.5, while real time and the frame
    // counter ignore the scale and reach 4. EXPECT_DOUBLE_EQ allows for the rounding of repeated
    // addition.
    EXPECT_DOUBLE_EQ(e.time.time, kStep * 1.5);
    EXPECT_DOUBLE_EQ(e.time.realTime, kStep * 4);
    EXPECT_EQ(e.time.frame, 4u);
}

// The frame visits a component in a pass only when its type has that hook; where the hook was
// written (on the type, on a base between, or on a type the engine only sees as a Component)
// must not matter. Each component counts its calls into the shared tally.
struct Tally {
    int every = 0, after = 0;
};
class CountsEveryFrame : public dw::Component {
public:
    // Borrowed and not owned. It must be set before the first frame, because everyFrame uses it
    // without a null check.
    Tally* tally = nullptr;
    void everyFrame() override { ++tally->every; }
};
// Writes no hook of its own, so it is reached only if the engine also notices hooks that a type
// inherits.
class InheritsEveryFrame : public CountsEveryFrame {};
class CountsAfterFrameOnly : public dw::Component {
public:
    Tally* tally = nullptr;
    void afterFrame() override { ++tally->after; }
};
class AddsAnAfterFrameMidFrame : public dw::Component {
public:
    Tally* tally = nullptr;
    bool added = false;
    void everyFrame() override {
        // Without this guard a new counter would join in every frame and the tally would grow past
        // the one component under test.
        if (added) return;
        added = true;
        object().add<CountsAfterFrameOnly>().tally = tally;
    }
};

TEST(CoreHooks, EachPassReachesEveryComponentWithThatHookWhereverItWasWritten) {
    dw::Engine e;
    e.log.setEcho(false);
    // One tally for each way of joining, so a component visited twice cannot make up for another
    // that was missed.
    Tally direct, inherited, attached, afterOnly, addedMidFrame;
    auto o = e.create("O");
    o->add<CountsEveryFrame>().tally = &direct;
    o->add<InheritsEveryFrame>().tally = &inherited;
    auto made = std::make_shared<InheritsEveryFrame>();
    made->tally = &attached;
    // The component is built outside the engine and handed over ready-made, so the call that
    // creates it does not pass through add<InheritsEveryFrame>.
    o->attach(made);
    o->add<CountsAfterFrameOnly>().tally = &afterOnly;
    o->add<AddsAnAfterFrameMidFrame>().tally = &addedMidFrame;
    for (int i = 0; i < 3; ++i) e.frame(kStep);
    EXPECT_EQ(direct.every, 3);
    EXPECT_EQ(inherited.every, 3);
    EXPECT_EQ(attached.every, 3);
    EXPECT_EQ(afterOnly.after, 3);
    // Added in the first frame's every-frame pass, it starts at the next frame like any other.
    EXPECT_EQ(addedMidFrame.after, 2);
}

}  // namespace
