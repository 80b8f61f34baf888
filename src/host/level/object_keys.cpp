/*
 * Ties each key of an object in level data to the functions that read, write, default, copy and
 * describe it, as rows of one constant table. A read function checks the value first, reports a
 * fault through KeyRefusal, whose fail never returns, and only then changes the object. State and
 * fallback give JSON that can be compared, which lets a writer leave out a key that holds its
 * default. The schema functions state the same limits as the readers, so a change to what a key
 * accepts usually belongs in both.
 */
#include "host/level/object_keys.h"

#include "host/level/bookkeeping.h"
#include "host/level/lint_rules.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/types.h"

#include <fmt/format.h>
#include <glm/gtx/euler_angles.hpp>

#include <algorithm>
#include <memory>

namespace mk {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// ---------------------------------------------------------------------------------------------
// Reading

std::string_view text(const LevelValue& v, const KeyRefusal& refuse) {
  // fail does not return, so string() below is reached only for a string. The view it gives points
  // into the level data, and callers that keep the text copy it into a std::string.
  if (!v.isString()) refuse.fail("", fmt::format("must be a string, found {}", v.kind()));
  return v.string();
}

// An empty pointer blames the key itself. A vector nested in a key, such as a collider's center,
// passes its own step so that the refusal names the inner place.
Vec3 vec3(const LevelValue& v, const KeyRefusal& refuse, const std::string& pointer = {}) {
  // The order of the tests matters: items are indexed only once the value is known to be an array
  // of three. A wrong array is shown whole and anything else by its kind, so [1, 2] is reported
  // with its contents and a string only as a string.
  if (!v.isArray() || v.size() != 3 || !v[0].fitsFloat() || !v[1].fitsFloat() || !v[2].fitsFloat())
    refuse.fail(pointer, fmt::format("must be [x, y, z] numbers, found {}", v.isArray() ? v.dump() : v.kind()));
  return {v[0].toFloat(), v[1].toFloat(), v[2].toFloat()};
}

// Only checks, and returns nothing: it serves keys whose values are not stored on the object.
// `what` completes the sentence "must be ...".
void numbers(const LevelValue& v, std::size_t n, const KeyRefusal& refuse, const std::string& pointer, const char* what) {
  bool fit = v.isArray() && v.size() == n;
  // Once false, fit stays false, so one bad item spoils the whole array whatever follows it.
  if (fit) v.forEachItem([&fit](std::size_t, const LevelValue& x) { fit = fit && x.fitsFloat(); });
  if (!fit) refuse.fail(pointer, fmt::format("must be {}, found {}", what, v.kind()));
}

// Builds a new collider from the level data and hands it to the caller only when the whole value
// is accepted. A refusal on the way leaves the object's present collider as it was.
std::unique_ptr<Collider> collider(const LevelValue& c, const KeyRefusal& refuse) {
  if (!c.isObject()) refuse.fail("", "a collider is an object with \"box\", \"sphere\" or \"capsule\"");
  auto col = std::make_unique<Collider>();
  // Counts shape keys, since each one overwrites the shape set before it. A key given twice
  // arrives once, with its last value, so it adds one.
  int shapes = 0;
  c.forEachMember([&](std::string_view k, const LevelValue& v) {
    const std::string p = pointerStep(k);
    if (k == "box") {
      col->setShape(Shape::Box);
      col->setSize(vec3(v, refuse, p));
      ++shapes;
    } else if (k == "sphere") {
      // fitsFloat comes first because number() may be asked only of a number. A radius of 0 is
      // refused like a negative one.
      if (!v.fitsFloat() || v.number() <= 0) refuse.fail(p, "the sphere radius must be a positive number");
      col->setShape(Shape::Sphere);
      col->setRadius(v.toFloat());
      ++shapes;
    } else if (k == "capsule") {
      // find gives nothing for a value that is not an object, so looking both keys up before the
      // isObject test does no harm. The values are read only after the refusal below has been
      // passed.
      const auto radius = v.find("radius"), height = v.find("height");
      if (!v.isObject() || !radius || !height || !radius->fitsFloat() || !height->fitsFloat())
        refuse.fail(p, "a capsule is {\"radius\": number, \"height\": number}");
      col->setShape(Shape::Capsule);
      col->setRadius(radius->toFloat());
      col->setHeight(height->toFloat());
      ++shapes;
    } else if (k == "center") {
      col->setCenter(vec3(v, refuse, p));
    } else if (k == "trigger" || k == "enabled") {
      if (!v.isBoolean()) refuse.fail(p, "must be true or false");
      k == "trigger" ? col->setTrigger(v.boolean()) : col->setEnabled(v.boolean());
    } else {
      refuse.fail(p, fmt::format("unknown collider key '{}'", k));
    }
  });
  // {"center": [0, 0, 0]} counts 0 shapes, and a box together with a sphere counts 2; both are
  // refused. The test has to wait until all members have been seen.
  if (shapes != 1) refuse.fail("", "a collider has exactly one of \"box\", \"sphere\" or \"capsule\"");
  return col;
}

// How the viewer draws the object; the host itself keeps nothing of it.
void checkLook(const LevelValue& v, const KeyRefusal& refuse) {
  // An empty object passes, as each look key may be left out; a key outside the three is refused,
  // so that a misspelt one does not go unnoticed.
  if (!v.isObject()) refuse.fail("", "must be {\"color\": [r, g, b, a], \"hidden\": bool, \"label\": text}");
  v.forEachMember([&](std::string_view k, const LevelValue& x) {
    if (k == "color") numbers(x, 4, refuse, "/color", "[r, g, b, a] numbers");
    else if (k == "hidden") {
      if (!x.isBoolean()) refuse.fail("/hidden", "must be true or false");
    } else if (k == "label") {
      if (!x.isString()) refuse.fail("/label", "must be a text");
    } else refuse.fail(pointerStep(k), fmt::format("unknown look key '{}' (color, hidden or label)", k));
  });
}

// {"ignore": ["no-volume", ...]}: the warnings of `check` the object means to have.
void checkLint(const LevelValue& v, const KeyRefusal& refuse) {
  // Both {} and an empty ignore list pass. Rule names are checked here, while reading, so a
  // misspelt one is refused instead of quietly ignoring nothing.
  if (!v.isObject()) refuse.fail("", "must be {\"ignore\": [rule names]}");
  v.forEachMember([&](std::string_view k, const LevelValue& x) {
    if (k != "ignore") refuse.fail(pointerStep(k), fmt::format("unknown lint key '{}' (ignore)", k));
    if (!x.isArray()) refuse.fail("/ignore", "must be an array of rule names");
    const auto& rules = lintRules();
    x.forEachItem([&](std::size_t i, const LevelValue& name) {
      // isString must come before string(), which does not check the kind of a value in a parsed
      // text. The comparison is by content and exact in case, and the pointer counts from 0, so a
      // bad third name is told at /ignore/2.
      if (!name.isString() || std::none_of(rules.begin(), rules.end(), [&](const LintRule& r) { return name.string() == r.name; }))
        refuse.fail(fmt::format("/ignore/{}", i), "not a rule of `missionkit check` (docs/level-data.md lists them)");
    });
  });
}

// ---------------------------------------------------------------------------------------------
// Writing

ordered_json vec3Json(Vec3 v) { return {floatJson(v.x), floatJson(v.y), floatJson(v.z)}; }

// The level data's rotation: Euler degrees about z, then x, then y.
ordered_json eulerOf(Quat q) {
  float y = 0, x = 0, z = 0;
  // glm splits the matrix into a turn about y times one about x times one about z, so the z turn
  // acts first, and hands the angles out in that order, in radians. They are put back as x, y, z
  // below, so a quarter turn about y becomes roughly [0, 90, 0].
  glm::extractEulerAngleYXZ(glm::mat4_cast(q), y, x, z);
  return vec3Json(glm::degrees(Vec3{x, y, z}));
}

// Gives a collider in the form collider() reads: one shape key, then the three settings, which are
// written even when they hold their defaults.
ordered_json colliderState(const Collider* c) {
  // JSON null stands for no collider and equals what none() returns as the fallback, so the key is
  // left out.
  if (!c) return nullptr;
  ordered_json j;
  switch (c->shape()) {
    case Shape::Box: j["box"] = vec3Json(c->size()); break;
    case Shape::Sphere: j["sphere"] = floatJson(c->radius()); break;
    case Shape::Capsule: j["capsule"] = {{"radius", floatJson(c->radius())}, {"height", floatJson(c->height())}}; break;
  }
  j["center"] = vec3Json(c->center());
  j["trigger"] = c->trigger();
  j["enabled"] = c->enabled();
  return j;
}

// These lists must stay above kKeys, whose rows copy them. Statics of one file are set up from top
// to bottom, so below it they would be read before they were built.
const std::vector<std::string_view> kLayers(kLayerNames.begin(), kLayerNames.end());
const std::vector<std::string_view> kBodies(Body::kKindNames.begin(), Body::kKindNames.end());

// The fallback for collider and body: an object without the key has neither, and their state
// functions say null for that too.
ordered_json none(const std::string&) { return nullptr; }

// ---------------------------------------------------------------------------------------------
// The schema of each key

ordered_json def(const char* name) { return {{"$ref", fmt::format("#/$defs/{}", name)}}; }
ordered_json numbersSchema(std::size_t n, const char* what) {
  // nlohmann turns a braced list of pairs that each start with a string into an object. The double
  // braces around "type" and "number" are needed for this; with single ones the result would be an
  // array of two strings. Equal minItems and maxItems fix the length at n.
  return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", n}, {"maxItems", n}, {"description", what}};
}

ordered_json idSchema() {
  return {{"type", "string"},
          {"minLength", 1},
          {"maxLength", kMaxIdBytes},
          {"description", "unique in the scene; references name objects by it"}};
}
ordered_json nameSchema() { return {{"type", "string"}}; }
// The default given here and the tag row's fallback both spell out "Untagged", so they have to be
// changed together.
ordered_json tagSchema() {
  return {{"type", "string"},
          {"default", "Untagged"},
          {"description", "what tag searches and trigger tests see (\"Player\", \"Door\", \"Objective\", ...)"}};
}
// The choices and the default come from kLayerNames, the table the layer row's reader looks names
// up in, so the schema follows it without a change here.
ordered_json layerSchema() { return {{"enum", kLayerNames.list()}, {"default", kLayerNames[Layer::Default]}}; }
ordered_json activeSchema() {
  return {
      {"type", "boolean"}, {"default", true}, {"description", "an inactive object's components start when it is first activated"}};
}
ordered_json positionSchema() { return numbersSchema(3, "local position [x, y, z]"); }
ordered_json rotationSchema() {
  return numbersSchema(3, "local rotation, Euler degrees [x, y, z] (applied about z, then x, then y)");
}
ordered_json colliderSchema() { return def("collider"); }
// No default is given, because leaving the key out means having no body, which is not one of the
// names.
ordered_json bodySchema() { return {{"enum", Body::kKindNames.list()}}; }
ordered_json componentsSchema() { return {{"type", "array"}, {"items", def("component")}}; }
// The reference lets an object's description contain itself, so children can nest to any depth
// without being written out.
ordered_json childrenSchema() { return {{"type", "array"}, {"items", def("object")}}; }
ordered_json lookSchema() {
  return {
      {"type", "object"},
      {"description", "for the viewer only: the solid's (or a retained UI element's) colour, hidden, a label over the object"},
      {"properties", {{"color", def("colour")}, {"hidden", {{"type", "boolean"}}}, {"label", {{"type", "string"}}}}},
      {"additionalProperties", false}};
}
ordered_json rectSchema() {
  return numbersSchema(
      4,
      "for the viewer only: [x, y, width, height] of a retained UI element or a coloured panel, screen pixels from the top-left");
}
ordered_json lintSchema() {
  // Starts as an array, so that an empty rule table would still give a list and not null. The
  // names come from lintRules(), as in checkLint, so the schema and the reader accept the same
  // ones.
  ordered_json names = ordered_json::array();
  for (const LintRule& r : lintRules()) names.push_back(r.name);
  return {{"type", "object"},
          {"description", "for `missionkit check`: the warnings this object means to have, by rule name"},
          {"properties", {{"ignore", {{"type", "array"}, {"items", {{"enum", std::move(names)}}}}}}},
          {"additionalProperties", false}};
}

// Rows are filled by position: name, edit, widget, section, choices, then the functions schema,
// read, state, fallback and copy. Of these only schema is set in each row; the other four can be
// null, so callers test them before calling. A name's fallback is the object's id, so an object
// with id "door1" that is also named "door1" needs no name key. The order of rows is the order in
// which missing keys are written.
const std::vector<ObjectKey> kKeys = {
    {"id",
     KeyEdit::Shape,
     KeyWidget::None,
     "",
     {},
     idSchema,
     nullptr,
     [](const SceneObject& o) { return ordered_json(o.id()); },
     [](const std::string& id) { return ordered_json(id); },
     nullptr},
    {"name",
     KeyEdit::Live,
     KeyWidget::Text,
     "",
     {},
     nameSchema,
     [](const LevelValue& v, SceneObject& o, const KeyRefusal& r, bool) { o.setName(std::string(text(v, r))); },
     [](const SceneObject& o) { return ordered_json(o.name()); },
     [](const std::string& id) { return ordered_json(id); },
     [](const SceneObject& from, SceneObject& to) { to.setName(from.name()); }},
    {"tag",
     KeyEdit::Live,
     KeyWidget::Text,
     "",
     {},
     tagSchema,
     [](const LevelValue& v, SceneObject& o, const KeyRefusal& r, bool) { o.setTag(std::string(text(v, r))); },
     [](const SceneObject& o) { return ordered_json(o.tag()); },
     [](const std::string&) { return ordered_json("Untagged"); },
     [](const SceneObject& from, SceneObject& to) { to.setTag(from.tag()); }},
    {"layer", KeyEdit::Live, KeyWidget::Choice, "", kLayers, layerSchema,
     [](const LevelValue& v, SceneObject& o, const KeyRefusal& r, bool) {
       const std::string_view l = text(v, r);
       // The result is tested before it is used, so an unknown name leaves the object's layer
       // unchanged.
       const auto layer = kLayerNames.find(l);
       if (!layer) r.fail("", fmt::format("unknown layer '{}' (Default or IgnoreRaycast)", l));
       o.setLayer(*layer);
     },
     [](const SceneObject& o) { return ordered_json(kLayerNames[o.layer()]); },
     [](const std::string&) { return ordered_json(kLayerNames[Layer::Default]); },
     [](const SceneObject& from, SceneObject& to) { to.setLayer(from.layer()); }},
    {"active",
     KeyEdit::Live,
     KeyWidget::Toggle,
     "",
     {},
     activeSchema,
     [](const LevelValue& v, SceneObject& o, const KeyRefusal& r, bool live) {
       if (!v.isBoolean()) r.fail("", "must be true or false");
       // An object being edited goes through setActive. One being built, like the copy made
       // further down, only has its own flag set through Bookkeeping. State reads activeSelf, the
       // object's own flag, to match.
       if (live) o.setActive(v.boolean());
       else Bookkeeping::initActiveSelf(o, v.boolean());
     },
     [](const SceneObject& o) { return ordered_json(o.activeSelf()); },
     [](const std::string&) { return ordered_json(true); },
     [](const SceneObject& from, SceneObject& to) { Bookkeeping::initActiveSelf(to, from.activeSelf()); }},
    {"position",
     KeyEdit::Live,
     KeyWidget::Vector,
     "",
     {},
     positionSchema,
     [](const LevelValue& v, SceneObject& o, const KeyRefusal& r, bool) { o.setLocalPosition(vec3(v, r)); },
     [](const SceneObject& o) { return vec3Json(o.localPosition()); },
     [](const std::string&) { return vec3Json(Vec3{0}); },
     [](const SceneObject& from, SceneObject& to) { to.setLocalPosition(from.localPosition()); }},
    // Compared as a rotation, written as Euler degrees: the same turn has more than one spelling.
    {"rotation",
     KeyEdit::Live,
     KeyWidget::Vector,
     "",
     {},
     rotationSchema,
     [](const LevelValue& v, SceneObject& o, const KeyRefusal& r, bool) { o.setLocalRotation(eulerDegrees(vec3(v, r))); },
     [](const SceneObject& o) { return eulerOf(o.localRotation()); },
     [](const std::string&) { return vec3Json(Vec3{0}); },
     [](const SceneObject& from, SceneObject& to) { to.setLocalRotation(from.localRotation()); }},
    {"collider",
     KeyEdit::LevelData,
     KeyWidget::Collider,
     "Collider and body",
     {},
     colliderSchema,
     [](const LevelValue& v, SceneObject& o, const KeyRefusal& r, bool) { o.setCollider(collider(v, r)); },
     [](const SceneObject& o) { return colliderState(o.collider()); },
     none,
     [](const SceneObject& from, SceneObject& to) {
       // The copy gets a Collider of its own, so later changes to one object do not reach the
       // other. When the original has none, the target is left as it is, not cleared.
       if (from.collider()) to.setCollider(std::make_unique<Collider>(*from.collider()));
     }},
    {"body", KeyEdit::LevelData, KeyWidget::Body, "Collider and body", kBodies, bodySchema,
     [](const LevelValue& v, SceneObject& o, const KeyRefusal& r, bool) {
       const std::string_view b = text(v, r);
       const auto kind = Body::kKindNames.find(b);
       if (!kind) r.fail("", fmt::format("unknown body '{}' (kinematic or dynamic)", b));
       // The body is made only after its kind is known, and the object then takes ownership of it.
       auto body = std::make_unique<Body>();
       body->setKind(*kind);
       o.setBody(std::move(body));
     },
     [](const SceneObject& o) { return o.body() ? ordered_json(Body::kKindNames[o.body()->kind()]) : ordered_json(nullptr); }, none,
     [](const SceneObject& from, SceneObject& to) {
       // As with the collider, the copy owns a separate Body, and an original without one changes
       // nothing.
       if (from.body()) to.setBody(std::make_unique<Body>(*from.body()));
     }},
    {"components", KeyEdit::Shape, KeyWidget::None, "", {}, componentsSchema, nullptr, nullptr, nullptr, nullptr},
    {"children", KeyEdit::Shape, KeyWidget::None, "", {}, childrenSchema, nullptr, nullptr, nullptr, nullptr},
    {"look",
     KeyEdit::LevelData,
     KeyWidget::Look,
     "Look",
     {},
     lookSchema,
     [](const LevelValue& v, SceneObject&, const KeyRefusal& r, bool) { checkLook(v, r); },
     nullptr,
     nullptr,
     nullptr},
    {"rect",
     KeyEdit::LevelData,
     KeyWidget::Rect,
     "Look",
     {},
     rectSchema,
     [](const LevelValue& v, SceneObject&, const KeyRefusal& r, bool) {
       // Checks the shape of the value and stores nothing, as in the look and lint rows. Their
       // state is null, which tells the writer to keep what the file gave.
       numbers(v, 4, r, "", "[x, y, width, height] in screen pixels");
     },
     nullptr,
     nullptr,
     nullptr},
    {"lint",
     KeyEdit::LevelData,
     KeyWidget::None,
     "",
     {},
     lintSchema,
     [](const LevelValue& v, SceneObject&, const KeyRefusal& r, bool) { checkLint(v, r); },
     nullptr,
     nullptr,
     nullptr},
};

}  // namespace

// The table is constant once set up, so the span and the row pointers given out below stay valid
// while the program runs.
std::span<const ObjectKey> objectKeys() { return kKeys; }

// A plain search from the top, enough for a table this short. Names must match exactly, so
// "Position" gives null where "position" finds its row.
const ObjectKey* objectKey(std::string_view name) {
  for (const ObjectKey& k : kKeys)
    if (k.name == name) return &k;
  return nullptr;
}

}  // namespace mk
