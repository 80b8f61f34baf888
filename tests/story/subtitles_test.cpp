// Timed subtitles: the starts of a held "Use", the trigger box's firing steps, its subtitle
// rectangle and style, and its two edit-mode hooks.
#include "story/subtitles.h"

#include "platform/animation.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <sstream>

namespace mk {
namespace {

using nlohmann::json;
using testing::Harness;

json body(json o) {
  o["body"] = "kinematic";
  o["collider"] = {{"sphere", 0.4}};
  return o;
}

// A player and an enemy far from a trigger volume at the origin carrying `comp`.
std::string volumeScene(json comp, json extra = json::array(), json volume = json::object()) {
  json objects = extra;
  json v = {{"id", "volume"}, {"collider", {{"box", {2, 2, 2}}, {"trigger", true}}}, {"components", {comp}}};
  v.update(volume);
  objects.push_back(v);
  objects.push_back(body({{"id", "player"}, {"tag", "Player"}, {"position", {0, 0, 20}}}));
  objects.push_back(body({{"id", "enemy"}, {"tag", "Flesh"}, {"position", {0, 0, -20}}}));
  return json{{"name", "subtitles"}, {"objects", objects}}.dump();
}

void enter(Harness& h, const char* who) { h.obj(who).setPosition({0, 0, 0}); }
void leave(Harness& h, const char* who) { h.obj(who).setPosition({0, 0, 20}); }

// ---------------------------------------------------------------------------------------------
// TextTriggerNew

// Frames until the text object is shown; the clock at which the shown frame began.
double untilShown(Harness& h) {
  for (int i = 0; i < 120 && !h.obj("text").active(); ++i) h.frames(1);
  EXPECT_TRUE(h.obj("text").active());
  return h.world().clock() - h.world().deltaTime();
}

void runToClock(Harness& h, double c) {
  while (h.world().clock() + 1e-9 < c) h.frames(1);
}

TEST(TextTrigger, AHeldUseStartsAWaitEveryStepAndTheFirstToEndDecides) {
  struct Case {
    const char* cls;
    bool destroys;
  };
  for (const Case c : {Case{"TextTriggerNew3", true}, Case{"TextTriggerNew2", false}}) {
    SCOPED_TRACE(c.cls);
    Harness h(volumeScene({{"type", c.cls}, {"textObject", "text"}, {"waitTime", 4}}, json::array({{{"id", "text"}}})));
    h.frames(1);
    EXPECT_FALSE(h.obj("text").active());  // hidden before the first frame
    h.hold("Use");
    enter(h, "player");
    const double shown = untilShown(h);
    runToClock(h, shown + 1.0);
    h.release("Use");  // held for 1 s: about fifty starts
    runToClock(h, shown + 4.0 - 0.05);
    EXPECT_TRUE(h.obj("text").active());
    runToClock(h, shown + 4.0 + 0.02);
    EXPECT_EQ(h.find("text") != nullptr, !c.destroys);
    EXPECT_EQ(h.find("volume") != nullptr, !c.destroys);
    if (c.destroys) continue;
    EXPECT_FALSE(h.obj("text").active());
    // The starts left from the held second still end on time: a tap among them is hidden again
    // at once; a tap after them shows it for the whole wait.
    const auto tap = [&h] {
      h.hold("Use");
      h.frames(3);
      h.release("Use");
      h.frames(1);
    };
    runToClock(h, shown + 4.3);
    tap();
    runToClock(h, shown + 5.05);
    EXPECT_FALSE(h.obj("text").active());
    runToClock(h, shown + 6.0);
    tap();
    runToClock(h, shown + 8.0);
    EXPECT_TRUE(h.obj("text").active());
  }
}

TEST(TextTrigger, EntryShowsForTheWholeWaitWhateverTheComingAndGoing) {
  Harness h(volumeScene({{"type", "TextTriggerNew1"}, {"textObject", "text"}, {"waitTime", 2}}, json::array({{{"id", "text"}}})));
  h.frames(1);
  enter(h, "enemy");
  h.frames(5);
  EXPECT_FALSE(h.obj("text").active());  // only the player shows it
  enter(h, "player");
  const double shown = untilShown(h);
  leave(h, "player");
  runToClock(h, shown + 1.0);
  enter(h, "player");  // a second start, ending later: the first still decides
  runToClock(h, shown + 2.0 - 0.05);
  EXPECT_TRUE(h.obj("text").active());
  runToClock(h, shown + 2.0 + 0.02);
  EXPECT_EQ(h.find("text"), nullptr);
  EXPECT_EQ(h.find("volume"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// TriggerBox2

// A receiver with an operation of the name the box sends, on an object with a second class that
// declares it too: both receive it.
class Receiver final : public Component {
 public:
  int calls = 0;
  void Open() { ++calls; }
  static void declare(Declare<Receiver>& d) { d.op("Open", &Receiver::Open); }
};
const bool kRegistered = (Registry::instance().add<Receiver>("StoryReceiver"), true);

json fullBox(json overrides = json::object()) {
  json box = {{"type", "TriggerBox2"},
              {"playAudio", "whisper.wav"},
              {"audioVolume", 0.5},
              {"showText", "Who is there?"},
              {"textTime", 2.0},
              {"textColor", {1, 1, 1, 1}},
              {"messageTarget", "gate"},
              {"sendMessage", "Open"},
              {"animationTarget", "gate"},
              {"playAnimation", "Swing"},
              {"spawnTemplate", "crate"},
              {"spawnPosition", {4, 0, 6}},
              {"activationTarget", "lamp"},
              {"isEnabled", true}};
  box.update(overrides);
  return box;
}

const json kBoxWorld = json::array(
    {{{"id", "gate"}, {"components", {{{"type", "StoryReceiver"}}, {{"type", "Animation"}, {"clips", {"Idle", "Swing"}}}}}},
     {{"id", "crate"}, {"position", {0, 0, 40}}, {"rotation", {0, 45, 0}}},
     {{"id", "lamp"}, {"active", false}}});

std::string boxScene(json box, json volume = {{"components", json::array()}}) {
  volume["components"] = json::array({box, {{"type", "AudioSource"}}});
  return volumeScene(box, kBoxWorld, volume);
}

struct Fired {
  int sounds, calls;
  bool drawn, spawned, lamp;
  std::string animation;
};

Fired fired(Harness& h) {
  const auto& gui = h.rec().lastGui;
  return {h.rec().sounds["whisper.wav"], h.get<Receiver>("gate").calls, !gui.empty() && gui[0]["text"] == "Who is there?",
          h.find("crate#1") != nullptr,  h.obj("lamp").active(),        h.get<Animation>("gate").playing};
}

TEST(TriggerBox, ThePlayersEntryTakesEveryConfiguredStep) {
  ASSERT_TRUE(kRegistered);
  Harness h(boxScene(fullBox()));
  std::ostringstream trace;
  h.rec().setOutput(&trace);
  h.frames(1);
  enter(h, "player");
  h.frames(3);
  const Fired f = fired(h);
  EXPECT_EQ(f.sounds, 1);
  EXPECT_NE(trace.str().find(R"("clip":"whisper.wav","source":"volume","volume":0.5)"), std::string::npos);
  EXPECT_TRUE(f.drawn);
  EXPECT_EQ(f.calls, 1);
  EXPECT_EQ(f.animation, "Swing");
  EXPECT_DOUBLE_EQ(h.get<Animation>("gate").fadeSeconds, 0.3);
  ASSERT_TRUE(f.spawned);
  const SceneObject& copy = h.obj("crate#1");
  EXPECT_EQ(copy.parent(), nullptr);
  EXPECT_EQ(copy.position(), (Vec3{4, 0, 6}));
  EXPECT_EQ(copy.rotation(), (Quat{1, 0, 0, 0}));
  EXPECT_TRUE(f.lamp);
  EXPECT_EQ(h.get<TriggerBox2>("volume").triggerCount, 0);
  // The subtitle stays for textTime, then the box is spent but still there.
  h.runUntil(h.world().realTime() + 2.1);
  EXPECT_TRUE(h.rec().lastGui.empty());
  EXPECT_NE(h.find("volume"), nullptr);
}

// A wait of 0 ends in the next frame, so a subtitle of textTime 0 is drawn in exactly one frame's
// GUI passes: the frame whose physics step fired the box.
TEST(TriggerBox, ASubtitleOfTextTimeZeroIsDrawnInExactlyOneFrame) {
  Harness h(boxScene(fullBox({{"textTime", 0}, {"spawnTemplate", nullptr}})));
  h.frames(1);
  enter(h, "player");
  int drawn = 0;
  for (int i = 0; i < 30; ++i) {
    h.frames(1);
    drawn += fired(h).drawn;
  }
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(h.rec().sounds["whisper.wav"], 1);
}

TEST(TriggerBox, ASpentBoxOrAnotherTagIsRemovedWithoutFiring) {
  struct Case {
    const char* name;
    int count;
    std::vector<const char*> entries;
    int firings;
  };
  const Case cases[] = {
      {"the default count: the second entry removes it", 1, {"player", "player"}, 1},
      {"a spent box is removed even by an enemy", 1, {"player", "enemy"}, 1},
      {"an enemy removes a fresh box", 1, {"enemy"}, 0},
      {"three firings, the fourth entry removes it", 3, {"player", "player", "player", "player"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(boxScene(fullBox({{"triggerCount", c.count}, {"spawnTemplate", nullptr}, {"textTime", 30}})));
    h.frames(1);
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      ASSERT_NE(h.find("volume"), nullptr) << "entry " << i;
      enter(h, c.entries[i]);
      h.frames(3);
      leave(h, c.entries[i]);
      h.frames(3);
    }
    EXPECT_EQ(h.find("volume"), nullptr);
    EXPECT_EQ(h.rec().sounds["whisper.wav"], c.firings);
    EXPECT_EQ(h.get<Receiver>("gate").calls, c.firings);
    EXPECT_TRUE(h.rec().lastGui.empty());  // the subtitle went with the box
  }
}

TEST(TriggerBox, DefaultTextDrawsNothingAndTheOtherStepsStillRun) {
  Harness h(boxScene(fullBox({{"showText", TriggerBox2::kDefaultText}})));
  h.frames(1);
  enter(h, "player");
  h.frames(3);
  const Fired f = fired(h);
  EXPECT_TRUE(h.rec().lastGui.empty());
  EXPECT_FALSE(h.get<TriggerBox2>("volume").gotext);
  EXPECT_EQ(f.sounds, 1);
  EXPECT_EQ(f.calls, 1);
  EXPECT_EQ(f.animation, "Swing");
  EXPECT_TRUE(f.spawned);
  EXPECT_TRUE(f.lamp);
}

TEST(TriggerBox, WithoutASourceOrAReceiverItGoesOn) {
  json box = fullBox({{"sendMessage", "Unlock"}, {"triggerByTag2", "Flesh"}});
  Harness h(volumeScene(box, kBoxWorld));  // no audio source on the box
  h.frames(1);
  enter(h, "enemy");  // the second tag fires it
  h.frames(3);
  EXPECT_EQ(h.rec().sounds["whisper.wav"], 0);
  EXPECT_EQ(h.rec().logLines, std::vector<std::string>{"No component on object 'gate' has the operation 'Unlock'"});
  EXPECT_TRUE(fired(h).drawn);
  EXPECT_TRUE(fired(h).lamp);
}

// A script class whose operation of that name wants an argument: the message, sent without one,
// is not for it.
class NamedReceiver final : public Component {
 public:
  int calls = 0;
  void Open(std::string) { ++calls; }
  static void declare(Declare<NamedReceiver>& d) { d.op("Open", &NamedReceiver::Open); }
};
const bool kNamedRegistered = (Registry::instance().add<NamedReceiver>("StoryNamedReceiver"), true);

TEST(TriggerBox, TheMessageReachesOnlyOperationsWithoutArguments) {
  ASSERT_TRUE(kNamedRegistered);
  const json gate = {{"id", "gate"},
                     {"components",
                      {{{"type", "StoryReceiver"}},
                       {{"type", "StoryNamedReceiver"}},
                       {{"type", "Animation"}, {"clips", {"Idle", "Swing"}}},
                       {{"type", "AudioSource"}, {"clip", "creak.wav"}}}}};
  struct Case {
    const char* message;
    int scriptCalls, sounds;
    bool logged;  // the host's line that no component has it
  };
  // The animation's cross-fade wants a clip and the named receiver a text: sent without one, the
  // message is not for them. The source's play takes none and is reached.
  for (const Case c : {Case{"Open", 1, 0, false}, Case{"CrossFade", 0, 0, true}, Case{"Play", 0, 1, false}}) {
    SCOPED_TRACE(c.message);
    json box = {{"type", "TriggerBox2"}, {"messageTarget", "gate"}, {"sendMessage", c.message}};
    Harness h(volumeScene(box, json::array({gate})));
    h.frames(1);
    enter(h, "player");
    h.frames(3);
    EXPECT_EQ(h.get<Receiver>("gate").calls, c.scriptCalls);
    EXPECT_EQ(h.get<NamedReceiver>("gate").calls, 0);
    EXPECT_EQ(h.get<Animation>("gate").fadeSeconds, 0);  // no cross-fade began
    EXPECT_EQ(h.rec().sounds["creak.wav"], c.sounds);
    const std::string line = std::string("No component on object 'gate' has the operation '") + c.message + "'";
    EXPECT_EQ(h.rec().logLines, c.logged ? std::vector<std::string>{line} : std::vector<std::string>{});
  }
}

TEST(TriggerBox, TheSubtitleStandsOnTheBottomEdgeInTheStyleBuiltAtCreation) {
  struct Case {
    int w, h;
    Rect expected;
  };
  for (const Case c : {Case{1920, 1080, {860, 980, 200, 100}}, Case{1281, 720, {540, 620, 200, 100}}}) {
    SCOPED_TRACE(c.w);
    EXPECT_EQ(subtitleRect(c.w, c.h), c.expected);
    Harness h(boxScene(fullBox({{"textSize", 24}, {"textColor", {1, 0.5, 0, 1}}, {"textFontStyle", "BoldAndItalic"}})),
              WorldOptions{60, c.w, c.h, 2});
    h.get<TriggerBox2>("volume").textSize = 40;  // after creation: the style keeps 24
    h.frames(1);
    enter(h, "player");
    h.frames(3);
    ASSERT_EQ(h.rec().lastGui.size(), 1u);
    const json& d = h.rec().lastGui[0];
    EXPECT_EQ(d["kind"], "label");
    EXPECT_EQ(d["rect"], (json{c.expected.x, c.expected.y, 200, 100}));
    EXPECT_EQ(d["style"]["fontSize"], 24);
    EXPECT_EQ(d["style"]["alignment"], "MiddleCenter");
    EXPECT_EQ(h.get<TriggerBox2>("volume").style.fontStyle, "BoldAndItalic");
    EXPECT_EQ(d["style"]["color"], (json{1, 0.5, 0, 1}));
  }
}

// ---------------------------------------------------------------------------------------------
// Edit mode, through the hooks the host calls there.

std::string readFixture(const char* name) {
  std::ifstream in(std::string(MK_SOURCE_DIR) + "/tests/story/fixtures/" + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TriggerBoxEditor, PlacesTheCopyAheadOnlyWhileTheAuthorHasNot) {
  struct Case {
    const char* box;
    Vec3 after;
  };
  const Case cases[] = {
      {"unplaced", {2, 0, 4}},    // a template and no position: one unit ahead along the world's +z
      {"placed", {7, 1, 7}},      // the author's position stays
      {"noTemplate", {0, 0, 0}},  // nothing to place
      {"nested", {2, 0, 11}},     // from the box's world position, ahead in the world, not the parent
  };
  Harness h(readFixture("placement.json"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    auto& box = h.get<TriggerBox2>(c.box);
    EXPECT_TRUE(box.classInfo().runsInEditor);
    box.onEditorFrame();
    EXPECT_NEAR(glm::distance(box.spawnPosition, c.after), 0, 1e-5);
    // Once an opening: moving it back to zero in the same session is the author's choice.
    box.spawnPosition = Vec3{0};
    box.onEditorFrame();
    EXPECT_EQ(box.spawnPosition, Vec3{0});
  }
  Harness other(volumeScene({{"type", "NewTrigger"}}));
  EXPECT_FALSE(other.obj("volume").components().front()->classInfo().runsInEditor);
}

TEST(TriggerBoxEditor, DrawsItsColliderBoundsAsAWireBox) {
  json box = {{"type", "TriggerBox2"}, {"triggerboxColor", {0, 1, 0, 0.5}}};
  Harness h(volumeScene(box, json::array(),
                        {{"position", {1, 2, 3}},
                         {"rotation", {0, 90, 0}},
                         {"collider", {{"box", {4, 2, 1}}, {"center", {0, 0, 1}}, {"trigger", true}}}}));
  Gizmos g;
  h.get<TriggerBox2>("volume").onEditorDraw(g);
  ASSERT_EQ(g.draws().size(), 1u);
  const GizmoDraw& d = g.draws()[0];
  EXPECT_EQ(d.kind, GizmoDraw::Kind::WireBox);
  // A quarter turn: the centre offset points along +x and the box's x and z spans swap.
  EXPECT_NEAR(glm::distance(d.center, Vec3{2, 2, 3}), 0, 1e-5);
  EXPECT_NEAR(glm::distance(d.size, Vec3{1, 2, 4}), 0, 1e-5);
  EXPECT_EQ(d.color, (Color{0, 1, 0, 0.5f}));
}

}  // namespace
}  // namespace mk
