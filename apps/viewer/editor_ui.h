#pragma once
// The viewer's edit mode (F2): a camera of the editor's own, objects picked with a click, handles
// that move, turn and scale the selected object with snapping, an inspector that edits every
// declared field through the field codec, the class catalogue, undo, redo and save.
//
// Everything the author changes becomes a step for the next frame, given to the host's Editor as a
// scenario's step would be, so that an editing session is recorded and replays. A handle being
// dragged only previews on the live object; letting go puts the object back and gives one step.
#include "host/authoring/editor.h"
#include "viewer/scene_view.h"

#include <SDL2/SDL.h>
#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace mk {
struct FieldInfo;
}

namespace mk::viewer {

class Looks;

class EditorUi {
 public:
  // The camera the edited scene is seen from: where the level's camera was when edit mode began.
  const Eye& eye(World& world, const Looks& looks);
  void leave() { placed_ = false; }

  // Once a frame in edit mode, inside the ImGui frame. `scripted`: a script drives the session, so
  // nothing the author does becomes a step. `clicked` is a hierarchy click the editor takes.
  void draw(World& world, Editor& editor, const Looks& looks, const SceneDraws& draws, bool scripted, std::string& clicked,
            std::vector<nlohmann::json>& steps);
  // A key went down (not one an ImGui window takes): the editor's shortcuts. Taken from the window's
  // events, so that a tap shorter than a frame still counts.
  void key(const SDL_KeyboardEvent& e, World& world, Editor& editor, std::vector<nlohmann::json>& steps);
  // The keys held fly the camera (W, A, S, D, Q, E with the right button down).
  void fly(const Uint8* keys, double seconds);

 private:
  enum class Handle { Move, Rotate, Scale };
  struct Drag {
    bool on = false;
    int axis = -1;  // 0..2, 3 for all at once (scale)
    std::string id;
    float startX = 0, startY = 0;  // the mouse where the drag began
    Vec3 world{0}, local{0}, euler{0}, size{0};
    float radius = 0, height = 0;
    Vec3 value{0};  // the position, Euler angles or factors the drag has reached
  };

  void toolbar(World& world, Editor& editor, bool scripted, std::vector<nlohmann::json>& steps);
  void handles(World& world, Editor& editor, const SceneDraws& draws, bool scripted, std::vector<nlohmann::json>& steps);
  void pick(World& world, const Looks& looks, const SceneDraws& draws, std::vector<nlohmann::json>& steps);
  void look(const SceneDraws& draws);

  // inspector.cpp
  void inspector(World& world, Editor& editor, bool scripted, std::vector<nlohmann::json>& steps);
  void catalogue(const std::string& id, std::vector<nlohmann::json>& steps);
  bool value(const FieldInfo& f, nlohmann::json& v, const std::string& key, World& world);
  bool edited(const std::string& key, nlohmann::json& v, const std::function<bool(nlohmann::json&)>& widget);
  std::string freshId(World& world, const std::string& stem) const;

  Eye eye_;
  bool placed_ = false;
  float yaw_ = 0, pitch_ = 0;
  bool flying_ = false;
  Handle handle_ = Handle::Move;
  bool snap_ = true;
  float moveStep_ = 0.25f, angleStep_ = 15, scaleStep_ = 0.1f;
  Drag drag_;
  // The one widget being worked on: its value stays the author's until it is let go.
  struct Active {
    std::string key;
    nlohmann::json value;
    std::string text;
  } active_;
  std::array<char, 64> filter_{};
  nlohmann::ordered_json doc_;  // the level data the scene would be saved as
  bool unsaved_ = false;
  long seenVersion_ = -1, seenSaves_ = -1;
};

}  // namespace mk::viewer
