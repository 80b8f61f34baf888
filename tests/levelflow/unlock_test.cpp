// The unlock write rule through every writer class, the unlock triggers and buttons, the level-select
// buttons.
#include "levelflow/unlock.h"
#include "platform/animation.h"
#include "platform/ui.h"
#include "tests/levelflow/levelflow_support.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

using nlohmann::json;
using testing::classField;
using testing::enter;
using testing::Harness;
using testing::stored;


// How a writer is set off. `writerScene` builds the parts each way needs and `act` carries it out,
// so a new value needs a branch in both.
enum class Act { Enter, StayWithUse, Button, Panel };

struct Writer {
  const char* cls;
  const char* key;
  // The start value S of the class's mirror. Cases are offsets from it, so one table serves all
  // writers: stored 4 means 5 for EnterUnlockLevel but 15 for LevelEndNextMM1.
  int start;
  const char* suffix;  // of the panels' field names
  Act act;
};

const Writer kWriters[] = {
    {"EnterUnlockLevel", "Level", 1, "", Act::Enter},      {"EndUnlockLevel", "Level", 1, "", Act::StayWithUse},
    {"SlideButton", "Level", 1, "", Act::Button},          {"ButtonSettings", "Level", 1, "", Act::Button},
    {"LevelEndNextMM", "Level", 1, "", Act::Panel},        {"LevelEndNextMM1", "LevelNew", 11, "1", Act::Panel},
    {"LevelEndNextMM2", "LevelNew2", 21, "2", Act::Panel},
};

// Values relative to the class's start value S; `none` for nothing stored.
constexpr int none = -1000;
// One starting situation and its outcome for both copies of the level: the stored value and the
// class-wide mirror.
struct Case {
  const char* name;
  int stored;    // S + this, or none
  int released;  // S + this
  int after;     // stored afterwards: S + this, or none
  int mirror;    // S + this
};

// With nothing stored the mirror stays at S, so a released S-1 is refused and no key appears,
// while a released S is equal and is written. A stored value replaces S even when lower: with S =
// 1, a stored -4 is loaded, the released -2 beats it, and both copies end at -2.
const Case kCases[] = {
    {"NothingStoredHigher", none, 1, 1, 1},
    {"NothingStoredEqualToTheStart", none, 0, 0, 0},
    {"NothingStoredLower", none, -1, none, 0},
    {"StoredAboveTheReleased", 4, 2, 4, 4},
    {"StoredEqual", 4, 4, 4, 4},
    {"StoredBelowTheReleased", 1, 3, 3, 3},
    {"StoredBelowTheStartIsLoadedAsIs", -5, -3, -3, -3},
};

json writerScene(const Writer& w, int released) {
  // The suffix belongs to the field name: LevelEndNextMM1 reads `releasedLevel1`, and a released
  // offset of 1 gives it 12.
  json c = {{"type", w.cls}, {std::string("releasedLevel") + w.suffix, released}};
  json self = {{"id", "w"}};
  switch (w.act) {
    case Act::Enter:
    case Act::StayWithUse:
      // Names this same scene, so a load that follows the unlock has a target.
      c["nextLevel"] = "s";
      c["animator"] = "fader";
      self["collider"] = {{"box", {2, 2, 2}}, {"trigger", true}};
      break;
    case Act::Button:
      c["nextLevel"] = "s";
      // The other writers have no picture fields to wire, though the two image objects are in
      // every scene.
      if (std::string(w.cls) == "SlideButton") {
        c["slideImage"] = "slide";
        c["loadingImage"] = "loading";
      }
      break;
    case Act::Panel:
      c[std::string("nextLevel") + w.suffix] = "s";
      c["LevelSound"] = "music";
      break;
  }
  // An explicit array, since bare braces around a single json value may be read as a copy of it
  // instead of a one-element list.
  self["components"] = json::array({c});
  return {{"name", "s"},
          {"objects",
           {self,
            {{"id", "fader"}, {"components", {{{"type", "Animator"}}}}},
            {{"id", "music"}, {"components", {{{"type", "AudioSource"}, {"clip", "level.wav"}}}}},
            {{"id", "slide"}},
            {{"id", "loading"}, {"active", false}},
            {{"id", "player"},
             {"tag", "Player"},
             {"position", {-5, 0, 0}},
             {"body", "kinematic"},
             {"collider", {{"capsule", {{"radius", 0.5}, {"height", 2}}}}}}}}};
}

// Brings the writer to the point where its write has happened. A failed ASSERT here returns from
// this helper only; the calling test goes on to its own checks.
void act(Harness& h, const Writer& w) {
  switch (w.act) {
    case Act::Enter: enter(h, "player"); break;
    case Act::StayWithUse:
      // Held before the player moves in, so the first physics step inside already finds it.
      h.hold("Use");
      enter(h, "player");
      break;
    case Act::Button:
      h.frames(1);
      // Called by class and operation name, which lets both button classes share this branch.
      ASSERT_TRUE(callOperation(h.obj("w"), w.cls, "ButtonNextLevel", {}));
      break;
    // The panel's object is active from the start, so one frame is enough for it to write by
    // itself.
    case Act::Panel: h.frames(1); break;
  }
}

// Seven writers times seven cases, 49 tests, each with its own harness and store.
class WriteRule : public ::testing::TestWithParam<std::tuple<Writer, Case>> {};

TEST_P(WriteRule, StoresTheReleasedLevelOnlyWhenNeitherTheMirrorNorTheStoreIsHigher) {
  const auto& [w, c] = GetParam();
  std::map<std::string, int> store;
  // Left out altogether for `none`: a missing key must be told apart from a stored number.
  if (c.stored != none) store[w.key] = w.start + c.stored;
  Harness h(writerScene(w, w.start + c.released).dump(), {}, store);
  act(h, w);
  const std::optional<int> expected = c.after == none ? std::nullopt : std::optional<int>(w.start + c.after);
  EXPECT_EQ(stored(h, w.key), expected);
  // The mirror is checked apart from the store because they can differ: in NothingStoredLower the
  // key stays absent while the mirror holds S.
  EXPECT_EQ(classField(w.cls, std::string("releasedLevelStatic") + w.suffix), w.start + c.mirror);
  if (std::string(w.cls) == "SlideButton") {
    // The pictures change with the recorded unlock only.
    const bool recorded = c.released >= (c.stored == none ? 0 : c.stored);
    EXPECT_EQ(h.obj("slide").activeSelf(), !recorded);
    EXPECT_EQ(h.obj("loading").activeSelf(), recorded);
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, WriteRule, ::testing::Combine(::testing::ValuesIn(kWriters), ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                           // Gives names such as `SlideButton_StoredEqual`. GoogleTest takes only
                           // letters, digits and underscores here and needs each name to be
                           // unique, so the case names must keep to that.
                           return std::string(std::get<0>(info.param).cls) + "_" + std::get<1>(info.param).name;
                         });

// Three writer classes of "Level" in one scene, all loaded with 3: each compares against its own
// mirror, and the later, lower writes no longer bring the stored value down.
TEST(WriteRule, TwoClassesInOneSceneNeverLowerTheStoredLevel) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "exit", "collider": {"box": [2, 2, 2], "trigger": true},
     "components": [{"type": "EnterUnlockLevel", "releasedLevel": 6, "nextLevel": "s", "animator": "fader"}]},
    {"id": "fader", "components": [{"type": "Animator"}]},
    {"id": "next", "components": [{"type": "ButtonSettings", "releasedLevel": 4, "nextLevel": "s"}]},
    {"id": "slides", "components": [{"type": "SlideButton", "releasedLevel": 5, "nextLevel": "s",
                                     "slideImage": "slide", "loadingImage": "loading"}]},
    {"id": "slide"}, {"id": "loading", "active": false},
    {"id": "crate", "position": [-5, 0, 0], "body": "kinematic", "collider": {"box": [1, 1, 1]}}]})",
            {}, {{"Level", 3}});
  enter(h, "crate");
  EXPECT_EQ(stored(h, "Level"), 6);

  // Its own mirror still holds the 3 loaded at creation, so 4 passes that comparison and raises
  // the mirror. The store already holds 6 and must not follow.
  h.get<ButtonSettings>("next").ButtonNextLevel();
  EXPECT_EQ(ButtonSettings::releasedLevelStatic, 4);
  EXPECT_EQ(stored(h, "Level"), 6);

  // Same again with 5 against a mirror of 3: the pictures follow the mirror's result, not whether
  // the store changed.
  h.get<SlideButton>("slides").ButtonNextLevel();
  EXPECT_EQ(SlideButton::releasedLevelStatic, 5);
  EXPECT_EQ(stored(h, "Level"), 6);
  EXPECT_FALSE(h.obj("slide").activeSelf()) << "its own mirror recorded the unlock";
  EXPECT_TRUE(h.obj("loading").activeSelf());
  EXPECT_EQ(EnterUnlockLevel::releasedLevelStatic, 6) << "the mirrors are separate variables";
}

// Any collider passing the trigger fades the level; the scene changes only when the fade animation
// calls back, here one second later.
TEST(EnterUnlockLevel, AnythingEnteringFadesAndTheFadeAnimationLoadsTheNextScene) {
  // The event ties the parts together: setting `FadeOut` on the fader calls `OnFadeComplete` on
  // the exit one second later, and that call loads the scene.
  Harness h(R"({"name": "s", "objects": [
    {"id": "exit", "collider": {"box": [2, 2, 2], "trigger": true},
     "components": [{"type": "EnterUnlockLevel", "releasedLevel": 2, "nextLevel": "s", "animator": "fader"}]},
    {"id": "fader", "components": [{"type": "Animator",
       "events": [{"trigger": "FadeOut", "after": 1.0, "target": "exit", "call": "EnterUnlockLevel.OnFadeComplete"}]}]},
    {"id": "marker"},
    {"id": "zombie", "tag": "Flesh", "position": [-5, 0, 0], "body": "kinematic", "collider": {"sphere": 0.5}}]})");
  h.obj("marker").setActive(false);  // comes back only with a fresh copy of the scene
  enter(h, "zombie");
  EXPECT_EQ(h.get<Animator>("fader").triggerCount("FadeOut"), 1);
  EXPECT_EQ(stored(h, "Level"), 2);
  // With the two frames of `enter` this makes 57, short of the 60 that one second takes. The ten
  // below bring it to 67, past the callback.
  h.frames(55);
  EXPECT_EQ(h.get<Animator>("fader").triggerCount("FadeOut"), 1) << "on entering, not on every step inside";
  EXPECT_FALSE(h.obj("marker").activeSelf()) << "still fading";
  h.frames(10);
  EXPECT_TRUE(h.obj("marker").activeSelf()) << "the scene was loaded again";
}

TEST(EndUnlockLevel, ActsOnlyForThePlayerHoldingUseAndOnEveryStepOfIt) {
  struct Row {
    const char* tag;
    bool use;
    bool acts;
  };
  // The lower-case `player` row shows that the tag must match in case as well.
  for (const Row& r :
       {Row{"Player", false, false}, Row{"Untagged", true, false}, Row{"player", true, false}, Row{"Player", true, true}}) {
    SCOPED_TRACE(std::string(r.tag) + (r.use ? " holding Use" : ""));
    Harness h(json{
        {"name", "s"},
        {"objects",
         {{{"id", "exit"},
           {"collider", {{"box", {2, 2, 2}}, {"trigger", true}}},
           {"components", {{{"type", "EndUnlockLevel"}, {"releasedLevel", 3}, {"nextLevel", "s"}, {"animator", "fader"}}}}},
          {{"id", "fader"}, {"components", {{{"type", "Animator"}}}}},
          {{"id", "who"}, {"tag", r.tag}, {"position", {-5, 0, 0}}, {"body", "kinematic"}, {"collider", {{"sphere", 0.5}}}}}}}
                  .dump());
    if (r.use) h.hold("Use");
    enter(h, "who");
    EXPECT_EQ(stored(h, "Level"), r.acts ? std::optional<int>(3) : std::nullopt);
    // Kept as a count to compare with, not an exact number, because several physics steps may
    // already have seen the player inside.
    const int steps = h.get<Animator>("fader").triggerCount("FadeOut");
    EXPECT_EQ(steps > 0, r.acts);
    h.frames(3);
    if (r.acts) {
      EXPECT_GT(h.get<Animator>("fader").triggerCount("FadeOut"), steps) << "set again in every step inside";
    }
  }
}

// A level-select screen: buttons up to the released level are usable, the rest show their lock.
// `ButtonSettings` comes last in scene order: its mirror is loaded at creation, before any first frame.
constexpr const char* kLevelSelect = R"({"name": "MenuLevel", "objects": [
  {"id": "b1", "components": [{"type": "Button", "onClick": [{"target": "b1", "call": "LevelManagerUnlocked.LevelSelect", "arg": "MenuLevel"}]},
                              {"type": "LevelManagerUnlocked", "Level": 1, "Image": "lock1"}],
   "children": [{"id": "lock1", "components": [{"type": "Image"}]}]},
  {"id": "b3", "components": [{"type": "Button"}, {"type": "LevelManagerUnlocked", "Level": 3, "Image": "lock3"}],
   "children": [{"id": "lock3", "components": [{"type": "Image"}]}]},
  {"id": "b4", "components": [{"type": "Button"}, {"type": "LevelManagerUnlocked", "Level": 4, "Image": "lock4"}],
   "children": [{"id": "lock4", "components": [{"type": "Image", "enabled": false}]}]}%SETTINGS%]})";

std::string levelSelect(bool withSettings) {
  std::string s = kLevelSelect;
  // The 10 is the length of the placeholder. The inserted text brings its own leading comma, so
  // the object list is valid JSON with or without it.
  s.replace(s.find("%SETTINGS%"), 10,
            withSettings
                ? R"(, {"id": "settings", "components": [{"type": "ButtonSettings", "releasedLevel": 1, "nextLevel": "MenuLevel"}]})"
                : "");
  return s;
}

std::vector<bool> usable(Harness& h) {
  std::vector<bool> out;
  for (const char* id : {"b1", "b3", "b4"}) {
    const bool on = h.get<Button>(id).interactable;
    // `id + 1` skips the letter b, so `b3` leads to `lock3`. The two flags must be opposites: a
    // usable button with its lock showing fails, and so does a locked one without it.
    EXPECT_NE(on, h.get<Image>(std::string("lock") + (id + 1)).enabled) << id << ": the lock shows exactly when locked";
    out.push_back(on);
  }
  return out;
}

TEST(LevelManagerUnlocked, UnlocksUpToTheMirrorOfButtonSettingsOnceBeforeTheFirstFrame) {
  // The stored 3 reaches the buttons through the mirror of ButtonSettings, so levels 1 and 3 open
  // and 4 does not. The image `lock4` is disabled in the scene, so the locked button has to switch
  // it on.
  Harness h(levelSelect(true), {}, {{"Level", 3}});
  h.frames(1);
  EXPECT_EQ(usable(h), (std::vector<bool>{true, true, false}));

  // Raised past every button's level after the decision; a class that looked at the mirror each
  // frame would now open `b4`.
  ButtonSettings::releasedLevelStatic = 9;
  h.frames(2);
  EXPECT_EQ(usable(h), (std::vector<bool>{true, true, false})) << "decided once";

  // The click passes the scene name from the button's `arg` to `LevelSelect`, which leaves it in
  // `LevelString`.
  EXPECT_TRUE(h.get<Button>("b1").click());
  EXPECT_EQ(h.get<LevelManagerUnlocked>("b1").LevelString, "MenuLevel");
  EXPECT_FALSE(h.get<Button>("b4").click()) << "a locked button does nothing";
}

TEST(LevelManagerUnlocked, WithoutButtonSettingsAFreshRunOffersOnlyTheFirstLevel) {
  // The stored 5 goes unused, since no object here loads it into the mirror. The buttons see the
  // mirror's start value of 1, which must hold even after an earlier test has set it to 9.
  Harness h(levelSelect(false), {}, {{"Level", 5}});
  h.frames(1);
  EXPECT_EQ(usable(h), (std::vector<bool>{true, false, false}));
}

}  // namespace
}  // namespace mk
