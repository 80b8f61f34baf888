// A frame's events as the world hands them out, and the trace lines the recorder writes of them.
#include "host/frame/frame_events.h"
#include "host/frame/recorder.h"
#include "platform/audio.h"
#include "platform/declare.h"
#include "platform/ui.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <sstream>

namespace mk {
namespace {

using testing::Harness;

// Does something else in each of its first frames.
class Chatter final : public Component {
 public:
  // The line is logged while the object is being made, before any frame has run, yet the test
  // finds it in the first frame's list, between the scene and the sound.
  void onCreate() override { host().log(LogLevel::Info, "made"); }
  // Frames count from 0. Each of the first two does different work, so an event left over from the
  // frame before would show up in the wrong list.
  void onFrame() override {
    if (host().frame() == 0) host().playSound(&object(), Sound{"x.wav"}, 0.5f);
    if (host().frame() == 1) {
      object().get<Text>()->setText("hi");
      host().store().setInt("k", 3);
    }
  }
  // Frames 0 and 1 draw the same label and frame 2 draws nothing, so the draws change at frames 0
  // and 2 only, the two that list a gui event.
  void onGui() override {
    if (host().frame() < 2) host().gui().label({1, 2, 3, 4}, "t", nullptr);
  }
  static void declare(Declare<Chatter>&) {}
};

// Constructing this static object registers the class before main runs, so a harness can build
// "Chatter" from its name in the level's JSON.
struct Register {
  Register() { Registry::instance().add<Chatter>("Chatter"); }
} registered;

// Runs the events through a real Recorder and cuts the value of "ev" out of each line, giving the
// kinds in order, separated by spaces.
std::string kinds(const FrameEvents& events) {
  std::ostringstream trace;
  Recorder r;
  r.setOutput(&trace);
  std::string out;
  for (const FrameEvent& e : events) {
    // Emptied before each event, so the stream holds just that event's line and the search below
    // finds its own "ev".
    trace.str("");
    r.record(e);
    const std::string line = trace.str();
    // The 6 skips the searched text itself, so `at` is where the value begins: from "ev":"scene"
    // the next line takes everything up to the closing quote, scene.
    const auto at = line.find("\"ev\":\"") + 6;
    out += (out.empty() ? "" : " ") + line.substr(at, line.find('"', at) - at);
  }
  return out;
}

// The first frame's list begins with the start; each later frame's holds only its own, in order.
TEST(FrameEvents, EachFrameListsWhatItDidInOrder) {
  // Chatter's second frame looks up a Text on its own object, so the level has to give it one.
  Harness h(R"({"name": "events", "objects": [{"id": "a", "components": [{"type": "Text"}, {"type": "Chatter"}]}]})");
  h.frames(1);
  const FrameEvents& first = h.world().events();
  EXPECT_EQ(kinds(first), "scene log sound gui");
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(std::get<SceneLoaded>(first[0]).name, "events");
  EXPECT_EQ(std::get<Logged>(first[1]).line, "made");
  const auto& sound = std::get<SoundPlayed>(first[2]);
  EXPECT_EQ(sound.clip, "x.wav");
  EXPECT_EQ(sound.from, SoundPlayed::From::Source);
  EXPECT_EQ(sound.source, "a");
  EXPECT_EQ(sound.volume, 0.5f);
  const auto& gui = std::get<GuiDrawn>(first[3]);
  ASSERT_EQ(gui.draws.size(), 1u);
  EXPECT_EQ(gui.draws[0].text, "t");
  EXPECT_EQ(gui.draws[0].rect, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(h.world().lastGuiPass(), gui.draws);

  h.frames(1);  // the same GUI again: not listed
  EXPECT_EQ(kinds(h.world().events()), "text store");
  EXPECT_EQ(std::get<TextChanged>(h.world().events()[0]).text, "hi");
  EXPECT_EQ(std::get<StoreWritten>(h.world().events()[1]).value, 3);
  // An unchanged GUI adds no event, but the last pass still holds its one draw.
  EXPECT_EQ(h.world().lastGuiPass().size(), 1u);

  h.frames(1);  // nothing drawn is a change too
  EXPECT_EQ(kinds(h.world().events()), "gui");
  EXPECT_TRUE(h.world().lastGuiPass().empty());
  h.frames(1);
  EXPECT_TRUE(h.world().events().empty());
}

// The trace's line of each kind whose fields are not simply its members in order.
TEST(FrameEvents, TheTraceWritesEachKindsFieldsInItsOrder) {
  // Volume, blend and distances keep their defaults, which the expected line spells out as 1.0,
  // 1.0, 1.0 and 500.0.
  SoundPlayed pooled;
  pooled.clip = "p.wav";
  pooled.from = SoundPlayed::From::Pool;
  pooled.at = {1, 2, 3};
  pooled.pitch = 1.5f;
  // Still carries the pitch of 1.5, yet its expected line ends after the volume: pitch, blend and
  // distances are written for the pooled sound and not for this one.
  SoundPlayed atPoint = pooled;
  atPoint.from = SoundPlayed::From::Point;
  // The tint is written as the draw's own "color", apart from the style's colour, which stays at
  // its default of opaque white.
  GuiDraw styled;
  styled.kind = GuiDraw::Kind::Button;
  styled.text = "Go";
  styled.styled = true;
  styled.fontSize = 20;
  styled.alignment = "MiddleCenter";
  styled.tint = {1, 1, 1, 0.5f};
  // For a texture the text is written under "picture", and with tint and style untouched neither
  // appears in the line.
  GuiDraw picture;
  picture.kind = GuiDraw::Kind::Texture;
  picture.text = "hand.png";
  const std::vector<std::pair<FrameEvent, std::string>> cases = {
      {SceneLoaded{"menu", 2}, R"("ev":"scene","name":"menu","index":2})"},
      {Deactivated{"door"}, R"("ev":"deactivate","id":"door"})"},
      {pooled, R"("ev":"sound","clip":"p.wav","at":[1.0,2.0,3.0],"volume":1.0,"spatialBlend":1.0,"pitch":1.5,"minDistance":1.0,)"
               R"("maxDistance":500.0,"pooled":true})"},
      {atPoint, R"("ev":"sound","clip":"p.wav","at":[1.0,2.0,3.0],"volume":1.0})"},
      {AnimBoolSet{"door", "Open", true}, R"("ev":"anim","id":"door","bool":"Open","value":true})"},
      {AnimCrossFaded{"lid", "up", 0.25}, R"("ev":"anim","id":"lid","crossFade":"up","seconds":0.25})"},
      {Logged{LogLevel::Warning, "w"}, R"("ev":"log","level":"warning","line":"w"})"},
      {CursorSet{false, CursorLock::Locked}, R"("ev":"cursor","visible":false,"lock":"Locked"})"},
      {AdRequested{"network.show", {{"ready", true}, {"placement", "video"}}},
       R"("ev":"ad","request":"network.show","placement":"video","ready":true})"},
      {QuitAsked{}, R"("ev":"quit"})"},
      {GuiDrawn{{styled, picture}}, R"("ev":"gui","draws":[{"color":[1.0,1.0,1.0,0.5],"kind":"button","rect":[0.0,0.0,0.0,0.0],)"
                                    R"("style":{"alignment":"MiddleCenter","color":[1.0,1.0,1.0,1.0],"fontSize":20},"text":"Go"},)"
                                    R"({"kind":"texture","picture":"hand.png","rect":[0.0,0.0,0.0,0.0]}]})"},
      {ExpectFailed{"scene", "\"a\"", "\"b\"", "/steps/3"},
       R"("ev":"expect","what":"scene","expected":"\"a\"","found":"\"b\"","step":"/steps/3"})"},
  };
  for (const auto& [event, fields] : cases) {
    std::ostringstream trace;
    Recorder r;
    r.setOutput(&trace);
    r.setFrame(3, 0.05, 0.04);
    r.record(event);
    // Each case holds only the fields after the clock and brings its own closing brace; the
    // comparison is exact, down to the newline.
    EXPECT_EQ(trace.str(), R"({"frame":3,"time":0.05,"clock":0.04,)" + fields + "\n");
  }
}

}  // namespace
}  // namespace mk
