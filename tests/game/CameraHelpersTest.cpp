// The follow camera, drag rotation, look-at, arrow, turntable and path-tween helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/input/Input.h"
#include "engine/paths/WaypointPath.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneManager.h"
#include "engine/tween/TweenManager.h"
#include "game/scenery/ArrowsMovement.h"
#include "game/scenery/HOPathDemoBrain.h"
#include "game/scenery/LookAtCamera.h"
#include "game/scenery/RotateDog.h"
#include "game/scenery/SmoothFollowCSharp.h"
#include "game/scenery/rotate.h"
#include "support/GameWorld.h"

namespace {

using testing_support::GameWorld;
using testing_support::kStep;

constexpr float kEps = 1e-3f;

// Compares component by component, so a failure names the axis that is off. The default tolerance
// suits unit vectors and short distances; the path tests pass a wider one because their positions
// come from a running tween.
void expectNear(const dw::Vec3& got, const dw::Vec3& want, float eps = kEps) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// A transform handle, as a scene file's transform field holds one.
dw::Ref<dw::Transform> transformOf(const dw::ObjectRef& o) {
    // Locks the object's weak pointer to build the handle together with its engine, so a
    // component's transform field can be assigned directly in a test.
    return dw::detail::transformRef(o.weak().lock(), o.engine());
}

// Heading of a transform's forward about the vertical axis, -180..180.
float headingOf(const dw::Transform& t) {
    // Measured from +z towards +x: a forward of (0, 0, 1) gives 0 and (1, 0, 0) gives 90. Pitch
    // drops out because y is ignored. A heading set as 190 reads back as -170, so expected values
    // in the tests are written in that range.
    const dw::Vec3 f = t.forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

// Angle between two rotations, degrees.
float angleBetween(const dw::Quat& a, const dw::Quat& b) {
    // A quaternion and its negative are the same rotation, hence the absolute value. The cap at 1
    // matters because rounding can push the dot product of two unit quaternions slightly above it,
    // and acos would then return NaN.
    const float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return glm::degrees(2.0f * std::acos(d));
}

// ---- SmoothFollowCSharp ----

struct FollowWorld {
    // Only the target is set here, so the tests run on the component's own distance, height and
    // damping unless they change them. The target is left where it is made, at the origin with
    // heading 0.
    FollowWorld() {
        target = w.make("Dog");
        cam = w.make("Main Camera");
        follow = &w.add<game::SmoothFollowCSharp>(cam);
        follow->target = transformOf(target);
    }
    // Height is left out because it is damped separately; this measures only the ground distance,
    // which the camera is expected to hold from the first frame.
    float horizontalDistance() const {
        dw::Vec3 d = cam->transform().position() - target->transform().position();
        d.y = 0;
        return glm::length(d);
    }
    // Declared first, so it is destroyed last: the object handles below are released while the
    // world still exists.
    GameWorld w;
    dw::ObjectRef target, cam;
    game::SmoothFollowCSharp* follow = nullptr;
};

TEST(SmoothFollowCSharp, SettlesBehindAndAboveAStillTarget) {
    FollowWorld f;
    // An arbitrary start that is off in height, heading and distance at once, so all three have to
    // be corrected.
    f.cam->transform().setPosition({7, 9, 4});
    f.w.frames(1);
    EXPECT_NEAR(f.horizontalDistance(), 6.0f, kEps);  // at once; only height and heading lag
    // Easing closes a share of the gap per frame and only approaches the goal, so the wait must be
    // long enough for the rest to fall below kEps.
    f.w.seconds(10);
    expectNear(f.cam->transform().position(), {0, 1.5f, -6});
    const dw::Vec3 toTarget = glm::normalize(dw::Vec3(0, 0, 0) - f.cam->transform().position());
    expectNear(f.cam->transform().forward(), toTarget);
    EXPECT_NEAR(f.cam->transform().up().x, 0.0f, kEps);  // no roll
}

struct HeadingCase {
    const char* what;
    float from, to;  // camera's and target's heading, degrees
    // Zero is a marker for the paused case. The loop turns it into a normal frame with a time
    // scale of 0 rather than passing a frame of no length.
    double step;     // frame time
    float want;      // camera's heading after the frame, -180..180
};

TEST(SmoothFollowCSharp, EasesTheHeadingTheShorterWay) {
    // The share covered in a frame is frame time x rotationDamping, here 1/60 x 3 = 0.05. From 0
    // to 190 the shorter way is -170, and 5% of that is -8.5. From 350 to 10 it is +20, so one
    // degree gives 351, read as -9. With a 0.5 s frame the share would be 1.5; it is held at 1, so
    // the camera lands on 190, read as -170, without overshooting.
    const HeadingCase cases[] = {
        {"0 to 90 at 1/60 s: 5% of the way", 0, 90, kStep, 4.5f},
        {"0 to 190 swings through -170", 0, 190, kStep, -8.5f},
        {"350 to 10 crosses 0 upwards", 350, 10, kStep, -9.0f},
        {"a frame longer than 1 / rotationDamping jumps", 0, 190, 0.5, -170.0f},
        {"paused: no easing", 30, 100, 0.0, 30.0f},
    };
    for (const HeadingCase& c : cases) {
        SCOPED_TRACE(c.what);
        FollowWorld f;
        f.target->transform().setEulerAngles({0, c.to, 0});
        // Already at the resting height, so that height easing adds nothing and only the heading
        // decides the expected position.
        f.cam->transform().setPosition({0, 1.5f, -6});
        f.cam->transform().setEulerAngles({0, c.from, 0});
        if (c.step == 0.0) f.w.e.time.timeScale = 0;
        f.w.e.frame(c.step == 0.0 ? kStep : c.step);
        EXPECT_NEAR(headingOf(f.cam->transform()), c.want, 0.01f);
        // The camera sits 6 units behind its own eased heading, not behind the target's. For 4.5
        // degrees that is about (-0.47, 1.5, -5.98).
        const float h = glm::radians(c.want);
        expectNear(f.cam->transform().position(), {-6 * std::sin(h), 1.5f, -6 * std::cos(h)});
    }
}

TEST(SmoothFollowCSharp, HeightLagsWithItsOwnDamping) {
    FollowWorld f;
    // At 1/60 s this gives a share of 6 / 60 = 10%. The goal height is the target's 10 plus the
    // offset of 1.5. In the 0.5 s frame the share would be 3, which is held at 1, so the height
    // stops at 11.5.
    f.follow->heightDamping = 6;
    f.cam->transform().setPosition({0, 1.5f, -6});
    f.target->transform().setPosition({0, 10, 0});
    f.w.frames(1);  // 10% of the way from 1.5 to 11.5
    EXPECT_NEAR(f.cam->transform().position().y, 2.5f, kEps);
    EXPECT_NEAR(f.horizontalDistance(), 6.0f, kEps);
    f.w.e.frame(0.5);  // a long frame: there at once
    EXPECT_NEAR(f.cam->transform().position().y, 11.5f, kEps);
}

TEST(SmoothFollowCSharp, FollowsAfterTheFramesMovement) {
    // The target moves in the every-frame phase; the camera is placed after it, same frame.
    struct Mover : dw::Component {
        void everyFrame() override { transform().translate({0, 0, 1}); }
    };
    FollowWorld f;
    f.target->add<Mover>();
    f.cam->transform().setPosition({0, 1.5f, -6});
    f.w.frames(5);
    // Five moves put the target at z = 5, and 6 behind it is -1. A camera placed before the
    // target's move would trail by one frame and stand at -2.
    expectNear(f.cam->transform().position(), {0, 1.5f, -1});
}

TEST(SmoothFollowCSharp, WithoutATargetStaysPutAndSaysSoOnce) {
    FollowWorld f;
    f.target->destroy();
    f.w.frames(1);  // gone at the end of this frame
    // Set only after the frame in which the target goes away, since the camera may still follow
    // during that frame and overwrite the position.
    f.cam->transform().setPosition({1, 2, 3});
    f.w.frames(30);
    expectNear(f.cam->transform().position(), {1, 2, 3});
    EXPECT_EQ(f.w.loggedCount("SmoothFollowCSharp: no target to follow"), 1u);
}

// ---- rotate ----

struct DragWorld {
    // The numbers are chosen for easy sums: speed x friction is 5 degrees per unit of pointer
    // axis, and lerpSpeed 6 covers 10% of the remaining turn in a 1/60 s frame. The frame at the
    // end gives the input a starting point, so the first drag is measured from (400, 240) and not
    // from wherever the pointer was before.
    DragWorld() {
        obj = w.make("Turntable");
        r = &w.add<game::rotate>(obj);
        r->speed = 10;
        r->friction = 0.5f;
        r->lerpSpeed = 6;
        in().setPointer({400, 240});
        w.frames(1);  // the pointer's first sample
    }
    dw::Input& in() { return w.e.service<dw::Input>(); }
    // Holds the button and moves the pointer by (dx, dy) pixels in each of n frames.
    void drag(float dx, float dy, int n) {
        // The button goes down before the first move, so all n frames count towards the angles. It
        // is let go after the last frame without running another, so the caller's next frame is
        // the first one that sees it released.
        in().setPrimaryButton(true);
        for (int i = 0; i < n; ++i) {
            in().setPointer(in().pointerPosition() + dw::Vec2(dx, dy));
            w.frames(1);
        }
        in().setPrimaryButton(false);
    }
    // The names cross over: xDeg follows horizontal drags and is the turn about the vertical y
    // axis, while yDeg is the pitch about x.
    dw::Quat wanted() const { return dw::eulerToQuat({r->yDeg, r->xDeg, 0}); }
    GameWorld w;
    dw::ObjectRef obj;
    game::rotate* r = nullptr;
};

TEST(rotate, DragsTurnAgainstThePointerAndAddUp) {
    struct DragCase {
        const char* what;
        float dx, dy;
        int frames;
        float xDeg, yDeg;  // accumulated after the drag
    };
    // "Mouse X" reads a tenth of the pointer's pixels: 10 px a frame is 1 unit, 5 degrees.
    const DragCase cases[] = {
        {"right: heading down", 10, 0, 4, -20, 0},
        {"up: pitch down", 0, 10, 2, -20, -10},
        {"left again: heading back up", -20, 0, 3, 10, -10},
    };
    // One world serves all the cases, so the expected angles are running totals and the order of
    // the cases matters. The last drag moves -20 px for 3 frames, which adds 3 x 10 = 30 degrees
    // to -20 and gives 10.
    DragWorld d;
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        d.drag(c.dx, c.dy, c.frames);
        EXPECT_NEAR(d.r->xDeg, c.xDeg, kEps);
        EXPECT_NEAR(d.r->yDeg, c.yDeg, kEps);
    }
}

TEST(rotate, EasesTowardsTheDraggedAnglesAfterRelease) {
    DragWorld d;
    d.drag(10, 0, 6);  // heading -30
    // Taken right after the drag, when the object still trails the angles. They no longer change
    // once the button is up, so the next frame shows the easing alone.
    const float left = angleBetween(d.obj->transform().rotation(), d.wanted());
    EXPECT_GT(left, 1.0f);  // not there yet
    d.w.frames(1);
    // Each frame goes dt x lerpSpeed = 10% of the remaining way.
    EXPECT_NEAR(angleBetween(d.obj->transform().rotation(), d.wanted()), left * 0.9f, 0.05f);
    d.w.seconds(3);
    EXPECT_NEAR(d.r->xDeg, -30.0f, kEps);  // released: the angles stay
    EXPECT_LT(angleBetween(d.obj->transform().rotation(), d.wanted()), 0.05f);
    EXPECT_NEAR(headingOf(d.obj->transform()), -30.0f, 0.05f);
}

TEST(rotate, PointerMovesWithoutTheButtonDoNotTurn) {
    DragWorld d;
    // Written straight to the field, without a drag. The object must still ease to 40, which shows
    // that the turn follows the stored angles even when the button has not been pressed.
    d.r->xDeg = 40;  // the scene's start heading
    for (int i = 0; i < 5; ++i) {
        d.in().setPointer(d.in().pointerPosition() + dw::Vec2(30, 30));
        d.w.frames(1);
    }
    EXPECT_FLOAT_EQ(d.r->xDeg, 40.0f);
    EXPECT_FLOAT_EQ(d.r->yDeg, 0.0f);
    d.w.seconds(3);
    EXPECT_NEAR(headingOf(d.obj->transform()), 40.0f, 0.05f);
}

// ---- LookAtCamera ----

TEST(LookAtCamera, TurnsOnlyAboutTheVertical) {
    struct Case {
        const char* what;
        dw::Vec3 camera, object;
        float heading;  // expected, degrees
    };
    // The expected heading is atan2 of the x and z differences from object to camera: (-3, 3)
    // gives -45. The large height differences are there to show up as tilt if y were not ignored.
    const Case cases[] = {
        {"camera ahead on +z", {0, 1, 10}, {0, 0, 0}, 0},
        {"camera to the right, high above", {10, 50, 0}, {0, 0, 0}, 90},
        {"object far below, behind", {0, 100, -5}, {0, -200, 0}, 180},
        {"camera lower than the object", {-3, -20, 3}, {0, 5, 0}, -45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameWorld w;
        auto cam = w.make("Camera");
        cam->add<dw::Camera>();
        cam->transform().setPosition(c.camera);
        auto board = w.make("Board");
        board->transform().setPosition(c.object);
        w.add<game::LookAtCamera>(board).cameraToLookAt = cam->get<dw::Camera>();
        w.frames(1);
        EXPECT_NEAR(headingOf(board->transform()), c.heading, 0.01f);
        expectNear(board->transform().up(), {0, 1, 0});  // upright, never tilted
    }
}

TEST(LookAtCamera, WithoutACameraKeepsItsHeadingAndSaysSoOnce) {
    GameWorld w;
    auto board = w.make("Board");
    board->transform().setEulerAngles({0, 30, 0});
    // The camera field is left empty, and the start heading of 30 makes any unwanted turn visible.
    w.add<game::LookAtCamera>(board);
    w.frames(20);
    EXPECT_NEAR(headingOf(board->transform()), 30.0f, 0.01f);
    EXPECT_EQ(w.loggedCount("LookAtCamera: no camera to look at"), 1u);
}

// ---- ArrowsMovement ----

TEST(ArrowsMovement, AimsAtTheTargetWithWorldUp) {
    GameWorld w;
    auto goal = w.make("Goal");
    auto arrow = w.make("Arrow");
    arrow->transform().setPosition({1, 2, 3});
    auto& a = w.add<game::ArrowsMovement>(arrow);
    a.planeTarget = transformOf(goal);
    // The spots differ in height as well as direction, because the arrow pitches towards its
    // target, unlike LookAtCamera. None lies straight above or below the arrow, where world up
    // could not settle the roll.
    const dw::Vec3 spots[] = {{5, 2, 3}, {1, 10, 20}, {-4, -3, -2}};
    for (const dw::Vec3& p : spots) {
        goal->transform().setPosition(p);
        w.frames(1);
        expectNear(arrow->transform().forward(), glm::normalize(p - dw::Vec3(1, 2, 3)));
        EXPECT_NEAR(arrow->transform().right().y, 0.0f, kEps);  // no roll about the aim
    }
    // The handle outlives the object it points to, so the component has to notice a target lost
    // during play, and report it once over several frames.
    goal->destroy();
    w.frames(5);
    EXPECT_EQ(w.loggedCount("ArrowsMovement: no planeTarget"), 1u);
}

// ---- RotateDog ----

TEST(RotateDog, TurnsTheFirstChildByAFixedAnglePerFrame) {
    GameWorld w;
    auto podium = w.make("Podium");
    auto dog = w.make("Dog", podium.get());
    auto other = w.make("Spotlight", podium.get());
    dog->transform().setLocalEulerAngles({0, 10, 0});
    w.add<game::RotateDog>(podium);
    w.frames(60);
    // 60 frames of 0.8 degrees are 48, added to the start of 10. The sibling and the podium must
    // stay at 0: turning the podium itself would carry both children round.
    EXPECT_NEAR(headingOf(dog->transform()), 58.0f, 0.01f);  // 48 degrees in a second at 60 fps
    EXPECT_NEAR(headingOf(other->transform()), 0.0f, 0.01f);
    EXPECT_NEAR(headingOf(podium->transform()), 0.0f, 0.01f);
    w.e.time.timeScale = 0;  // per frame, not per second: pausing does not hold it
    w.frames(10);
    EXPECT_NEAR(headingOf(dog->transform()), 66.0f, 0.01f);
}

TEST(RotateDog, TurnsInTheChildsOwnFrame) {
    GameWorld w;
    auto podium = w.make("Podium");
    auto dog = w.make("Dog", podium.get());
    dog->transform().setLocalEulerAngles({0, 0, 90});  // lying on its side
    w.add<game::RotateDog>(podium);
    w.frames(10);
    // The 10 x 0.8 = 8 degree turn is multiplied on the right, so it is about the child's own y
    // axis, which here lies on its side. With the factors swapped it would be a turn about the
    // podium's vertical.
    const dw::Quat want = dw::eulerToQuat({0, 0, 90}) * dw::eulerToQuat({0, 8, 0});
    EXPECT_LT(angleBetween(dog->transform().localRotation(), want), 0.01f);
}

TEST(RotateDog, WithoutAChildSaysSoOnce) {
    GameWorld w;
    w.add<game::RotateDog>(w.make("Podium"));
    w.frames(10);
    EXPECT_EQ(w.loggedCount("RotateDog: \"Podium\" has no child to turn"), 1u);
}

// ---- HOPathDemoBrain ----

struct PathDemo {
    // The two arguments each take away one thing the brain relies on: the route on the cube, or a
    // rig that has the clip. The route is three sides of a square and is not closed, 3 x 10 = 30
    // units long.
    explicit PathDemo(bool withPath = true, const std::string& rig = "GermanShepherd") {
        cube = w.make("Cube");
        cube->transform().setPosition({0, 0, 0});
        if (withPath) cube->add<dw::WaypointPath>().points = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
        player = w.make("Player");
        auto c = w.e.registry.make("AnimationPlayer", w.e);
        anim = static_cast<dw::AnimationPlayer*>(c.get());
        // The rig is set before the player is attached to its object, so it is in place by the
        // time the component loads.
        anim->rig = rig;
        player->attach(c);
        brain = &w.add<game::HOPathDemoBrain>(w.make("Brain"));
        // Both handles are filled after the brain is added but before any frame runs. That is
        // early enough, because the brain starts moving in its first frame and not when it is
        // added.
        brain->CubeTrans1 = transformOf(cube);
        brain->Player = transformOf(player);
    }
    GameWorld w;
    dw::ObjectRef cube, player;
    dw::AnimationPlayer* anim = nullptr;
    game::HOPathDemoBrain* brain = nullptr;
};

TEST(HOPathDemoBrain, LoopsTheRouteEvery20SecondsFacingAlongIt) {
    PathDemo d;
    EXPECT_FALSE(d.brain->isMoving);
    d.w.frames(1);
    EXPECT_TRUE(d.brain->isMoving);
    EXPECT_TRUE(d.w.e.service<dw::TweenManager>().overwrite());
    struct Moment {
        double at;  // seconds of game time since the tween's first move
        dw::Vec3 where;
        float heading;
    };
    // 30 units of route in 20 s: 1.5 units a second, linear.
    const Moment moments[] = {
        {2, {3, 0, 0}, 90},
        {10, {10, 0, 5}, 0},
        {18, {3, 0, 10}, -90},
        {22, {3, 0, 0}, 90},  // the second loop starts over from the first point
        {50, {10, 0, 5}, 0},
    };
    const double start = d.w.e.time.time;  // tweens first move in the frame after they start
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.at);
        // Runs only the time still missing until the moment, worked out from the clock on each
        // pass so that frame rounding does not add up. The moments must therefore be in rising
        // order.
        d.w.seconds(start + m.at - d.w.e.time.time);
        expectNear(d.cube->transform().position(), m.where, 0.01f);
        EXPECT_NEAR(headingOf(d.cube->transform()), m.heading, 0.01f);
    }
    EXPECT_EQ(d.anim->current(), "Tarsus");
    EXPECT_TRUE(d.anim->isPlaying());
}

TEST(HOPathDemoBrain, PlaysTarsusEveryFrameOnceMoving) {
    PathDemo d;
    d.w.frames(1);
    // Another clip is put on from outside; a brain that started Tarsus only once would leave Sit
    // playing.
    d.anim->play("Sit");
    d.w.frames(1);
    EXPECT_EQ(d.anim->current(), "Tarsus");
}

TEST(HOPathDemoBrain, MissingPiecesAreLoggedOnce) {
    {
        // Without a route the cube stays put, yet the brain still counts as moving and the clip
        // still plays: the two halves do not depend on each other.
        PathDemo d(false);
        d.w.frames(30);
        EXPECT_TRUE(d.brain->isMoving);
        EXPECT_EQ(d.w.loggedCount("\"Cube\" has no WaypointPath"), 1u);
        expectNear(d.cube->transform().position(), {0, 0, 0});
        EXPECT_EQ(d.anim->current(), "Tarsus");
    }
    {
        PathDemo d(true, "Person");  // a rig without the clip
        d.w.frames(30);
        EXPECT_EQ(d.w.loggedCount("HOPathDemoBrain: \"Player\" has no clip \"Tarsus\""), 1u);
        // The other way round: the missing clip must not stop the cube from travelling its route.
        EXPECT_GT(d.cube->transform().position().x, 0.0f);
    }
    {
        PathDemo d;
        // Emptied before the first frame, so the brain starts without a player. Thirty frames must
        // still give a single line, although the clip is asked for every frame.
        d.brain->Player = dw::Ref<dw::Transform>();
        d.w.frames(30);
        EXPECT_EQ(d.w.loggedCount("HOPathDemoBrain: Player is empty"), 1u);
    }
}

// ---- the helpers' names in a scene file ----

TEST(CameraHelpers, SceneFilesSetTheirFields) {
    GameWorld w;
    // The type and field names here are the ones scene files use, so renaming one in the code
    // breaks loading. References are given by object name, and the field's type decides what is
    // taken from that object: its transform for target, its Camera for cameraToLookAt.
    const char* scene = R"(objects:
  - name: Dog
    position: [0, 0, 0]
  - name: Main Camera
    position: [0, 1, -4]
    components:
      - {type: Camera}
      - {type: SmoothFollowCSharp, target: Dog, distance: 4, height: 2, heightDamping: 1, rotationDamping: 1}
  - name: Board
    position: [3, 0, 0]
    components:
      - {type: LookAtCamera, cameraToLookAt: Main Camera}
  - name: Arrow
    components:
      - {type: ArrowsMovement, planeTarget: Board}
  - name: Model
    components:
      - {type: rotate, speed: 3, friction: 0.5, lerpSpeed: 4, xDeg: 20, yDeg: 5}
  - name: Podium
    components:
      - {type: RotateDog}
    children:
      - name: Turning
  - name: Brain
    components:
      - {type: HOPathDemoBrain, CubeTrans1: Dog, Player: Dog}
)";
    // A failed load or a missing component has to end the test here, as the lines below
    // dereference what they find.
    ASSERT_TRUE(w.e.service<dw::SceneManager>().loadText(scene, "level 2"));
    auto* follow = w.e.find("Main Camera")->find<game::SmoothFollowCSharp>();
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->target->object().name(), "Dog");
    EXPECT_FLOAT_EQ(follow->distance, 4.0f);
    EXPECT_FLOAT_EQ(follow->height, 2.0f);
    auto* r = w.e.find("Model")->find<game::rotate>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->speed, 3);
    EXPECT_FLOAT_EQ(r->xDeg, 20.0f);
    EXPECT_FLOAT_EQ(r->yDeg, 5.0f);
    EXPECT_TRUE(w.e.find("Board")->find<game::LookAtCamera>()->cameraToLookAt);
    EXPECT_EQ(w.e.find("Arrow")->find<game::ArrowsMovement>()->planeTarget->object().name(), "Board");
    w.frames(2);
    // Two frames of 0.8 degrees: the child listed under Podium is found and turned.
    EXPECT_NEAR(headingOf(w.e.find("Turning")->transform()), 1.6f, 0.01f);
    // The complaint names Dog, which shows that CubeTrans1 was resolved to that object; it has no
    // route in this scene.
    EXPECT_TRUE(w.logged("\"Dog\" has no WaypointPath"));
}

}  // namespace
