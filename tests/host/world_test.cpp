// The timing rules of the frame loop: waits, time scale, creation order, removal, activation, steps.
#include "platform/declare.h"
#include "platform/gizmos.h"
#include "platform/ui.h"
#include "tests/support/harness.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace mk {
namespace {

// Writes what happens to it into a shared journal.
std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

class Probe final : public Component {
 public:
  float wait = 1;
  bool waitOnCreate = false;
  int physicsSteps = 0, frames = 0, guiCalls = 0;
  long doneFrame = -1;

  void onCreate() override {
    journal().push_back("create " + object().id());
    if (waitOnCreate) begin(waiting(), "wait");
  }
  void onFirstFrame() override { journal().push_back("first " + object().id()); }
  void onPhysicsStep() override { ++physicsSteps; }
  void onFrame() override { ++frames; }
  void onGui() override { ++guiCalls; }
  void onRemove() override {
    journal().push_back("remove " + object().id());
    begin(waiting(), "after removal");  // must not outlive the component
  }
  void Wait() { begin(waiting(), "wait"); }
  void Stop() { stop("wait"); }

  Sequence waiting() {
    co_await seconds(wait);
    doneFrame = host().frame();
  }
  static void declare(Declare<Probe>& d) {
    d.field("wait", &Probe::wait).field("waitOnCreate", &Probe::waitOnCreate).op("Wait", &Probe::Wait).op("Stop", &Probe::Stop);
  }
};

// Runs in the editor: counts every hook it gets and draws a box where its object is.
class EditorProbe final : public Component {
 public:
  int creates = 0, firstFrames = 0, physicsSteps = 0, triggers = 0, frames = 0, editorFrames = 0, guiCalls = 0;
  bool sequenceRan = false;

  void onCreate() override {
    ++creates;
    begin(runsAtOnce(), "atOnce");
  }
  void onFirstFrame() override { ++firstFrames; }
  void onPhysicsStep() override { ++physicsSteps; }
  void onTriggerEnter(Collider&) override { ++triggers; }
  void onFrame() override { ++frames; }
  void onGui() override { ++guiCalls; }
  void onEditorFrame() override { ++editorFrames; }
  void onEditorDraw(Gizmos& g) override { g.wireBox(object().position(), {1, 2, 3}, {1, 0, 0, 1}); }

  Sequence runsAtOnce() {
    sequenceRan = true;
    co_return;
  }
  static void declare(Declare<EditorProbe>& d) { d.runsInEditor(); }
};

// Has a first-frame hook and no hook of a frame's passes; may turn its own object off when created.
class FirstOnly final : public Component {
 public:
  bool offWhenCreated = false;
  void onCreate() override {
    if (offWhenCreated) deactivate(object().ref());
  }
  void onFirstFrame() override { journal().push_back("first " + object().id()); }
  static void declare(Declare<FirstOnly>& d) { d.field("offWhenCreated", &FirstOnly::offWhenCreated); }
};

// In its first frame hook, turns on the object it names.
class Waker final : public Component {
 public:
  ObjectRef target;
  void onFrame() override {
    if (host().frame() != 1) return;
    journal().push_back("wake " + object().id());
    activate(target);
  }
  static void declare(Declare<Waker>& d) { d.field("target", &Waker::target); }
};

// Journals its frame hooks.
class FrameLog final : public Component {
 public:
  void onFrame() override {
    if (host().frame() == 1) journal().push_back("frame " + object().id());
  }
  static void declare(Declare<FrameLog>&) {}
};

// Logs a warning in its third frame hook and a line of information in its fourth.
class Complainer final : public Component {
 public:
  void onFrame() override {
    if (host().frame() == 2) host().log(LogLevel::Warning, "too dark");
    if (host().frame() == 3) host().log(LogLevel::Info, "still dark");
  }
  static void declare(Declare<Complainer>&) {}
};

struct Register {
  Register() {
    registerAllClasses();
    Registry::instance().add<Probe>("Probe");
    Registry::instance().add<EditorProbe>("EditorProbe");
    Registry::instance().add<FirstOnly>("FirstOnly");
    Registry::instance().add<Waker>("Waker");
    Registry::instance().add<FrameLog>("FrameLog");
    Registry::instance().add<Complainer>("Complainer");
  }
} registered;

using testing::Harness;

constexpr const char* kTwo = R"({"name": "s", "objects": [
  {"id": "a", "tag": "Objective", "components": [{"type": "Probe", "waitOnCreate": true}]},
  {"id": "b", "tag": "Objective", "active": false, "components": [{"type": "Probe"}],
   "children": [{"id": "c", "tag": "Objective", "components": [{"type": "Probe"}]}]}]})";

TEST(Frame, OneSecondWaitBegunAtFrameZeroEndsAtFrameSixty) {
  Harness h(kTwo);
  h.frames(61);
  EXPECT_EQ(h.get<Probe>("a").doneFrame, 60);
}

// No wait ends in the frame that began it: a wait of 0 begun at creation (frame 0) or in a frame
// hook resumes in the next frame; a wait of 1/60 s begun in a frame ends one frame on, as before.
TEST(Frame, AWaitOfZeroResumesInTheNextFrame) {
  struct Case {
    float wait;
    bool onCreate;
    long done;
  };
  for (const Case c : {Case{0, true, 1}, Case{0, false, 4}, Case{1.0f / 60, false, 4}, Case{0.5f, true, 30}}) {
    SCOPED_TRACE(::testing::Message() << c.wait << (c.onCreate ? " at creation" : " in frame 3"));
    Harness h(fmt::format(
        R"({{"name": "s", "objects": [{{"id": "a", "components": [{{"type": "Probe", "wait": {}, "waitOnCreate": {}}}]}}]}})",
        c.wait, c.onCreate));
    if (!c.onCreate) {
      h.frames(3);
      h.world().runFrame([&] { h.get<Probe>("a").Wait(); });
    }
    h.frames(40);
    EXPECT_EQ(h.get<Probe>("a").doneFrame, c.done);
  }
}

TEST(Frame, WaitsStandStillAtTimeScaleZero) {
  Harness h(kTwo);
  h.world().setTimeScale(0);
  h.frames(200);
  EXPECT_EQ(h.get<Probe>("a").doneFrame, -1);
  EXPECT_EQ(h.get<Probe>("a").physicsSteps, 0);
  EXPECT_EQ(h.get<Probe>("a").frames, 200);
  h.world().setTimeScale(1);
  h.frames(61);
  EXPECT_EQ(h.get<Probe>("a").doneFrame, 260);
}

TEST(Frame, FixedStepsAndGuiPassesPerFrame) {
  Harness h(kTwo);
  h.frames(60);
  // 60 frames of 1/60 s hold 50 steps of 0.02 s; two GUI passes a frame.
  EXPECT_EQ(h.get<Probe>("a").physicsSteps, 50);
  EXPECT_EQ(h.get<Probe>("a").guiCalls, 120);
}

// A world an embedding engine makes takes only options it can run: a frame rate of 0 would never
// end a frame's wait, and is refused as the others out of their bounds are.
TEST(Frame, OptionsOutOfTheirBoundsAreRefused) {
  struct Case {
    WorldOptions options;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{.fps = 0}, "fps must be from 1 to 1000, found 0"},
      {{.fps = -60}, "fps must be from 1 to 1000, found -60"},
      {{.fps = 1'000'000}, "fps must be from 1 to 1000"},
      {{.screenWidth = 0}, "screenWidth must be from 1 to 16384"},
      {{.screenHeight = 100'000}, "screenHeight must be from 1 to 16384"},
      {{.guiPassesPerFrame = 0}, "guiPassesPerFrame must be from 1 to 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    try {
      Harness h(kTwo, c.options);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST(Lifecycle, CreationHooksRunBeforeFirstFrameHooksAndInactiveObjectsWait) {
  journal().clear();
  Harness h(kTwo);
  h.frames(1);
  EXPECT_EQ(journal(), (std::vector<std::string>{"create a", "first a"}));
  EXPECT_EQ(h.world().countWithTag("Objective"), 1);
  h.obj("b").setActive(true);  // creates b and its child at once
  EXPECT_EQ(journal().back(), "create c");
  EXPECT_EQ(h.world().countWithTag("Objective"), 3);
  h.frames(1);
  EXPECT_EQ(journal().back(), "first c");
}

TEST(Lifecycle, DeactivationEndsSequencesAndRemovalWaitsForTheEndOfTheFrame) {
  journal().clear();
  Harness h(kTwo);
  h.frames(10);
  h.obj("a").setActive(false);
  h.obj("a").setActive(true);
  h.frames(100);
  EXPECT_EQ(h.get<Probe>("a").doneFrame, -1);  // the sequence ended with the deactivation
  h.world().destroy(h.obj("a"), 0.5);          // as if during frame 110: removed at the end of frame 140
  h.frames(30);
  EXPECT_TRUE(h.find("a"));
  EXPECT_EQ(h.world().countWithTag("Objective"), 1);
  h.frames(1);
  EXPECT_FALSE(h.find("a"));
  EXPECT_EQ(h.world().countWithTag("Objective"), 0);
  EXPECT_EQ(journal().back(), "remove a");
  h.frames(100);  // what the destroy hook began went with the component
}

TEST(Lifecycle, TagIndexFollowsTagChangesActivationAndRemoval) {
  Harness h(kTwo);
  h.obj("b").setActive(true);
  h.obj("c").setTag("Page");
  EXPECT_EQ(h.world().countWithTag("Objective"), 2);
  EXPECT_EQ(h.world().countWithTag("Page"), 1);
  h.obj("b").setActive(false);
  EXPECT_EQ(h.world().countWithTag("Page"), 0);
  h.obj("b").setActive(true);
  h.world().destroy(h.obj("b"));
  h.frames(1);
  EXPECT_EQ(h.world().countWithTag("Page"), 0);
  EXPECT_EQ(h.world().countWithTag("Objective"), 1);
}

TEST(Lifecycle, ReferencesReadAsMissingAfterRemoval) {
  Harness h(kTwo);
  ObjectRef a = h.obj("a").ref();
  h.world().destroy(h.obj("a"));
  EXPECT_TRUE(a);
  h.frames(1);
  EXPECT_FALSE(a);
}

TEST(Lifecycle, RemovalsDueTogetherGoInTheOrderAskedFor) {
  Harness h(R"({"objects": [{"id": "x", "components": [{"type": "Probe"}]}, {"id": "y", "components": [{"type": "Probe"}]},
                            {"id": "z", "components": [{"type": "Probe"}]}]})");
  h.frames(1);
  journal().clear();
  h.world().destroy(h.obj("z"), 0.1);
  h.world().destroy(h.obj("x"), 0.1);
  h.world().destroy(h.obj("y"));
  h.world().destroy(h.obj("y"), 0.1);  // a later request never postpones an earlier one
  h.frames(1);
  EXPECT_EQ(journal(), (std::vector<std::string>{"remove y"}));
  h.frames(6);
  EXPECT_EQ(journal(), (std::vector<std::string>{"remove y", "remove z", "remove x"}));
}

// Detached on its way out, a child of an inactive parent must not become active: no creation hook,
// no place in the tag index to be found (or freed) through afterwards.
TEST(Lifecycle, ARemovedChildOfAnInactiveParentIsNeverCreated) {
  Harness h(R"({"objects": [{"id": "p", "active": false, "children": [{"id": "c", "tag": "Flesh", "components": [{"type": "Probe"}]}]},
                            {"id": "o", "tag": "Flesh", "components": [{"type": "Probe"}]}]})");
  h.frames(1);
  journal().clear();
  h.world().destroy(h.obj("c"));
  h.frames(1);
  EXPECT_EQ(journal(), std::vector<std::string>{});
  EXPECT_EQ(h.world().countWithTag("Flesh"), 1);
  h.world().destroy(h.obj("o"));
  h.frames(1);
  EXPECT_EQ(journal(), (std::vector<std::string>{"remove o"}));
  EXPECT_EQ(h.world().countWithTag("Flesh"), 0);
}

TEST(Lifecycle, CopyOfATemplateRemapsItsOwnReferences) {
  Harness h(R"({"objects": [{"id": "t", "active": false, "components": [{"type": "Probe", "wait": 2}],
                 "children": [{"id": "t2"}]}]})");
  SceneObject* copy = h.world().instantiate(h.obj("t"), {1, 2, 3}, Quat{1, 0, 0, 0});
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->active());
  EXPECT_EQ(copy->get<Probe>()->wait, 2);
  EXPECT_EQ(copy->children().size(), 1u);
  EXPECT_EQ(copy->position(), Vec3(1, 2, 3));
}

// A copy's id is its level object's, '#' and a number: never one a level object has, and as short
// for a copy of a copy as for the first.
TEST(Lifecycle, CopyIdsNeverClashWithLevelIdsNorGrowWithEachGeneration) {
  Harness h(R"({"objects": [{"id": "box", "active": false, "children": [{"id": "lid"}]},
                            {"id": "box#1"}, {"id": "lid#2"}]})");
  SceneObject* first = h.world().instantiate(h.obj("box"), {}, Quat{1, 0, 0, 0});
  ASSERT_TRUE(first);
  // #1 names a level object, #2 a level object under the copied tree: the copy takes #3.
  EXPECT_EQ(first->id(), "box#3");
  EXPECT_EQ(first->children().front()->id(), "lid#3");
  EXPECT_EQ(h.find("box#1")->children().size(), 0u) << "the level object of that name is still found by it";
  SceneObject* copy = first;
  for (int generation = 0; generation < 50; ++generation) copy = h.world().instantiate(*copy, {}, Quat{1, 0, 0, 0});
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->id(), "box#53");
  EXPECT_EQ(copy->children().front()->id(), "lid#53");
}

TEST(Lifecycle, CopiesPastTheBoundOnASceneAreRefusedAndSaidOnce) {
  Harness h(R"({"objects": [{"id": "t", "active": false, "children": [{"id": "a"}, {"id": "b"}, {"id": "c"}]}]})");
  std::size_t made = 0;
  while (h.world().instantiate(h.obj("t"), {}, Quat{1, 0, 0, 0})) ++made;
  EXPECT_EQ(made, (World::kMaxSceneObjects - 4) / 4);
  EXPECT_FALSE(h.world().instantiate(h.obj("t"), {}, Quat{1, 0, 0, 0}));
  std::size_t said = 0;
  for (auto& line : h.rec().logLines) said += line.find("a scene may hold") != std::string::npos;
  EXPECT_EQ(said, 1u);
}

TEST(Scene, LoadReplacesTheSceneAtTheEndOfTheFrame) {
  journal().clear();
  Harness h(kTwo);
  h.frames(1);
  h.world().loadScene("nope");
  EXPECT_EQ(h.rec().logLines.size(), 1u);
  h.world().loadScene(0);
  EXPECT_TRUE(h.find("a"));
  h.frames(1);
  EXPECT_EQ(journal().back(), "create a");
  h.frames(1);
  EXPECT_EQ(journal(), (std::vector<std::string>{"create a", "first a", "remove a", "create a", "first a"}));
}

// A trigger volume of a class that runs in the editor, inside a falling box, beside a class that does not.
constexpr const char* kEditorScene = R"({"objects": [
  {"id": "a", "components": [{"type": "Probe", "waitOnCreate": true}]},
  {"id": "e", "position": [0, 5, 0], "collider": {"box": [2, 2, 2], "trigger": true}, "components": [{"type": "EditorProbe"}]},
  {"id": "crate", "position": [0, 5, 0], "body": "dynamic", "collider": {"box": [1, 1, 1]}}]})";

TEST(EditMode, OnlyEditorClassesGetHooksAndNothingMoves) {
  journal().clear();
  {
    Harness played(kEditorScene);  // the same scene played: the volume reports the crate, which falls
    played.frames(10);
    EXPECT_GT(played.get<EditorProbe>("e").triggers, 0);
    EXPECT_LT(played.obj("crate").position().y, 5.0f);
    EXPECT_EQ(played.get<EditorProbe>("e").editorFrames, 0);
  }
  journal().clear();
  Harness h(kEditorScene, WorldOptions{.editing = true});
  h.frames(10);
  const auto& e = h.get<EditorProbe>("e");
  EXPECT_EQ(e.creates, 1);
  EXPECT_EQ(e.firstFrames, 1);
  EXPECT_EQ(e.editorFrames, 10);
  EXPECT_EQ(e.frames + e.physicsSteps + e.triggers + e.guiCalls, 0);
  EXPECT_FALSE(e.sequenceRan);
  EXPECT_TRUE(journal().empty());  // the other class was never created
  EXPECT_EQ(h.get<Probe>("a").physicsSteps + h.get<Probe>("a").frames, 0);
  EXPECT_EQ(h.obj("crate").position(), Vec3(0, 5, 0));
  EXPECT_EQ(h.world().clock(), 0);
  EXPECT_EQ(h.world().frame(), 10);
  // The draws of the last frame only, each frame's list starting afresh.
  ASSERT_EQ(h.world().gizmos().size(), 1u);
  EXPECT_EQ(h.world().gizmos()[0].center, Vec3(0, 5, 0));
  EXPECT_EQ(h.world().gizmos()[0].size, Vec3(1, 2, 3));
}

// A component turned on during a pass has its first frame in its place in the scene order, in that
// pass, even when its class has no hook of the pass: one never created yet, and one created and
// turned off before its first frame came.
TEST(Lifecycle, FirstFrameOfAComponentWokenInAPassComesInItsPlace) {
  for (const char* late : {R"({"id": "late", "active": false, "components": [{"type": "FirstOnly"}]})",
                           R"({"id": "late", "components": [{"type": "FirstOnly", "offWhenCreated": true}]})"}) {
    SCOPED_TRACE(late);
    journal().clear();
    Harness h(fmt::format(R"({{"objects": [{{"id": "w", "components": [{{"type": "Waker", "target": "late"}}]}},
                   {}, {{"id": "after", "components": [{{"type": "FrameLog"}}]}}]}})",
                          late));
    h.frames(2);
    EXPECT_EQ(journal(), (std::vector<std::string>{"wake w", "first late", "frame after"}));
  }
}

// Starting takes the scene as checking the game built it; a second world of the same game, and a
// later load, build their own.
TEST(Scene, EveryWorldStartingAtAScenePlaysObjectsOfItsOwn) {
  journal().clear();
  const auto game = gameFromScene(nlohmann::json::parse(kTwo));
  MemoryStore store;
  Recorder rec;
  World one(game, store, rec), two(game, store, rec);
  one.start(0);
  two.start(0);
  SceneObject* a1 = one.findById("a");
  SceneObject* a2 = two.findById("a");
  ASSERT_TRUE(a1 && a2);
  EXPECT_NE(a1, a2);
  EXPECT_EQ(&a1->host(), &one);
  EXPECT_EQ(&a2->host(), &two);
  EXPECT_EQ(one.findWithTag("Objective").size(), 1u);  // "b" and its child start inactive
  one.runFrame();
  two.runFrame();
  EXPECT_EQ(journal(), (std::vector<std::string>{"create a", "create a", "first a", "first a"}));
  one.loadScene(0);
  one.runFrame();
  ASSERT_TRUE(one.findById("a"));
  EXPECT_EQ(&one.findById("a")->host(), &one);
  EXPECT_EQ(one.objectCount(), 3u);
}

TEST(Operations, EventHookCallsByNameAndLogsWhenNoneHasIt) {
  Harness h(R"({"objects": [{"id": "a", "components": [{"type": "Probe", "wait": 0.5}]},
                 {"id": "b", "components": [{"type": "Button", "onClick": [{"target": "a", "call": "Probe.Wait"}]}]}]})");
  h.frames(1);
  EXPECT_TRUE(h.get<Button>("b").click());
  h.frames(31);
  EXPECT_EQ(h.get<Probe>("a").doneFrame, 31);
  EXPECT_FALSE(sendOperation(h.obj("b"), "Nothing", {}));
  EXPECT_EQ(h.rec().logLines.back(), "No component on object 'b' has the operation 'Nothing'");
}

// Warnings and errors are kept with where they were written: the frame, the scene and the object
// whose hook ran; lines of information are not.
TEST(Log, WarningsAndErrorsKeepTheirFrameSceneAndObject) {
  Harness h(R"({"name": "cellar", "objects": [{"id": "lamp", "components": [{"type": "Complainer"}]}]})");
  h.frames(5);
  h.world().log(LogLevel::Error, "from outside");
  ASSERT_EQ(h.world().notableLog().size(), 2u);
  const LoggedLine& inHook = h.world().notableLog()[0];
  EXPECT_EQ(inHook.frame, 2);
  EXPECT_EQ(inHook.scene, "cellar");
  EXPECT_EQ(inHook.object, "lamp");
  EXPECT_EQ(inHook.line, "too dark");
  EXPECT_EQ(h.world().notableLog()[1].object, "");
  EXPECT_EQ(h.world().notableLogCount(), 2);
}

}  // namespace
}  // namespace mk
