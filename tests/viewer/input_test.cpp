// The player's keyboard and mouse as the steps a recording writes and the runner applies.
#include "viewer/input.h"

#include "viewer/player_marks.h"

#include "host/level/game.h"
#include "host/io/memory_store.h"
#include "host/frame/recorder.h"
#include "host/frame/world.h"

#include <gtest/gtest.h>

namespace mk::viewer {
namespace {

using nlohmann::json;

// The window shows the screen at half size: a window point is doubled.
void half(int wx, int wy, float& x, float& y) {
  x = static_cast<float>(wx) * 2;
  y = static_cast<float>(wy) * 2;
}

GuiDraw drawn(GuiDraw::Kind kind, Rect rect, std::string text) {
  GuiDraw d;
  d.kind = kind;
  d.rect = rect;
  d.text = std::move(text);
  return d;
}

class Input : public ::testing::Test {
 protected:
  Input() {
    auto game = gameFromScene(json::parse(R"({"name": "input", "objects": [
      {"id": "player", "position": [0, 1, 0], "collider": {"capsule": {"radius": 0.5, "height": 2}}, "components": [{"type": "Player"}],
       "children": [{"id": "view", "position": [0, 0.6, 0], "components": [{"type": "MainCamera", "player": "player"}]}]},
      {"id": "wall", "position": [5, 1, 0], "collider": {"box": [1, 3, 3]}}]})"),
                              "input.json");
    world = std::make_unique<World>(game, store, rec);
    world->start("input");
  }
  std::vector<json> key(SDL_EventType type, SDL_Keycode k, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    e.key.repeat = repeat;
    return send(e);
  }
  std::vector<json> mouse(SDL_EventType type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return send(e);
  }
  std::vector<json> send(const SDL_Event& e) {
    std::vector<json> out;
    input.event(e, *world, buttons, gui, half, out);
    return out;
  }
  MemoryStore store;
  Recorder rec;
  std::unique_ptr<World> world;
  PlayerInput input;
  std::vector<UiButton> buttons{{Rect{600, 600, 100, 40}, "menu"}};
  // The last GUI pass: a label, then a button.
  std::vector<GuiDraw> gui{drawn(GuiDraw::Kind::Label, {0, 0, 400, 400}, "a label"),
                           drawn(GuiDraw::Kind::Button, {100, 100, 200, 50}, "Play")};
};

TEST_F(Input, KeysBecomeButtonsAndKeysOfTheGame) {
  EXPECT_EQ(key(SDL_KEYDOWN, SDLK_e), (std::vector<json>{{{"hold", "Use"}}}));
  EXPECT_TRUE(key(SDL_KEYDOWN, SDLK_e, true).empty()) << "a held key's repeats are nothing new";
  EXPECT_EQ(key(SDL_KEYUP, SDLK_e), (std::vector<json>{{{"release", "Use"}}}));
  EXPECT_EQ(key(SDL_KEYDOWN, SDLK_ESCAPE), (std::vector<json>{{{"press", "Escape"}}}));
  EXPECT_EQ(key(SDL_KEYDOWN, SDLK_TAB), (std::vector<json>{{{"press", "Tab"}}}));
  EXPECT_TRUE(key(SDL_KEYDOWN, SDLK_x).empty());
}

TEST_F(Input, AClickLandsOnTheButtonUnderIt) {
  // Window points, doubled into the screen's pixels.
  EXPECT_EQ(mouse(SDL_MOUSEBUTTONDOWN, 310, 310), (std::vector<json>{{{"clickUI", "menu"}}}));
  EXPECT_TRUE(mouse(SDL_MOUSEBUTTONUP, 310, 310).empty());
  // (60, 60) becomes (120, 120), inside both the label and the Play button, and the button gets
  // the click. (20, 20) becomes (40, 40), where there is only the label, so it fires instead.
  EXPECT_EQ(mouse(SDL_MOUSEBUTTONDOWN, 60, 60), (std::vector<json>{{{"clickAt", {120.0, 120.0}}}}));
  EXPECT_EQ(mouse(SDL_MOUSEBUTTONDOWN, 20, 20), (std::vector<json>{{{"hold", "Fire"}}})) << "a label takes no click";
  EXPECT_EQ(mouse(SDL_MOUSEBUTTONUP, 20, 20), (std::vector<json>{{{"release", "Fire"}}}));
  world->setCursor(false, CursorLock::Locked);
  EXPECT_EQ(mouse(SDL_MOUSEBUTTONDOWN, 60, 60), (std::vector<json>{{{"hold", "Fire"}}})) << "a locked cursor only fires";
}

TEST_F(Input, TheMouseLooksAndWasdWalksAlongTheHeading) {
  Uint8 keys[SDL_NUM_SCANCODES] = {};
  std::vector<json> out;
  keys[SDL_SCANCODE_W] = 1;
  input.frame(*world, keys, 60, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["walk"], "player");
  EXPECT_EQ(out[0]["speed"], 4.0) << "a walk of the keys' speed, which covers the way in the frame";
  EXPECT_NEAR(out[0]["to"][2].get<double>(), 4.0 / 60, 1e-6);

  // A locked cursor turns the view by 0.15 degrees a pixel: 600 pixels right is a quarter turn.
  world->setCursor(false, CursorLock::Locked);
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.xrel = 600;
  send(m);
  out.clear();
  keys[SDL_SCANCODE_W] = 0;
  input.frame(*world, keys, 60, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["look"], "view");
  EXPECT_NEAR(out[0]["toward"][0].get<double>(), 10, 1e-4) << out[0].dump();
  EXPECT_NEAR(out[0]["toward"][2].get<double>(), 0, 1e-4) << out[0].dump();

  // Facing the wall 4.5 units off (after the turn is applied): W takes the player up to its face and
  // no further, D strafes away from it.
  world->findById("view")->setRotation(eulerDegrees({0, 90, 0}));
  world->findById("player")->setPosition({4.0f - 0.05f, 1, 0});
  out.clear();
  keys[SDL_SCANCODE_W] = 1;
  input.frame(*world, keys, 60, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0]["to"][0].get<double>(), 4.0, 1e-5) << out[0].dump();
  world->findById("player")->setPosition({4.0f, 1, 0});
  out.clear();
  input.frame(*world, keys, 60, out);
  EXPECT_TRUE(out.empty()) << out.front().dump();
  keys[SDL_SCANCODE_W] = 0;
  keys[SDL_SCANCODE_D] = 1;
  input.frame(*world, keys, 60, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_LT(out[0]["to"][2].get<double>(), 0) << "right of a view along +x is -z";
}

// A finger on the on-screen "Use" button holds "Use" until it lifts; the mouse's copy of that touch
// is no click. Another finger, elsewhere, leaves it be.
TEST_F(Input, TheOnScreenUseButtonHoldsUseUnderItsFinger) {
  const Rect b = touchUseButton(1920, 1080);
  std::vector<json> out;
  input.touch(true, 7, 10, 10, 1920, 1080, out);
  EXPECT_TRUE(out.empty()) << "a finger off the button";
  input.touch(true, 8, b.x + b.w / 2, b.y + b.h / 2, 1920, 1080, out);
  EXPECT_EQ(out, (std::vector<json>{{{"hold", "Use"}}}));
  EXPECT_TRUE(input.touched());
  SDL_Event copy{};
  copy.type = SDL_MOUSEBUTTONDOWN;
  copy.button.button = SDL_BUTTON_LEFT;
  copy.button.which = SDL_TOUCH_MOUSEID;
  copy.button.x = static_cast<int>(b.x + b.w / 2) / 2;  // window points: half the screen's
  copy.button.y = static_cast<int>(b.y + b.h / 2) / 2;
  EXPECT_TRUE(send(copy).empty()) << "the touch's copy as a click does not fire";
  out.clear();
  input.touch(false, 7, 10, 10, 1920, 1080, out);
  EXPECT_TRUE(out.empty());
  input.touch(false, 8, 10, 10, 1920, 1080, out);
  EXPECT_EQ(out, (std::vector<json>{{{"release", "Use"}}}));
}

// The player framework's look holds the cursor in a level though the game never locked it: clicks fire.
TEST_F(Input, ACursorTheViewerHoldsLockedOnlyFires) {
  input.setCursorLocked(true);
  EXPECT_EQ(mouse(SDL_MOUSEBUTTONDOWN, 310, 310), (std::vector<json>{{{"hold", "Fire"}}}));
}

}  // namespace
}  // namespace mk::viewer
