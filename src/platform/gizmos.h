#pragma once
// What editor drawing hooks draw in edit mode: outlines in world space, kept for one frame. The host
// clears the list before the frame's drawing hooks and shows or records what they added.
#include "platform/types.h"

#include <vector>

namespace mk {

struct GizmoDraw {
  enum class Kind { WireBox };
  Kind kind = Kind::WireBox;
  Vec3 center{0};
  Vec3 size{0};
  Color color{};
  bool operator==(const GizmoDraw&) const = default;
};

class Gizmos {
 public:
  void wireBox(Vec3 center, Vec3 size, Color color) { draws_.push_back({GizmoDraw::Kind::WireBox, center, size, color}); }
  const std::vector<GizmoDraw>& draws() const { return draws_; }
  void clear() { draws_.clear(); }

 private:
  std::vector<GizmoDraw> draws_;
};

}  // namespace mk
