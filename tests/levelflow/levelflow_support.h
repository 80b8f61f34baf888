#pragma once
// What the level-flow tests share: a class-wide field read by its declared
// name, and a body pushed into a trigger volume.
#include "platform/declare.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <string>

namespace mk::testing {

inline int classField(const std::string& cls, const std::string& field) {
  const ClassInfo* info = Registry::instance().find(cls);
  if (!info) throw std::runtime_error("no class " + cls);
  const StaticFieldInfo* f = info->staticField(field);
  if (!f) throw std::runtime_error(cls + " has no class-wide " + field);
  return *static_cast<int*>(f->address);
}

inline std::optional<int> stored(Harness& h, const std::string& key) {
  if (!h.store().has(key)) return std::nullopt;
  return h.store().getInt(key, 0);
}

// Moves the object to the point and runs frames until a physics step has seen it there.
inline void enter(Harness& h, const std::string& id, Vec3 at = {0, 0, 0}) {
  h.obj(id).setPosition(at);
  h.frames(2);  // at 60 frames a second the first physics step falls in the second frame
}

}  // namespace mk::testing
