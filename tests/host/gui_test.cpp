// The GUI of the GUI pass: what each pass draws, the tint reset per pass, clicks delivered once.
#include "platform/declare.h"
#include "platform/gui.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

using testing::Harness;

// Records the tint at the start of each pass, then leaves a half-transparent one set, so a tint
// carried into the next pass would be seen there.
class Panel final : public Component {
 public:
  TextStyle style;
  int clicks = 0, passes = 0;
  std::vector<Color> tintsSeen;
  void onGui() override {
    Gui& g = host().gui();
    ++passes;
    tintsSeen.push_back(g.color());
    g.setColor({1, 1, 1, 0.5f});
    g.label({0, 0, float(g.width() / 2), 40}, "Score", &style);
    // Asked in every pass, so a click reported by more than one of them would be counted more than
    // once.
    if (g.button({100, 100, 200, 50}, "Play")) ++clicks;
  }
  static void declare(Declare<Panel>& d) { d.field("style", &Panel::style); }
};

struct Register {
  Register() { Registry::instance().add<Panel>("Panel"); }
} registered;

TEST(Gui, PassesDrawWithTheirTintResetAndAClickIsDeliveredOnce) {
  // The options give a GUI 800 wide, hence the label's width of 400, and three passes a frame.
  Harness h(
      R"({"objects": [{"id": "p", "components": [{"type": "Panel", "style": {"fontSize": 30, "alignment": "MiddleCenter"}}]}]})",
      WorldOptions{60, 800, 600, 3});
  // Inside the button, which spans 100 to 300 across and 100 to 150 down.
  h.world().clickAt(150, 120);
  h.frames(1);
  Panel& p = h.get<Panel>("p");
  EXPECT_EQ(p.passes, 3);
  for (const Color& c : p.tintsSeen) EXPECT_EQ(c, Color{});
  EXPECT_EQ(p.clicks, 1);
  const auto& draws = h.rec().lastGui;
  // Three passes ran, but only one pass's label and button are kept.
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]["kind"], "label");
  EXPECT_EQ(draws[0]["rect"], (nlohmann::json{0, 0, 400, 40}));
  EXPECT_EQ(draws[0]["style"]["fontSize"], 30);
  EXPECT_EQ(draws[0]["color"], (nlohmann::json{1, 1, 1, 0.5}));
  EXPECT_EQ(draws[1]["text"], "Play");
  h.world().clickAt(50, 50);  // beside the button
  h.frames(1);
  EXPECT_EQ(p.clicks, 1);
}

}  // namespace
}  // namespace mk
