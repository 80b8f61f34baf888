#pragma once
// What a frame did, as the world hands it out after each frame (World::events()): one entry per
// event, in the order they happened, each kind with its own fields. The list is cleared when the
// next frame begins; what happens between two frames (the program's start, whose creation hooks'
// writes belong to the first frame, or the editor opening a scene again) is listed with the frame
// that follows. The trace (recorder.h) is one writer of the list; the runner's expectations, the
// run summary and the viewer read it.
#include "platform/gizmos.h"
#include "platform/host.h"
#include "platform/reports.h"
#include "platform/types.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace mk {

// One draw of a GUI pass, as plain values.
struct GuiDraw {
  enum class Kind { Label, Box, Button, Texture };
  Kind kind = Kind::Label;
  Rect rect;
  Color tint;        // the GUI colour at the draw
  std::string text;  // or the picture's name, for a texture
  bool styled = false;
  int fontSize = 0;  // of the style, when styled
  std::string alignment;
  Color styleColor;
  bool operator==(const GuiDraw&) const = default;
};

// A scene began loading: the old one is gone and the new one's creation hooks follow.
struct SceneLoaded {
  std::string name;
  int index;
};
// A tree removed from the scene, by its root.
struct Destroyed {
  std::string id;
};
// A copy made of an object; `id` is the copy's.
struct Spawned {
  std::string id, of;
};
struct SoundPlayed {
  // On an object's source, at a point from a temporary source, or from the player framework's pool.
  enum class From { Source, Point, Pool };
  std::string clip;
  From from = From::Source;
  std::string source;  // the object of the source (From::Source); empty for none
  Vec3 at{0};          // From::Point and From::Pool
  float volume = 1;
  float spatialBlend = 1, pitch = 1, minDistance = 1, maxDistance = 500;  // From::Pool
};
// A stored value that changed (or was written for the first time).
struct StoreWritten {
  std::string key;
  int value;
};
struct Logged {
  LogLevel level;
  std::string line;
};
struct TimeScaleSet {
  double value;
};
struct VolumeSet {
  double value;
};
// The last GUI pass of the frame, when it drew other than the last one listed.
struct GuiDrawn {
  std::vector<GuiDraw> draws;
};
struct CursorSet {
  bool visible;
  CursorLock lock;
};
// A request of the game to the outside advertising components ("network.show",
// "mediation.showInterstitial", ...) with what it asked and what it got.
struct AdRequested {
  std::string request;
  nlohmann::json details;
};
// The same for the consent dialogs ("consent.show", "consent.closed", ...).
struct ConsentRequested {
  std::string request;
  nlohmann::json details;
};
struct AddressOpened {
  std::string address;
};
struct QuitAsked {};
// The player framework's use action; `hit` is the object the ray hit, empty for none.
struct UseActed {
  std::string hit;
};
// A shot of the player framework's weapon `id`: `hit` the object its ray met (empty for none),
// `enemy` the enemy that took `damage` (empty when none did), `left` the shots left in its magazine
// (-1 for a weapon without one).
struct ShotFired {
  std::string id, hit, enemy;
  float damage = 0;
  int left = -1;
};
// The edit-mode frame's gizmo draws, when they differ from the last ones listed.
struct GizmosDrawn {
  std::vector<GizmoDraw> draws;
};
// The runner's own: a walk that arrived or was held by a collider (`stoppedBy`, empty when it
// arrived), a retained button clicked while it takes no click (both listed in the frame of the step),
// and a failed expectation or step (written to the trace only).
struct Walked {
  std::string id;
  Vec3 position{0};
  std::string stoppedBy;
};
struct ClickIgnored {
  std::string id;
};
struct ExpectFailed {
  std::string what, expected, found, step;
};

using FrameEvent = std::variant<SceneLoaded, Activated, Deactivated, Destroyed, Spawned, TextChanged, SoundPlayed, AnimTriggered,
                                AnimBoolSet, AnimCrossFaded, StoreWritten, Logged, TimeScaleSet, VolumeSet, GuiDrawn,
                                ButtonChanged, ImageChanged, CursorSet, AdRequested, ConsentRequested, AddressOpened, QuitAsked,
                                UseActed, GizmosDrawn, Walked, ClickIgnored, ExpectFailed, ShotFired, PlayerHurt, PlayerDied>;
using FrameEvents = std::vector<FrameEvent>;

// What runs have done so far, folded from their frames' events: what expectations and tests count.
struct EventTally {
  void add(const FrameEvent& e);
  void add(const FrameEvents& events) {
    for (const FrameEvent& e : events) add(e);
  }

  std::vector<std::string> logLines;
  std::map<std::string, int, std::less<>> sounds;  // plays by clip name
  std::map<std::string, int, std::less<>> ads;     // requests by name ("network.show", "consent.show", ...)
  std::vector<std::string> opened;
  bool quit = false;
};

}  // namespace mk
