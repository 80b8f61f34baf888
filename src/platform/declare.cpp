#include "platform/declare.h"

#include "platform/host.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace mk {

nlohmann::json fieldValue(const StaticFieldInfo& f) { return fieldValue(f.info, f.address); }

const FieldInfo* ClassInfo::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}
const StaticFieldInfo* ClassInfo::staticField(std::string_view n) const {
  for (auto& f : statics)
    if (f.name == n) return &f;
  return nullptr;
}
const OpInfo* ClassInfo::op(std::string_view n) const {
  for (auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

const char* tagRoleName(TagRole r) {
  switch (r) {
    case TagRole::Reacts: return "reacts";
    case TagRole::Counts: return "counts";
    case TagRole::Carries: return "carries";
    case TagRole::ActsOn: return "acts on";
  }
  return "";
}

void Registry::family(std::string name, std::string title, std::string about) {
  family_ = name;
  if (name.empty()) return;  // the classes added from now on belong to none
  for (auto& f : families_)
    if (f.name == family_) return;
  families_.push_back({std::move(name), std::move(title), std::move(about)});
}

// Never torn down: the classes live as long as the program, and leaving costs nothing.
Registry& Registry::instance() {
  static Registry& r = *new Registry;
  return r;
}

void Registry::insert(std::unique_ptr<ClassInfo> info) {
  auto [it, added] = classes_.emplace(info->name, std::move(info));
  if (added) byType_[it->second->type] = it->second.get();
}

const ClassInfo* Registry::declared(ClassInfo* info) {
  std::call_once(info->declared_, [info] {
    if (info->declaration_) info->declaration_(*info);
  });
  return info;
}

const ClassInfo* Registry::find(std::string_view name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : declared(it->second.get());
}

const std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>>& Registry::all() const {
  for (auto& [name, info] : classes_) declared(info.get());
  return classes_;
}

// A class not yet declared has had no class-wide field read or written through the registry, and
// none of its components made: its fields hold the values they started with.
void Registry::restartClassFields() const {
  for (auto& [name, info] : classes_)
    for (auto& f : info->statics)
      if (f.restart) f.restart();
}

const ClassInfo* Registry::find(std::type_index t) const {
  auto it = byType_.find(t);
  return it == byType_.end() ? nullptr : declared(it->second);
}

bool callOperation(SceneObject& target, std::string_view className, std::string_view op, const Arg& arg, bool quiet) {
  // Walk a copy: the operation may add components or change the object.
  std::vector<Component*> comps;
  for (auto& c : target.components()) comps.push_back(c.get());
  for (auto* c : comps) {
    if (c->classInfo().name != className) continue;
    if (const auto* o = c->classInfo().op(op)) {
      o->call(*c, arg);
      return true;
    }
  }
  if (!quiet) target.host().log(LogLevel::Error, fmt::format("{}.{} has no receiver on object '{}'", className, op, target.id()));
  return false;
}

bool sendOperation(SceneObject& target, std::string_view op, const Arg& arg, bool quiet) {
  std::vector<Component*> comps;
  for (auto& c : target.components()) comps.push_back(c.get());
  ObjectRef self(&target);
  bool any = false;
  for (auto* c : comps) {
    if (!self) break;
    const auto* o = c->classInfo().op(op);
    // Without an argument, an operation that wants one (a clip, a scene name) is not called on an empty one.
    if (!o || (std::holds_alternative<std::monostate>(arg) && o->arg != ArgKind::None)) continue;
    o->call(*c, arg);
    any = true;
  }
  if (!any && !quiet && self)
    target.host().log(LogLevel::Error, fmt::format("No component on object '{}' has the operation '{}'", target.id(), op));
  return any;
}

namespace {
// How deep hooks are inside hooks now, and whether the chain is being cut: once it is, every hook
// of it returns at once, so that a hook with several listeners back to itself ends in linear time.
int hookDepth = 0;
bool cuttingHooks = false;
}  // namespace

void EventHook::invoke() const {
  if (cuttingHooks) return;
  if (hookDepth >= kMaxDepth) {
    cuttingHooks = true;
    for (auto& l : listeners)
      if (SceneObject* t = l.target.get()) {
        t->host().log(LogLevel::Error, fmt::format("Event hook {} cut: hooks called each other more than {} deep",
                                                   name.empty() ? "(set by code)" : name, kMaxDepth));
        break;
      }
    return;
  }
  ++hookDepth;
  struct Leave {
    ~Leave() {
      if (--hookDepth == 0) cuttingHooks = false;
    }
  } leave;
  // Copies: a listener may change the hook's owner.
  auto wired = listeners;
  auto code = code_;
  for (auto& l : wired) {
    if (cuttingHooks) return;
    if (SceneObject* t = l.target.get()) callOperation(*t, l.className, l.operation, l.arg);
  }
  for (auto& f : code) {
    if (cuttingHooks) return;
    f();
  }
}

SceneObject* findObjectById(Component& c, const std::string& id) { return c.host().findById(id); }

}  // namespace mk
