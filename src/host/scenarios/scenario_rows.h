#pragma once
// The runner's two tables: every step action and every expectation kind, each listed once with how
// it is checked when the scenario is read and what it does when the run reaches it.
#include "host/authoring/editor.h"
#include "host/frame/frame_events.h"
#include "host/scenarios/runner.h"
#include "host/frame/world.h"
#include "platform/field_codec.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace mk {

// What the steps ask of a game's objects by id, over all its scenes: whether an object has that id
// in any of them, and which component types the objects of that id carry. Walked once, the first
// time a step asks, for every step that names one: the scenes as loading the game built them, and
// the level data of one a world has taken since (only objects with components read whole).
class ObjectsById {
 public:
  explicit ObjectsById(const Game& game) : game_(game) {}
  // The component types the objects of `id` carry, or null when no scene has an object `id`.
  const std::set<std::string, std::less<>>* named(const std::string& id);

 private:
  const Game& game_;
  std::optional<std::unordered_map<std::string, std::set<std::string, std::less<>>>> byId_;
};

// A place in a scenario file, for refusals, with the game its run plays (null until it is read).
struct Where {
  const std::string& file;
  std::string pointer;
  const Game* game = nullptr;
  ObjectsById* objects = nullptr;  // the game's, beside it
  [[noreturn]] void fail(const std::string& reason) const { throw InputError(file, pointer, reason); }
  Where at(const std::string& key) const { return {file, pointer + pointerStep(key), game, objects}; }
};

// One run being played: its world, what its frames did so far and the failures so far.
class RunInProgress {
 public:
  RunInProgress(const Run& run, std::size_t index, World& world, Store& store, Outcome& out)
      : run(run), index(index), world(world), store(store), out(out) {}

  SceneObject* object(const Step& s, const nlohmann::json& id);  // a failure when absent
  void failure(const Step& s, const std::string& what, const std::string& expected, const std::string& found);
  void compare(const Step& s, const std::string& what, const nlohmann::json& expected, const nlohmann::json& found);
  void walk();  // the walks in progress, one frame on

  const Run& run;
  std::size_t index;
  World& world;
  EventTally seen;  // the run's frames' events, added after each frame
  Store& store;
  Outcome& out;
  Editor* editor = nullptr;  // the editor steps' (attached to `world`)
  long frame = 0;            // the frame being played: its steps are applied in it, its expectations after it
  struct Walk {
    Vec3 to;
    float speed;           // units per second of game time
    bool stopped = false;  // held where it stands by a collider since the last frame
  };
  std::map<std::string, Walk> walks;  // by object id
};

struct ActionRow {
  const char* name;
  nlohmann::json::value_t value;  // the kind of the action key's value (number_float stands for any number)
  std::set<std::string> extra;    // the other keys it takes besides "at"
  void (*check)(const nlohmann::json& step, const Where& where);  // beyond the value's kind; may be null
  void (*apply)(RunInProgress& play, const Step& step);           // null: an expectation, after the frame
  // A step a player could take (a key, a button, the mouse, walking, looking) or the outside world's
  // answer (the ad network's, the consent dialog's); a player's run ("player": true) takes only these.
  bool players = false;
  bool namesObject = false;  // its value is the id of an object of the game's scenes (the scenario linter looks)
  bool writesFiles = false;  // it writes level files (a run must be told where: --save-to or --save-in-place)
};
const std::vector<ActionRow>& actionRows();
const std::vector<ActionRow>& editorActionRows();  // scenario_editing.cpp; part of actionRows()
// A change the editor refused: a scenario's step fails the run; the viewer's own shows it.
void editRefused(RunInProgress& play, const Step& step, const EditRefused& e);

struct ExpectRow {
  const char* name;
  void (*check)(const nlohmann::json& value, const Where& where);
  void (*compare)(RunInProgress& play, const Step& step, const nlohmann::json& value);
};
const std::vector<ExpectRow>& expectRows();

// The games a scenario's runs name, by canonical path: each is read and checked once however many runs play it.
struct GameRead {
  std::shared_ptr<const Game> game;
  std::shared_ptr<ObjectsById> objects;
};
using Games = std::map<std::string, GameRead>;

// A run being read from its keys.
struct RunReading {
  Run& run;
  const std::filesystem::path& file;
  Games& games;
  std::shared_ptr<ObjectsById> objects = nullptr;  // its game's
  double lastStep = 0, until = 0;
};

struct RunKeyRow {
  const char* name;
  bool merges;  // a default at the top of a runs file is read first, then the run's own value over it
  void (*read)(RunReading& reading, const nlohmann::json& value, const Where& where);
};
const std::vector<RunKeyRow>& runKeyRows();

// A run's own keys, over the defaults of its runs file (null for a file of one run). `asPlayer`: read
// as a player's run whatever its "player" says.
Run readRun(const nlohmann::json& run, const nlohmann::json* defaults, const std::filesystem::path& file,
            const std::string& pointer, Games& games, bool asPlayer = false);
// The top of a runs file: "runs" and run keys only.
void checkRunsFileKeys(const nlohmann::json& doc, const std::string& file);
// A run's own keys, each one a run key (InputError at `ptr` and the key).
void checkRunKeys(const nlohmann::json& run, const std::string& file, const std::string& ptr);

// The row of that name in a table, or null.
template <class Row>
const Row* rowNamed(const std::vector<Row>& rows, std::string_view name) {
  for (auto& r : rows)
    if (name == r.name) return &r;
  return nullptr;
}
inline const ActionRow* actionRow(std::string_view name) { return rowNamed(actionRows(), name); }
inline const ExpectRow* expectRow(std::string_view name) { return rowNamed(expectRows(), name); }

// Shared checks.
void checkVec(const nlohmann::json& v, std::size_t n, const Where& where);
Vec3 vec(const nlohmann::json& v);

}  // namespace mk
