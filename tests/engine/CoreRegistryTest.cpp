// The registry: fields of every supported kind set by name through FieldValue, handlers
// called by name with the argument kind they take.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Registry.h"
#include "engine/core/Script.h"

namespace {

// A component with no fields or hooks, there to be the target of Kennel's component handles.
// Objects A and B each carry one and Host has none, so both a fitting and an unfitting object are
// at hand.
class Collar : public dw::Script {
public:
    static constexpr const char* kType = "Collar";
};

// Holds a member for each kind of field the tests cover, alone and in lists. The registry writes
// the members by name and the tests read them back directly, so both ends of each assignment are
// visible.
class Kennel : public dw::Script {
public:
    static constexpr const char* kType = "Kennel";
    // float and double are both bound as Number, and int and long long both as Integer. The setter
    // has to convert to the width of the member.
    float speed = 0;
    double distance = 0;
    int lives = 0;
    long long score = 0;
    bool barking = false;
    std::string greeting;
    dw::Vec3 spot{0, 0, 0};
    dw::Vec4 colour{0, 0, 0, 0};
    dw::ObjectRef door;
    dw::Ref<dw::Transform> exit;
    dw::Ref<Collar> collar;
    std::vector<float> times;
    std::vector<int> levels;
    std::vector<std::string> names;
    std::vector<dw::Vec3> points;
    std::vector<dw::ObjectRef> lamps;
    std::vector<dw::Ref<dw::Transform>> stops;
    std::vector<dw::Ref<Collar>> collars;

    // Journal of handler calls. It is not a bound field, so the registry cannot write to it by
    // name.
    std::vector<std::string> calls;
    void Open() { calls.push_back("Open"); }
    // The argument becomes part of the note, so Level(4) leaves "Level4" and shows that the value
    // arrived as well as the call.
    void Level(int n) { calls.push_back("Level" + std::to_string(n)); }
    // The handle is tested before its name is read, since using an empty one would write to the
    // log. An empty argument is noted as "Greet(none)".
    void Greet(dw::ObjectRef who) { calls.push_back("Greet" + (who ? who->name() : std::string("(none)"))); }

    // The kind of each field comes from the member's type and is not stated here. A field added to
    // this chain also needs a row in FieldKindsFollowTheMemberTypes, which compares the number of
    // fields.
    static void bind(dw::Binding<Kennel>& b) {
        b.field("speed", &Kennel::speed)
            .field("distance", &Kennel::distance)
            .field("lives", &Kennel::lives)
            .field("score", &Kennel::score)
            .field("barking", &Kennel::barking)
            .field("greeting", &Kennel::greeting)
            .field("spot", &Kennel::spot)
            .field("colour", &Kennel::colour)
            .field("door", &Kennel::door)
            .field("exit", &Kennel::exit)
            .field("collar", &Kennel::collar)
            .field("times", &Kennel::times)
            .field("levels", &Kennel::levels)
            .field("names", &Kennel::names)
            .field("points", &Kennel::points)
            .field("lamps", &Kennel::lamps)
            .field("stops", &Kennel::stops)
            .field("collars", &Kennel::collars);
        // Each method's parameter decides which argument the handler can be called with: none, an
        // integer or an object.
        b.handler("Open", &Kennel::Open).handler("Level", &Kennel::Level).handler("Greet", &Kennel::Greet);
    }
};

// Field values as a scene file would give them.
dw::FieldValue number(double d) {
    // Like the helpers after it, this sets the kind together with the one member that carries the
    // value and leaves the rest at their defaults.
    dw::FieldValue v;
    v.kind = dw::FieldKind::Number;
    v.number = d;
    return v;
}
dw::FieldValue integer(long long i) {
    dw::FieldValue v;
    v.kind = dw::FieldKind::Integer;
    v.integer = i;
    return v;
}
dw::FieldValue flag(bool b) {
    dw::FieldValue v;
    v.kind = dw::FieldKind::Flag;
    v.flag = b;
    return v;
}
dw::FieldValue text(std::string s) {
    dw::FieldValue v;
    v.kind = dw::FieldKind::Text;
    v.text = std::move(s);
    return v;
}
// Serves both Vector3 and Colour, so the caller states the kind. For a Vector3 the fourth number
// is not used: {1, 2, 3, 0} arrives as (1, 2, 3).
dw::FieldValue vec(dw::FieldKind k, dw::Vec4 x) {
    dw::FieldValue v;
    v.kind = k;
    v.vec = x;
    return v;
}
// Object, Transform and Component values all carry the owning object; the field's setter picks out
// the transform or component. A null pointer leaves the value without an object, and the field set
// from it reads empty.
dw::FieldValue object(dw::FieldKind k, dw::Object* o) {
    dw::FieldValue v;
    v.kind = k;
    if (o) v.object = o->shared_from_this();
    return v;
}
// Takes the items by value because it overwrites their kind: all elements of a list share the one
// passed here. They are then moved into the result in the order given.
dw::FieldValue list(dw::FieldKind element, std::vector<dw::FieldValue> items) {
    dw::FieldValue v;
    v.kind = dw::FieldKind::List;
    for (auto& i : items) i.kind = element;
    v.list = std::move(items);
    return v;
}

class CoreRegistry : public ::testing::Test {
public:
    // Types are registered before make is called, since make finds them by name. If an ASSERT
    // fails here, GoogleTest skips the test body, so tests can use k and info without checking
    // them.
    void SetUp() override {
        e.log.setEcho(false);
        e.registry.add<Kennel>(Kennel::kType);
        e.registry.add<Collar>(Collar::kType);
        host = e.create("Host").get();
        auto c = e.registry.make(Kennel::kType, e);
        ASSERT_TRUE(c);
        host->attach(c);
        // The cast fits because the component was made under Kennel's own name. The pointer stays
        // good after c goes out of scope, as the host now holds the component.
        k = static_cast<Kennel*>(c.get());
        info = e.registry.find(Kennel::kType);
        ASSERT_NE(info, nullptr);
        a = e.create("A").get();
        b = e.create("B").get();
        a->add<Collar>();
        b->add<Collar>();
    }
    // Sets a field by name the way a scene file would. A failed ASSERT leaves only this helper and
    // the calling test goes on, so the name is printed to show which field was missing.
    void set(const char* field, const dw::FieldValue& v) {
        const dw::FieldInfo* f = info->field(field);
        ASSERT_NE(f, nullptr) << field;
        f->set(*k, v);
    }
    dw::Engine e;
    dw::Object* host = nullptr;
    // These pointers do not own or track anything: once an object is destroyed and the frame has
    // ended, its pointer must not be used again. Handles are what tests should read from then on.
    dw::Object* a = nullptr;
    dw::Object* b = nullptr;
    Kennel* k = nullptr;
    const dw::TypeInfo* info = nullptr;
};

TEST_F(CoreRegistry, FieldKindsFollowTheMemberTypes) {
    using K = dw::FieldKind;
    // The element kind is compared for lists only; in the other rows it is a filler value.
    struct Case {
        const char* field;
        K kind;
        K element;
        const char* componentType;
    };
    const Case cases[] = {
        {"speed", K::Number, K::Number, ""},       {"distance", K::Number, K::Number, ""},
        {"lives", K::Integer, K::Number, ""},      {"score", K::Integer, K::Number, ""},
        {"barking", K::Flag, K::Number, ""},       {"greeting", K::Text, K::Number, ""},
        {"spot", K::Vector3, K::Number, ""},       {"colour", K::Colour, K::Number, ""},
        {"door", K::Object, K::Number, ""},        {"exit", K::Transform, K::Number, ""},
        {"collar", K::Component, K::Number, "Collar"},
        {"times", K::List, K::Number, ""},         {"levels", K::List, K::Integer, ""},
        {"names", K::List, K::Text, ""},           {"points", K::List, K::Vector3, ""},
        {"lamps", K::List, K::Object, ""},         {"stops", K::List, K::Transform, ""},
        {"collars", K::List, K::Component, "Collar"},
    };
    // Matching sizes, together with the lookup of each row by name, mean that no bound field can
    // be left out of the table.
    ASSERT_EQ(info->fields.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const dw::FieldInfo* f = info->field(c.field);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->kind, c.kind);
        if (c.kind == K::List) {
            EXPECT_EQ(f->element, c.element);
        }
        if (*c.componentType) {
            EXPECT_EQ(f->componentType, c.componentType);
            ASSERT_TRUE(f->accepts);
            // accepts looks at the object and not at the field's current value: A has a Collar and
            // Host has none.
            EXPECT_TRUE(f->accepts(*a));
            EXPECT_FALSE(f->accepts(*host));
        }
    }
    EXPECT_EQ(info->field("nope"), nullptr);
    EXPECT_TRUE(info->isScript);
}

TEST_F(CoreRegistry, EveryKindOfFieldIsSetThroughFieldValue) {
    using K = dw::FieldKind;
    // Both columns take the fixture, because object values and their checks need a, b and k, which
    // differ for each test run.
    struct Case {
        const char* field;
        std::function<dw::FieldValue(CoreRegistry&)> value;
        std::function<void(CoreRegistry&)> check;
    };
    // Some values are picked to expose narrowing: 5000000000 does not fit a 32-bit int, whose
    // limit is 2147483647, and 1e10 + 0.25 would lose its fraction if it passed through a float.
    // The lamps are listed B before A, so the check also shows that list order is kept.
    const Case cases[] = {
        {"speed", [](CoreRegistry&) { return number(2.5); }, [](CoreRegistry& t) { EXPECT_FLOAT_EQ(t.k->speed, 2.5f); }},
        {"distance", [](CoreRegistry&) { return number(1e10 + 0.25); },
         [](CoreRegistry& t) { EXPECT_DOUBLE_EQ(t.k->distance, 1e10 + 0.25); }},
        {"lives", [](CoreRegistry&) { return integer(-3); }, [](CoreRegistry& t) { EXPECT_EQ(t.k->lives, -3); }},
        {"score", [](CoreRegistry&) { return integer(5000000000LL); },
         [](CoreRegistry& t) { EXPECT_EQ(t.k->score, 5000000000LL); }},
        {"barking", [](CoreRegistry&) { return flag(true); }, [](CoreRegistry& t) { EXPECT_TRUE(t.k->barking); }},
        {"greeting", [](CoreRegistry&) { return text("Good dog"); },
         [](CoreRegistry& t) { EXPECT_EQ(t.k->greeting, "Good dog"); }},
        {"spot", [](CoreRegistry&) { return vec(K::Vector3, {1, 2, 3, 0}); },
         [](CoreRegistry& t) { EXPECT_EQ(t.k->spot, dw::Vec3(1, 2, 3)); }},
        {"colour", [](CoreRegistry&) { return vec(K::Colour, {0.1f, 0.2f, 0.3f, 0.4f}); },
         [](CoreRegistry& t) { EXPECT_EQ(t.k->colour, dw::Vec4(0.1f, 0.2f, 0.3f, 0.4f)); }},
        {"door", [](CoreRegistry& t) { return object(K::Object, t.a); },
         [](CoreRegistry& t) { EXPECT_EQ(t.k->door.get(), t.a); }},
        {"exit", [](CoreRegistry& t) { return object(K::Transform, t.b); },
         [](CoreRegistry& t) { EXPECT_EQ(t.k->exit.get(), &t.b->transform()); }},
        {"collar", [](CoreRegistry& t) { return object(K::Component, t.a); },
         [](CoreRegistry& t) { EXPECT_EQ(t.k->collar.get(), t.a->find<Collar>()); }},
        {"times", [](CoreRegistry&) { return list(K::Number, {number(0.5), number(1.5)}); },
         [](CoreRegistry& t) { EXPECT_EQ(t.k->times, (std::vector<float>{0.5f, 1.5f})); }},
        {"levels", [](CoreRegistry&) { return list(K::Integer, {integer(3), integer(1), integer(2)}); },
         [](CoreRegistry& t) { EXPECT_EQ(t.k->levels, (std::vector<int>{3, 1, 2})); }},
        {"names", [](CoreRegistry&) { return list(K::Text, {text("Rex"), text("")}); },
         [](CoreRegistry& t) { EXPECT_EQ(t.k->names, (std::vector<std::string>{"Rex", ""})); }},
        {"points", [](CoreRegistry&) { return list(K::Vector3, {vec(K::Vector3, {1, 0, 0, 0}), vec(K::Vector3, {0, 0, 9, 0})}); },
         [](CoreRegistry& t) { EXPECT_EQ(t.k->points, (std::vector<dw::Vec3>{{1, 0, 0}, {0, 0, 9}})); }},
        {"lamps", [](CoreRegistry& t) { return list(K::Object, {object(K::Object, t.b), object(K::Object, t.a)}); },
         [](CoreRegistry& t) {
             // The size is asserted first so that a short list ends this check and is not indexed
             // past its end.
             ASSERT_EQ(t.k->lamps.size(), 2u);
             EXPECT_EQ(t.k->lamps[0].get(), t.b);
             EXPECT_EQ(t.k->lamps[1].get(), t.a);
         }},
        {"stops", [](CoreRegistry& t) { return list(K::Transform, {object(K::Transform, t.a)}); },
         [](CoreRegistry& t) {
             ASSERT_EQ(t.k->stops.size(), 1u);
             EXPECT_EQ(t.k->stops[0].get(), &t.a->transform());
         }},
        {"collars", [](CoreRegistry& t) { return list(K::Component, {object(K::Component, t.a), object(K::Component, t.b)}); },
         [](CoreRegistry& t) {
             ASSERT_EQ(t.k->collars.size(), 2u);
             EXPECT_EQ(t.k->collars[0].get(), t.a->find<Collar>());
             EXPECT_EQ(t.k->collars[1].get(), t.b->find<Collar>());
         }},
    };
    // All rows write to the same Kennel, and what they leave behind is used by the checks after
    // the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        set(c.field, c.value(*this));
        c.check(*this);
    }
    EXPECT_TRUE(e.log.lines().empty());

    // Setting a list again replaces it.
    set("levels", list(K::Integer, {integer(7)}));
    // The list held 3, 1, 2 before. A setter that appended would leave four entries.
    EXPECT_EQ(k->levels, std::vector<int>{7});
    // Handles set from fields read empty once their objects are destroyed.
    a->destroy();
    // The handles empty at the end of this frame. door, collar, lamps[1] and stops[0] all led to
    // A; lamps[0] leads to B and keeps working.
    e.frame(1.0 / 60);
    EXPECT_TRUE(k->door.empty());
    EXPECT_TRUE(k->collar.empty());
    EXPECT_TRUE(k->lamps[1].empty());
    EXPECT_FALSE(k->lamps[0].empty());
    EXPECT_TRUE(k->stops[0].empty());
}

TEST_F(CoreRegistry, HandleFieldsCarryTheScriptAndFieldNameInTheirLogLine) {
    using K = dw::FieldKind;
    set("collar", object(K::Component, host));  // Host has no Collar: the field stays empty
    EXPECT_TRUE(k->collar.empty());
    set("door", object(K::Object, nullptr));
    // With no object to point at, the setter leaves an empty handle. exit was never set at all, so
    // the cases below cover three different ways of being empty.
    EXPECT_TRUE(k->door.empty());

    struct Case {
        const char* label;
        std::function<void(Kennel&)> use;
    };
    const Case cases[] = {
        {"Kennel.door", [](Kennel& k) { k.door->setActive(false); }},
        {"Kennel.exit", [](Kennel& k) { k.exit->setLocalPosition({1, 1, 1}); }},
        {"Kennel.collar", [](Kennel& k) { k.collar->setEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        e.log.clear();
        c.use(*k);
        // The log is cleared before each use, so this counts the lines of that use alone.
        ASSERT_EQ(e.log.lines().size(), 1u);
        EXPECT_NE(e.log.lines()[0].find(c.label), std::string::npos) << e.log.lines()[0];
    }
}

TEST_F(CoreRegistry, HandlersAreCalledByNameWithTheirKindOfArgument) {
    // Picks which form of registry.call the loop uses. The trace message prints it as a number: 0
    // for None, 1 for Int, 2 for Obj.
    enum class Arg { None, Int, Obj };
    struct Case {
        const char* handler;
        Arg arg;
        bool called;
        const char* expect;  // what the handler notes when called
    };
    const Case cases[] = {
        {"Open", Arg::None, true, "Open"},
        {"Level", Arg::Int, true, "Level4"},
        {"Greet", Arg::Obj, true, "GreetA"},
        // Wrong kind of argument: nothing is called.
        {"Open", Arg::Int, false, ""},
        {"Open", Arg::Obj, false, ""},
        {"Level", Arg::None, false, ""},
        {"Level", Arg::Obj, false, ""},
        {"Greet", Arg::None, false, ""},
        {"Greet", Arg::Int, false, ""},
        // Unknown names, and names that differ only in case.
        {"Close", Arg::None, false, ""},
        {"open", Arg::None, false, ""},
        {"", Arg::Int, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.handler) + " with argument kind " + std::to_string(static_cast<int>(c.arg)));
        // Emptied for every row; otherwise a note from an earlier row could hide that a handler
        // was not called.
        k->calls.clear();
        bool ok = false;
        switch (c.arg) {
            case Arg::None: ok = e.registry.call(*k, c.handler); break;
            // The type of the third argument selects what is offered to the handler. The 4 here is
            // the one in the expected "Level4", and a->ref() below gives "GreetA".
            case Arg::Int: ok = e.registry.call(*k, c.handler, 4); break;
            case Arg::Obj: ok = e.registry.call(*k, c.handler, a->ref()); break;
        }
        // The result tells whether a handler ran. A wrong name or kind of argument gives false,
        // and the journal check below confirms that nothing was called.
        EXPECT_EQ(ok, c.called);
        if (c.called) {
            EXPECT_EQ(k->calls, std::vector<std::string>{c.expect});
        } else {
            EXPECT_TRUE(k->calls.empty());
        }
    }
    // An empty object argument is passed on as empty.
    k->calls.clear();
    // An empty handle is still an object argument, so the call counts as made and the handler has
    // to deal with the empty value itself.
    EXPECT_TRUE(e.registry.call(*k, "Greet", dw::ObjectRef()));
    EXPECT_EQ(k->calls, std::vector<std::string>{"Greet(none)"});
}

TEST_F(CoreRegistry, ComponentOfAnUnregisteredTypeHasNoHandlers) {
    class Stray : public dw::Script {
    public:
        bool called = false;
        // Has the same name as a handler registered for Kennel, so the test would fail if handlers
        // were looked up by name without regard to the component's type.
        void Open() { called = true; }
    };
    // Adding a component directly works without registering its type; only access by name needs
    // the registry.
    auto& s = host->add<Stray>();
    EXPECT_FALSE(e.registry.call(s, "Open"));
    EXPECT_FALSE(s.called);
    EXPECT_EQ(e.registry.typeOf(s), nullptr);
    // The counterpart on the same host: a registered type leads back to the very TypeInfo that
    // find returned in SetUp.
    EXPECT_EQ(e.registry.typeOf(*k), info);
}

TEST_F(CoreRegistry, MakeAndNames) {
    // An unknown name gives a null result, which callers have to check before attaching it.
    EXPECT_EQ(e.registry.make("NoSuchType", e), nullptr);
    auto c = e.registry.make(Collar::kType, e);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->typeName(), "Collar");
    EXPECT_NE(dynamic_cast<Collar*>(c.get()), nullptr);
    // The names come back in alphabetical order and not in order of registration, as SetUp
    // registers Kennel first. This check has to stay ahead of the registration of Light, which
    // would add a third name.
    EXPECT_EQ(e.registry.names(), (std::vector<std::string>{"Collar", "Kennel"}));

    struct Light : dw::Component {};
    // Light derives from Component directly and has no kType, so it goes in through addComponent
    // with its name spelled out. Its entry is found like the others but is not marked as a script.
    e.registry.addComponent<Light>("Light");
    ASSERT_NE(e.registry.find("Light"), nullptr);
    EXPECT_FALSE(e.registry.find("Light")->isScript);
}

}  // namespace
