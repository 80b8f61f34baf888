// The level editor's model: changes on a scene in edit mode, undone and redone, saved through the
// scene writer with every other key kept; refusals that change nothing; play from the edited state.
#include "host/authoring/editor.h"
#include "host/io/output_file.h"
#include "host/level/json_file.h"
#include "host/level/loader.h"
#include "host/io/memory_store.h"
#include "host/scenarios/runner.h"
#include "host/frame/recorder.h"
#include "host/frame/world.h"
#include "platform/declare.h"
#include "platform/ui.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace mk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

// Key order and spelling the writer must keep: "position" before "id", an integer written as 2.
constexpr const char* kScene = R"({ "name": "s", "objects": [
  { "position": [0, 2, 0], "id": "crate", "collider": { "box": [1, 1, 1] }, "look": { "color": [1, 0, 0, 1] } },
  { "id": "sign", "components": [ { "type": "Text", "text": "hello" }, { "type": "AudioSource" } ] },
  { "id": "door", "components": [ { "type": "Button", "onClick": [ { "target": "sign", "call": "AudioSource.Play" } ] } ] },
  { "id": "box", "position": [4, 1, 0], "collider": { "box": [2, 2, 2], "trigger": true },
    "components": [ { "type": "AudioSource" }, { "type": "TriggerBox2", "spawnTemplate": "crate" } ],
    "children": [ { "id": "lamp", "components": [ { "type": "Text", "text": "on" } ] } ] } ] })";

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "scenes");
    std::ofstream(dir_ / "game.json") << R"({ "name": "g", "scenes": ["scenes/s.json"] })";
    write(kScene);
    open();
  }
  void TearDown() override {
    editor.detach();
    world_.reset();
  }
  void write(const std::string& text) { std::ofstream(dir_ / "scenes/s.json", std::ios::trunc) << text; }
  void open() {
    Registry::instance().restartClassFields();
    game_ = loadGame(dir_ / "game.json");
    WorldOptions o;
    o.editing = true;
    world_ = std::make_unique<World>(game_, store_, rec_, o);
    world_->start(0);
    world_->runFrame();
    editor.attach(*world_, game_);
  }
  World& world() { return *world_; }
  SceneObject& obj(const std::string& id) {
    SceneObject* o = world_->findById(id);
    if (!o) throw std::runtime_error("no " + id);
    return *o;
  }
  ordered_json saved() { return readOrderedJsonFile(dir_ / "scenes/s.json"); }
  fs::path file() const { return dir_ / "scenes/s.json"; }
  static std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  Editor editor;

 private:
  // `dir_` refers to the path inside `scratch_`, and members are initialised in declaration order,
  // so this one has to stay above it.
  const test::ScratchDir scratch_{"mk_editor"};
  const fs::path& dir_ = scratch_.path();
  std::shared_ptr<const Game> game_;
  MemoryStore store_;
  Recorder rec_;
  // Declared last, so it is destroyed before the game, store and recorder it was built with.
  std::unique_ptr<World> world_;
};

TEST_F(EditorTest, SessionSavesOnlyTheKeysItChanged) {
  const ordered_json original = saved();
  editor.select("crate");
  editor.move("crate", {3, 2, 0});
  editor.setField("sign", "Text.text", "goodbye");
  editor.add({{"id", "barrel"}, {"position", {1, 0, 5}}, {"collider", {{"sphere", 0.5}}}});
  EXPECT_EQ(editor.selected(), "barrel");
  editor.setField("crate", "tag", "Usable");
  ASSERT_TRUE(editor.undo());  // the tag
  EXPECT_EQ(obj("crate").tag(), "Untagged");
  EXPECT_TRUE(editor.unsaved());
  ASSERT_TRUE(editor.save());
  EXPECT_FALSE(editor.unsaved());
  EXPECT_FALSE(editor.save()) << "nothing left to write";

  ordered_json want = original;
  want["objects"][0]["position"] = {3.0, 2, 0};
  want["objects"][1]["components"][0]["text"] = "goodbye";
  // The editor hook placed the box's copy one unit ahead of it, as `missionkit place` would.
  want["objects"][3]["components"][1]["spawnPosition"] = {4.0, 1.0, 1.0};
  want["objects"].push_back(ordered_json::parse(R"({"id": "barrel", "position": [1, 0, 5], "collider": {"sphere": 0.5}})"));
  const ordered_json got = saved();
  EXPECT_EQ(json::parse(got.dump()), json::parse(want.dump())) << got.dump(1);
  EXPECT_EQ(got["objects"][0].begin().key(), "position") << "the file's key order is kept";
  EXPECT_EQ(got["objects"][0]["look"], original["objects"][0]["look"]);
  checkScene(json::parse(got.dump()), "saved");
  // Byte for byte, the file as its author wrote it with what changed written in its place.
  std::ifstream in(file(), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(text, R"({ "name": "s", "objects": [
  { "position": [3, 2, 0], "id": "crate", "collider": { "box": [1, 1, 1] }, "look": { "color": [1, 0, 0, 1] } },
  { "id": "sign", "components": [ { "type": "Text", "text": "goodbye" }, { "type": "AudioSource" } ] },
  { "id": "door", "components": [ { "type": "Button", "onClick": [ { "target": "sign", "call": "AudioSource.Play" } ] } ] },
  { "id": "box", "position": [4, 1, 0], "collider": { "box": [2, 2, 2], "trigger": true },
    "components": [ { "type": "AudioSource" }, { "type": "TriggerBox2", "spawnTemplate": "crate", "spawnPosition": [4, 1, 1] } ],
    "children": [ { "id": "lamp", "components": [ { "type": "Text", "text": "on" } ] } ] },
  { "id": "barrel", "position": [1, 0, 5], "collider": { "sphere": 0.5 } } ] })");
}

// Every scene of the demo, one object moved and saved: the file differs in that object's position
// line only; saved again with nothing changed, not a byte is written.
TEST(EditorOnTheDemo, AMovedObjectChangesItsPositionLineOnly) {
  const test::ScratchDir dir("mk_editor_demo");
  fs::copy(fs::path(MK_SOURCE_DIR) / "games/demo", dir.path(), fs::copy_options::recursive);
  const auto game = loadGame(dir / "game.json");
  const auto linesOf = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  };
  for (std::size_t i = 0; i < game->scenes.size(); ++i) {
    const fs::path& file = game->scenes[i].path;
    // The first object whose own line gives its position.
    std::string id;
    for (const std::string& l : linesOf(file))
      if (const auto at = l.find("{ \"id\": \"");
          id.empty() && at != std::string::npos && l.find("\"position\"") != std::string::npos)
        id = l.substr(at + 9, l.find('"', at + 9) - at - 9);
    if (id.empty()) continue;
    Registry::instance().restartClassFields();
    MemoryStore store;
    Recorder rec;
    WorldOptions o;
    o.editing = true;
    World world(game, store, rec, o);
    world.start(static_cast<int>(i));
    world.runFrame();
    Editor editor;
    editor.attach(world, game);
    const std::vector<std::string> before = linesOf(file);
    EXPECT_FALSE(editor.save()) << file << ": nothing changed, nothing written";
    EXPECT_EQ(linesOf(file), before) << file;
    editor.move(id, world.findById(id)->position() + Vec3{1, 0, 0});
    ASSERT_TRUE(editor.save()) << file;
    const std::vector<std::string> after = linesOf(file);
    ASSERT_EQ(after.size(), before.size()) << file;
    std::vector<std::string> changed;
    for (std::size_t l = 0; l < after.size(); ++l)
      if (after[l] != before[l]) changed.push_back(after[l]);
    ASSERT_EQ(changed.size(), 1u) << file << ": " << id;
    EXPECT_NE(changed[0].find("{ \"id\": \"" + id + "\""), std::string::npos) << changed[0];
    EXPECT_NE(changed[0].find("\"position\""), std::string::npos) << changed[0];
    editor.detach();
  }
}

TEST_F(EditorTest, UndoAndRedoWalkEveryKindOfChange) {
  const ordered_json start = editor.levelData();
  // The lamp's parent, the box, is at (4, 1, 0), so the world position (4, 3, 0) is stored as the
  // local position (0, 2, 0).
  editor.move("lamp", {4, 3, 0});  // a child: the local position follows
  EXPECT_EQ(obj("lamp").localPosition(), Vec3(0, 2, 0));
  editor.rotate("crate", {0, 90, 0});
  // The factors multiply the collider's size per axis: (2, 2, 2) by (2, 1, 0.5) gives (4, 2, 1).
  editor.scale("box", {2, 1, 0.5f});
  EXPECT_EQ(obj("box").collider()->size(), Vec3(4, 2, 1));
  editor.setField("crate", "look", {{"color", {0, 1, 0, 1}}});
  editor.duplicate("box", "box2");
  editor.addComponent("crate", "Text");
  // Allowed because the door's button calls the sign's AudioSource, not its Text; removing the
  // AudioSource is refused in RefusalsChangeNothing.
  editor.removeComponent("sign", "Text");
  editor.remove("box2");
  editor.setField("crate", "active", false);
  EXPECT_FALSE(obj("crate").active());
  const ordered_json end = editor.levelData();
  // `undo` returns false once the history is empty, which ends the loop. The nine edits above must
  // make exactly nine steps, and the redo loop counts the same number back down to 0.
  int undone = 0;
  while (editor.undo()) ++undone;
  EXPECT_EQ(undone, 9);
  // Ordered documents compare equal only with their keys in the same order, so undo has to restore
  // key order as well as values.
  EXPECT_EQ(editor.levelData(), start);
  while (editor.redo()) --undone;
  EXPECT_EQ(undone, 0);
  EXPECT_EQ(editor.levelData(), end);
  // A new change drops what could have been redone.
  editor.undo();
  editor.move("crate", {0, 0, 0});
  EXPECT_FALSE(editor.canRedo());
}

TEST_F(EditorTest, CopiesReferToTheirOwnTree) {
  editor.add(json::parse(
      R"({"id": "panel", "components": [{"type": "Button", "onClick": [{"target": "panelText", "call": "AudioSource.Play"}]}],
                             "children": [{"id": "panelText", "components": [{"type": "AudioSource"}]}]})"));
  editor.duplicate("panel", "panel2");
  const ordered_json doc = editor.levelData();
  const auto& objects = doc["objects"];
  ASSERT_EQ(objects[5]["id"], "panel2") << "placed right after its original";
  EXPECT_EQ(objects[5]["children"][0]["id"], "panelText-panel2");
  EXPECT_EQ(objects[5]["components"][0]["onClick"][0]["target"], "panelText-panel2");
  EXPECT_EQ(objects[2]["components"][0]["onClick"][0]["target"], "sign") << "a reference out of the tree stays";
}

TEST_F(EditorTest, RefusalsChangeNothing) {
  const ordered_json start = editor.levelData();
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"unknown object",
       [&] {
         editor.move("nothing", {0, 0, 0});
       },
       "no object 'nothing'"},
      {"wrong value type", [&] { editor.setField("sign", "Text.text", 5); }, "Text.text"},
      {"unknown reference", [&] { editor.setField("box", "TriggerBox2.spawnTemplate", "ghost"); }, "unknown reference 'ghost'"},
      {"private field", [&] { editor.setField("box", "TriggerBox2.onetime", true); }, "not configurable"},
      {"unknown field", [&] { editor.setField("sign", "Text.colour", "red"); }, "no field 'colour'"},
      {"a referenced object", [&] { editor.remove("sign"); }, "refers to it"},
      {"a referenced component", [&] { editor.removeComponent("sign", "AudioSource"); }, "refers to it"},
      {"bad level data",
       [&] {
         editor.setField("crate", "collider", {{"cube", 1}});
       },
       "unknown collider key 'cube'"},
      {"duplicate id",
       [&] {
         editor.add({{"id", "crate"}});
       },
       "in the scene already"},
      {"unknown type", [&] { editor.addComponent("crate", "Teleporter"); }, "unknown component type"},
      {"no collider",
       [&] {
         editor.scale("sign", {2, 2, 2});
       },
       "no collider"},
      {"nothing to undo",
       [&] {
         if (!editor.undo()) throw EditRefused("none");
       },
       "none"},
  };
  for (auto& c : cases) {
    try {
      c.change();
      ADD_FAILURE() << c.what << ": made";
    } catch (const EditRefused& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
    }
    EXPECT_EQ(editor.levelData(), start) << c.what;
  }
  EXPECT_FALSE(editor.canUndo());
  EXPECT_EQ(obj("sign").get<Text>()->text(), "hello");
}

TEST_F(EditorTest, PlayStartsFromTheEditedStateAndStoppingReturnsToIt) {
  editor.move("crate", {7, 2, 0});
  editor.setField("sign", "Text.text", "edited");
  // Outside a frame the mode changes at once, as the next line checks.
  editor.setEditing(false);
  EXPECT_FALSE(world().editing());
  world().runFrame();
  EXPECT_EQ(obj("crate").position(), Vec3(7, 2, 0));
  EXPECT_EQ(obj("sign").get<Text>()->text(), "edited");
  // This goes to the live object and past the editor, so it is in neither the document nor the
  // history.
  obj("crate").setPosition({-5, 0, 0});  // what play does is not the level's
  EXPECT_THROW(editor.move("crate", {0, 0, 0}), EditRefused);
  editor.setEditing(true);
  EXPECT_TRUE(world().editing());
  // The edited position is back: neither the -5 set during play nor the 0 in the file.
  EXPECT_EQ(obj("crate").position(), Vec3(7, 2, 0));
  // The history outlives play. The first undo takes back the text, the second the move, which
  // brings the crate to its position in the file.
  ASSERT_TRUE(editor.undo());
  ASSERT_TRUE(editor.undo());
  EXPECT_EQ(obj("crate").position(), Vec3(0, 2, 0));
}

TEST_F(EditorTest, ModeChangeAskedInsideAFrameWaitsForItsEnd) {
  // The callback runs within the frame, so the request has to wait; the mode is seen to change
  // only after `runFrame` returns.
  world().runFrame([&] {
    editor.setEditing(false);
    EXPECT_TRUE(world().editing()) << "the rest of the frame stays in edit mode";
  });
  EXPECT_FALSE(world().editing());
}

TEST_F(EditorTest, FilesReadAgainReplaceTheSceneAndDropItsHistory) {
  editor.move("crate", {1, 1, 1});
  std::string changed = kScene;
  // The first match is the crate's position, and 9 is the length of the text replaced.
  changed.replace(changed.find("[0, 2, 0]"), 9, "[9, 9, 9]");
  write(changed);
  // The test cannot reach the private `dir_`, so it climbs two levels from the scene file to find
  // game.json. The crate must then stand at the file's [9, 9, 9], not at the unsaved (1, 1, 1).
  editor.reload(loadGame(file().parent_path().parent_path() / "game.json"), {file()});
  EXPECT_TRUE(world().editing());
  EXPECT_EQ(obj("crate").position(), Vec3(9, 9, 9));
  EXPECT_FALSE(editor.canUndo());
}

// A save writes over the file only while it holds what the editor read: a change another program
// made, a move or a removal since is refused and said, the file left as that program left it. A
// file only touched, or the editor's own last save, is no change. What the save left is stamped
// for the viewer's watch: only that file, as written.
TEST_F(EditorTest, ASaveNeverWritesOverAChangeItDidNotRead) {
  float height = 2;
  const auto spoil = [&] { editor.move("crate", {0, ++height, 0}); };
  spoil();
  ASSERT_TRUE(editor.save());
  const std::optional<FileStamp> mine = editor.savedStamp();
  EXPECT_EQ(mine, stampOf(file())) << "the stamp is the file's as the save left it";
  spoil();
  EXPECT_TRUE(editor.save()) << "the editor's own last save is what it read";

  const std::string theirs = std::string(kScene).replace(std::string(kScene).find("hello"), 5, "theirs");
  struct Case {
    const char* name;
    std::function<void()> meddle;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"written by another program", [&] { write(theirs); }, "was changed by another program since the editor read it"},
      {"moved away", [&] { fs::rename(file(), file().string() + ".away"); }, "is not there any more"},
      {"a loop of links", [&] { fs::remove(file()), fs::create_symlink(file().filename(), file()); }, "is not there any more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spoil();
    c.meddle();
    const auto there = [&] { return fs::is_regular_file(fs::symlink_status(file())) ? readAll(file()) : "(none)"; };
    const std::string before = there();
    try {
      editor.save();
      ADD_FAILURE() << "saved over it";
    } catch (const EditRefused& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("not saved"), std::string::npos) << e.what();
    }
    EXPECT_EQ(there(), before);
    // Another program's file, read again as the viewer would: the next save goes.
    fs::remove(file());
    fs::remove(file().string() + ".away");
    write(theirs);
    editor.reload(loadGame(file().parent_path().parent_path() / "game.json"), {file()});
    spoil();
    EXPECT_TRUE(editor.save());
  }
  // Touched, not changed: saved.
  spoil();
  fs::last_write_time(file(), fs::file_time_type::clock::now() + std::chrono::seconds(5));
  EXPECT_TRUE(editor.save());
}

TEST_F(EditorTest, WarningsAreFiledUnderTheObjectsTheyName) {
  const json scene = json::parse(kScene);
  const auto notes = notesByObject(
      scene, {{"f", "/objects/3/children/0/components/0/text", "a"}, {"f", "/objects/1/components/0", "b"}, {"f", "/name", "c"}});
  EXPECT_EQ(notes.at("lamp"), std::vector<std::string>{"a"});
  EXPECT_EQ(notes.at("sign"), std::vector<std::string>{"b"});
  EXPECT_EQ(notes.at(""), std::vector<std::string>{"c"});
  // A key's escapes are read once each: "~00" is the key "~0", not "~".
  const json odd = json::parse(R"({"~0": {"objects": [{"id": "right"}]}, "~": {"objects": [{"id": "wrong"}]}})");
  EXPECT_EQ(notesByObject(odd, {{"f", "/~00/objects/0", "d"}}).count("right"), 1u);
}

// What `check` lints is shown on the object it names, and worked out again after a change.
TEST_F(EditorTest, LintWarningsAreShownOnTheirObjectsAndFollowChanges) {
  // Looks for the rule's name in square brackets within the object's notes; an object with no
  // entry at all counts as not linted.
  const auto lintedFor = [&](const std::string& id, const std::string& rule) {
    const auto it = editor.notes().find(id);
    if (it == editor.notes().end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const std::string& n) { return n.find("[" + rule + "]") != std::string::npos; });
  };
  EXPECT_TRUE(lintedFor("box", "tag-nobody-carries"));  // it fires for "Player", and no object carries it
  // The edit is on the crate but the warning sits on the box, so the notes of other objects have
  // to be worked out again too.
  editor.setField("crate", "tag", "Player");
  EXPECT_FALSE(lintedFor("box", "tag-nobody-carries"));
}

// Editor steps are checked when the scenario is read, with the place of the fault.
TEST(EditorSteps, BadStepsAreRefusedWhenRead) {
  const fs::path file = fs::temp_directory_path() / ("mk_editor_steps_" + std::to_string(::getpid()) + ".json");
  const std::string game = (fs::path(MK_SOURCE_DIR) / "games/demo/game.json").string();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"at": 0, "setField": "crate"})", "/steps/0/setField: names \"id.key\""},
      {R"({"at": 0, "setField": "crate.tag"})", "/steps/0/value: needs \"value\""},
      {R"({"at": 0, "duplicate": "crate"})", "/steps/0/as: needs \"as\""},
      {R"({"at": 0, "undo": false})", "/steps/0/undo: must be true"},
      {R"({"at": 0, "addComponent": "crate", "type": "Teleporter"})", "/steps/0/type: unknown component type 'Teleporter'"},
      {R"({"at": 0, "scale": "crate", "by": [1, 2]})", "/steps/0/by: must be an array of 3 numbers"},
      {R"({"at": 0, "add": {"position": [0, 0, 0]}})", "/steps/0/add/id: needs \"id\""},
  };
  for (auto& [step, says] : cases) {
    std::ofstream(file, std::ios::trunc) << R"({"game": ")" << game << R"(", "scene": "story", "editing": true, "steps": [)"
                                         << step << "]}";
    try {
      loadScenario(file);
      ADD_FAILURE() << step << ": read";
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
    }
  }
  fs::remove(file);
}

}  // namespace
}  // namespace mk
