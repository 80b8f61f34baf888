// Jump-scares: once whatever enters, through a pause, and without its object or sound; the logging
// sequence started and stopped on "Fire".
#include "story/jumpscares.h"

#include "tests/support/harness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace mk {
namespace {

using nlohmann::json;
using testing::Harness;

std::string scareScene(json scare = json::object(), bool withSource = true) {
  json comps = json::array({{{"type", "Jumpscare"}, {"ScaryEmpty", "ghost"}, {"DisplayTime", 2.0}}});
  comps[0].update(scare);
  if (withSource) comps.push_back({{"type", "AudioSource"}, {"clip", "scream.wav"}});
  json objects = {
      {{"id", "scare"}, {"collider", {{"box", {2, 2, 2}}, {"trigger", true}}}, {"components", comps}},
      {{"id", "ghost"}},
      {{"id", "player"}, {"tag", "Player"}, {"position", {0, 0, 20}}, {"body", "kinematic"}, {"collider", {{"sphere", 0.4}}}},
      {{"id", "crate"}, {"position", {0, 0, -20}}, {"body", "kinematic"}, {"collider", {{"sphere", 0.4}}}}};
  return json{{"name", "scare"}, {"objects", objects}}.dump();
}

// Frames until the ghost shows; the clock at which that frame began.
double untilShown(Harness& h) {
  for (int i = 0; i < 60 && !h.obj("ghost").active(); ++i) h.frames(1);
  EXPECT_TRUE(h.obj("ghost").active());
  return h.world().clock() - h.world().deltaTime();
}

void runToClock(Harness& h, double c) {
  while (h.world().clock() + 1e-9 < c) h.frames(1);
}

TEST(Jumpscare, FiresOnceForWhateverEntersAndLeavesAgain) {
  Harness h(scareScene());
  h.frames(1);
  EXPECT_FALSE(h.obj("ghost").active());
  // Two colliders in the same step, then out and back in while it shows.
  h.obj("player").setPosition({0, 0, 0});
  h.obj("crate").setPosition({0, 0, 0.5f});
  const double shown = untilShown(h);
  EXPECT_EQ(h.rec().sounds["scream.wav"], 1);
  h.obj("player").setPosition({0, 0, 20});
  h.frames(5);
  h.obj("player").setPosition({0, 0, 0});
  runToClock(h, shown + 2.0 - 0.02);
  EXPECT_TRUE(h.obj("ghost").active());  // the entry did not restart the wait
  runToClock(h, shown + 2.0 + 0.02);
  EXPECT_FALSE(h.obj("ghost").active());
  h.frames(30);
  EXPECT_FALSE(h.obj("ghost").active());
  EXPECT_EQ(h.rec().sounds["scream.wav"], 1);
  EXPECT_TRUE(h.get<Jumpscare>("scare").hasPlayed);
}

TEST(Jumpscare, StaysThroughAPauseForItsWholeUnpausedTime) {
  Harness h(scareScene());
  h.frames(1);
  h.obj("player").setPosition({0, 0, 0});
  const double shown = untilShown(h);
  runToClock(h, shown + 1.0);
  h.world().setTimeScale(0);
  h.runUntil(h.world().realTime() + 5.0);
  EXPECT_TRUE(h.obj("ghost").active());
  h.world().setTimeScale(1);
  runToClock(h, shown + 2.0 - 0.02);
  EXPECT_TRUE(h.obj("ghost").active());
  runToClock(h, shown + 2.0 + 0.02);
  EXPECT_FALSE(h.obj("ghost").active());
}

TEST(Jumpscare, WithoutItsObjectOrSoundItWarnsOnceAndGoesOn) {
  struct Case {
    const char* name;
    json scare;
    bool withSource;
    const char* warning;
  };
  const Case cases[] = {
      {"no scare object",
       {{"ScaryEmpty", nullptr}},
       true,
       "Jumpscare on object 'scare' has no ScaryEmpty; the scare goes on without it"},
      {"no audio source", json::object(), false, "Jumpscare on object 'scare' has no audio source; the scare goes on without it"},
      {"neither",
       {{"ScaryEmpty", nullptr}},
       false,
       "Jumpscare on object 'scare' has no ScaryEmpty and no audio source; the scare goes on without it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(scareScene(c.scare, c.withSource));
    h.frames(1);
    h.obj("player").setPosition({0, 0, 0});
    h.runUntil(3.0);
    EXPECT_TRUE(h.get<Jumpscare>("scare").hasPlayed);
    EXPECT_EQ(h.rec().logLines, std::vector<std::string>{c.warning});
    EXPECT_EQ(h.rec().sounds["scream.wav"], c.withSource ? 1 : 0);
  }
  // An object removed after the first frame is found missing when the scare fires.
  Harness h(scareScene());
  h.frames(1);
  h.world().destroy(h.obj("ghost"));
  h.frames(1);
  h.obj("player").setPosition({0, 0, 0});
  h.runUntil(3.0);
  EXPECT_EQ(h.rec().logLines,
            std::vector<std::string>{"Jumpscare on object 'scare' has no ScaryEmpty; the scare goes on without it"});
}

TEST(CorroutineExamples, FirePressesArmStartAndStopTheLoop) {
  Harness h(R"({"name": "c", "objects": [{"id": "demo", "components": [{"type": "CorroutineExamples"}]}]})");
  const auto pressFire = [&h] {
    h.press("Fire");
    h.frames(1);
  };
  h.frames(1);
  pressFire();  // startCou false: stops nothing, arms the next press
  EXPECT_TRUE(h.get<CorroutineExamples>("demo").startCou);
  h.runUntil(2.0);
  EXPECT_TRUE(h.rec().logLines.empty());
  pressFire();
  EXPECT_FALSE(h.get<CorroutineExamples>("demo").startCou);
  const double started = h.world().clock() - h.world().deltaTime();
  runToClock(h, started + 3.0 - 0.02);
  EXPECT_EQ(h.rec().logLines, (std::vector<std::string>{"1", "2"}));
  runToClock(h, started + 7.0 + 0.02);  // it began itself again after "3"
  EXPECT_EQ(h.rec().logLines, (std::vector<std::string>{"1", "2", "3", "1", "2", "3", "1"}));
  pressFire();  // stops the instance that the loop began under the same name
  h.runUntil(h.world().realTime() + 5.0);
  EXPECT_EQ(h.rec().logLines.size(), 7u);
}

}  // namespace
}  // namespace mk
