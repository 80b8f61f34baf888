#pragma once
// The vocabulary of family rows that switch configured objects or are reached through a trigger
// volume. A row reads as its description does:
//
//   inline constexpr SwitchRow kNewTriggerFalse{
//       .reach = {.hook = Hook::Stay, .use = Use::Held, .tag = "Player", .once = true},
//       .steps = {Off("ObjTrigger"), RemoveSelf}};
//   class NewTriggerFalse final : public SwitchVolume<NewTriggerFalse, kNewTriggerFalse> {};
//
// A switch list is an ordered list of steps, each activating, deactivating or (after a delay)
// destroying the object of one configured field, or removing the component's own object. A reach
// rule says which trigger report acts: the hook, a tag test on the other collider's object, "Use"
// held or pressed, and acting once. `Reachable` hands a component the reports its rule lets
// through; `SwitchVolume` is both at once, the switch list taken whenever the rule passes.
#include "platform/component.h"
#include "platform/declare.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace mk {

// ---------------------------------------------------------------------------------------------
// Switch lists

// The configured object fields a class switches, under their level-data names, in declaration order.
struct SwitchFields {
  static constexpr int kMax = 10;
  std::array<std::string_view, kMax> names{};
  int count = 0;

  constexpr SwitchFields() = default;
  constexpr SwitchFields(std::initializer_list<std::string_view> l) {
    for (auto n : l) add(n);
  }
  constexpr void add(std::string_view n) {
    if (indexOf(n) < 0) names[count++] = n;
  }
  constexpr int indexOf(std::string_view n) const {
    for (int i = 0; i < count; ++i)
      if (names[i] == n) return i;
    return -1;
  }
  constexpr const std::string_view* begin() const { return names.data(); }
  constexpr const std::string_view* end() const { return names.data() + count; }
};

struct SwitchStep {
  enum class Kind : std::uint8_t { Activate, Deactivate, Destroy, RemoveSelf };
  Kind kind = Kind::Activate;
  std::string_view field;  // the configured field whose object is switched; empty for RemoveSelf
  double delay = 0;        // Destroy: seconds of scaled time before the object goes
};
constexpr SwitchStep On(std::string_view field) { return {SwitchStep::Kind::Activate, field}; }
constexpr SwitchStep Off(std::string_view field) { return {SwitchStep::Kind::Deactivate, field}; }
constexpr SwitchStep Destroy(std::string_view field, double delay) { return {SwitchStep::Kind::Destroy, field, delay}; }
inline constexpr SwitchStep RemoveSelf{SwitchStep::Kind::RemoveSelf, {}};

struct SwitchList {
  static constexpr int kMax = 12;
  std::array<SwitchStep, kMax> steps{};
  int count = 0;

  constexpr SwitchList() = default;
  constexpr SwitchList(std::initializer_list<SwitchStep> l) {
    for (auto s : l) steps[count++] = s;
  }
  constexpr const SwitchStep* begin() const { return steps.data(); }
  constexpr const SwitchStep* end() const { return steps.data() + count; }
  constexpr bool empty() const { return count == 0; }
  constexpr bool removesSelf() const {
    for (auto& s : *this)
      if (s.kind == SwitchStep::Kind::RemoveSelf) return true;
    return false;
  }
  // The fields the list names, in the order of first mention: the declaration order of rows
  // whose description lists its fields that way.
  constexpr SwitchFields fields() const {
    SwitchFields f;
    addTo(f);
    return f;
  }
  constexpr void addTo(SwitchFields& f) const {
    for (auto& s : *this)
      if (s.kind != SwitchStep::Kind::RemoveSelf) f.add(s.field);
  }
  // Every step names one of the fields (for a static_assert next to a row).
  constexpr bool namesOnly(const SwitchFields& f) const {
    for (auto& s : *this)
      if (s.kind != SwitchStep::Kind::RemoveSelf && f.indexOf(s.field) < 0) return false;
    return true;
  }
};

// The fields that several lists of one row name, in the order of first mention across them.
template <class... Lists>
constexpr SwitchFields fieldsOf(const Lists&... lists) {
  SwitchFields f;
  (lists.addTo(f), ...);
  return f;
}

// The objects of a class's switch fields, one slot per field. A component class mixes it in and
// declares the slots under the names of its row.
class SwitchTargets {
 public:
  ObjectRef& target(int i) { return slots_[i]; }
  const ObjectRef& target(int i) const { return slots_[i]; }
  // The object configured under that name; a missing one reads as missing.
  ObjectRef target(const SwitchFields& fields, std::string_view name) const {
    const int i = fields.indexOf(name);
    return i < 0 ? ObjectRef() : slots_[i];
  }

  // Takes the steps in order. A field left unset, or whose object has been removed, is skipped and
  // the remaining steps still run; RemoveSelf destroys `self`'s object at the end of the frame, and
  // a delayed Destroy is left to the host, which never postpones a destruction already due.
  void apply(const SwitchFields& fields, const SwitchList& steps, Component& self) const;

  template <class Self>
  static void declareTargets(Declare<Self>& d, const SwitchFields& fields) {
    for (int i = 0; i < fields.count; ++i)
      d.template fieldAt<ObjectRef>(std::string(fields.names[i]),
                                    [i](Self& s) { return &static_cast<SwitchTargets&>(s).slots_[i]; })
          .switchTarget()
          .emptyMeans("that step is left out");
  }

 private:
  std::array<ObjectRef, SwitchFields::kMax> slots_{};
};

// ---------------------------------------------------------------------------------------------
// Reach rules

enum class Hook : std::uint8_t { Enter, Stay, Leave };
enum class Use : std::uint8_t { Ignored, Held, Pressed };  // the virtual button "Use"

struct Reach {
  Hook hook = Hook::Enter;
  Use use = Use::Ignored;  // Held: down at this moment; Pressed: went down this frame
  std::string_view tag{};  // the other collider's object carries exactly this tag; empty: any collider
  bool once = false;       // acts on the first report that passes, never again

  // Whether a report of hook `h` from `other` passes the rule's tests, in the order: hook, "Use", tag.
  bool admits(Hook h, const Collider& other, const Host& host) const;
};

// One component's use of a reach rule: remembers that a rule with `once` has acted.
class ReachGate {
 public:
  bool pass(const Reach& r, Hook h, const Collider& other, const Host& host) {
    if (spent_ || !r.admits(h, other, host)) return false;
    if (r.once) spent_ = true;
    return true;
  }
  bool spent() const { return spent_; }

 private:
  bool spent_ = false;
};

// The rules most families share: the player inside with "Use" held, and the player crossing the
// volume's edge.
inline constexpr Reach kPlayerUseHeld{.hook = Hook::Stay, .use = Use::Held, .tag = "Player"};
inline constexpr Reach kPlayerEnters{.hook = Hook::Enter, .tag = "Player"};
inline constexpr Reach kPlayerLeaves{.hook = Hook::Leave, .tag = "Player"};

// A component reached through its trigger volume: every report that passes its rule calls
// `reached`. `Base` is Component or a base of the family's own that derives from it.
template <class Base>
class Reachable : public Base {
 public:
  void onTriggerEnter(Collider& other) override { report(Hook::Enter, other); }
  void onTriggerStay(Collider& other) override { report(Hook::Stay, other); }
  void onTriggerLeave(Collider& other) override { report(Hook::Leave, other); }

 protected:
  explicit Reachable(const Reach& rule) : rule_(rule) {}
  virtual void reached(Collider& other) = 0;

 private:
  void report(Hook h, Collider& other) {
    if (gate_.pass(rule_, h, other, this->host())) reached(other);
  }
  const Reach& rule_;
  ReachGate gate_;
};

// A volume that acts on the player crossing its edge, into it and out of it.
template <class Base>
class PlayerCrossing : public Base {
 public:
  void onTriggerEnter(Collider& other) override {
    if (kPlayerEnters.admits(Hook::Enter, other, this->host())) entered();
  }
  void onTriggerLeave(Collider& other) override {
    if (kPlayerLeaves.admits(Hook::Leave, other, this->host())) left();
  }

 protected:
  virtual void entered() = 0;
  virtual void left() = 0;
};

// What a rule lets act, in a level author's words: "the player is inside it holding \"Use\"".
std::string reachWords(const Reach& r);
// What a switch step does to its field's object, as that field's line: "Activated when `when`."
std::string switchWords(const SwitchStep& s, std::string_view when);

// A whole list in words: "activates ObjTrigger, deactivates ObjTrigger1 and removes its own object".
std::string switchListWords(const SwitchList& list);

// Declares what a class reached by `r` needs: its trigger volume, and the tag its rule tests.
template <class Self>
void declareReach(Declare<Self>& d, const Reach& r) {
  d.volume("acts when " + reachWords(r));
  if (!r.tag.empty())
    d.tag(std::string(r.tag), TagRole::Reacts, fmt::format("only colliders of objects tagged \"{}\" reach it", r.tag));
}

// A line for each target of a switch list, saying what the list does to it and when.
template <class Self>
void docSwitches(Declare<Self>& d, const SwitchList& list, std::string_view when) {
  for (auto& s : list)
    if (s.kind != SwitchStep::Kind::RemoveSelf) d.fieldNamed(s.field).doc(switchWords(s, when));
}

// ---------------------------------------------------------------------------------------------
// Both at once: a volume that takes its row's switch list whenever its rule passes.

struct SwitchRow {
  Reach reach;
  SwitchList steps;
};

template <class Self, const auto& Row>
class SwitchVolume : public Reachable<Component>, public SwitchTargets {
 public:
  static constexpr SwitchFields kFields = Row.steps.fields();

  SwitchVolume() : Reachable(Row.reach) {}
  static void declare(Declare<Self>& d) {
    d.about(fmt::format("A trigger volume that, when {}, {}.", reachWords(Row.reach), switchListWords(Row.steps)));
    declareReach(d, Row.reach);
    declareTargets(d, kFields);
    docSwitches(d, Row.steps, "when " + reachWords(Row.reach));
  }

 protected:
  void reached(Collider&) override { apply(kFields, Row.steps, *this); }
};

}  // namespace mk
