// Lists of plain values and lists of records: read from level data, refused with their place,
// copied with references into the copy, compared and described as JSON.
#include "host/level/fields.h"
#include "platform/declare.h"
#include "tests/support/harness.h"

#include "tests/support/param_names.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

// Checks lists of plain values and lists of records by putting them on a component made for the
// test. Level text goes in through a harness or straight through gameFromScene. The good scene is
// read, instantiated and written back as JSON, while each bad one must raise an InputError that
// names its place. SlideShow is the record nested in Slides, so its own list and reference are
// exercised one level down.
struct SlideShow {
  std::vector<Picture> imageSlides;
  float delay = 1;
  ObjectRef next;
  static void declare(Declare<SlideShow>& d) {
    d.field("imageSlides", &SlideShow::imageSlides).field("delay", &SlideShow::delay).field("next", &SlideShow::next);
  }
};

class Slides final : public Component {
 public:
  std::vector<std::string> captions;
  std::vector<Picture> pictures;
  std::vector<ObjectRef> targets;
  std::vector<SlideShow> imageClass;
  static void declare(Declare<Slides>& d) {
    d.field("captions", &Slides::captions)
        .field("pictures", &Slides::pictures)
        .field("targets", &Slides::targets)
        .field("imageClass", &Slides::imageClass);
  }
};

// Runs during static initialisation, so the name "Slides" is known before a test builds a scene or
// asks the registry for it.
const bool kRegistered = (registerAllClasses(), Registry::instance().add<Slides>("Slides"), true);

using testing::Harness;

// Each record omits something: the first its delay, the second its slides and its next. "show"
// refers to itself and "door" stands outside it, which gives the copy test both kinds of
// reference.
constexpr const char* kScene = R"({"name": "s", "objects": [
  {"id": "show", "components": [{"type": "Slides", "captions": ["one", "two"], "pictures": ["a.png"],
    "targets": ["show", "door"],
    "imageClass": [{"imageSlides": ["a.png", "b.png"], "next": "show"}, {"delay": 2.5}]}]},
  {"id": "door"}]})";

TEST(FieldCodec, ListsAndRecordsReadAndCopyWithReferencesIntoTheCopy) {
  Harness h(kScene);
  auto& s = h.get<Slides>("show");
  EXPECT_EQ(s.captions, (std::vector<std::string>{"one", "two"}));
  ASSERT_EQ(s.imageClass.size(), 2u);
  EXPECT_EQ(s.imageClass[0].imageSlides, (std::vector<Picture>{{"a.png"}, {"b.png"}}));
  EXPECT_FLOAT_EQ(s.imageClass[0].delay, 1);  // left out: the record's default
  EXPECT_FLOAT_EQ(s.imageClass[1].delay, 2.5f);

  SceneObject* copy = h.world().instantiate(h.obj("show"), {0, 0, 0}, Quat{1, 0, 0, 0});
  auto& c = *copy->get<Slides>();
  EXPECT_EQ(c.targets[0].get(), copy);  // into the copied tree: the copy
  // Outside the copied tree, so the copy still refers to the original door.
  EXPECT_EQ(c.targets[1].get(), h.find("door"));
  EXPECT_EQ(c.imageClass[0].next.get(), copy);
  const FieldInfo& f = *c.classInfo().field("imageClass");
  // The copy's id is spliced in because it is only known at run time. An empty list is written as
  // [] and an unset reference as null.
  EXPECT_EQ(fieldValue(f, f.address(c)),
            nlohmann::json::parse(R"([{"imageSlides": ["a.png", "b.png"], "delay": 1.0, "next": ")" + copy->id() +
                                  R"("}, {"imageSlides": [], "delay": 2.5, "next": null}])"));
  // The tolerance reaches numbers inside records: 2.50001 and 2.5 differ by 0.00001, below 0.0001.
  EXPECT_TRUE(fieldMatches(nlohmann::json::parse(R"([{"imageSlides": [], "delay": 2.50001, "next": null}])"),
                           nlohmann::json::parse(R"([{"imageSlides": [], "delay": 2.5, "next": null}])"), 1e-4));
}

// The indices follow the order of the declare calls, so reordering those breaks this test.
TEST(FieldCodec, ClassesShowAListOfRecordsWithItsFields) {
  const auto d = describeClass(*Registry::instance().find("Slides"));
  EXPECT_EQ(d["fields"][1]["type"], "list of picture");
  EXPECT_EQ(d["fields"][2]["type"], "list of object");
  EXPECT_EQ(d["fields"][3]["type"], "list of records");
  EXPECT_EQ(d["fields"][3]["fields"][0]["type"], "list of picture");
  EXPECT_EQ(d["fields"][3]["fields"][2]["name"], "next");
}

struct BadList {
  const char* component;  // the Slides component's keys after its type
  const char* pointer;
  const char* reason;
};

class FieldCodecRefuses : public ::testing::TestWithParam<BadList> {};

TEST_P(FieldCodecRefuses, NamingThePlace) {
  const BadList& c = GetParam();
  // The text stops inside the Slides component; the case's keys follow, then the closing brackets.
  const std::string scene = std::string(R"({"objects": [{"id": "a", "components": [{"type": "Slides", )") + c.component + "}]}]}";
  try {
    gameFromScene(nlohmann::json::parse(scene), "bad.json");
    FAIL() << scene << " was accepted";
  } catch (const InputError& e) {
    // The place must match exactly, the reason only in part.
    EXPECT_EQ(e.pointer, c.pointer) << e.what();
    EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.what();
  }
}

// In the case with "a.png", null and 1, the place reported is index 2, so the null at index 1 is
// accepted.
INSTANTIATE_TEST_SUITE_P(
    BadLists, FieldCodecRefuses,
    ::testing::Values(BadList{R"("captions": "one")", "/objects/0/components/0/captions", "an array, found a string"},
                      BadList{R"("pictures": ["a.png", 3])", "/objects/0/components/0/pictures/1", "must be a string"},
                      BadList{R"("targets": ["ghost"])", "/objects/0/components/0/targets/0", "unknown reference 'ghost'"},
                      BadList{R"("imageClass": [{"imageSlides": ["a.png", null, 1]}])",
                              "/objects/0/components/0/imageClass/0/imageSlides/2", "must be a string"},
                      BadList{R"("imageClass": [{"slides": []}])", "/objects/0/components/0/imageClass/0/slides",
                              "no field 'slides'"},
                      BadList{R"("imageClass": ["a.png"])", "/objects/0/components/0/imageClass/0", "an object of its fields"}),
    [](const auto& info) { return testing::wordsOf(info.param.component); });

}  // namespace
}  // namespace mk
