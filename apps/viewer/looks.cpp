/*
 * Gathers per-scene overrides of how objects look from the scene documents once, at construction,
 * then answers lookups by object id. Nested objects land in one flat map per scene. A lookup that
 * finds nothing yields the shared default, so callers get a reference either way.
 */
#include "viewer/looks.h"

#include <functional>

namespace mk::viewer {

namespace {

template <class Map>
void collect(const nlohmann::json& objects, Map& out) {
  if (!objects.is_array()) return;
  for (auto& o : objects) {
    // Skipping an object without an id skips its children too.
    if (!o.is_object() || !o.contains("id")) continue;
    // An object without either looks as every object does: it needs no entry.
    if (o.contains("look") || o.contains("rect")) {
      Look l;
      if (o.contains("look")) {
        const auto& k = o["look"];
        if (k.contains("color")) l.color = Color{k["color"][0], k["color"][1], k["color"][2], k["color"][3]};
        l.hidden = k.value("hidden", false);
        l.label = k.value("label", "");
      }
      if (o.contains("rect")) l.rect = Rect{o["rect"][0], o["rect"][1], o["rect"][2], o["rect"][3]};
      // A repeated id replaces the earlier entry whole; the two are not merged.
      out[o["id"].get<std::string>()] = l;
    }
    if (o.contains("children")) collect(o["children"], out);
  }
}

}  // namespace

Looks::Looks(const Game& game) {
  for (auto& s : game.scenes)
    if (const auto doc = s.document(); doc->contains("objects")) collect((*doc)["objects"], scenes_[s.name]);
}

// The result points into this object, so it must not outlive it.
Looks::InScene Looks::in(std::string_view scene) const {
  const auto it = scenes_.find(scene);
  return {it == scenes_.end() || it->second.empty() ? nullptr : &it->second, none_};
}

const Look& Looks::InScene::of(std::string_view id) const {
  if (!looks_) return *none_;
  // "crate#3" is looked up as "crate"; without a '#', find gives npos and substr keeps the whole
  // id.
  const auto it = looks_->find(id.substr(0, id.find('#')));
  return it == looks_->end() ? *none_ : it->second;
}

Color tagColor(std::string_view tag) {
  if (tag == "Untagged") return {0.62f, 0.64f, 0.66f, 1};
  if (tag == "Player") return {0.25f, 0.5f, 0.95f, 1};
  if (tag == "Enemy") return {0.85f, 0.2f, 0.18f, 1};
  if (tag == "Objective") return {0.95f, 0.78f, 0.15f, 1};
  if (tag == "Usable") return {0.3f, 0.8f, 0.4f, 1};
  // Any other tag: a steady colour of its own.
  const std::size_t h = std::hash<std::string_view>{}(tag);
  // One hash byte per channel, scaled to 0.35 (byte 0) through 0.90 (byte 255).
  auto part = [&](int shift) { return 0.35f + 0.55f * static_cast<float>((h >> shift) & 0xff) / 255.0f; };
  return {part(0), part(8), part(16), 1};
}

}  // namespace mk::viewer
