#pragma once
// The base of every script component: the hooks the host calls and the helpers components share.
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/sequence.h"

#include <string>
#include <string_view>
#include <vector>

namespace mk {

struct ClassInfo;
class Gizmos;

class Component {
 public:
  virtual ~Component() = default;

  SceneObject& object() const { return *object_; }
  Host& host() const;
  const ClassInfo& classInfo() const { return *info_; }

  // Hooks, in the order of the frame (docs/architecture.md). Each runs only while the object is active.
  virtual void onCreate() {}      // once, when the object is first active
  virtual void onFirstFrame() {}  // once, before the first physics-step, trigger, frame or GUI hook
  virtual void onPhysicsStep() {}
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onTriggerStay(Collider& /*other*/) {}
  virtual void onTriggerLeave(Collider& /*other*/) {}
  virtual void onFrame() {}
  virtual void onGui() {}
  virtual void onRemove() {}

  // Edit mode, the level author's view of a scene. Only a class whose declaration says it runs in
  // the editor gets hooks there: creation, first frame, onEditorFrame in place of onFrame, then
  // onEditorDraw once a frame.
  virtual void onEditorFrame() {}
  virtual void onEditorDraw(Gizmos& /*gizmos*/) {}

 protected:
  // Timed sequences owned by this component. Beginning runs the sequence at once up to its first wait.
  void begin(Sequence s, std::string name = {});
  void stop(std::string_view name);
  void stopAll();

  // Helpers for the switch targets of the level data: a missing or removed object is skipped.
  static void activate(ObjectRef o) {
    if (auto* p = o.get()) p->setActive(true);
  }
  static void deactivate(ObjectRef o) {
    if (auto* p = o.get()) p->setActive(false);
  }
  void destroy(ObjectRef o, double delay = 0) const;

  // A step skipped because the level data left the field `field` empty (a reference, a name, a
  // sound): the first time for each field, one warning in the host's log naming the class, the
  // object and the field, with what is skipped: the field's declared line, or `why` ("'door' has no
  // Animation, so ..."). `check` reports the same of the level data.
  void warnEmpty(std::string_view field, std::string_view why = {});

 private:
  // The scene's and the frame loop's own bookkeeping, reached through host/level/bookkeeping.h only.
  friend struct Bookkeeping;
  SceneObject* object_ = nullptr;
  const ClassInfo* info_ = nullptr;
  bool created_ = false;
  bool firstFrameDone_ = false;
  std::vector<std::string> warnedEmpty_;  // the fields warnEmpty has named
};

}  // namespace mk
