// The scene's and the frame loop's bookkeeping is out of a component's reach: each line below asks
// whether a component could write the call, and the build fails if one ever could. The ctest
// `compile.component_touches_bookkeeping` compiles a real component that tries (tests/compile/).
#include "platform/component.h"
#include "platform/declare.h"
#include "platform/host.h"

#include <string>

namespace mk {
namespace {

// Dependent on its parameters, so that a call it may not make reads as false instead of an error.
template <class Self, class Object, class AnyHost, class Keeper>
struct Reaching : Component {
  static constexpr bool objectBookkeeping[] = {requires(Object & o){o.tagIndex_;
}, requires(Object& o) {
  o.inScene_;
}
, requires(Object& o) { o.markRemoval(); }
, requires(Object& o, AnyHost& h) { o.rehost(h); }
, requires(Object& o) { o.refreshActive(); }
, requires(Object& o) { o.initActiveSelf(true); }
, requires(Object& o) { o.initActiveInHierarchy(); }
, requires(AnyHost& h, Keeper& k) { Object(h, k, "made"); }
, requires(Keeper& k, Object& o) { k.activationChanged(o, false); }
, requires(Keeper& k, Object& o) { k.tagChanged(o, std::string()); }
, requires(Keeper& k, Object& o) { k.hierarchyChanged(o); }
,
};  // namespace
static constexpr bool componentBookkeeping[] = {requires(Self & c, Object& o){c.attach(o, c.classInfo());
}  // namespace mk
, requires(Self& c) { c.created_; }
, requires(Self& c) { c.firstFrameDone_; }
, requires(Self& c) { c.object_; }
,
}
;
static constexpr bool hostBookkeeping[] = {requires(AnyHost & h, Object& o){h.activationChanged(o, false);
}
, requires(AnyHost& h, Object& o) { h.tagChanged(o, std::string()); }
, requires(AnyHost& h, Object& o) { h.hierarchyChanged(o); }
,
}
;
// What a component may do, asked the same way, so that the questions above are known to work.
static constexpr bool offered[] = {requires(Object & o){o.setActive(true);
}
, requires(Object& o) { o.setTag("Player"); }
, requires(Self& c, AnyHost& h) { h.destroy(c.object()); }
, requires(Self& c) { c.stopAll(); }
,
}
;
}
;

struct Probe final : Reaching<Probe, SceneObject, Host, SceneKeeper> {};

template <std::size_t N>
constexpr bool none(const bool (&asked)[N]) {
  for (bool b : asked)
    if (b) return false;
  return true;
}
template <std::size_t N>
constexpr bool all(const bool (&asked)[N]) {
  for (bool b : asked)
    if (!b) return false;
  return true;
}

static_assert(none(Probe::objectBookkeeping), "a component reaches a scene object's bookkeeping");
static_assert(none(Probe::componentBookkeeping), "a component reaches its own bookkeeping");
static_assert(none(Probe::hostBookkeeping), "the scene's change reports are back in Host");
static_assert(all(Probe::offered), "the reach test no longer asks as a component would");

}  // namespace
}  // namespace mk
