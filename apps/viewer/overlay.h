#pragma once
// The developer overlay (F1): the hierarchy, an inspector of every component's declared fields with
// their live values and the class-wide fields, the log, the stored settings and the time controls.
// It only reads the world: what it changes is the viewer's playback, never the game. In edit mode
// the editor's own inspector takes the place of the read-only one, and a click in the hierarchy
// selects for the editor.
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace mk {
class World;
}

namespace mk::viewer {

struct TimeControls {
  bool paused = false;
  bool stepOne = false;  // run one frame, then pause again
  float speed = 1;       // frames shown per frame of real time: playback only
};

class Overlay {
 public:
  bool shown = false;
  bool triggers = true;  // trigger volumes drawn
  std::string selected;  // the object inspected
  std::string clicked;   // a hierarchy click since the editor last looked (it takes it)
  bool editing = false;
  bool toggleEditing = false;                                              // the edit mode box was clicked
  std::string reloadError;                                                 // a file read again and refused
  const std::map<std::string, std::vector<std::string>>* notes = nullptr;  // what `check` says, by object id

  // `log`: the run's log lines so far. `steps` receives what the player asks of the game from the
  // overlay (a placement made ready).
  void draw(World& world, const std::vector<std::string>& log, const std::set<std::string>& storeKeys, TimeControls& time,
            std::vector<nlohmann::json>& steps);

 private:
  void hierarchy(World& world);
  void inspector(World& world);
  char placement_[64] = "rewardedVideo";
};

}  // namespace mk::viewer
