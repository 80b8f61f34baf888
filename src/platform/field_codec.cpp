// The codec table: one entry per field type.
#include "platform/field_codec.h"

#include "platform/animation.h"
#include "platform/declare.h"
#include "platform/nearest_name.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace mk {

using nlohmann::json;

namespace {

template <class M>
M& as(void* p) {
  return *static_cast<M*>(p);
}
template <class M>
const M& as(const void* p) {
  return *static_cast<const M*>(p);
}

// Plain values copy as they are.
template <class M>
void assign(const FieldInfo&, const void* from, void* to, const Remap&) {
  // The remap is ignored, so this suits types that hold no object references. A type with one
  // needs its own copy function, or the copy would go on pointing at the source's objects.
  as<M>(to) = as<M>(from);
}

// A JSON scalar of the member's own kind, within what the member holds.
void readInteger(const FieldInfo& f, void* dst, const json& v, const FieldSource& src, const std::string& ptr) {
  // The read functions count on fail() not returning: the code after a check uses the value as if
  // the check had passed. A number written as 3.0 is a float in JSON and is refused here.
  if (!v.is_number_integer()) src.fail(ptr, fmt::format("{} must be an integer, found {}", f.name, kindOf(v)));
  // A separate check, so that a whole number out of range gets a message with the limits instead
  // of one about its kind. 2147483648 stops here, one past INT_MAX.
  if (!fitsInt(v))
    src.fail(ptr, fmt::format("{} must be an integer from {} to {}, found {}", f.name, INT_MIN, INT_MAX, v.dump()));
  as<int>(dst) = v.get<int>();
}
void readNumber(const FieldInfo& f, void* dst, const json& v, const FieldSource& src, const std::string& ptr) {
  if (!v.is_number()) src.fail(ptr, fmt::format("{} must be a number, found {}", f.name, kindOf(v)));
  // Checked before the narrowing below, because converting a double beyond the range of float is
  // undefined. Integers pass both checks, so 3 reads as 3.0f.
  if (!fitsFloat(v))
    src.fail(ptr, fmt::format("{} must be a number of at most {:g} in size, found {}", f.name, FLT_MAX, v.dump()));
  as<float>(dst) = v.get<float>();
}
void readBoolean(const FieldInfo& f, void* dst, const json& v, const FieldSource& src, const std::string& ptr) {
  // Numbers are not taken as truth values: 0 and 1 are refused.
  if (!v.is_boolean()) src.fail(ptr, fmt::format("{} must be true or false, found {}", f.name, kindOf(v)));
  as<bool>(dst) = v.get<bool>();
}
}  // namespace

json floatJson(float f) {
  // Infinity and NaN have no decimal text to go through, so they pass unchanged; the JSON library
  // prints them as null.
  if (!std::isfinite(f)) return f;
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, f).ptr;
  // to_chars writes no terminating zero, so the characters are put in a string before strtod reads
  // them.
  return std::strtod(std::string(buf, end).c_str(), nullptr);
}

namespace {

template <class M>
json writeScalar(const FieldInfo&, const void* p) {
  // Floats take the detour through floatJson to keep their short form; int and bool convert as
  // they are.
  if constexpr (std::is_same_v<M, float>) return floatJson(as<float>(p));
  else return as<M>(p);
}

// Shared by several entries and given no FieldInfo, so its message leaves the field's name out and
// the pointer alone tells where the fault is.
std::string readString(const json& v, const FieldSource& src, const std::string& ptr) {
  if (!v.is_string()) src.fail(ptr, fmt::format("must be a string, found {}", kindOf(v)));
  return v.get<std::string>();
}

Color readColour(const json& v, const FieldSource& src, const std::string& ptr) {
  // The array and its size are checked before the elements are indexed. Three numbers are accepted
  // as well as four, and alpha is then 1: [1, 0, 0] reads as [1, 0, 0, 1]. Components are checked
  // to fit a float but are not clamped to 0..1.
  if (!v.is_array() || (v.size() != 4 && v.size() != 3)) src.fail(ptr, "a colour is [r, g, b, a]");
  for (auto& x : v)
    if (!fitsFloat(x)) src.fail(ptr, "a colour is [r, g, b, a] numbers");
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f};
}
json writeColour(const Color& c) { return {floatJson(c.r), floatJson(c.g), floatJson(c.b), floatJson(c.a)}; }

json writeObject(const ObjectRef& r) {
  SceneObject* o = r.get();
  // A reference with no object behind it is written as null.
  return o ? json(o->id()) : json(nullptr);
}

// The alternatives are tried one by one, and an argument that holds none of them becomes null.
// Numbers are held as double, so an argument given as 5 in level data is written as 5.0.
json writeArg(const Arg& a) {
  if (const auto* s = std::get_if<std::string>(&a)) return *s;
  if (const auto* b = std::get_if<bool>(&a)) return *b;
  if (const auto* d = std::get_if<double>(&a)) return *d;
  return nullptr;
}

void readTextStyle(const FieldInfo&, void* dst, const json& v, const FieldSource& src, const std::string& ptr) {
  if (!v.is_object()) src.fail(ptr, "a text style is an object");
  // Keys are applied on top of what the destination already holds, so a style that gives just
  // "color" keeps the font size and the rest as they were.
  TextStyle& s = as<TextStyle>(dst);
  for (auto& [k, x] : v.items()) {
    const std::string p = ptr + pointerStep(k);
    if (k == "fontSize") {
      // A fractional size such as 12.5 is refused here, since fitsInt also requires an integer.
      if (!fitsInt(x)) src.fail(p, fmt::format("must be an integer from {} to {}", INT_MIN, INT_MAX));
      s.fontSize = x.get<int>();
    } else if (k == "color") s.color = readColour(x, src, p);
    else if (k == "alignment") s.alignment = readString(x, src, p);
    else if (k == "fontStyle") s.fontStyle = readString(x, src, p);
    else if (k == "font") s.font = readString(x, src, p);
    else if (k == "background") s.background = Picture{readString(x, src, p)};
    else
      src.fail(p, fmt::format("unknown text style key '{}'{}", k,
                              didYouMean(k, {"fontSize", "color", "alignment", "fontStyle", "font", "background"})));
  }
}

// Level data names the object, not the component, so the object is looked up first and then
// searched for a component of the type in refType. A reference that yields no object skips the
// search and leaves the field empty.
void readComponent(const FieldInfo& f, void* dst, const json& v, const FieldSource& src, const std::string& ptr) {
  SceneObject* o = src.reference(v, ptr);
  if (o) {
    const ClassInfo* want = Registry::instance().find(f.refType);
    // If the registry does not know the type, there is nothing to compare with and the object is
    // accepted. This also guarantees that want is not null where the message below uses its name.
    bool ok = !want;
    // The types must be equal: a component of a class derived from refType does not count as a
    // match.
    for (auto& c : o->components()) ok = ok || c->classInfo().type == f.refType;
    if (!ok) src.fail(ptr, fmt::format("object '{}' has no {} component for {}", o->id(), want->name, f.name));
  }
  as<RefBase>(dst).object = ObjectRef(o);
}

void readEventHook(const FieldInfo& f, void* dst, const json& v, const FieldSource& src, const std::string& ptr) {
  if (!v.is_array()) src.fail(ptr, "an event hook is an array of {\"target\", \"call\"}");
  auto& hook = as<EventHook>(dst);
  // The label names the field and its owner, and invoke() can use it in the error for a hook that
  // is cut at kMaxDepth.
  hook.name = fmt::format("{} of '{}'", f.name, src.owner().id());
  for (std::size_t j = 0; j < v.size(); ++j) {
    const std::string p = fmt::format("{}/{}", ptr, j);
    const json& l = v[j];
    // Both keys must be known to exist before they are read below: indexing a const JSON object
    // with a missing key is undefined.
    if (!l.is_object() || !l.contains("target") || !l.contains("call"))
      src.fail(p, "a listener is {\"target\": id, \"call\": \"Class.Operation\"}");
    for (auto& [k, x] : l.items())
      if (k != "target" && k != "call" && k != "arg")
        src.fail(p + pointerStep(k), fmt::format("unknown listener key '{}'{}", k, didYouMean(k, {"target", "call", "arg"})));
    // The target is resolved before the call, because the operation is looked up on that
    // particular object.
    SceneObject* target = src.reference(l["target"], p + "/target");
    if (!target) src.fail(p + "/target", "a listener needs a target object");
    Listener li;
    li.target = ObjectRef(target);
    std::tie(li.className, li.operation) = src.operation(l["call"], *target, p + "/call");
    if (l.contains("arg")) {
      // An argument of null, like a missing one, leaves the listener without an argument. Numbers
      // of either kind become double here, and an operation declared with an int parameter
      // truncates it when called: 3.7 arrives as 3.
      const json& a = l["arg"];
      if (a.is_string()) li.arg = a.get<std::string>();
      else if (a.is_boolean()) li.arg = a.get<bool>();
      else if (a.is_number()) li.arg = a.get<double>();
      else if (!a.is_null()) src.fail(p + "/arg", "an argument is a string, a number or a boolean");
    }
    hook.listeners.push_back(std::move(li));
  }
}

json writeEventHook(const FieldInfo&, const void* p) {
  json out = json::array();
  for (auto& l : as<EventHook>(p).listeners) {
    json x = {{"target", writeObject(l.target)}, {"call", l.className + "." + l.operation}};
    // The key is left out when there is no argument, which the reader takes to mean the same.
    if (!std::holds_alternative<std::monostate>(l.arg)) x["arg"] = writeArg(l.arg);
    out.push_back(std::move(x));
  }
  return out;
}

// Copies the wired listeners and the name. Listeners added by code are not carried over, and the
// destination keeps its own.
void copyEventHook(const FieldInfo&, const void* from, void* to, const Remap& remap) {
  auto& d = as<EventHook>(to);
  d.listeners = as<EventHook>(from).listeners;
  d.name = as<EventHook>(from).name;
  // Without this step the copied hook would call the operations of the source's targets.
  for (auto& l : d.listeners) l.target = remap(l.target);
}

// A list reads, writes and copies element by element through its element's entry.
void readList(const FieldInfo& f, void* dst, const json& v, const FieldSource& src, const std::string& ptr) {
  if (!v.is_array()) src.fail(ptr, fmt::format("{} must be an array, found {}", f.name, kindOf(v)));
  // Emptying the list first makes the elements start from their defaults. A plain resize would
  // keep old elements, and a record that leaves a field out would then show the old value.
  f.list->resize(dst, 0);
  f.list->resize(dst, v.size());
  for (std::size_t i = 0; i < v.size(); ++i)
    f.element->type->read(*f.element, f.list->at(dst, i), v[i], src, fmt::format("{}/{}", ptr, i));
}
json writeList(const FieldInfo& f, const void* p) {
  json out = json::array();
  void* list = const_cast<void*>(p);  // read only: the storage has one accessor for both
  for (std::size_t i = 0; i < f.list->size(p); ++i) out.push_back(f.element->type->write(*f.element, f.list->at(list, i)));
  return out;
}
void copyList(const FieldInfo& f, const void* from, void* to, const Remap& remap) {
  // Elements are copied through their own entry instead of assigning the whole vector, so that
  // references inside them, even within nested records, go through the remap.
  const std::size_t n = f.list->size(from);
  f.list->resize(to, 0);
  f.list->resize(to, n);
  void* src = const_cast<void*>(from);
  for (std::size_t i = 0; i < n; ++i) f.element->type->copy(*f.element, f.list->at(src, i), f.list->at(to, i), remap);
}

// A record is an object of its declared fields; the ones left out keep their defaults.
void readRecord(const FieldInfo& f, void* dst, const json& v, const FieldSource& src, const std::string& ptr) {
  if (!v.is_object()) src.fail(ptr, fmt::format("an element of {} is an object of its fields, found {}", f.name, kindOf(v)));
  for (auto& [k, x] : v.items()) {
    // The declared fields decide what is accepted, so an unknown key is an error that suggests the
    // nearest declared name.
    const FieldInfo* field = f.record->field(k);
    if (!field) {
      std::vector<std::string> names;
      for (auto& rf : f.record->fields) names.push_back(rf.name);
      src.fail(ptr + pointerStep(k), fmt::format("an element of {} has no field '{}'{}", f.name, k, didYouMean(k, names)));
    }
    // The element's address goes straight to at(): for a record, Declare::self casts it to the
    // record type, while for a component it expects a Component pointer. The pointer grows by one
    // step per level, so field Delay of the second element of Rows is reported at /Rows/1/Delay.
    field->type->read(*field, field->at(dst), x, src, ptr + pointerStep(k));
  }
}
json writeRecord(const FieldInfo& f, const void* p) {
  json out = json::object();
  // Fields are written even when they hold their defaults. The cast is there because at() takes a
  // non-const address; nothing is changed through it.
  for (auto& field : f.record->fields) out[field.name] = field.type->write(field, field.at(const_cast<void*>(p)));
  return out;
}
void copyRecord(const FieldInfo& f, const void* from, void* to, const Remap& remap) {
  for (auto& field : f.record->fields) field.type->copy(field, field.at(const_cast<void*>(from)), field.at(to), remap);
}

void readAnimatorEvents(const FieldInfo&, void* dst, const json& v, const FieldSource& src, const std::string& ptr) {
  if (!v.is_array()) src.fail(ptr, "must be an array of {\"trigger\", \"after\", \"call\"}");
  auto& events = as<std::vector<AnimatorEvent>>(dst);
  // Cleared first, so reading again replaces the earlier events instead of adding to them.
  events.clear();
  for (std::size_t j = 0; j < v.size(); ++j) {
    const std::string p = fmt::format("{}/{}", ptr, j);
    const json& e = v[j];
    if (!e.is_object()) src.fail(p, "an animator event is {\"trigger\", \"after\", \"target\", \"call\"}");
    AnimatorEvent ev;
    for (auto& [k, x] : e.items()) {
      if (k == "trigger") ev.trigger = readString(x, src, p + "/trigger");
      else if (k == "after") {
        // fitsFloat comes first so that the conversion to double runs on numbers only; it also
        // rules out values without a finite float.
        if (!fitsFloat(x) || x.get<double>() < 0) src.fail(p + "/after", "must be a number of seconds, 0 or more");
        ev.after = x.get<double>();
      } else if (k == "target") ev.target = ObjectRef(src.reference(x, p + "/target"));
      else if (k == "call") continue;
      else
        src.fail(p + pointerStep(k),
                 fmt::format("unknown animator event key '{}'{}", k, didYouMean(k, {"trigger", "after", "target", "call"})));
    }
    if (ev.trigger.empty()) src.fail(p + "/trigger", "an animator event needs its trigger name");
    if (!e.contains("call")) src.fail(p + "/call", "an animator event needs \"call\": \"Class.Operation\"");
    // "call" is put off until here because it needs the target, and the JSON library visits keys
    // in sorted order, "call" before "target". Without a target the operation is looked up on the
    // owner itself; the event's target stays unset, and the writer leaves it out again.
    const SceneObject* target = ev.target.isSet() ? ev.target.get() : &src.owner();
    std::tie(ev.className, ev.operation) = src.operation(e["call"], *target, p + "/call");
    events.push_back(std::move(ev));
  }
}
json writeAnimatorEvents(const FieldInfo&, const void* p) {
  json out = json::array();
  for (auto& e : as<std::vector<AnimatorEvent>>(p)) {
    json x = {{"trigger", e.trigger}, {"after", e.after}};
    if (e.target.isSet()) x["target"] = writeObject(e.target);
    x["call"] = e.className + "." + e.operation;
    out.push_back(std::move(x));
  }
  return out;
}
void copyAnimatorEvents(const FieldInfo&, const void* from, void* to, const Remap& remap) {
  // The assignment yields the destination, so the loop below changes the copies and not the
  // source's events.
  auto& events = as<std::vector<AnimatorEvent>>(to) = as<std::vector<AnimatorEvent>>(from);
  for (auto& e : events) e.target = remap(e.target);
}


// What a new value of a type starts as, and the objects it names.
template <int N>
json blankOf(const FieldInfo&) {
  return N;
}
json blankText(const FieldInfo&) { return ""; }
json blankNone(const FieldInfo&) { return nullptr; }
json blankList(const FieldInfo&) { return json::array(); }
json blankObject(const FieldInfo&) { return json::object(); }

void namesNothing(const FieldInfo&, const json&, const std::string&, const NamedObjects&) {}
template <Naming How>
void namesOne(const FieldInfo&, const json& v, const std::string& ptr, const NamedObjects& visit) {
  // The names functions walk JSON values, not loaded fields. A null or a value of the wrong kind
  // is passed over in silence, since reading the field is what reports such faults.
  if (v.is_string()) visit(ptr, v.get<std::string>(), How);
}
// An event hook's listeners and an animator's events: each target's operation is called.
void namesTargets(const FieldInfo&, const json& v, const std::string& ptr, const NamedObjects& visit) {
  if (!v.is_array()) return;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i].is_object() && v[i].contains("target") && v[i]["target"].is_string())
      visit(fmt::format("{}/{}/target", ptr, i), v[i]["target"].get<std::string>(), Naming::Call);
}
void namesInList(const FieldInfo& f, const json& v, const std::string& ptr, const NamedObjects& visit) {
  if (!v.is_array()) return;
  // Elements are not checked here, because the element type's own names function does that for
  // itself.
  for (std::size_t i = 0; i < v.size(); ++i) f.element->type->names(*f.element, v[i], fmt::format("{}/{}", ptr, i), visit);
}
void namesInRecord(const FieldInfo& f, const json& v, const std::string& ptr, const NamedObjects& visit) {
  if (!v.is_object()) return;
  // Goes through the declared fields, not the keys present, so unknown keys are ignored and fields
  // left out name nothing.
  for (auto& rf : f.record->fields)
    if (auto it = v.find(rf.name); it != v.end()) rf.type->names(rf, *it, ptr + pointerStep(rf.name), visit);
}

}  // namespace

namespace fieldtypes {

// clang-format off
const FieldType integer{"integer", FieldKind::Integer, readInteger, writeScalar<int>, assign<int>, blankOf<0>, namesNothing};
const FieldType number{"number", FieldKind::Number, readNumber, writeScalar<float>, assign<float>, blankOf<0>, namesNothing};
const FieldType boolean{"boolean", FieldKind::Boolean, readBoolean, writeScalar<bool>, assign<bool>,
    [](const FieldInfo&) { return json(false); }, namesNothing};

const FieldType string{"string", FieldKind::String,
    [](const FieldInfo&, void* dst, const json& v, const FieldSource& src, const std::string& ptr) {
      as<std::string>(dst) = readString(v, src, ptr);
    },
    [](const FieldInfo&, const void* p) -> json { return as<std::string>(p); }, assign<std::string>, blankText, namesNothing};

// Asset names: null reads as none.
const FieldType sound{"sound", FieldKind::Sound,
    [](const FieldInfo&, void* dst, const json& v, const FieldSource& src, const std::string& ptr) {
      // The difference between null and an empty name is not kept: both are stored as an empty
      // name and written back as "".
      as<Sound>(dst) = Sound{v.is_null() ? "" : readString(v, src, ptr)};
    },
    [](const FieldInfo&, const void* p) -> json { return as<Sound>(p).name; }, assign<Sound>, blankText, namesNothing};

const FieldType picture{"picture", FieldKind::Picture,
    [](const FieldInfo&, void* dst, const json& v, const FieldSource& src, const std::string& ptr) {
      as<Picture>(dst) = Picture{v.is_null() ? "" : readString(v, src, ptr)};
    },
    [](const FieldInfo&, const void* p) -> json { return as<Picture>(p).name; }, assign<Picture>, blankText, namesNothing};

const FieldType colour{"colour", FieldKind::Colour,
    [](const FieldInfo&, void* dst, const json& v, const FieldSource& src, const std::string& ptr) {
      as<Color>(dst) = readColour(v, src, ptr);
    },
    [](const FieldInfo&, const void* p) -> json { return writeColour(as<Color>(p)); }, assign<Color>,
    [](const FieldInfo&) { return writeColour(Color{}); }, namesNothing};

const FieldType textStyle{"text style", FieldKind::TextStyle, readTextStyle,
    [](const FieldInfo&, const void* p) -> json {
      auto& s = as<TextStyle>(p);
      return {{"fontSize", s.fontSize}, {"color", writeColour(s.color)}, {"alignment", s.alignment},
              {"fontStyle", s.fontStyle}, {"font", s.font}, {"background", s.background.name}};
    },
    assign<TextStyle>, blankObject, namesNothing};

const FieldType vector{"vector", FieldKind::Vector,
    [](const FieldInfo&, void* dst, const json& v, const FieldSource& src, const std::string& ptr) {
      // The size is tested before the elements, so none is indexed that does not exist. The
      // message prints an array in full, since its kind alone would not show what is wrong with
      // it.
      if (!v.is_array() || v.size() != 3 || !fitsFloat(v[0]) || !fitsFloat(v[1]) || !fitsFloat(v[2]))
        src.fail(ptr, fmt::format("must be [x, y, z] numbers, found {}", v.is_array() ? v.dump() : kindOf(v)));
      as<Vec3>(dst) = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    },
    [](const FieldInfo&, const void* p) -> json { auto& v = as<Vec3>(p); return {floatJson(v.x), floatJson(v.y), floatJson(v.z)}; }, assign<Vec3>,
    [](const FieldInfo&) { return json{0, 0, 0}; }, namesNothing};

const FieldType object{"object", FieldKind::Object,
    [](const FieldInfo&, void* dst, const json& v, const FieldSource& src, const std::string& ptr) {
      as<ObjectRef>(dst) = ObjectRef(src.reference(v, ptr));
    },
    [](const FieldInfo&, const void* p) -> json { return writeObject(as<ObjectRef>(p)); },
    [](const FieldInfo&, const void* from, void* to, const Remap& remap) { as<ObjectRef>(to) = remap(as<ObjectRef>(from)); },
    blankNone, namesOne<Naming::Object>};

const FieldType component{"component", FieldKind::Component, readComponent,
    [](const FieldInfo&, const void* p) -> json { return writeObject(as<RefBase>(p).object); },
    [](const FieldInfo&, const void* from, void* to, const Remap& remap) { as<RefBase>(to).object = remap(as<RefBase>(from).object); },
    blankNone, namesOne<Naming::Component>};

const FieldType eventHook{"event hook", FieldKind::EventHook, readEventHook, writeEventHook, copyEventHook, blankList, namesTargets};

// Stored as an int, given by member name.
const FieldType enumeration{"enumeration", FieldKind::Enumeration,
    [](const FieldInfo& f, void* dst, const json& v, const FieldSource& src, const std::string& ptr) {
      const std::string name = readString(v, src, ptr);
      // The position in enumNames is the stored value, so the names must be declared in value
      // order, from 0 and without gaps: with names A, B, C, reading "B" stores 1. A field declared
      // without names refuses whatever it is given.
      auto it = std::find(f.enumNames.begin(), f.enumNames.end(), name);
      if (it == f.enumNames.end())
        src.fail(ptr, fmt::format("'{}' is not a member of {}{} ({})", name, f.name, didYouMean(name, f.enumNames),
                                  fmt::join(f.enumNames, ", ")));
      as<int>(dst) = static_cast<int>(it - f.enumNames.begin());
    },
    [](const FieldInfo& f, const void* p) -> json {
      const int v = as<int>(p);
      // A value that has no name is written as a bare number instead of indexing outside the
      // names. The test for negatives must come first.
      return v >= 0 && v < static_cast<int>(f.enumNames.size()) ? json(f.enumNames[v]) : json(v);
    },
    assign<int>, [](const FieldInfo& f) { return f.enumNames.empty() ? json("") : json(f.enumNames.front()); }, namesNothing};

// The list and record functions call back into this table through the entry of their element or
// fields, which is how lists of records that hold further lists work without code of their own.
const FieldType list{"list", FieldKind::List, readList, writeList, copyList, blankList, namesInList};
const FieldType record{"record", FieldKind::Record, readRecord, writeRecord, copyRecord, blankObject, namesInRecord};
const FieldType animatorEvents{"animator events", FieldKind::AnimatorEvents, readAnimatorEvents, writeAnimatorEvents,
    copyAnimatorEvents, blankList, namesTargets};
// clang-format on

}  // namespace fieldtypes

// Turns a key into one step of a JSON Pointer, where ~ and / have to be escaped: "a/b" becomes
// "/a~1b". Working character by character keeps the ~ of an escape from being escaped a second
// time.
std::string pointerStep(std::string_view key) {
  std::string out = "/";
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

bool fitsInt(const json& v) {
  // Unsigned values are compared as unsigned first. Read as a signed 64-bit number,
  // 18446744073709551615 would turn into -1 and pass the range test below.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX);
  return v.is_number_integer() && v.get<std::int64_t>() >= INT_MIN && v.get<std::int64_t>() <= INT_MAX;
}

// The kind is tested first because get<double>() throws on a string or an array.
bool fitsFloat(const json& v) { return v.is_number() && std::abs(v.get<double>()) <= FLT_MAX; }

// The phrases carry their article so that they fit after "found" in the messages. The default
// covers the signed, unsigned and floating kinds, which level authors need not tell apart.
const char* kindOf(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "a number";
  }
}

std::string FieldInfo::typeName() const {
  // The kind is tested before element is used, since describeField sets an element for lists
  // alone. Nested lists recurse, so a list of lists of integers is "list of list of integer".
  if (type->kind != FieldKind::List) return type->name;
  if (element->type->kind == FieldKind::Record) return "list of records";
  return "list of " + element->typeName();
}

// The pointer is the address of the member itself, not of the component that holds it.
json fieldValue(const FieldInfo& f, const void* p) { return f.type->write(f, p); }

bool near(const json& a, const json& b, double tolerance) {
  // The tolerance is absolute and inclusive, and integers compare with floats: 2 and 2.5 are near
  // at a tolerance of 0.5. Other kinds must be equal, so a number is not near its own text.
  if (a.is_number() && b.is_number()) return std::abs(a.get<double>() - b.get<double>()) <= tolerance;
  return a == b;
}

// Compares two values by shape and applies the tolerance to the numbers at whatever depth they
// lie. Arrays must agree in length and order. Values of different kinds fall through to near(),
// which finds them unequal.
bool fieldMatches(const json& want, const json& found, double tolerance) {
  if (want.is_array() && found.is_array()) {
    if (want.size() != found.size()) return false;
    for (std::size_t i = 0; i < want.size(); ++i)
      if (!fieldMatches(want[i], found[i], tolerance)) return false;
    return true;
  }
  if (want.is_object() && found.is_object()) {
    // Keys are unique, so equal sizes together with finding each wanted key below mean that both
    // objects have the same keys; an extra key in found is a mismatch.
    if (want.size() != found.size()) return false;
    for (auto& [k, v] : want.items())
      if (!found.contains(k) || !fieldMatches(v, found[k], tolerance)) return false;
    return true;
  }
  return near(want, found, tolerance);
}

// Both components must be of the class the field was declared for, or of one derived from it,
// because the same entry computes the member's address in each.
void copyField(const FieldInfo& f, const Component& from, Component& to, const Remap& remap) {
  f.type->copy(f, f.address(from), f.address(to), remap);
}

void namedObjects(const FieldInfo& f, const json& v, const std::string& pointer, const NamedObjects& visit) {
  f.type->names(f, v, pointer, visit);
}

}  // namespace mk
