// The loader refuses bad level data before anything runs, naming the file and the JSON pointer.
#include "host/level/game.h"
#include "host/level/loader.h"
#include "host/level/scene_writer.h"

#include "tests/support/param_names.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

namespace mk {
namespace {

// Feeds faulty scenes to the loader's two ways in, gameFromScene with a parsed document and
// loadGame with files on disk, and requires the same refusal from both. SceneOnDisk supplies the
// files for the second way and removes them afterwards. Refusals arrive as InputError, and a load
// that returns normally where one is expected is reported as a failure on the next line. Other
// tests cover the readable place beside the pointer, the game file's own keys and scene paths,
// and, for good scenes, that objects built from text equal those built from a document.
struct BadScene {
  // Serves as failure message, test name and folder name, the last two through wordsOf, so no two
  // rows may share it.
  const char* what;
  // Must be well-formed JSON: the test parses it first, and a parse error is not the InputError it
  // catches. Broken JSON has a test of its own below.
  const char* scene;
  // Compared whole. A fault of the scene itself, such as an array at the top, is expected at "/".
  const char* pointer;
  // Searched for inside the message, so two rows may use one scene to check different parts, as
  // "unknown field" and "misspelt field" do.
  const char* reason;  // a part of the message
};

class LoaderRefuses : public ::testing::TestWithParam<BadScene> {};

// A game of one scene file holding `scene` as its text, in a folder of its own.
struct SceneOnDisk {
  // The process id keeps test processes running side by side apart: the name "odd" in process 4242
  // gives mk_loader_odd_4242. Within one process the name must differ between objects alive
  // together, or the first one destroyed would take the other's files with it.
  explicit SceneOnDisk(const std::string& scene, const std::string& name)
      : dir(std::filesystem::temp_directory_path() / ("mk_loader_" + name + "_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir);
    // Each stream is a temporary, closed at the end of its statement, so both files are complete
    // on disk before the constructor returns and a loader reads them.
    std::ofstream(dir / "game.json") << R"({"scenes": ["scene.json"]})";
    std::ofstream(dir / "scene.json") << scene;
  }
  // Runs on an early return from a failed assertion too, so a failing row leaves no folder behind.
  ~SceneOnDisk() { std::filesystem::remove_all(dir); }
  std::filesystem::path game() const { return dir / "game.json"; }
  std::filesystem::path dir;
};

// Given as a document (a tool's), or read from the file's text a value at a time (a game's scene):
// the same refusal, pointer and named place either way.
TEST_P(LoaderRefuses, NamingThePointer) {
  const BadScene& c = GetParam();
  // Carries the first refusal out of its catch block, as the measure for the second. It is never
  // read empty: if the first load throws no InputError, the test has already ended, by FAIL or by
  // the other exception.
  std::optional<InputError> given;
  try {
    // The file name is only a label here; nothing is read from disk, and the error is expected to
    // hand the label back.
    gameFromScene(nlohmann::json::parse(c.scene), "bad.json");
    // FAIL also returns from the test, so an accepted scene does not go on to the comparison with
    // an empty "given".
    FAIL() << c.what << " was accepted";
  } catch (const InputError& e) {
    EXPECT_EQ(e.file, "bad.json");
    EXPECT_EQ(e.pointer, c.pointer) << e.what();
    EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.what();
    given = e;
  }
  const SceneOnDisk disk(c.scene, testing::wordsOf(c.what));
  try {
    loadGame(disk.game());
    FAIL() << c.what << " was accepted from its file";
  } catch (const InputError& e) {
    // The loader reports a resolved path. The temporary folder may be reached through a symbolic
    // link, so the expected path is resolved the same way before comparing.
    EXPECT_EQ(e.file, std::filesystem::weakly_canonical(disk.dir / "scene.json").string());
    EXPECT_EQ(e.pointer, given->pointer);
    // Compared with the first refusal and not with the row, so the whole message must agree,
    // including what lies outside the part the row names.
    EXPECT_EQ(e.reason, given->reason);
    EXPECT_EQ(e.names, given->names);
  }
}

// Several rows fix which of two faults is reported. An unknown object key in object 0 comes before
// a duplicate id in object 1, as both are found while objects are read. A bad component field in
// object 0 comes after that duplicate, since components are filled later, so the pointer is
// /objects/1/id. With "objects" given twice, the first list holds a fault at index 0 that must not
// be reported; the expected pointer, /objects/1/colour, lies in the second list.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, LoaderRefuses,
    ::testing::Values(
        BadScene{"unknown type", R"({"objects": [{"id": "a", "components": [{"type": "Nope"}]}]})",
                 "/objects/0/components/0/type", "unknown component type 'Nope'"},
        BadScene{"unknown field", R"({"objects": [{"id": "a", "components": [{"type": "Text", "txt": "x"}]}]})",
                 "/objects/0/components/0/txt", "Text has no field 'txt'"},
        // A misspelt name is refused with the name it most likely meant.
        BadScene{"misspelt type", R"({"objects": [{"id": "a", "components": [{"type": "DoorScrpit"}]}]})",
                 "/objects/0/components/0/type", "unknown component type 'DoorScrpit' (did you mean 'DoorScript'?)"},
        BadScene{"misspelt field", R"({"objects": [{"id": "a", "components": [{"type": "Text", "txt": "x"}]}]})",
                 "/objects/0/components/0/txt", "Text has no field 'txt' (did you mean 'text'?)"},
        BadScene{"misspelt reference", R"({"objects": [{"id": "player", "components": [{"type": "Player"}]},
                 {"id": "view", "components": [{"type": "MainCamera", "player": "plaeyr"}]}]})",
                 "/objects/1/components/0/player", "unknown reference 'plaeyr' (did you mean 'player'?)"},
        BadScene{"misspelt operation", R"({"objects": [{"id": "a", "components": [{"type": "AudioSource"}, {"type": "Button",
                 "onClick": [{"target": "a", "call": "AudioSource.Paly"}]}]}]})",
                 "/objects/0/components/1/onClick/0/call", "AudioSource has no operation 'Paly' (did you mean 'Play'?)"},
        BadScene{"misspelt object key", R"({"objects": [{"id": "a", "postion": [0, 0, 0]}]})", "/objects/0/postion",
                 "unknown object key 'postion' (did you mean 'position'?)"},
        BadScene{"wrong value type", R"({"objects": [{"id": "a", "components": [{"type": "Button", "interactable": 1}]}]})",
                 "/objects/0/components/0/interactable", "must be true or false"},
        BadScene{"tag not a string", R"({"objects": [{"id": "a", "tag": 5}, {"id": "b", "name": [], "tag": "x"}]})",
                 "/objects/0/tag", "must be a string, found a number"},
        BadScene{"name not a string", R"({"objects": [{"id": "b", "name": {"x": null}}]})", "/objects/0/name",
                 "must be a string, found an object"},
        BadScene{"unknown reference", R"({"objects": [{"id": "a", "components": [{"type": "MainCamera", "player": "ghost"}]}]})",
                 "/objects/0/components/0/player", "unknown reference 'ghost'"},
        BadScene{"duplicate id", R"({"objects": [{"id": "a"}, {"id": "b", "children": [{"id": "a"}]}]})",
                 "/objects/1/children/0/id", "duplicate id 'a'"},
        // Ids are indexed once the file's objects are read, yet the first duplicate comes first as ever.
        BadScene{"duplicate id before its own later fault", R"({"objects": [{"id": "a"}, {"id": "a", "colour": 1}]})",
                 "/objects/1/id", "duplicate id 'a'"},
        BadScene{"duplicate id before a later object's fault",
                 R"({"objects": [{"id": "a"}, {"id": "b", "children": [{"id": "a"}]}, {"id": "c", "colour": 1}]})",
                 "/objects/1/children/0/id", "duplicate id 'a'"},
        BadScene{"duplicate id before a component's fault",
                 R"({"objects": [{"id": "a", "components": [{"type": "Text", "txt": 1}]}, {"id": "a"}]})", "/objects/1/id",
                 "duplicate id 'a'"},
        BadScene{"fault before a later duplicate id", R"({"objects": [{"id": "a", "colour": 1}, {"id": "a"}]})",
                 "/objects/0/colour", "unknown object key"},
        BadScene{"the first of two duplicate ids", R"({"objects": [{"id": "x"}, {"id": "y"}, {"id": "y"}, {"id": "x"}]})",
                 "/objects/2/id", "duplicate id 'y'"},
        BadScene{"missing id", R"({"objects": [{"tag": "Player"}]})", "/objects/0/id", "needs a non-empty string"},
        BadScene{"unknown object key", R"({"objects": [{"id": "a", "colour": 1}]})", "/objects/0/colour", "unknown object key"},
        BadScene{"bad position", R"({"objects": [{"id": "a", "position": [1, 2]}]})", "/objects/0/position", "[x, y, z]"},
        BadScene{"unknown look key", R"({"objects": [{"id": "a", "look": {"colour": [1, 0, 0, 1]}}]})", "/objects/0/look/colour",
                 "unknown look key 'colour'"},
        BadScene{"look colour of three", R"({"objects": [{"id": "a", "look": {"color": [1, 0, 0]}}]})", "/objects/0/look/color",
                 "[r, g, b, a]"},
        BadScene{"hidden not a flag", R"({"objects": [{"id": "a", "look": {"hidden": 1}}]})", "/objects/0/look/hidden",
                 "true or false"},
        BadScene{"label not a text", R"({"objects": [{"id": "a", "look": {"label": 3}}]})", "/objects/0/look/label",
                 "must be a text"},
        BadScene{"rect of strings", R"({"objects": [{"id": "a", "rect": ["0", 0, 10, 10]}]})", "/objects/0/rect",
                 "[x, y, width, height]"},
        BadScene{"two collider shapes", R"({"objects": [{"id": "a", "collider": {"box": [1, 1, 1], "sphere": 1}}]})",
                 "/objects/0/collider", "exactly one"},
        BadScene{"unknown layer", R"({"objects": [{"id": "a", "layer": "Water"}]})", "/objects/0/layer", "unknown layer"},
        BadScene{"listener operation", R"({"objects": [{"id": "a", "components": [{"type": "Button",
                 "onClick": [{"target": "a", "call": "Button.Explode"}]}]}]})",
                 "/objects/0/components/0/onClick/0/call", "no operation 'Explode'"},
        BadScene{"listener class not on target", R"({"objects": [{"id": "a", "components": [{"type": "Button",
                 "onClick": [{"target": "a", "call": "Animator.SetTrigger"}]}]}]})",
                 "/objects/0/components/0/onClick/0/call", "has no Animator component"},
        BadScene{"animator event delay below zero", R"({"objects": [{"id": "a", "components": [{"type": "Enemy", "deadBody": "b"}]},
                 {"id": "b"}, {"id": "c", "components": [{"type": "Animator", "events": [{"trigger": "x", "after": -1, "call": "Animator.SetTrigger"}]}]}]})",
                 "/objects/2/components/0/events/0/after", "0 or more"},
        BadScene{"scene not an object", R"([{"id": "a"}])", "/", "a scene file is an object"},
        BadScene{"unknown scene key", R"({"objects": [], "colour": 1})", "/colour", "unknown key 'colour'"},
        BadScene{"objects not an array", R"({"objects": {"id": "a"}})", "/objects", "must be an array"},
        BadScene{"a child not an object", R"({"objects": [{"id": "a", "children": [3]}]})", "/objects/0/children/0",
                 "must be a JSON object"},
        BadScene{"children not an array", R"({"objects": [{"id": "a", "children": {"id": "b"}}]})", "/objects/0/children",
                 "must be an array of objects"},
        // A key given twice keeps its last value.
        BadScene{"objects given twice",
                 R"({"objects": [{"id": "q", "colour": 1}], "objects": [{"id": "a"}, {"id": "b", "colour": 1}]})",
                 "/objects/1/colour", "unknown object key"},
        BadScene{"children given twice",
                 R"({"objects": [{"id": "a", "children": [{"id": "x"}], "children": [{"id": "b", "colour": 1}]}]})",
                 "/objects/0/children/0/colour", "unknown object key"},
        // Filled after the whole scene was read: its place is named through parents long read.
        BadScene{"a component's field under plain parents", R"({"objects": [{"id": "hall", "children": [{"id": "lamp"},
                 {"id": "door", "components": [{"type": "Text", "isLoked": true}]}, {"id": "key"}]}, {"id": "yard"}]})",
                 "/objects/0/children/1/components/0/isLoked", "Text has no field 'isLoked'"}),
    [](const auto& info) { return testing::wordsOf(info.param.what); });

// An author finds the fault by the ids on its way; the JSON pointer stays beside them.
TEST(Loader, RefusalNamesTheObjectsOnItsWay) {
  // The fault sits in the second object, so a place that named the first one, or ignored the
  // index, would show.
  const auto scene = nlohmann::json::parse(R"({"objects": [
    {"id": "key"},
    {"id": "door", "components": [{"type": "Text", "isLoked": true}]}]})");
  try {
    gameFromScene(scene, "level.json");
    FAIL();
  } catch (const InputError& e) {
    EXPECT_EQ(e.pointer, "/objects/1/components/0/isLoked");
    // The whole message is compared: file, pointer, named place, reason. Index 1 turns into
    // objects[door] by the object's id, and component 0 into components[Text] by its type. The end
    // matters as well: no "did you mean" follows, unlike for 'txt'.
    EXPECT_EQ(
        std::string(e.what()),
        "level.json at /objects/1/components/0/isLoked (objects[door]/components[Text]/isLoked): Text has no field 'isLoked'");
  }
}

TEST(Loader, NamedPlaceKeepsIndexesWhereThereIsNoName) {
  // The loader would refuse this scene for its one-number colour and its missing id. That does not
  // matter here, because namedPlace is called directly on the document.
  const auto scene = nlohmann::json::parse(R"({"objects": [
    {"id": "hall", "children": [{"id": "lamp", "look": {"color": [1]}}, {"tag": "x"}, {"id": "a/b"}]}]})");
  struct Case {
    const char* pointer;
    const char* names;
  };
  // Child 0 has an id and becomes children[lamp]. Child 1 has none, child 2's "a/b" holds the
  // slash that separates steps, and child 9 is past the end of three, so these keep their index. A
  // pointer that passes no named element gives an empty string, so the caller has nothing to add
  // beside the pointer.
  for (const Case& c :
       {Case{"/objects/0/children/0/look/color", "objects[hall]/children[lamp]/look/color"},
        Case{"/objects/0/children/1/id", "objects[hall]/children/1/id"},
        Case{"/objects/0/children/2/id", "objects[hall]/children/2/id"},
        Case{"/objects/0/children/9", "objects[hall]/children/9"}, Case{"/objects", ""}, Case{"/name", ""}, Case{"/", ""}})
    EXPECT_EQ(namedPlace(scene, c.pointer), c.names) << c.pointer;
}

TEST(Loader, GameRefusesAScenePathOutsideItsFolderAndNamesBrokenJson) {
  const test::ScratchDir dir("mk_loader");
  std::filesystem::create_directories(dir / "scenes");
  // No file elsewhere.json is written, and the reason checked below is about leaving the folder,
  // so the path itself must be refused and not merely fail to open.
  std::ofstream(dir / "outside.json") << R"({"scenes": ["../elsewhere.json"]})";
  try {
    loadGame(dir / "outside.json");
    FAIL();
  } catch (const InputError& e) {
    EXPECT_EQ(e.pointer, "/scenes/0");
    EXPECT_NE(e.reason.find("leaves the game's folder"), std::string::npos);
  }
  std::ofstream(dir / "game.json") << R"({"scenes": ["scenes/a.json"]})";
  // The comma before the closing brace is the fault. The line feed ahead of it puts it on the
  // second line, which the message must say.
  std::ofstream(dir / "scenes/a.json") << "{\"objects\": [\n  {\"id\": \"a\",}\n]}";
  try {
    loadGame(dir / "game.json");
    FAIL();
  } catch (const InputError& e) {
    // The scene file must be named, not the game.json that lists it. Only a part is matched,
    // because the scratch folder's path varies.
    EXPECT_NE(e.file.find("a.json"), std::string::npos);
    EXPECT_NE(e.reason.find("line 2"), std::string::npos) << e.what();
  }
}

// The game file's settings are the ones the game reads, each of its kind: a misspelt one is refused
// with the one meant and the list of all of them.
TEST(Loader, GameRefusesASettingItDoesNotReadNamingTheOneMeant) {
  const test::ScratchDir dir("mk_loader_settings");
  // A valid, empty scene shared by all the cases, so a refusal can only come from the game file.
  std::ofstream(dir / "scene.json") << R"({"objects": []})";
  struct Case {
    const char* game;
    const char* pointer;
    const char* reason;
  };
  for (const Case& c : {
           Case{R"({"settings": {"privacyPolicyAdress": "https://example.org/p"}, "scenes": ["scene.json"]})",
                "/settings/privacyPolicyAdress",
                "unknown setting 'privacyPolicyAdress' (did you mean 'privacyPolicyAddress'?) (the settings are "
                "storePageAddress, privacyPolicyAddress, termsAddress, adGameId, adTestMode, queriesHitTriggers)"},
           Case{R"({"settings": {"adTestMode": "yes"}, "scenes": ["scene.json"]})", "/settings/adTestMode",
                "must be true or false, found a string"},
           Case{R"({"settings": {"termsAddress": "file:///etc/passwd"}, "scenes": ["scene.json"]})", "/settings/termsAddress",
                "an address setting is an http:// or https:// address"},
           Case{R"({"scene": ["scene.json"]})", "/scene", "unknown key 'scene' (did you mean 'scenes'?)"},
       }) {
    // Each case replaces the previous game file in the same folder, and the temporary stream
    // closes it before loadGame runs.
    std::ofstream(dir / "game.json", std::ios::trunc) << c.game;
    try {
      loadGame(dir / "game.json");
      // Unlike FAIL, this does not return, so the remaining cases still run after one was wrongly
      // accepted.
      ADD_FAILURE() << c.game << " was accepted";
    } catch (const InputError& e) {
      EXPECT_EQ(e.pointer, c.pointer) << e.what();
      // The first case spells out the full list of settings in its reason, so adding, renaming or
      // reordering a setting means changing that text too.
      EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.what();
    }
  }
}

// A game's scenes are read from their text a value at a time; built from their documents, every
// object comes out the same, keys given twice and components under plain parents included.
TEST(Loader, ReadFromItsTextASceneIsTheSameAsFromItsDocument) {
  // Puts the hard cases in one scene: "tag", "children" and "text" given twice, where the last
  // must win and the child "gone" must vanish; components on an object whose parent has none; and
  // a button in one root that calls an object under another.
  const SceneOnDisk odd(R"({"name": "odd", "objects": [
    {"id": "hall", "tag": "x", "tag": "Player", "children": [{"id": "gone"}], "children": [
      {"id": "lamp", "position": [1, 2, 3]},
      {"id": "door", "components": [{"type": "Text", "text": "a", "text": "b"}, {"type": "AudioSource"}], "children": [{"id": "knob", "name": "Knob"}]}]},
    {"id": "yard", "active": false, "components": [{"type": "Button", "onClick": [{"target": "door", "call": "AudioSource.Play"}]}]}]})",
                        "odd");
  for (const std::filesystem::path& file : {std::filesystem::path(MK_SOURCE_DIR) / "games/demo/game.json", odd.game()}) {
    const auto game = loadGame(file);
    // The built scenes are looked up by the index of their file in the game's list, so the two
    // must stay in step.
    for (std::size_t i = 0; i < game->scenes.size(); ++i) {
      const SceneFile& s = game->scenes[i];
      // Shows that the scene really came from its text. Had it been given as a document, the
      // comparison below would set two document builds side by side and prove nothing.
      ASSERT_TRUE(s.text && !s.given) << s.path;
      // The second build, from the same file parsed whole, is what the first is measured against.
      const BuiltScene fromDocument(readJsonFile(s.path), s.path.string());
      const auto& fromText = game->built.at(i)->roots();
      // Must stop the test on a mismatch, because the loop below indexes both lists with one
      // counter and would run past the shorter one.
      ASSERT_EQ(fromText.size(), fromDocument.roots().size()) << s.path;
      // States are compared as dumped text, which is stricter than comparing values: 1 and 1.0 are
      // equal as json numbers but are written differently.
      for (std::size_t k = 0; k < fromText.size(); ++k)
        EXPECT_EQ(objectState(*fromText[k]).dump(), objectState(*fromDocument.roots()[k]).dump()) << s.path;
      // What the rest of the host reads is the file's document.
      EXPECT_EQ(*s.document(), readJsonFile(s.path)) << s.path;
    }
  }
}

// The counterpart to the refusals: a rule made too strict for real level data shows up here as an
// exception.
TEST(Loader, DemoGameIsValid) { EXPECT_NO_THROW(loadGame(std::filesystem::path(MK_SOURCE_DIR) / "games/demo/game.json")); }

}  // namespace
}  // namespace mk
