#pragma once
// Scenarios: scripted input over real time, expectations checked at chosen frames, several runs over
// one store.
#include "host/level/game.h"
#include "host/io/memory_store.h"
#include "host/io/scripted_ads.h"
#include "platform/store.h"

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace mk {

class World;
class Editor;

struct Step {
  double at = 0;
  std::string action;  // "hold", "walk", "expect", ...
  nlohmann::json data;
  std::string pointer;
};

struct Run {
  std::string source;  // the scenario file the run stands in
  std::string name;    // the run's "name": what a report calls it (empty: its file and place)
  std::shared_ptr<const Game> game;
  std::string scene;
  int fps = 60, screenWidth = 1920, screenHeight = 1080, guiPassesPerFrame = 2;
  bool editing = false;                             // the scene opened in edit mode
  bool player = false;                              // a player's run: only steps a player could take
  std::map<std::string, std::optional<int>> store;  // set first; empty: the key is made absent
  nlohmann::json ads = nlohmann::json::object();
  std::vector<Step> steps;  // sorted by time, file order among equals
  double until = 0;
};

struct Scenario {
  std::string file;
  std::vector<Run> runs;
  std::vector<std::filesystem::path> files;  // every scenario file read, includes as often as read
};

struct Failure {
  std::size_t run = 0;
  long frame = 0;
  double time = 0;
  std::string what, expected, found;
};

// One run as it ended.
struct RunResult {
  std::string source, scene, endScene;
  int fps = 60;
  long frames = 0;
  int expectations = 0, failures = 0;
  std::string name;  // the run's own, if it has one
};

// A warning or error line a component logged during a run.
struct LogLine {
  std::size_t run = 0;
  long frame = 0;
  std::string scene, object, level, line;
};

struct Outcome {
  std::vector<Failure> failures;
  int expectations = 0;
  long frames = 0;
  std::vector<RunResult> runs;
  std::vector<LogLine> logged;  // the first few thousand of them
  long loggedCount = 0;         // all of them
};

// Reads and checks a scenario and the games it names; throws InputError. `asPlayer` reads every run
// as a player's run (`missionkit run --player`): a step no player could take is refused.
Scenario loadScenario(const std::filesystem::path& file, bool asPlayer = false);
// Every file a scenario's runs read: its scenario files, their games and the games' scenes. No
// output of the run may be one of them.
std::vector<std::filesystem::path> inputsOf(const Scenario& s);
// The same files as a scenario file names them, read without loading its games (for a program that
// only starts runs of it): the file, the scenario files it includes, their games and the games'
// scenes. A file that cannot be read adds nothing past itself; its run will say why.
std::vector<std::filesystem::path> filesNamedBy(const std::filesystem::path& scenario);
// The files a game's assets folder holds (the viewer's pictures and sounds), at most a bound of them.
std::vector<std::filesystem::path> assetsOf(const Game& game);

struct RunOptions {
  std::ostream* trace = nullptr;
  std::optional<long> maxFrames;  // per run
  std::ostream* summary = nullptr;
  // Where the mediation layer keeps the user's consent between runs (in memory when null).
  ConsentKeeper* consent = nullptr;
  // Around every frame: a store file makes each frame's writes one transaction.
  std::function<void()> beginFrame, endFrame;
  // For a caller that shows the run as it goes (the viewer): steps given live, applied in each
  // frame's step 1 after the scenario's own; a look after each frame (false ends the run); the run's end.
  std::function<std::vector<Step>(World&)> liveSteps;
  std::function<bool(World&)> afterFrame;
  std::function<void(World&, const Run&)> runEnded;
  // The editor that the editor steps go through, attached to each run's world (one of the run's
  // own when null): the viewer shows its selection and history.
  Editor* editor = nullptr;
  // Where the editor steps' saves write: over the game's own scene files (empty), or under this
  // folder, each scene at its path in the game's folder (editor.h).
  std::filesystem::path saveTo;
  // For a program that leaves as soon as the runs are over: the last run's world is left standing
  // to the process's end instead of torn down (host/io/leaving.h). Nothing may use it afterwards.
  bool leaveLastWorld = false;
};
Outcome runScenario(const Scenario& s, SeedableStore& store, const RunOptions& options);
// The first step of the scenario that writes level files (an editor's save), or null.
const Step* firstFileWrite(const Scenario& s);

// A scenario played a frame at a time, for a caller whose own loop asks for each frame (a browser
// page's animation frames): the same runs, frames and trace as runScenario, which plays one through.
// The scenario, the store and what the options point to outlive it.
class ScenarioPlay {
 public:
  ScenarioPlay(const Scenario& s, SeedableStore& store, const RunOptions& options);
  ~ScenarioPlay();
  ScenarioPlay(const ScenarioPlay&) = delete;
  ScenarioPlay& operator=(const ScenarioPlay&) = delete;
  // Plays the next frame, beginning and ending runs on the way; false once every run is over.
  bool frame();
  const Outcome& outcome() const { return out_; }
  Outcome takeOutcome() { return std::move(out_); }

 private:
  struct Current;
  void beginRun();
  bool playFrame();
  void endRun();
  const Scenario& s_;
  SeedableStore& store_;
  RunOptions options_;
  Outcome out_;
  MemoryConsent memoryConsent_;  // outlives the runs: a restart keeps what the mediation layer stored
  std::size_t i_ = 0;            // the run being played, or the next
  std::unique_ptr<Current> cur_;
};

// The failures as both programs print them, one line each; the run is named when there are several.
void printFailures(std::ostream& o, const Scenario& s, const Outcome& out);

}  // namespace mk
