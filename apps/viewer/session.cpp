// A play session in the window (session.h says how it goes): the runner calls the session for the
// player's steps before a frame and again after it, when the session shows and plays what the frame
// did, takes screenshots, reads changed files again, handles the window's events and keeps the pace;
// `play` checks the outputs and runs the session's scenario through it.
//
// Index of this file:
//   1. The session and the runner's hooks
//   2. A frame's steps, its end, its timing and the screenshots
//   3. What the frame did, the files read again, the picture
//   4. Stand-ins for the outside components, and links
//   5. The window's events and the pace
//   6. What the session holds
//   7. Playing: the runs, the outputs, the session
#include "viewer/session.h"

#include "host/frame/due.h"
#include "host/authoring/editor.h"
#include "host/level/loader.h"
#include "host/io/output_file.h"
#include "host/io/terminal.h"
#include "host/scenarios/run_store.h"
#include "host/scenarios/runner.h"
#include "host/scenarios/scenario_rows.h"
#include "host/frame/world.h"
#include "platform/address.h"
#include "platform/player.h"
#include "viewer/audio.h"
#include "viewer/editor_ui.h"
#include "viewer/hot_reload.h"
#include "viewer/looks.h"
#include "viewer/overlay.h"
#include "viewer/player_marks.h"
#include "viewer/recording.h"
#include "viewer/scene_view.h"
#include "viewer/screen_ui.h"
#include "viewer/input.h"
#include "viewer/window.h"
#ifdef __EMSCRIPTEN__
#include "web/browser_loop.h"
#include "web/touch.h"
#endif

#include <backends/imgui_impl_sdl.h>
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <numeric>
#include <set>
#include <thread>

namespace mk::viewer {

using nlohmann::json;

// ---------------------------------------------------------------------------------------------
// The session and the runner's hooks

namespace {


struct SessionClosed {};

// The font of the window's own text and of the game's GUI.
constexpr const char* kUiFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The action of a step the viewer makes: the key of it that the runner's table names.
std::string actionOf(const json& step) {
  for (auto& row : actionRows())
    if (step.contains(row.name)) return row.name;
  return {};
}

}  // namespace

class Session {
 public:
  Session(const PlayOptions& o, Scenario scenario, bool scripted)
      : options_(o),
        scenario_(std::move(scenario)),
        scripted_(scripted),
        window_("missionkit play: " + scenario_.runs.front().game->name, scenario_.runs.front().screenWidth,
                scenario_.runs.front().screenHeight),
        ui_(scenario_.runs.front().game->file.parent_path() / "assets", uiFont()),
        audio_(scenario_.runs.front().game->file.parent_path() / "assets") {
    overlay_.shown = o.overlay;
    shotTaken_.assign(o.screenshots.size(), false);
    // The overlay's own text reads at the same size on a phone-sized or a desktop-sized screen.
    ImGui::GetIO().FontGlobalScale = std::clamp(static_cast<float>(window_.height()) / 720.0f, 1.0f, 2.0f);
  }

  // `shots`: where each screenshot goes, as given.
  RunOptions hooks(std::vector<OutputFile>& shots) {
    shots_ = &shots;
    RunOptions r;
    r.liveSteps = [this](World& w) { return liveSteps(w); };
    r.afterFrame = [this](World& w) { return afterFrame(w); };
    r.runEnded = [this](World& w, const Run& run) { runEnded(w, run); };
    r.editor = &editor_;
    return r;
  }

  const Recording& recording() const { return recording_; }

 private:
  static ImFont* uiFont() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->AddFontDefault();
    std::error_code ec;
    if (std::filesystem::exists(kUiFont, ec))
      if (ImFont* f = io.Fonts->AddFontFromFileTTF(kUiFont, 32)) return f;
    return io.Fonts->Fonts[0];
  }

  const Run& run() const { return scenario_.runs[runIndex_]; }

  // ---------------------------------------------------------------------------------------------
  // A frame's steps, its end, its timing and the screenshots

  // Step 1 of a frame: what the player did since the last frame, as steps.
  std::vector<Step> liveSteps(World& w) {
    const Run& r = run();
    if (runFrames_ == 0) beginRun(r);
    const long f = w.frame();
    const double start = frameStart(f, r.fps);
    // The scenario's own steps are the runner's; a recording writes them down in their frame.
    while (nextScript_ < r.steps.size() && dueBy(r.steps[nextScript_].at, f, r.fps)) {
      const Step& s = r.steps[nextScript_++];
      if (s.action == "expect") continue;
      json d = s.data;
      d.erase("at");
      recording_.step(f, r.fps, d);
    }
    std::vector<Step> out;
    for (auto& d : std::exchange(pending_, {})) {
      recording_.step(f, r.fps, d);
      out.push_back(Step{start, actionOf(d), d, "/live"});
    }
    return out;
  }

  void beginRun(const Run& r) {
    looks_ = std::make_unique<Looks>(*r.game);
    looksOf_ = r.game.get();
    watch_.watch(*r.game);
    if (runIndex_ == 0)
      std::cerr << fmt::format("play: {} and its {} scene files are read again when they change\n",
                               r.game->file.filename().string(), r.game->scenes.size());
    savesSeen_ = editor_.saves();
    recording_.beginRun(r);
    seen_ = {};
    for (auto& [k, v] : r.store) storeKeys_.insert(k);
    nextScript_ = 0;
  }

  bool afterFrame(World& w) {
    const double began = sessionTime_;
    sessionTime_ += 1.0 / run().fps;
    ++runFrames_;
    readEvents(w);
    render(w);
    timeFrame();
    for (std::size_t i = 0; i < options_.screenshots.size(); ++i)
      if (!shotTaken_[i] && reached(began, options_.screenshots[i].at)) shoot(i);
    events(w);
    readAgain(w);
    pace(w);
    return !closed_;
  }

  // The time from one frame's picture to the next: the frame's whole work, as a player sees it.
  void timeFrame() {
    if (options_.frames == 0) return;
    const auto t = std::chrono::steady_clock::now();
    if (framesTimed_++ > 0) frameSeconds_.push_back(std::chrono::duration<double>(t - lastFrame_).count());
    lastFrame_ = t;
    if (framesTimed_ >= options_.frames) closed_ = true;
  }

  // The first frame also builds the driver's shaders: the figures are of the frames after it.
  void reportFrames() const {
    if (frameSeconds_.empty()) {
      std::cout << fmt::format("play: {} frame drawn; a frame rate needs two\n", framesTimed_);
      return;
    }
    std::vector<double> s = frameSeconds_;
    std::sort(s.begin(), s.end());
    const double total = std::accumulate(s.begin(), s.end(), 0.0);
    auto ms = [&](double q) { return 1000 * s[static_cast<std::size_t>(q * static_cast<double>(s.size() - 1) + 0.5)]; };
    std::cout << fmt::format(
        "play: frames 2 to {}: {:.1f} frames a second; frame time median {:.2f} ms, 95th percentile {:.2f} ms, "
        "slowest {:.2f} ms\n",
        framesTimed_, static_cast<double>(s.size()) / total, ms(0.5), ms(0.95), 1000 * s.back());
  }

  void runEnded(World& w, const Run& r) {
    recording_.endRun(w, r, runFrames_);
    runFrames_ = 0;
    ++runIndex_;
    if (closed_) throw SessionClosed{};
  }

  void shoot(std::size_t i) {
    shotTaken_[i] = true;
    const std::string& file = options_.screenshots[i].file;
    if (!window_.screenshot((*shots_)[i].stream())) throw InputError(file, "", "the screenshot could not be made");
    (*shots_)[i].commit();  // there as soon as it is taken; a full device ends the session
  }

 public:
  // The session ended before a screenshot's time: the last frame stands in for it.
  void finish() {
    if (options_.frames > 0) reportFrames();
    for (std::size_t i = 0; i < options_.screenshots.size(); ++i)
      if (!shotTaken_[i]) {
        std::cerr << fmt::format("play: the session ended before {:.3f} s; the screenshot {} is of its last frame\n",
                                 options_.screenshots[i].at, options_.screenshots[i].file);
        shoot(i);
      }
  }

 private:
  // ---------------------------------------------------------------------------------------------
  // What the frame did, the files read again, the picture

  // What the frame did that the window shows or plays: sounds, opened addresses, the outside
  // components' dialogs and advertisements, the stored keys written.
  void readEvents(World& w) {
    seen_.add(w.events());
    marks_.read(w.events(), now());
    for (const FrameEvent& event : w.events()) {
      // A new scene is the player framework's to look with again, until the game frees the cursor.
      if (std::holds_alternative<SceneLoaded>(event)) gameFreed_ = false;
      if (const auto* e = std::get_if<CursorSet>(&event)) gameFreed_ = e->lock == CursorLock::None;
      if (const auto* e = std::get_if<SoundPlayed>(&event)) {
        const float volume = static_cast<float>(e->volume * w.volume());
        if (!audio_.play(e->clip, volume)) ui_.caption(fmt::format("sound: {} (volume {:.2f})", e->clip, volume), now());
      } else if (const auto* e = std::get_if<AddressOpened>(&event)) {
        opened_.push_back(e->address);
        ui_.caption("opened: " + e->address, now());
      } else if (const auto* e = std::get_if<StoreWritten>(&event)) {
        storeKeys_.insert(e->key);
        recording_.storeKey(e->key);
      } else if (const auto* e = std::get_if<ConsentRequested>(&event)) {
        if (e->request == "consent.show") dialogs_.push_back({e->details.value("terms", ""), e->details.value("privacy", "")});
      } else if (const auto* e = std::get_if<AdRequested>(&event)) {
        if (e->request == "network.show" && e->details.value("ready", false)) ads_.push_back(e->details.value("placement", ""));
        if (e->request == "mediation.showInterstitial" && e->details.value("shown", false))
          ui_.caption("advertisement: an interstitial was shown", now());
      } else if (std::holds_alternative<QuitAsked>(event)) {
        ui_.caption("the game quit", now());
      }
    }
    // What the player (or the script) has closed since.
    while (dialogs_.size() > w.scriptedConsent().openDialogs()) dialogs_.erase(dialogs_.begin());
    std::erase_if(ads_, [&](const std::string& p) { return !w.scriptedNetwork().showing(p); });
  }

  double now() const { return sessionTime_; }

  // The game's files that changed on disk are read again; a refused one leaves the scene as it was.
  void readAgain(World& w) {
    if (editor_.saves() != savesSeen_) {  // the editor's own write is what the scene already shows
      savesSeen_ = editor_.saves();
      watch_.took(editor_.sceneFile(), editor_.savedStamp());
    }
    const std::vector<std::filesystem::path> changed = watch_.changed();
    if (changed.empty()) return;
    std::string names;
    for (auto& f : changed) names += (names.empty() ? "" : ", ") + f.filename().string();
    // Whatever the file system does (a file renamed away, a loop of links), the session goes on.
    std::error_code ec;
    const auto when = std::filesystem::last_write_time(changed.front(), ec);
    const std::string after =
        ec ? std::string()
           : fmt::format(", {:.2f} s after the change",
                         std::chrono::duration<double>(std::filesystem::file_time_type::clock::now() - when).count());
    try {
      auto fresh = loadGame(w.game().file);
      editor_.reload(fresh, changed);
      watch_.watch(*fresh);
      overlay_.reloadError.clear();
      ui_.caption("read again: " + names, now());
      std::cerr << fmt::format("play: read again at frame {}{}: {}\n", w.frame(), after, names);
    } catch (const std::exception& e) {
      overlay_.reloadError = e.what();
      ui_.caption(std::string("not read again: ") + e.what(), now());
      std::cerr << fmt::format("play: not read again at frame {}: {}; the scene stays as it was\n", w.frame(), e.what());
    }
  }

  void render(World& w) {
    window_.beginFrame();
    const int W = window_.width(), H = window_.height();
    // Edited level data and files read again come as another game: its looks with it.
    if (w.gameShared().get() != looksOf_) {
      looks_ = std::make_unique<Looks>(w.game());
      looksOf_ = w.gameShared().get();
    }
    const bool editing = w.editing();
    if (editing && !wasEditing_) overlay_.shown = true;  // the hierarchy is where objects are picked
    if (!editing) editorUi_.leave();
    wasEditing_ = editing;
    gatherScene(w, *looks_, static_cast<float>(W) / H, overlay_.triggers, draws_, editing ? &editorUi_.eye(w, *looks_) : nullptr);
    window_.bindTarget();
    sceneView_.draw(draws_, W, H);
    ImDrawList& dl = *ImGui::GetBackgroundDrawList();
    ui_.drawLabels(dl, draws_, W, H);
    uiButtons_ = ui_.drawRetained(dl, w, *looks_, W);
    if (!editing) ui_.drawGui(dl, w.lastGuiPass());  // no GUI pass runs in edit mode
    if (!editing)
      marks_.draw(dl, ImGui::GetFont(), now(), W, H, w.timeScale() > 0 && holdsWeapon(w), input_.touched() && playing(w));
    ui_.drawCaptions(dl, now(), H);
    standIns();
    std::vector<json> asked;
    overlay_.editing = editing;
    overlay_.notes = editing ? &editor_.notes() : nullptr;
    if (editing) overlay_.selected = editor_.selected();
    overlay_.draw(w, seen_.logLines, storeKeys_, time_, asked);
    if (std::exchange(overlay_.toggleEditing, false)) asked.push_back({{"editMode", !editing}});
    if (editing) editorUi_.draw(w, editor_, *looks_, draws_, scripted_, overlay_.clicked, asked);
    if (!scripted_) pending_.insert(pending_.end(), asked.begin(), asked.end());
    window_.endFrame();
    // The cursor as the game asks for it; in a level the player framework's look holds it locked while
    // the game runs, until the game frees it (its pause screens do) or stops (time scale 0: a pause,
    // a failed or finished level, whose panels take clicks). The overlay and the editor need a free one.
    const bool locked =
        (w.cursorLock() == CursorLock::Locked || (playing(w) && !gameFreed_)) && !overlay_.shown && !scripted_ && !editing;
    SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
    SDL_ShowCursor((w.cursorVisible() && !locked) || overlay_.shown ? SDL_ENABLE : SDL_DISABLE);
    input_.setCursorLocked(locked);
  }

  // ---------------------------------------------------------------------------------------------
  // Stand-ins for the outside components, and links

  // A level being played: a player in the scene and the game's clock running.
  static bool playing(World& w) { return !w.editing() && w.timeScale() > 0 && findPlayerObject(w); }

  // The outside components as small stand-ins the player answers.
  void standIns() {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    if (!dialogs_.empty()) {
      ImGui::SetNextWindowPos(ImVec2(size.x / 2, size.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
      ImGui::Begin("Consent", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse);
      ImGui::TextUnformatted("This game asks for your consent to personalised advertising.");
      link("Terms of service", dialogs_.front().first);
      ImGui::SameLine();
      link("Privacy policy", dialogs_.front().second);
      if (ImGui::Button("Accept") && !scripted_) pending_.push_back({{"acceptConsent", true}});
      ImGui::End();
    }
    for (std::size_t i = 0; i < ads_.size(); ++i) {
      const std::string& p = ads_[i];
      ImGui::SetNextWindowPos(ImVec2(size.x / 2, size.y * 0.3f + 90.0f * static_cast<float>(i)), ImGuiCond_Always,
                              ImVec2(0.5f, 0.5f));
      ImGui::Begin(fmt::format("Advertisement##{}", i).c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize);
      ImGui::Text("An advertisement (%s) is showing.", p.empty() ? "default placement" : p.c_str());
      if (ImGui::Button("Watch to the end") && !scripted_)
        pending_.push_back({{"adFinish", p}, {"result", kShowResultNames[ShowResult::Finished]}});
      ImGui::SameLine();
      if (ImGui::Button("Skip") && !scripted_)
        pending_.push_back({{"adFinish", p}, {"result", kShowResultNames[ShowResult::Skipped]}});
      ImGui::End();
    }
    if (!opened_.empty()) {
      ImGui::SetNextWindowPos(ImVec2(size.x - 10, size.y - 10), ImGuiCond_Always, ImVec2(1, 1));
      ImGui::Begin("Opened addresses", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
      for (auto& a : opened_) link(a, a);
      ImGui::End();
    }
  }

  // Only web addresses go to the system's browser, and only when the player asks.
  void link(const std::string& label, const std::string& address) {
    ImGui::PushID(&address);
    if (isWebAddress(address)) {
      if (ImGui::SmallButton(label.c_str())) SDL_OpenURL(address.c_str());
    } else {
      ImGui::TextDisabled("%s", label.c_str());
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", address.empty() ? "(no address)" : address.c_str());
    ImGui::PopID();
  }

  // ---------------------------------------------------------------------------------------------
  // The window's events and the pace

  void events(World& w) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      const ImGuiIO& io = ImGui::GetIO();
      if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) closed_ = true;
      const bool key = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP;
      const bool mouse = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION;
      if (e.type == SDL_KEYDOWN && !e.key.repeat) {
        const SDL_Keycode k = e.key.keysym.sym;
        if (k == SDLK_F1) overlay_.shown = !overlay_.shown;
        if (k == SDLK_F2 && !scripted_) pending_.push_back({{"editMode", !w.editing()}});
        if (k == SDLK_q && (e.key.keysym.mod & KMOD_CTRL)) closed_ = true;
        if (k == SDLK_t && !io.WantCaptureKeyboard) overlay_.triggers = !overlay_.triggers;
      }
      // A script plays the game; the overlay's windows keep what is typed or clicked in them.
      if (scripted_ || (key && io.WantCaptureKeyboard) || (mouse && io.WantCaptureMouse && e.type != SDL_MOUSEBUTTONUP)) continue;
      // In edit mode the editor has the mouse (through ImGui) and the keys; the game gets nothing.
      if (w.editing()) {
        if (e.type == SDL_KEYDOWN && !scripted_ && !io.WantCaptureKeyboard) editorUi_.key(e.key, w, editor_, pending_);
        continue;
      }
      // With the overlay open the cursor is free: only a drag with the right button looks.
      if (overlay_.shown && e.type == SDL_MOUSEMOTION && !(e.motion.state & SDL_BUTTON_RMASK)) continue;
      if (e.type == SDL_FINGERDOWN || e.type == SDL_FINGERUP) {
#ifndef __EMSCRIPTEN__  // a page draws its own controls over the game (web/touch.h)
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_.sdl(), &ww, &wh);
        float x = 0, y = 0;
        window_.toScreen(static_cast<int>(e.tfinger.x * static_cast<float>(ww)),
                         static_cast<int>(e.tfinger.y * static_cast<float>(wh)), x, y);
        input_.touch(e.type == SDL_FINGERDOWN, e.tfinger.fingerId, x, y, window_.width(), window_.height(), pending_);
#endif
        continue;
      }
      const std::size_t before = pending_.size();
      input_.event(
          e, w, uiButtons_, w.lastGuiPass(), [this](int x, int y, float& sx, float& sy) { window_.toScreen(x, y, sx, sy); },
          pending_);
      // A click in the level that fires takes the cursor back for the player's look.
      for (std::size_t i = before; i < pending_.size(); ++i)
        if (pending_[i].value("hold", "") == "Fire" && playing(w)) gameFreed_ = false;
    }
#ifdef __EMSCRIPTEN__
    // The page's on-screen controls, on a touch screen.
    if (!scripted_ && !w.editing()) web::takeTouch(w, input_, uiButtons_, window_.width(), window_.height(), pending_);
#endif
    if (w.editing()) editorUi_.fly(SDL_GetKeyboardState(nullptr), 1.0 / run().fps);
    else if (!scripted_ && !ImGui::GetIO().WantCaptureKeyboard)
      input_.frame(w, SDL_GetKeyboardState(nullptr), run().fps, pending_);
  }

  void pace(World& w) {
    last_ = &w;
#ifdef __EMSCRIPTEN__
    time_.stepOne = false;
    return;  // the page's frame loop paces the frames (see holding() and frameSeconds())
#endif
    using clock = std::chrono::steady_clock;
    if (!started_) {
      started_ = true;
      wall_ = clock::now();
    }
    while (time_.paused && !time_.stepOne && !closed_) {
      render(w);
      events(w);
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      wall_ = clock::now();
    }
    time_.stepOne = false;
    if (options_.unpaced) return;
    wall_ += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / run().fps / time_.speed));
    const auto t = clock::now();
    if (wall_ > t) std::this_thread::sleep_until(wall_);
    else if (t - wall_ > std::chrono::milliseconds(250)) wall_ = t;  // fell behind: do not race to catch up
  }

#ifdef __EMSCRIPTEN__
 public:
  // The page's frame loop asks before each frame: a paused session only draws and reads its input.
  bool holding() const { return last_ && time_.paused && !time_.stepOne && !closed_; }
  void idle() {
    render(*last_);
    events(*last_);
  }
  // The real time a frame stands for; 0 when they are drawn as fast as they can be.
  double frameSeconds() const { return options_.unpaced ? 0 : 1.0 / run().fps / time_.speed; }

 private:
#endif
  // ---------------------------------------------------------------------------------------------
  // What the session holds

  PlayOptions options_;
  World* last_ = nullptr;  // the world of the frame last shown
  Scenario scenario_;
  bool scripted_;
  Window window_;
  SceneView sceneView_;
  ScreenUi ui_;
  Audio audio_;
  Overlay overlay_;
  Editor editor_;
  EditorUi editorUi_;
  FileWatch watch_;
  long savesSeen_ = 0;
  const Game* looksOf_ = nullptr;
  bool wasEditing_ = false;
  PlayerInput input_;
  PlayerMarks marks_;
  bool gameFreed_ = false;  // the game freed the cursor in this scene (and no click has taken it back)
  TimeControls time_;
  std::unique_ptr<Looks> looks_;
  SceneDraws draws_;
  Recording recording_;
  EventTally seen_;  // the run's frames so far
  std::vector<OutputFile>* shots_ = nullptr;

  std::size_t runIndex_ = 0, nextScript_ = 0;
  long runFrames_ = 0;
  double sessionTime_ = 0;
  bool closed_ = false, started_ = false;
  long framesTimed_ = 0;
  std::vector<double> frameSeconds_;  // from each frame's picture to the next
  std::chrono::steady_clock::time_point lastFrame_;
  std::vector<bool> shotTaken_;  // by screenshot, as given
  std::chrono::steady_clock::time_point wall_;
  std::vector<json> pending_;  // the player's input since the last frame
  std::vector<UiButton> uiButtons_;
  std::set<std::string> storeKeys_;
  std::vector<std::pair<std::string, std::string>> dialogs_;  // terms, privacy of open consent dialogs
  std::vector<std::string> ads_;                              // placements showing
  std::vector<std::string> opened_;
};

// ---------------------------------------------------------------------------------------------
// Playing: the runs, the outputs, the session

namespace {

// The runs of the session: a script's own, else one open-ended run of the game or scenario named.
Scenario sessionScenario(const PlayOptions& o, bool& scripted) {
  scripted = !o.script.empty();
  Scenario s;
  if (scripted) {
    s = loadScenario(o.script);
  } else {
    const json doc = readJsonFile(o.target);
    if (doc.is_object() && doc.contains("scenes")) {
      Run r;
      r.source = std::filesystem::path(o.target).filename().string();
      r.game = loadGame(o.target);
      r.scene = r.game->scenes.front().name;
      s.file = o.target;
      s.runs.push_back(std::move(r));
    } else {
      s = loadScenario(o.target);
      s.runs.resize(1);  // its setup: game, scene, screen, store and ads; the player does the rest
      s.runs.front().steps.clear();
    }
    s.runs.front().until = 1e7;  // until the window closes
  }
  if (!o.scene.empty()) {
    Run& first = s.runs.front();
    if (first.game->indexOf(o.scene) < 0)
      throw InputError(o.target, "", fmt::format("--scene: the game has no scene named '{}'", o.scene));
    first.scene = o.scene;
  }
  return s;
}

}  // namespace

// A session from its options to its end: the files it reads and writes, its window, and the runner
// playing its runs a frame at a time.
class Played {
 public:
  explicit Played(const PlayOptions& o) : o_(o) {
    if (!o.record.empty() && (!o.storeFile.empty() || o.userStore))
      throw InputError(o.record, "",
                       "a recorded session starts from the scenario's stored values: --record takes no --store or --user-store");
    scenario_ = sessionScenario(o, scripted_);
    // A scenario names its game in JSON text: a path that is not UTF-8 cannot be written there, and
    // is refused now rather than when the session ends.
    if (!o.record.empty())
      for (const Run& r : scenario_.runs)
        if (const std::string named = Recording::gameNamed(r.game->file, o.record); asText(named) != named)
          throw InputError(o.record, "",
                           fmt::format("the recording cannot name its game: the path from its folder, {}, is not UTF-8 text, "
                                       "which a scenario file holds; record into a folder whose path to the game is",
                                       asText(named)));

    // Every output checked before the window opens: none of them a file the session reads (the
    // store among them), nor one another.
    std::vector<std::filesystem::path> taken = inputsOf(scenario_);
    taken.push_back(o.target);
    // What the window shows and plays: the games' pictures and sounds, and the font of its text.
    std::set<const Game*> games;
    for (const Run& r : scenario_.runs)
      if (games.insert(r.game.get()).second)
        for (std::filesystem::path& a : assetsOf(*r.game)) taken.push_back(std::move(a));
    taken.push_back(kUiFont);
    stored_.emplace(StoreChoice{o.storeFile, o.storeGiven, o.userStore}, taken, "the session");
    auto output = [&](std::optional<OutputFile>& f, const std::string& file, const char* what) {
      if (file.empty()) return;
      f.emplace(file, what, taken);
      taken.push_back(f->target());
    };
    output(traceFile_, o.trace, "the trace");
    output(recordFile_, o.record, "the recording");
    for (auto& shot : o.screenshots) {
      shotFiles_.emplace_back(shot.file, "the screenshot", taken);
      taken.push_back(shotFiles_.back().target());
    }
    stored_->open();  // a refused store before a window opens

    session_ = std::make_unique<Session>(o, scenario_, scripted_);
    options_ = session_->hooks(shotFiles_);
    if (traceFile_) options_.trace = &traceFile_->stream();
    options_.summary = &std::cerr;
    stored_->attachTo(options_);
    play_ = std::make_unique<ScenarioPlay>(scenario_, stored_->store(), options_);
  }

  // One frame; false once the session is over (its runs played, or its window closed).
  bool frame() {
#ifdef __EMSCRIPTEN__
    if (session_->holding()) {
      session_->idle();
      return true;
    }
#endif
    try {
      return play_->frame();
    } catch (const SessionClosed&) {
      return false;
    }
  }

  // After the last frame: each output in full on the device, or the command fails and says so.
  int finish() {
    session_->finish();
    const Outcome& out = play_->outcome();
    if (traceFile_) traceFile_->commit();
    if (recordFile_) {
      session_->recording().write(recordFile_->stream(), o_.record);
      recordFile_->commit();
      std::cerr << fmt::format("play: the session is recorded in {}\n", o_.record);
    }
    printFailures(std::cerr, scenario_, out);
    return out.failures.empty() ? 0 : 1;
  }

#ifdef __EMSCRIPTEN__
  double frameSeconds() const { return session_->frameSeconds(); }
#endif

 private:
  PlayOptions o_;
  bool scripted_ = false;
  Scenario scenario_;
  std::optional<RunStore> stored_;
  std::optional<OutputFile> traceFile_, recordFile_;
  std::vector<OutputFile> shotFiles_;
  std::unique_ptr<Session> session_;
  RunOptions options_;
  std::unique_ptr<ScenarioPlay> play_;
};

int play(const PlayOptions& o) {
#ifdef __EMSCRIPTEN__
  // The page cannot wait in a loop: its frame loop calls back once an animation frame, and this
  // returns at once.
  auto p = std::make_shared<Played>(o);
  web::playInBrowser({[p] { return p->frame(); }, [p] { return p->frameSeconds(); }, [p] { return p->finish(); }});
  return 0;
#else
  Played p(o);
  while (p.frame()) {
  }
  return p.finish();
#endif
}

}  // namespace mk::viewer
