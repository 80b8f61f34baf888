/*
 * Draws the developer windows over the game and collects what the user asks for there. draw must
 * run inside an ImGui frame; it calls hierarchy before inspector, and the two share `selected`, so
 * a click in the tree shows in the inspector in the same frame. Requests are only noted, in
 * `time`, `steps`, `clicked` and `toggleEditing`, for the caller to act on.
 */
#include "viewer/overlay.h"

#include "host/level/fields.h"
#include "host/frame/world.h"
#include "platform/component.h"
#include "platform/player.h"

#include <imgui.h>

#include <functional>

namespace mk::viewer {

void Overlay::draw(World& world, const std::vector<std::string>& log, const std::set<std::string>& storeKeys, TimeControls& time,
                   std::vector<nlohmann::json>& steps) {
  if (!shown) return;
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  // Places are fractions of the display, but FirstUseEver applies them only while ImGui has no
  // stored place for the window: one the user moved stays where it was put.
  ImGui::SetNextWindowPos(ImVec2(10, size.y * 0.12f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(size.x * 0.2f, size.y * 0.42f), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Hierarchy")) hierarchy(world);
  // ImGui wants End after each Begin, even when Begin returns false for a collapsed window, so it
  // stands outside the condition.
  ImGui::End();

  if (!editing) {
    ImGui::SetNextWindowPos(ImVec2(size.x * 0.76f, size.y * 0.12f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(size.x * 0.23f, size.y * 0.42f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Inspector")) inspector(world);
    ImGui::End();
  }

  ImGui::SetNextWindowPos(ImVec2(10, size.y * 0.72f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(size.x * 0.4f, size.y * 0.26f), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Log")) {
    for (auto& line : log) ImGui::TextUnformatted(line.c_str());
    // Follows new lines only while the view is already at the bottom; someone who scrolled back to
    // read stays there.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
  }
  ImGui::End();

  ImGui::SetNextWindowPos(ImVec2(size.x * 0.42f, size.y * 0.72f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(size.x * 0.2f, size.y * 0.26f), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Stored settings")) {
    for (auto& k : storeKeys) {
      // Asking has() first keeps an absent key apart from one stored as 0.
      if (world.store().has(k)) ImGui::Text("%s = %d", k.c_str(), world.store().getInt(k));
      else ImGui::TextDisabled("%s (absent)", k.c_str());
    }
  }
  ImGui::End();

  ImGui::SetNextWindowPos(ImVec2(size.x * 0.76f, size.y * 0.72f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(size.x * 0.2f, size.y * 0.26f), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Time")) {
    ImGui::Text("scene %s, frame %ld", world.activeSceneName().c_str(), world.frame());
    ImGui::Text("clock %.3f s, time scale %.2f", world.clock(), world.timeScale());
    ImGui::Checkbox("Pause", &time.paused);
    ImGui::SameLine();
    // Raised here and not cleared here; the same goes for `toggleEditing` below.
    if (ImGui::Button("One frame")) time.stepOne = true;
    ImGui::SliderFloat("Speed", &time.speed, 0.1f, 4.0f, "%.2fx");
    ImGui::Checkbox("Trigger volumes (T)", &triggers);
    // The network's readiness is the outside world's; here the player stands in for it.
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 9);
    // The "##" gives the field an identity without a visible label. The buffer holds 63 characters
    // and the closing zero.
    ImGui::InputText("##placement", placement_, sizeof placement_);
    ImGui::SameLine();
    if (ImGui::Button("Ad ready")) steps.push_back({{"adReady", std::string(placement_)}});
    // The box flips a copy, so `editing` keeps its value for the rest of this draw and the click
    // is passed on as a request.
    bool edit = editing;
    if (ImGui::Checkbox("Edit mode (F2)", &edit)) toggleEditing = true;
    if (!reloadError.empty()) {
      ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 0.45f, 0.35f, 1));
      ImGui::TextWrapped("Not read again: %s", reloadError.c_str());
      ImGui::PopStyleColor();
    }
  }
  ImGui::End();
}

// Draws the tree depth first from the roots. Children are visited only under an open node, so
// closed branches cost nothing.
void Overlay::hierarchy(World& world) {
  std::function<void(SceneObject&)> node = [&](SceneObject& o) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (o.children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
    if (o.id() == selected) flags |= ImGuiTreeNodeFlags_Selected;
    // Points into the `notes` map, without a copy; it stays null when there are no notes or none
    // for this object.
    const std::vector<std::string>* said = nullptr;
    if (notes)
      if (auto it = notes->find(o.id()); it != notes->end()) said = &it->second;
    // At most one colour is pushed, a note's before the inactive grey. The pop below repeats the
    // same condition, so the two must change together or ImGui's colour stack goes out of balance.
    if (said) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 0.8f, 0.3f, 1));
    else if (!o.active()) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // The id alone identifies the node, so it stays open or closed when the text changes, for
    // example when the object turns inactive.
    const bool open = ImGui::TreeNodeEx(o.id().c_str(), flags, "%s  [%s%s]%s%s", o.id().c_str(), o.tag().c_str(),
                                        o.layer() == Layer::IgnoreRaycast ? ", IgnoreRaycast" : "",
                                        o.active() ? "" : "  (inactive)", said ? "  (!)" : "");
    if (said || !o.active()) ImGui::PopStyleColor();
    // This and the click test ask about the last item drawn, so no other item may come between the
    // node and them.
    if (said && ImGui::IsItemHovered()) {
      ImGui::BeginTooltip();
      for (auto& line : *said) ImGui::TextUnformatted(line.c_str());
      ImGui::EndTooltip();
    }
    if (ImGui::IsItemClicked()) {
      selected = o.id();
      clicked = o.id();
    }
    // A leaf also reports itself open and has pushed a level, so it too needs the pop.
    if (open) {
      for (SceneObject* c : o.children()) node(*c);
      ImGui::TreePop();
    }
  };
  for (SceneObject* r : world.roots()) node(*r);
}

void Overlay::inspector(World& world) {
  // Until one is chosen: the player, or what the camera belongs to.
  if (selected.empty())
    if (SceneObject* cam = world.mainCamera()) {
      // Reached only with a main camera: without one nothing is chosen automatically, even if
      // there is a player.
      const SceneObject* player = findPlayerObject(world);
      selected = player ? player->id() : cam->id();
    }
  // Looked up by id on every draw instead of keeping a pointer, so an object that is gone leads to
  // the hint below.
  SceneObject* o = selected.empty() ? nullptr : world.findById(selected);
  if (!o) {
    ImGui::TextDisabled("Select an object in the hierarchy");
    return;
  }
  const Vec3 p = o->position();
  ImGui::Text("%s (%s)", o->id().c_str(), o->name().c_str());
  ImGui::Text("active %s (own %s), tag %s", o->active() ? "yes" : "no", o->activeSelf() ? "yes" : "no", o->tag().c_str());
  ImGui::Text("position %.3f %.3f %.3f", p.x, p.y, p.z);
  for (auto& c : o->components()) {
    const ClassInfo& info = c->classInfo();
    if (!ImGui::CollapsingHeader(info.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) continue;
    // A declared field is read at its address within this component; a class-wide one, below,
    // needs no component. The values go through "%s", so a percent sign in them is not taken as
    // formatting.
    for (auto& f : info.fields) ImGui::TextWrapped("%s = %s", f.name.c_str(), fieldValue(f, f.address(*c)).dump().c_str());
    for (auto& f : info.statics)
      ImGui::TextWrapped("%s::%s = %s", info.name.c_str(), f.name.c_str(), fieldValue(f).dump().c_str());
  }
}

}  // namespace mk::viewer
