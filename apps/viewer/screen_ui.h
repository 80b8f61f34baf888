#pragma once
// The screen over the 3D pass: the GUI pass's last draw list at its exact rectangles, the retained
// UI (at the objects' `rect`, else stacked in a HUD), pictures from the game's assets/ folder and
// captions. Drawn through ImGui's background list, in the game's screen pixels.
#include "host/frame/frame_events.h"
#include "platform/types.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct ImDrawList;
struct ImFont;

namespace mk {
class SceneObject;
class World;
}  // namespace mk

namespace mk::viewer {

class Looks;
struct SceneDraws;

// The object whose text captions a retained button: the button's own, else that of its first child
// with a text and no rect of its own (the label laid on the button); null when it has none, and
// the button is then captioned with its id.
SceneObject* captionOf(SceneObject& button, const Looks& looks, std::string_view scene);

// A retained UI button where it was drawn, for clicks.
struct UiButton {
  Rect rect;
  std::string id;
};

class Pictures {
 public:
  explicit Pictures(std::filesystem::path assets) : assets_(std::move(assets)) {}
  ~Pictures();
  // The picture as an OpenGL texture, 0 when the game has no such file (or it is no PNG stb reads).
  unsigned texture(const std::string& name);

 private:
  std::filesystem::path assets_;
  std::map<std::string, unsigned> textures_;
};

class ScreenUi {
 public:
  ScreenUi(std::filesystem::path assets, ImFont* font);

  // The last GUI pass's draw list.
  void drawGui(ImDrawList& dl, const std::vector<GuiDraw>& draws);
  // The retained UI of the scene; returns its buttons' rectangles.
  std::vector<UiButton> drawRetained(ImDrawList& dl, World& world, const Looks& looks, int width);
  // The look labels: over their objects when in view, else at the screen's edge pointing the way.
  void drawLabels(ImDrawList& dl, const SceneDraws& draws, int width, int height);
  // A line at the bottom of the screen for a few seconds: a clip without a file, an opened address.
  void caption(std::string line, double now);
  void drawCaptions(ImDrawList& dl, double now, int height);

 private:
  // Aligned in `r`; `wrap`: broken into lines at its width and kept inside it, else one line (but at
  // the text's own line breaks) that may reach past it, as a GUI style without word wrap draws.
  void text(ImDrawList& dl, Rect r, const std::string& s, float size, Color color, const std::string& alignment, bool wrap = true);
  void picture(ImDrawList& dl, Rect r, const std::string& name, Color tint);
  void button(ImDrawList& dl, Rect r, const std::string& label, float size, Color textColor, Color tint);

  Pictures pictures_;
  ImFont* font_;
  std::vector<std::pair<double, std::string>> captions_;
};

}  // namespace mk::viewer
