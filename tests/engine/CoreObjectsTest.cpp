// Scene objects: lookups, handles, destruction at the end of the frame, and what an empty
// handle does when a script uses it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Registry.h"
#include "engine/core/Script.h"

namespace {

// These tests depend on a frame having ended and not on how long it lasted, so any ordinary step
// would do.
constexpr double kStep = 1.0 / 60;

// ---------------------------------------------------------------- lookups

TEST(CoreFind, SurvivorsFirstThenTheSceneEachInLoadOrder) {
    dw::Engine e;
    e.log.setEcho(false);
    // The two scene dogs are created before the survivors. Going by age alone, find would return
    // scene1, so the expectations below hold only if survivors are searched first.
    auto scene1 = e.create("Dog");
    scene1->setTag("K9");
    auto scene2 = e.create("Dog");
    scene2->setTag("K9");
    auto survivor1 = e.create("Keeper");
    survivor1->setSurvivesLoads(true);
    auto survivorChild = e.create("Dog", survivor1.get());
    survivorChild->setTag("K9");
    auto survivor2 = e.create("Dog");
    survivor2->setTag("K9");
    survivor2->setSurvivesLoads(true);

    EXPECT_EQ(e.find("Dog").get(), survivorChild.get()) << "a survivor's child counts as a survivor";
    EXPECT_EQ(e.findWithTag("K9").get(), survivorChild.get());
    std::vector<dw::Object*> all;
    for (auto& r : e.findAllWithTag("K9")) all.push_back(r.get());
    // Objects are compared by address because names and tags repeat here. Within each group the
    // order of creation is kept: survivorChild before survivor2, then scene1 before scene2.
    EXPECT_EQ(all, (std::vector<dw::Object*>{survivorChild.get(), survivor2.get(), scene1.get(), scene2.get()}));

    // Inactive objects are skipped, wherever they are.
    survivor1->setActive(false);
    // The child was never switched off itself. It drops out because its parent is inactive, and
    // the next survivor takes its place.
    EXPECT_EQ(e.find("Dog").get(), survivor2.get());
    survivor2->setActive(false);
    EXPECT_EQ(e.find("Dog").get(), scene1.get());
    scene1->setActive(false);
    EXPECT_EQ(e.findWithTag("K9").get(), scene2.get());
}

TEST(CoreFind, NothingFoundIsAnEmptyHandle) {
    dw::Engine e;
    e.log.setEcho(false);
    // An active, tagged object is present, so the lookups below fail because nothing matches and
    // not because the scene is empty.
    e.create("Dog")->setTag("K9");
    auto inactive = e.create("Sleeping");
    inactive->setActive(false);

    for (const dw::ObjectRef& r : {e.find("Cat"), e.find("Sleeping"), e.find(""), e.findWithTag("Nope")}) {
        EXPECT_TRUE(r.empty());
        EXPECT_FALSE(r);
        // get() gives a plain null pointer for an empty handle and logs nothing. It is the arrow
        // on an empty handle that writes a line.
        EXPECT_EQ(r.get(), nullptr);
    }
    EXPECT_TRUE(e.findAllWithTag("Nope").empty());
    EXPECT_TRUE(e.log.lines().empty()) << "looking up is not an error; using the result is";
}

// ---------------------------------------------------------------- destruction

class Marker : public dw::Script {
public:
    static constexpr const char* kType = "Marker";
};

TEST(CoreDestroy, HandleReadsEmptyOnlyAfterTheEndOfTheFrame) {
    // A script destroys its target in everyFrame; in afterFrame of the same frame the handle
    // still reads the object; after the frame it reads empty, and so do handles to its
    // children and components.
    class Destroyer : public dw::Script {
    public:
        dw::ObjectRef target;
        bool seenInAfterFrame = false;
        void everyFrame() override {
            // Acts in the first frame only. By the next frame the target would read empty, and
            // using it again would write a log line.
            if (!fired) target->destroy();
            fired = true;
        }
        void afterFrame() override {
            // The handle is tested before the arrow is used, so an empty one makes the flag false
            // and logs nothing. The flag becomes true only if the object is still reachable and
            // already marked as destroyed.
            if (!checked) seenInAfterFrame = static_cast<bool>(target) && target->destroyed();
            checked = true;
        }
        bool fired = false, checked = false;
    };
    dw::Engine e;
    e.log.setEcho(false);
    auto victim = e.create("Victim");
    auto kid = e.create("Kid", victim.get());
    kid->add<Marker>();
    dw::Ref<Marker> marker = kid->get<Marker>();
    ASSERT_FALSE(marker.empty());
    auto& d = e.create("Destroyer")->add<Destroyer>();
    d.target = victim;
    // Taken while all three objects exist. Victim and Kid leave together at the end of the frame
    // and Destroyer stays, hence before - 2 below.
    const size_t before = e.objectCount();

    e.frame(kStep);
    EXPECT_TRUE(d.seenInAfterFrame);
    EXPECT_TRUE(victim.empty());
    EXPECT_TRUE(kid.empty());
    EXPECT_TRUE(marker.empty());
    EXPECT_TRUE(d.target.empty());
    EXPECT_EQ(e.objectCount(), before - 2);
    // An empty log shows that no handle was used while empty during the whole destruction.
    EXPECT_TRUE(e.log.lines().empty());
}

TEST(CoreDestroy, DestroyOutsideAFrameWaitsForTheNextFrameEnd) {
    dw::Engine e;
    e.log.setEcho(false);
    auto o = e.create("O");
    o->destroy();
    // The call only marks the object. Its handle keeps working, and the removal is left to the end
    // of the next frame.
    EXPECT_FALSE(o.empty());
    EXPECT_TRUE(o->destroyed());
    e.frame(kStep);
    EXPECT_TRUE(o.empty());
}

TEST(CoreDestroy, ObjectMovedUnderADoomedParentGoesWithIt) {
    dw::Engine e;
    e.log.setEcho(false);
    auto doomed = e.create("Doomed");
    auto mover = e.create("Mover");
    auto bystander = e.create("Bystander");
    doomed->destroy();
    // The order matters: when destroy was called, Mover was not yet below Doomed and so was not
    // part of the destroyed tree. It is lost because the removal at the end of the frame takes the
    // children the parent has by then.
    mover->transform().setParent(&doomed->transform());
    e.frame(kStep);
    EXPECT_TRUE(doomed.empty());
    EXPECT_TRUE(mover.empty());
    ASSERT_FALSE(bystander.empty());
    EXPECT_EQ(bystander->transform().childCount(), 0);
    // One more frame runs over what remains, so a leftover reference to the removed objects would
    // have a chance to show.
    e.frame(kStep);
}

TEST(CoreDestroy, ChildMovedOutOfADoomedParentIsStillDestroyedAndTheNewParentForgetsIt) {
    // Destruction marks the whole tree at the call; the new parent must not keep a dangling child.
    dw::Engine e;
    e.log.setEcho(false);
    auto doomed = e.create("Doomed");
    auto kid = e.create("Kid", doomed.get());
    auto keeper = e.create("Keeper");
    doomed->destroy();
    // The reverse of the test above: here the child leaves after the call. Being moved does not
    // lift the mark, so Kid still goes although Keeper lives.
    kid->transform().setParent(&keeper->transform());
    e.frame(kStep);
    EXPECT_TRUE(kid.empty());
    ASSERT_FALSE(keeper.empty());
    EXPECT_EQ(keeper->transform().childCount(), 0);
    // With no children left, index 0 is out of range, and child answers with null.
    EXPECT_EQ(keeper->transform().child(0), nullptr);
}

// ---------------------------------------------------------------- empty handles

// A script whose handles are registered fields, so the registry labels them "Watcher.<field>".
class Watcher : public dw::Script {
public:
    static constexpr const char* kType = "Watcher";
    dw::ObjectRef target;
    dw::Ref<dw::Transform> pivot;
    dw::Ref<Marker> marker;
    // The names given here form the labels seen in the log: "pivot" becomes "Watcher.pivot". They
    // must stay the same as the field texts in the EmptyUse rows below.
    static void bind(dw::Binding<Watcher>& b) {
        b.field("target", &Watcher::target);
        b.field("pivot", &Watcher::pivot);
        b.field("marker", &Watcher::marker);
    }
};

struct EmptyUse {
    const char* name;
    const char* field;                    // the label the log line must carry
    bool pointAtDestroyedObject;          // false: the field was never set
    // Receives a live object along with the script, so a case can try to tie something real to the
    // empty handle and the test can check that it was left alone.
    std::function<void(Watcher&, dw::Object& real)> use;
};

// Lets GoogleTest show the case by name; a std::function member has no useful printed form.
void PrintTo(const EmptyUse& c, std::ostream* os) { *os << c.name; }

class CoreEmptyHandle : public ::testing::TestWithParam<EmptyUse> {};

TEST_P(CoreEmptyHandle, LogsOneLineNamingScriptAndFieldAndChangesNothing) {
    const EmptyUse& c = GetParam();
    dw::Engine e;
    e.log.setEcho(false);
    e.registry.add<Watcher>("Watcher");
    e.registry.add<Marker>("Marker");
    auto host = e.create("Host");
    // The type must be registered first, as make looks it up by name. Once the script is attached,
    // even fields that were never set carry their labels, which the cases without a destroyed
    // object depend on.
    auto comp = e.registry.make("Watcher", e);
    ASSERT_TRUE(comp);
    host->attach(comp);
    auto& w = static_cast<Watcher&>(*comp);
    auto real = e.create("Real");
    // A position other than the origin, so that a write which reached the wrong transform would
    // show in the check further down.
    real->transform().setLocalPosition({1, 2, 3});

    if (c.pointAtDestroyedObject) {
        auto gone = e.create("Gone");
        gone->add<Marker>();
        dw::FieldValue v;
        // The same value is given to all three fields, and each setter takes what it needs from
        // the object: the object itself, its transform or its Marker. That is why Gone needs a
        // Marker.
        v.object = gone->shared_from_this();
        const dw::TypeInfo* t = e.registry.find("Watcher");
        ASSERT_NE(t, nullptr);
        for (const auto& f : t->fields) f.set(w, v);
        // If the fields had never pointed at anything, finding them empty later would prove
        // nothing about destruction.
        ASSERT_FALSE(w.target.empty());
        ASSERT_FALSE(w.pivot.empty());
        ASSERT_FALSE(w.marker.empty());
        gone->destroy();
        e.frame(kStep);
    }
    ASSERT_TRUE(w.target.empty() && w.pivot.empty() && w.marker.empty());
    // Counted after the frame that removed Gone, so that its removal is not mistaken for an effect
    // of the use under test.
    const size_t objects = e.objectCount();
    e.log.clear();

    c.use(w, *real);

    // Exactly one line, even for chained uses: target->transform().setPosition(...) reports the
    // empty target once and not again for the transform that follows.
    ASSERT_EQ(e.log.lines().size(), 1u) << (e.log.lines().empty() ? "" : e.log.lines()[0]);
    EXPECT_NE(e.log.lines()[0].find(std::string("Watcher.") + c.field), std::string::npos) << e.log.lines()[0];
    // Nothing in the scene changed.
    EXPECT_EQ(e.objectCount(), objects);
    EXPECT_TRUE(real->activeInHierarchy());
    EXPECT_EQ(real->transform().parent(), nullptr);
    EXPECT_EQ(real->transform().childCount(), 0);
    EXPECT_EQ(real->transform().position(), dw::Vec3(1, 2, 3));
    EXPECT_TRUE(e.find("Real"));
    // Using an empty handle must not leave an object of this name that a lookup could find.
    EXPECT_EQ(e.find("(missing)").get(), nullptr);
    // The engine goes on.
    e.frame(kStep);
    e.frame(kStep);
    // The count is still 1 after two more frames, so the use left nothing behind that keeps
    // logging.
    EXPECT_EQ(e.log.lines().size(), 1u);
}

using W = Watcher;
using Obj = dw::Object;
// The flag picks how the handle became empty: never set, or its object destroyed. ComponentOfEmpty
// logs once, because get on the empty target is a use while asking the returned handle whether it
// is empty is not. TransformRead shows that reading is reported too and yields 0 children.
// ParentRealUnderEmpty must leave Real without a parent.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoreEmptyHandle,
    ::testing::Values(
        EmptyUse{"SetActive", "target", false, [](W& w, Obj&) { w.target->setActive(true); }},
        EmptyUse{"SetActiveAfterDestroy", "target", true, [](W& w, Obj&) { w.target->setActive(false); }},
        EmptyUse{"OnHelper", "target", true, [](W& w, Obj&) { w.on(w.target); }},
        EmptyUse{"OffHelper", "target", false, [](W& w, Obj&) { w.off(w.target); }},
        EmptyUse{"TransformMove", "target", true,
                 [](W& w, Obj&) { w.target->transform().setPosition({5, 5, 5}); }},
        EmptyUse{"TransformRead", "target", false,
                 [](W& w, Obj&) { EXPECT_EQ(w.target->transform().childCount(), 0); }},
        EmptyUse{"ParentEmptyUnderReal", "target", true,
                 [](W& w, Obj& real) { w.target->transform().setParent(&real.transform()); }},
        EmptyUse{"ParentRealUnderEmpty", "target", true,
                 [](W& w, Obj& real) { real.transform().setParent(&w.target->transform()); }},
        EmptyUse{"Destroy", "target", true, [](W& w, Obj&) { w.target->destroy(); }},
        EmptyUse{"ComponentOfEmpty", "target", false,
                 [](W& w, Obj&) { EXPECT_TRUE(w.target->get<Marker>().empty()); }},
        EmptyUse{"TransformHandle", "pivot", true, [](W& w, Obj&) { w.pivot->rotate({0, 90, 0}); }},
        EmptyUse{"TransformHandleParent", "pivot", false,
                 [](W& w, Obj& real) { w.pivot->setParent(&real.transform()); }},
        EmptyUse{"ComponentHandle", "marker", true, [](W& w, Obj&) { w.marker->setEnabled(false); }},
        EmptyUse{"ComponentHandleObject", "marker", false,
                 [](W& w, Obj&) { w.marker->object().setActive(false); }}),
    [](const ::testing::TestParamInfo<EmptyUse>& info) { return std::string(info.param.name); });

TEST(CoreEmptyHandle, MissingComponentIsAnEmptyHandleThatLogsOnUse) {
    dw::Engine e;
    e.log.setEcho(false);
    auto o = e.create("Plain");
    // get always returns a handle, here an empty one, while find returns a plain pointer that is
    // null. None of the three ways of asking writes to the log.
    auto m = o->get<Marker>();
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(o->find<Marker>(), nullptr);
    EXPECT_FALSE(o->has<Marker>());
    EXPECT_TRUE(e.log.lines().empty());
    m->setEnabled(false);
    ASSERT_EQ(e.log.lines().size(), 1u);
    // This handle belongs to no script field, so the line names the object that was asked and the
    // component type it lacks.
    EXPECT_NE(e.log.lines()[0].find("Plain"), std::string::npos) << e.log.lines()[0];
    EXPECT_NE(e.log.lines()[0].find("Marker"), std::string::npos) << e.log.lines()[0];
}

TEST(CoreEmptyHandle, FieldKeepsItsLabelWhenAssignedFromAFailedFind) {
    dw::Engine e;
    e.log.setEcho(false);
    e.registry.add<Watcher>("Watcher");
    auto comp = e.registry.make("Watcher", e);
    e.create("Host")->attach(comp);
    auto& w = static_cast<Watcher&>(*comp);
    // The assignment changes what the field points at but not its label. If the label came along
    // from the failed find, the line would no longer say which field to look at.
    w.target = w.find("Nobody");
    w.target->setActive(true);
    ASSERT_EQ(e.log.lines().size(), 1u);
    EXPECT_NE(e.log.lines()[0].find("Watcher.target"), std::string::npos) << e.log.lines()[0];
}

}  // namespace

namespace {

// ---------------------------------------------------------------- visiting by type

class Labelled : public dw::Component {
public:
    static constexpr const char* kType = "Labelled";
    std::string label;
};
// Being a Labelled too, it has to turn up in visits for both types, and a visit for Special must
// leave plain Labelled components out.
class Special : public Labelled {
public:
    static constexpr const char* kType = "Special";
};

// Gathers the labels in the order of the visit, so the comparisons below check order as well as
// membership.
template <class T>
std::vector<std::string> visit(const dw::Engine& e) {
    std::vector<std::string> out;
    e.forEachActive<T>([&](T& m) { out.push_back(m.label); });
    return out;
}

// The components of a type are listed once and again only when components join or leave the
// world; each step changes the world in another way and the next visit must show it.
TEST(CoreForEachActive, EveryVisitSeesTheWorldAsItIsNow) {
    using Labels = std::vector<std::string>;
    dw::Engine e;
    e.log.setEcho(false);
    auto a = e.create("A");
    a->add<Labelled>().label = "A";
    auto b = e.create("B");
    // Kept as a reference so that later steps can disable and enable this very component.
    Special& bs = b->add<Special>();
    bs.label = "B";
    dw::ObjectRef c;
    // The changes pile up in one world, so each row's expected lists depend on all rows before it,
    // and the rows cannot be reordered on their own.
    struct Step {
        const char* what;
        std::function<void()> change;
        Labels labelled, specials;
    };
    const Step steps[] = {
        {"at first", [] {}, {"A", "B"}, {"B"}},
        {"a component joins", [&] {
             c = e.create("C");
             c->add<Labelled>().label = "C";
         }, {"A", "B", "C"}, {"B"}},
        {"an object goes inactive", [&] { a->setActive(false); }, {"B", "C"}, {"B"}},
        {"a component is disabled", [&] { bs.setEnabled(false); }, {"C"}, {}},
        {"both come back", [&] {
             bs.setEnabled(true);
             a->setActive(true);
         }, {"A", "B", "C"}, {"B"}},
        {"an object is destroyed", [&] {
             // destroy only marks the object; the frame that follows makes the component leave the
             // world before the visit.
             c->destroy();
             e.frame(kStep);
         }, {"A", "B"}, {"B"}},
        {"a derived one joins an old object", [&] { a->add<Special>().label = "D"; }, {"A", "B", "D"}, {"B", "D"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        // Both types are visited after every change, because a list kept for one type could be
        // fresh while the other is out of date.
        EXPECT_EQ(visit<Labelled>(e), s.labelled);
        EXPECT_EQ(visit<Special>(e), s.specials);
    }

    // What the visitor adds waits for the next visit; what it deactivates is passed over.
    Labels seen;
    dw::ObjectRef late;
    e.forEachActive<Labelled>([&](Labelled& m) {
        seen.push_back(m.label);
        // At this point A holds the labels "A" and "D", and B holds "B". While visiting "A" the
        // callback adds "E" and switches B off, so the same visit goes on to "D" only, and the
        // next one gives A, D, E.
        if (m.label == "A") {
            late = e.create("E");
            late->add<Labelled>().label = "E";
            b->setActive(false);
        }
    });
    EXPECT_EQ(seen, (Labels{"A", "D"}));
    EXPECT_EQ(visit<Labelled>(e), (Labels{"A", "D", "E"}));
}

}  // namespace
