// The editor's inspector: the selected object's own keys and every declared field of its components,
// each with a widget for its type in the field codec, and the class catalogue to add components from.
// What the author commits is a step ("setField", "addComponent", ...), never a write of its own.
//
// Index of this file:
//   1. Defaults, combos, ids and class texts
//   2. A value's widget, by its type
//   3. The inspector: own keys, then components
//   4. The class catalogue
#include "viewer/editor_ui.h"

#include "host/level/object_keys.h"
#include "host/level/scene.h"
#include "host/frame/world.h"
#include "platform/component.h"
#include "platform/declare.h"
#include "platform/field_codec.h"
#include "platform/physics.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace mk::viewer {

using nlohmann::json;
using nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------
// Defaults, combos, ids and class texts

namespace {

// These exact strings are what the "alignment" combo stores in the value, so changing a spelling
// here changes the level data the editor writes.
const char* const kAlignments[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                   "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
constexpr const auto& kFontStyles = kFontStyleNames;

// Builds an array of exactly n numbers, each passed through floatJson, so a widget that edits a
// float array writes back a full-length value even when it was given a shorter one.
json floats(const float* v, int n) {
  json out = json::array();
  for (int i = 0; i < n; ++i) out.push_back(floatJson(v[i]));
  return out;
}

// Fills all n slots whatever the input is: a null, a non-array, a missing element or a non-number
// gives 0. With n = 3, [1, 2] reads as 1, 2, 0. Callers can therefore pass an uninitialised array
// and a value that was never set.
void readFloats(const json& v, float* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = v.is_array() && i < static_cast<int>(v.size()) && v[i].is_number() ? v[i].get<float>() : 0;
}

// A combo over names; true when one was picked.
bool combo(const char* label, json& x, const std::vector<std::string>& names, const char* none = nullptr) {
  // A value that is not a string counts as the empty name, so no entry is highlighted unless a
  // name is itself empty.
  const std::string now = x.is_string() ? x.get<std::string>() : std::string();
  bool picked = false;
  if (ImGui::BeginCombo(label, x.is_null() && none ? none : now.c_str())) {
    // Picking the `none` entry stores null, not its text. Without a `none` label there is no entry
    // to clear the value with.
    if (none && ImGui::Selectable(none, x.is_null())) x = nullptr, picked = true;
    for (auto& n : names)
      if (ImGui::Selectable(n.c_str(), n == now)) x = n, picked = true;
    ImGui::EndCombo();
  }
  return picked;
}

// Collects ids from the whole scene tree, children included. With a null `carrying` each object
// qualifies; otherwise one of its components must have this very ClassInfo, compared by address.
std::vector<std::string> allIds(World& world, const ClassInfo* carrying) {
  std::vector<std::string> out;
  forEachInTrees(world.roots(), [&](SceneObject& o) {
    if (!carrying ||
        std::any_of(o.components().begin(), o.components().end(), [&](auto& c) { return &c->classInfo() == carrying; }))
      out.push_back(o.id());
  });
  return out;
}

// Searches depth first and returns the first object with this id, or null when there is none or
// `list` is not an array. The pointer leads into `list`, so it holds only while that document
// stays unchanged.
const ordered_json* objectIn(const ordered_json& list, const std::string& id) {
  if (!list.is_array()) return nullptr;
  for (auto& o : list) {
    if (o.is_object() && o.contains("id") && o["id"] == id) return &o;
    if (o.is_object() && o.contains("children"))
      if (auto* found = objectIn(o["children"], id)) return found;
  }
  return nullptr;
}

// A class as the catalogue and the headers describe it: its declaration's own words.
std::string describe(const ClassInfo& info) {
  // A class without a text of its own gets a general sentence, chosen by whether the host owns it.
  // The lines that follow appear only where the declaration has something to say.
  std::string out = info.about.empty() ? (info.hostOwned ? "The host's own component." : "A game component.") : info.about;
  if (!info.family.empty()) out += fmt::format("\n({})", info.family);
  if (info.runsInEditor) out += "\nRuns in the editor.";
  if (info.needsVolume) out += "\nNeeds a trigger volume" + (info.volumeDoc.empty() ? std::string(".") : ": " + info.volumeDoc);
  for (auto& n : info.needs) out += "\nIts object needs a " + n + ".";
  for (auto& t : info.tags)
    out += fmt::format("\nTag \"{}\" ({}){}", t.tag, tagRoleName(t.role), t.doc.empty() ? "" : ": " + t.doc);
  if (!info.fields.empty()) {
    out += "\nFields:";
    for (auto& f : info.fields)
      if (f.visibility == Visibility::Public) out += fmt::format("\n  {} ({})", f.name, f.typeName());
  }
  if (!info.ops.empty()) {
    out += "\nOperations:";
    for (auto& o : info.ops) out += " " + o.name;
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// A value's widget, by its type

// The one widget being worked on keeps the author's value until it is let go; a checkbox or a
// choice commits at once.
bool EditorUi::edited(const std::string& key, json& v, const std::function<bool(json&)>& widget) {
  // `key` identifies the widget across frames, so it must be unique among the values on show and
  // stay the same while one is being worked on. `v` is read afresh from its source by the caller
  // each frame, which is why the half-made value has to live in active_.
  const bool mine = active_.key == key;
  json shown = mine ? active_.value : v;
  const bool now = widget(shown);
  // IsItemActive asks about the last item drawn, so `widget` must end with its own control. A
  // control with several boxes, such as DragFloat3, is an ImGui group and counts as active while
  // one of its boxes is.
  if (ImGui::IsItemActive()) {
    active_.key = key;
    active_.value = shown;
    return false;
  }
  // This is the frame after the control was let go. Dragging 2 to 5 returns false for as long as
  // the button is held, with 5 kept in active_; here `shown` is 5 and `v` still 2, so `v` becomes
  // 5 and one commit results for the whole drag.
  if (mine) active_.key.clear();
  // Both tests are needed. Widgets normalise what they are given (an integer widget turns null
  // into 0), so `shown` can differ from `v` without any touch, and the first test keeps that from
  // being committed. The second drops a click that changed nothing.
  if ((mine || now) && shown != v) {
    v = std::move(shown);
    return true;
  }
  return false;
}

// Edits `v` in place and returns true in the frame a change is committed; sending it on is the
// caller's task. Lists and records call this again for their parts with a longer key, so a change
// deep inside comes back as a change of the whole outer value.
bool EditorUi::value(const FieldInfo& f, json& v, const std::string& key, World& world) {
  const char* label = f.name.c_str();
  ImGui::PushID(key.c_str());
  bool changed = false;
  switch (f.type->kind) {
    case FieldKind::Integer: {
      changed = edited(key, v, [&](json& x) {
        int i = x.is_number() ? x.get<int>() : 0;
        const bool c = ImGui::DragInt(label, &i);
        x = i;
        return c;
      });
      break;
    }
    case FieldKind::Number: {
      changed = edited(key, v, [&](json& x) {
        float n = x.is_number() ? x.get<float>() : 0;
        const bool c = ImGui::DragFloat(label, &n, 0.05f);
        x = floatJson(n);
        return c;
      });
      break;
    }
    case FieldKind::Boolean: {
      changed = edited(key, v, [&](json& x) {
        bool b = x.is_boolean() && x.get<bool>();
        const bool c = ImGui::Checkbox(label, &b);
        x = b;
        return c;
      });
      break;
    }
    case FieldKind::String:
    case FieldKind::Sound:
    case FieldKind::Picture: {
      changed = edited(key, v, [&](json& x) {
        std::string s = x.is_string() ? x.get<std::string>() : std::string();
        ImGui::InputText(label, &s);
        x = s;
        // Returning false leaves the commit to edited(): typing yields nothing until the box is
        // let go, so a name does not produce a change per letter.
        return false;
      });
      break;
    }
    case FieldKind::Colour: {
      changed = edited(key, v, [&](json& x) {
        float c[4];
        readFloats(x, c, 4);
        ImGui::ColorEdit4(label, c, ImGuiColorEditFlags_NoPicker | ImGuiColorEditFlags_Float);
        x = floats(c, 4);
        return false;
      });
      break;
    }
    case FieldKind::Vector: {
      changed = edited(key, v, [&](json& x) {
        float c[3];
        readFloats(x, c, 3);
        ImGui::DragFloat3(label, c, 0.05f);
        x = floats(c, 3);
        return false;
      });
      break;
    }
    case FieldKind::Enumeration: {
      changed = edited(key, v, [&](json& x) { return combo(label, x, f.enumNames); });
      break;
    }
    case FieldKind::Object:
    case FieldKind::Component: {
      // A Component field offers just the objects that carry the class it refers to. An Object
      // field, or a class the registry does not find, leaves this null, and allIds then lists all
      // objects.
      const ClassInfo* carrying = f.type->kind == FieldKind::Component ? Registry::instance().find(f.refType) : nullptr;
      changed = edited(key, v, [&](json& x) { return combo(label, x, allIds(world, carrying), "(none)"); });
      break;
    }
    case FieldKind::List: {
      // A missing or mistyped list is shown as an empty one. Since `changed` stays false, this
      // alone writes nothing back.
      if (!v.is_array()) v = json::array();
      // The label serves as the node's id and the count is only in its text, so the node stays
      // open when the number of elements changes.
      if (ImGui::TreeNode(label, "%s (%zu)", label, v.size())) {
        for (std::size_t i = 0; i < v.size(); ++i) {
          json e = v[i];
          if (value(*f.element, e, fmt::format("{}/{}", key, i), world)) v[i] = std::move(e), changed = true;
          ImGui::SameLine();
          ImGui::PushID(static_cast<int>(i));
          if (ImGui::SmallButton("-")) {
            // After the erase the later elements have moved down by one, so the loop stops and the
            // rest are drawn in the next frame. The PopID before the break matches the PushID
            // above; leaving it out would unbalance ImGui's id stack.
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
            ImGui::PopID();
            break;
          }
          ImGui::PopID();
        }
        if (ImGui::SmallButton("+")) v.push_back(f.element->type->blank(*f.element)), changed = true;
        ImGui::TreePop();
      }
      break;
    }
    case FieldKind::Record: {
      if (!v.is_object()) v = json::object();
      if (ImGui::TreeNode(label, "%s", label)) {
        for (auto& rf : f.record->fields) {
          // A member absent from the record is shown with its type's blank value but is stored
          // only once it is edited, so opening a record does not fill it in.
          json x = v.contains(rf.name) ? v[rf.name] : rf.type->blank(rf);
          if (value(rf, x, key + "." + rf.name, world)) v[rf.name] = std::move(x), changed = true;
        }
        ImGui::TreePop();
      }
      break;
    }
    case FieldKind::EventHook: {
      if (!v.is_array()) v = json::array();
      if (ImGui::TreeNode(label, "%s (%zu)", label, v.size())) {
        const std::vector<std::string> ids = allIds(world, nullptr);
        for (std::size_t i = 0; i < v.size(); ++i) {
          ImGui::PushID(static_cast<int>(i));
          json& l = v[i];
          json target = l.value("target", json());
          if (edited(fmt::format("{}/{}/target", key, i), target, [&](json& x) { return combo("target", x, ids); }))
            l["target"] = target, changed = true;
          // The operations the target's components declare.
          std::vector<std::string> calls;
          // Uses `target` as it stands after the combo above, so a newly picked target offers its
          // own operations in the same frame. Entries read "Class.operation"; a target that is not
          // in the world gives an empty list.
          if (SceneObject* o = target.is_string() ? world.findById(target.get<std::string>()) : nullptr)
            for (auto& c : o->components())
              for (auto& op : c->classInfo().ops) calls.push_back(c->classInfo().name + "." + op.name);
          json call = l.value("call", json(""));
          if (edited(fmt::format("{}/{}/call", key, i), call, [&](json& x) { return combo("call", x, calls); }))
            l["call"] = call, changed = true;
          if (ImGui::SmallButton("remove listener")) {
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
            ImGui::PopID();
            break;
          }
          ImGui::PopID();
        }
        // A new listener calls the first operation in the scene; the author picks another.
        if (ImGui::SmallButton("+ listener")) {
          // `changed` also ends the search: the walk goes on through the remaining objects, but
          // once a listener has been added the test fails and no second one follows. A scene whose
          // components declare no operations gets no listener.
          forEachInTrees(world.roots(), [&](SceneObject& o) {
            for (auto& c : o.components())
              if (!changed && !c->classInfo().ops.empty()) {
                v.push_back({{"target", o.id()}, {"call", c->classInfo().name + "." + c->classInfo().ops.front().name}});
                changed = true;
              }
          });
        }
        ImGui::TreePop();
      }
      break;
    }
    case FieldKind::TextStyle: {
      if (!v.is_object()) v = json::object();
      if (ImGui::TreeNode(label, "%s", label)) {
        // Draws one member of the style, showing `fallback` while it is absent and storing it only
        // on a commit. Dragging the size of an empty style to 14 gives {"fontSize": 14} and leaves
        // the other members out.
        auto part = [&](const char* name, const std::function<bool(json&)>& widget, json fallback) {
          json x = v.contains(name) ? v[name] : fallback;
          if (edited(key + "." + name, x, widget)) v[name] = std::move(x), changed = true;
        };
        part(
            "fontSize",
            [](json& x) {
              int i = x.is_number() ? x.get<int>() : 0;
              const bool c = ImGui::DragInt("fontSize", &i);
              x = i;
              return c;
            },
            0);
        part(
            "color",
            [](json& x) {
              float c[4];
              readFloats(x, c, 4);
              ImGui::ColorEdit4("color", c, ImGuiColorEditFlags_NoPicker);
              x = floats(c, 4);
              return false;
            },
            json{0, 0, 0, 1});
        std::vector<std::string> aligns(std::begin(kAlignments), std::end(kAlignments)),
            styles(std::begin(kFontStyles), std::end(kFontStyles));
        part(
            "alignment", [&](json& x) { return combo("alignment", x, aligns); }, "UpperLeft");
        part(
            "fontStyle", [&](json& x) { return combo("fontStyle", x, styles); }, "Normal");
        part(
            "font",
            [](json& x) {
              std::string s = x.is_string() ? x.get<std::string>() : "";
              ImGui::InputText("font", &s);
              x = s;
              return false;
            },
            "");
        part(
            "background",
            [](json& x) {
              std::string s = x.is_string() ? x.get<std::string>() : "";
              ImGui::InputText("background", &s);
              x = s;
              return false;
            },
            "");
        ImGui::TreePop();
      }
      break;
    }
    case FieldKind::AnimatorEvents: {
      // A type with a shape of its own: its level data as text.
      changed = edited(key, v, [&](json& x) {
        std::string s = x.dump();
        ImGui::InputTextMultiline(label, &s, ImVec2(0, ImGui::GetTextLineHeight() * 4));
        // With exceptions turned off, unfinished text gives a discarded value instead of throwing.
        // `x` then keeps the last text that did parse, and that is what is committed when the box
        // is let go.
        const json parsed = json::parse(s, nullptr, false);
        if (!parsed.is_discarded()) x = parsed;
        return false;
      });
      break;
    }
  }
  // The cases leave the switch by break and not by return, so that this PopID is reached and
  // matches the PushID at the top.
  ImGui::PopID();
  return changed;
}

// ---------------------------------------------------------------------------------------------
// The inspector: own keys, then components

void EditorUi::inspector(World& world, Editor& editor, bool scripted, std::vector<json>& steps) {
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  // FirstUseEver applies the place and size only when ImGui has none remembered for this window,
  // so the author's own arrangement stays. On a screen 1000 wide the window starts at 700 and is
  // 290 across.
  ImGui::SetNextWindowPos(ImVec2(size.x * 0.70f, size.y * 0.12f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(size.x * 0.29f, size.y * 0.6f), ImGuiCond_FirstUseEver);
  if (!ImGui::Begin("Inspector (editing)")) {
    // ImGui wants End after Begin even when Begin returns false for a collapsed window, so each
    // early return calls it first.
    ImGui::End();
    return;
  }
  const std::string id = editor.selected();
  // The object is looked up by id in each frame instead of being kept as a pointer, so a selection
  // whose object is gone simply ends in the hint below.
  SceneObject* o = id.empty() ? nullptr : world.findById(id);
  if (!o) {
    ImGui::TextDisabled("Click an object, or select one in the hierarchy (F1)");
    ImGui::End();
    return;
  }
  // While a script drives the session the values stay visible but the widgets take no input. The
  // early returns all come before this line, so the EndDisabled at the end is sure to match it.
  ImGui::BeginDisabled(scripted);
  // Queues one step for the selected object: for id "crate" and key "position" it is {"setField":
  // "crate.position", "value": [0, 2, 0]}. The world itself is left alone here, so the widget
  // shows the new value once the step has been applied.
  auto set = [&](const std::string& key, json v) { steps.push_back({{"setField", id + "." + key}, {"value", std::move(v)}}); };
  ImGui::Text("%s", id.c_str());
  if (auto it = editor.notes().find(id); it != editor.notes().end())
    for (auto& line : it->second) ImGui::TextColored(ImVec4(1, 0.8f, 0.3f, 1), "check: %s", line.c_str());

  // The object's own keys, each by its row's widget: what the host keeps from the live object, the
  // rest from the level data as it would be saved.
  auto drag3 = [](const char* label) {
    return [label](json& x) {
      float c[3];
      readFloats(x, c, 3);
      ImGui::DragFloat3(label, c, 0.05f);
      x = floats(c, 3);
      return false;
    };
  };
  auto toggle = [](const char* label) {
    return [label](json& x) {
      bool b = x.is_boolean() && x.get<bool>();
      const bool c = ImGui::Checkbox(label, &b);
      x = b;
      return c;
    };
  };
  // Stands for the list when the document has no "objects". The search then finds nothing, `mine`
  // becomes an empty object, and keys read from the level data show as unset.
  static const ordered_json none = ordered_json::array();
  const ordered_json* data = objectIn(doc_.contains("objects") ? doc_["objects"] : none, id);
  // The document keeps its keys in order and is of another JSON type than the widgets take; going
  // through text converts it.
  const json mine = data ? json::parse(data->dump()) : json::object();
  auto ownKey = [&](const ObjectKey& row) {
    const std::string key(row.name);
    const char* label = key.c_str();
    // A key missing from the level data comes out as null, which the cases below treat as "not
    // set".
    json v = row.edit == KeyEdit::Live ? json(row.state(*o)) : mine.value(key, json());
    const std::vector<std::string> choices(row.choices.begin(), row.choices.end());
    switch (row.widget) {
      case KeyWidget::None: break;
      case KeyWidget::Text:
        if (edited(id + "." + key, v, [label](json& x) {
              std::string s = x.is_string() ? x.get<std::string>() : std::string();
              ImGui::InputText(label, &s);
              x = s;
              return false;
            }))
          set(key, v);
        break;
      case KeyWidget::Choice:
        if (edited(id + "." + key, v, [&](json& x) { return combo(label, x, choices); })) set(key, v);
        break;
      case KeyWidget::Toggle:
        if (edited(id + "." + key, v, toggle(label))) set(key, v);
        break;
      case KeyWidget::Vector:
        if (edited(id + "." + key, v, drag3(label))) set(key, v);
        break;
      case KeyWidget::Body:
        // Null is a proper choice here, shown as "(static)"; picking it sends a null value.
        if (edited(id + "." + key, v, [&](json& x) { return combo(label, x, choices, "(static)"); })) set(key, v);
        break;
      case KeyWidget::Collider:
        if (v.is_object()) {
          // Edits gather in this copy and go out as one step carrying the whole collider, so parts
          // that were not touched are sent along unchanged.
          json c = v;
          const std::string k = id + "." + key;
          bool commit = false;
          // `|=` evaluates its right side even when `commit` is already true. With a
          // short-circuiting `||` a later control would not be drawn in the frame an earlier one
          // commits.
          if (c.contains("box")) commit |= edited(k + ".box", c["box"], drag3("box"));
          if (c.contains("sphere"))
            commit |= edited(k + ".sphere", c["sphere"], [](json& x) {
              float r = x.get<float>();
              ImGui::DragFloat("radius", &r, 0.02f, 0.01f, 1000);
              x = floatJson(r);
              return false;
            });
          if (c.contains("capsule"))
            commit |= edited(k + ".capsule", c["capsule"], [](json& x) {
              // Absent measures are shown as 0.5 and 2; changing either one writes both.
              float r[2] = {x.value("radius", 0.5f), x.value("height", 2.0f)};
              ImGui::DragFloat2("radius, height", r, 0.02f, 0.01f, 1000);
              x = {{"radius", floatJson(r[0])}, {"height", floatJson(r[1])}};
              return false;
            });
          json center = c.value("center", json{0, 0, 0});
          if (edited(k + ".center", center, drag3("center"))) c["center"] = center, commit = true;
          for (const char* flag : {"trigger", "enabled"}) {
            // The comparison supplies the default for an absent flag: false for "trigger", true
            // for "enabled". The flag is written only when it is toggled.
            json b = c.value(flag, std::strcmp(flag, "enabled") == 0);
            if (edited(k + "." + flag, b, toggle(flag))) c[flag] = b, commit = true;
          }
          if (commit) set(key, c);
          // A null value is not an object, so once it is applied this row offers the two buttons
          // for a new collider instead.
          if (ImGui::SmallButton("Remove collider")) set(key, nullptr);
        } else {
          if (ImGui::SmallButton("Box collider")) set(key, {{"box", {1, 1, 1}}});
          ImGui::SameLine();
          if (ImGui::SmallButton("Sphere collider")) set(key, {{"sphere", 0.5}});
        }
        break;
      case KeyWidget::Look: {
        // Starts from the present look, so members without a widget here are kept. Toggling
        // "hidden" on an object without a look sends {"hidden": true}; the grey shown as its
        // colour is not stored.
        json look = v.is_object() ? v : json::object();
        json colour = look.value("color", json{0.62, 0.64, 0.66, 1});
        bool commit = false;
        if (edited(id + "." + key + ".color", colour, [](json& x) {
              float c[4];
              readFloats(x, c, 4);
              ImGui::ColorEdit4("color", c, ImGuiColorEditFlags_NoPicker | ImGuiColorEditFlags_Float);
              x = floats(c, 4);
              return false;
            }))
          look["color"] = colour, commit = true;
        json hidden = look.value("hidden", false);
        if (edited(id + "." + key + ".hidden", hidden, toggle("hidden"))) look["hidden"] = hidden, commit = true;
        if (commit) set(key, look);
        break;
      }
      case KeyWidget::Rect:
        // A rectangle is the screen place of a UI object: offered where there are components.
        if (v.is_null() && o->components().empty()) break;
        // This becomes the value edited() compares against, so the suggested rectangle is not
        // written merely by being shown or clicked; it has to be changed first.
        if (v.is_null()) v = json{0, 0, 200, 60};
        if (edited(id + "." + key, v, [label](json& x) {
              float r[4];
              readFloats(x, r, 4);
              ImGui::DragFloat4(label, r, 1);
              x = floats(r, 4);
              return false;
            }))
          set(key, v);
        break;
    }
  };
  std::string_view section;
  bool open = true;
  for (const ObjectKey& row : objectKeys()) {
    // Rows without a widget are skipped before the section test, so a section made up of such rows
    // alone gets no heading.
    if (row.widget == KeyWidget::None) continue;
    if (row.section != section) {
      // A tree node is popped only if it was opened; a pop for a closed one would unbalance
      // ImGui's stack. A heading is drawn at each change of section, so rows of one section must
      // be adjacent in objectKeys(). Rows with an empty section are drawn without a heading.
      if (!section.empty() && open) ImGui::TreePop();
      section = row.section;
      open = section.empty() || ImGui::TreeNodeEx(std::string(section).c_str(), ImGuiTreeNodeFlags_DefaultOpen);
    }
    if (open) ownKey(row);
  }
  // The loop closes a section when the next one begins, so the last one is closed here.
  if (!section.empty() && open) ImGui::TreePop();

  // Components, each with its declared fields.
  std::set<const ClassInfo*> seen;
  for (auto& c : o->components()) {
    const ClassInfo& info = c->classInfo();
    // The component's address keeps the ids of two components of the same class apart, as their
    // headers and buttons have the same labels.
    ImGui::PushID(c.get());
    const bool open =
        ImGui::CollapsingHeader(info.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_AllowItemOverlap);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", describe(info).c_str());
    // Puts the button on the header's own line, four font sizes in from the right edge. The header
    // spans that line, so it needs the AllowItemOverlap flag for the button to receive its clicks.
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - ImGui::GetFontSize() * 4);
    // This only queues a step. The component is still there for the rest of the loop, so the list
    // being walked does not change underneath it.
    if (ImGui::SmallButton("remove")) steps.push_back({{"removeComponent", id}, {"type", info.name}});
    if (open) {
      // Fields are addressed by class name, as in "crate.Door.speed", which cannot tell two
      // components of one class apart. The second one therefore gets a note instead of widgets.
      if (!seen.insert(&info).second) {
        ImGui::TextDisabled("a second %s: the first one's fields are the ones edited", info.name.c_str());
      } else {
        for (auto& f : info.fields) {
          // Private fields are shown with their live value, but as plain text, so no step can come
          // from them.
          if (f.visibility == Visibility::Private) {
            ImGui::TextDisabled("%s = %s (not stored)", f.name.c_str(), fieldValue(f, f.address(*c)).dump().c_str());
            continue;
          }
          json v = fieldValue(f, f.address(*c));
          const std::string key = info.name + "." + f.name;
          // `v` is a copy taken from the live component, so a change reaches the component only
          // through the queued step. The object's id is put in front of the edit key, so the same
          // field on another object is a different widget to edited().
          if (value(f, v, id + "." + key, world)) set(key, std::move(v));
          if (!f.doc.empty() && ImGui::IsItemHovered())
            ImGui::SetTooltip("%s (%s): %s", f.name.c_str(), f.typeName().c_str(), f.doc.c_str());
        }
        for (auto& f : info.statics)
          ImGui::TextDisabled("%s::%s = %s", info.name.c_str(), f.name.c_str(), fieldValue(f.info, f.address).dump().c_str());
      }
    }
    ImGui::PopID();
  }
  catalogue(id, steps);
  ImGui::EndDisabled();
  ImGui::End();
}

// ---------------------------------------------------------------------------------------------
// The class catalogue

void EditorUi::catalogue(const std::string& id, std::vector<json>& steps) {
  if (ImGui::Button("Add component...")) ImGui::OpenPopup("catalogue");
  // The popup draws nothing until it is opened, and EndPopup belongs only to a BeginPopup that
  // returned true, hence the return here.
  if (!ImGui::BeginPopup("catalogue")) return;
  // The text goes into a buffer of fixed size that outlives the frame, so the filter is still
  // there when the popup is opened again.
  ImGui::InputText("filter", filter_.data(), filter_.size());
  const std::string want = filter_.data();
  ImGui::BeginChild("classes", ImVec2(ImGui::GetFontSize() * 26, ImGui::GetFontSize() * 20));
  for (auto& [name, info] : Registry::instance().all()) {
    // The filter matches anywhere in the name and minds upper and lower case: "box" does not find
    // "BoxDoor". An empty filter lists all classes.
    if (!want.empty() && name.find(want) == std::string::npos) continue;
    if (ImGui::Selectable(name.c_str())) {
      steps.push_back({{"addComponent", id}, {"type", name}});
      ImGui::CloseCurrentPopup();
    }
    // This must come before the text below is drawn, since IsItemHovered asks about the last item,
    // which here is still the class's own entry.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", describe(*info).c_str());
    if (!info->about.empty()) {
      ImGui::Indent();
      ImGui::PushTextWrapPos(0);
      ImGui::TextDisabled("%s", info->about.c_str());
      ImGui::PopTextWrapPos();
      ImGui::Unindent();
    }
  }
  // Unlike EndPopup, EndChild is due whatever BeginChild returned, so its result is not tested.
  ImGui::EndChild();
  ImGui::EndPopup();
}

}  // namespace mk::viewer
