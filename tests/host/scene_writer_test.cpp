// The scene writer: a scene written back reads as the same scene, keeps the file's keys and order
// where nothing changed, and never touches a file it refuses.
#include "host/level/fields.h"
#include "host/level/loader.h"
#include "host/level/scene_writer.h"
#include "platform/ui.h"
#include "tests/support/harness.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace mk {
namespace {

using nlohmann::ordered_json;
using testing::Harness;

const std::filesystem::path kDemo = std::filesystem::path(MK_SOURCE_DIR) / "games/demo/game.json";

// Goes through text because ordered_json and nlohmann::json are different types. The result keeps
// its keys sorted, so the file's order is lost here: fit for building a scene or comparing values,
// not for checking order.
nlohmann::json plain(const ordered_json& j) { return nlohmann::json::parse(j.dump()); }

// Field for field, numbers within float rounding (a rotation goes through Euler degrees).
void expectSameScene(const std::vector<SceneObject*>& a, const std::vector<SceneObject*>& b, const std::string& scene) {
  // The sizes must agree before b[i] is read below. A fatal assertion leaves only this helper, so
  // the calling test still goes on to its next scene.
  ASSERT_EQ(a.size(), b.size()) << scene;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Roots are paired by position: the same objects in another order count as a difference.
    const auto x = plain(objectState(*a[i])), y = plain(objectState(*b[i]));
    EXPECT_TRUE(fieldMatches(x, y, 1e-3)) << scene << "\n" << x.dump() << "\n" << y.dump();
  }
}

TEST(SceneWriter, EveryDemoSceneWritesBackAsItsOwnFile) {
  const auto game = loadGame(kDemo);
  for (auto& s : game->scenes) {
    const ordered_json original = readOrderedJsonFile(s.path);
    BuiltScene loaded(plain(original), s.path.string());
    const ordered_json written = writeScene(original, loaded.roots(), s.path.string());
    // Both sides are compact dumps, so the file's spacing plays no part, while a moved, added or
    // dropped key shows up as a text difference.
    EXPECT_EQ(written.dump(), original.dump()) << s.path;  // every key, in the file's order
    BuiltScene again(plain(written), s.path.string());
    expectSameScene(loaded.roots(), again.roots(), s.name);
  }
}

TEST(SceneWriter, EveryDemoScenePlayedAndMovedReadsBackTheSame) {
  const auto game = loadGame(kDemo);
  for (auto& s : game->scenes) {
    auto h = Harness::fromGame(kDemo.string(), s.name);
    h->frames(30);  // creation hooks and a few frames change fields
    // front() needs a non-empty list, so each demo scene must have at least one root.
    SceneObject& first = *h->world().roots().front();
    first.setLocalPosition(first.localPosition() + Vec3{1, 0, 0});
    first.setLocalRotation(eulerDegrees({10, 20, 30}) * first.localRotation());
    const ordered_json original = readOrderedJsonFile(s.path);
    const ordered_json written = writeScene(original, h->world().roots(), s.path.string());
    BuiltScene again(plain(written), s.path.string());
    // The reference is the live world and not the file: what play and the two moves changed must
    // survive the trip.
    expectSameScene(h->world().roots(), again.roots(), s.name);
  }
}

TEST(SceneWriter, ChangesOnlyWhatChangedAndAddsNewObjectsWithTheirNonDefaults) {
  const ordered_json original = ordered_json::parse(R"({"objects": [
    {"id": "t", "position": [1, 2, 3], "components": [{"type": "Text", "text": "a"}, {"type": "Button", "interactable": true}]},
    {"id": "u", "tag": "Usable", "components": [{"type": "Text"}]}], "name": "s"})");
  Harness h(original.dump());
  h.get<Text>("t").setText("b");
  h.obj("u").setActive(false);
  // Cloned after setText, so the copy carries "b" as well.
  h.world().instantiate(h.obj("t"), {0, 5, 0}, Quat{1, 0, 0, 0});
  const ordered_json w = writeScene(original, h.world().roots());
  // The match is on exact text. "t" keeps its whole numbers and its explicit interactable; the new
  // "t#1" is written with 0.0-style numbers and a bare Button, its interactable being left out as
  // a default. The new "active" key of "u" follows the keys it already had.
  EXPECT_EQ(w.dump(), ordered_json::parse(R"({"objects": [
    {"id": "t", "position": [1, 2, 3], "components": [{"type": "Text", "text": "b"}, {"type": "Button", "interactable": true}]},
    {"id": "u", "tag": "Usable", "components": [{"type": "Text"}], "active": false},
    {"id": "t#1", "name": "t", "position": [0.0, 5.0, 0.0], "components": [{"type": "Text", "text": "b"}, {"type": "Button"}]}],
    "name": "s"})")
                          .dump());
}

// Binary mode keeps line endings as they are on disk. A file that can't be opened yields an empty
// string, the same as an empty file.
std::string bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(SceneWriter, SavesOnlyWhenChangedAndLeavesARefusedFileAsItWas) {
  const test::ScratchDir dir("mk_scene_writer");
  const auto file = dir / "s.json";
  const std::string text = R"({ "name": "s", "objects": [ { "id": "t", "components": [ { "type": "Text", "text": "a" } ] } ] })";
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before it is read below.
  std::ofstream(file) << text;
  BuiltScene loaded(readJsonFile(file), file.string());
  EXPECT_FALSE(saveScene(file, loaded.roots()));
  EXPECT_EQ(bytes(file), text);  // unchanged: not even reformatted

  loaded.roots()[0]->setName("title");
  EXPECT_TRUE(saveScene(file, loaded.roots()));
  BuiltScene saved(readJsonFile(file), file.string());
  EXPECT_EQ(saved.roots()[0]->name(), "title");

  for (const char* refused :
       {R"({"objects": [ {"id": "t",} ]})", R"({"objects": [{"id": "t", "components": [{"type": "Nope"}]}]})"}) {
    std::ofstream(file, std::ios::trunc) << refused;
    // The scene in memory is still valid, so the refusal has to come from the file on disk: the
    // first text is not JSON (a trailing comma), the second parses but names an unknown component
    // type.
    EXPECT_THROW(saveScene(file, loaded.roots()), InputError);
    EXPECT_EQ(bytes(file), refused);
  }
}

}  // namespace
}  // namespace mk
