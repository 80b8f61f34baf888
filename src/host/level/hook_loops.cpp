#include "host/level/hook_loops.h"

#include "platform/component.h"
#include "platform/declare.h"
#include "platform/object.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

namespace mk {

// An event hook whose listeners lead back to its own component may call itself without end (at
// run time it is cut at EventHook::kMaxDepth). Components are the nodes, each listener an edge
// to the component it calls; a hook reaches itself when an edge stays in its owner's strongly
// connected part. Tarjan's algorithm with a stack of its own, as scenes may be large.
void warnHookLoops(const std::vector<std::pair<SceneObject*, std::string>>& objects, const std::string& file,
                   std::vector<LevelWarning>& warnings) {
  struct Hook {
    std::size_t from, to;  // nodes
    std::string pointer, name, call;
  };
  std::vector<Component*> nodes;
  std::map<const Component*, std::size_t> nodeOf;
  std::vector<std::string> pointerOf;
  for (auto& [o, ptr] : objects)
    for (std::size_t i = 0; i < o->components().size(); ++i) {
      nodeOf[o->components()[i].get()] = nodes.size();
      nodes.push_back(o->components()[i].get());
      pointerOf.push_back(fmt::format("{}/components/{}", ptr, i));
    }
  std::vector<Hook> hooks;
  std::vector<std::vector<std::size_t>> edges(nodes.size());
  for (std::size_t n = 0; n < nodes.size(); ++n)
    for (auto& f : nodes[n]->classInfo().fields) {
      if (f.type->kind != FieldKind::EventHook) continue;
      for (auto& l : static_cast<const EventHook*>(f.address(*nodes[n]))->listeners) {
        SceneObject* t = l.target.get();
        if (!t) continue;
        for (auto& c : t->components())
          if (c->classInfo().name == l.className) {
            edges[n].push_back(nodeOf.at(c.get()));
            hooks.push_back({n, nodeOf.at(c.get()), pointerOf[n] + pointerStep(f.name), f.name,
                             fmt::format("{}.{} on '{}'", l.className, l.operation, t->id())});
            break;
          }
      }
    }
  // Tarjan: part[n] names n's strongly connected part.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> index(nodes.size(), kNone), low(nodes.size()), part(nodes.size(), kNone), open;
  std::vector<bool> onStack(nodes.size(), false);
  std::size_t counter = 0;
  for (std::size_t root = 0; root < nodes.size(); ++root) {
    if (index[root] != kNone) continue;
    std::vector<std::pair<std::size_t, std::size_t>> walk{{root, 0}};  // node, next edge
    index[root] = low[root] = counter++;
    open.push_back(root);
    onStack[root] = true;
    while (!walk.empty()) {
      auto& [n, e] = walk.back();
      if (e < edges[n].size()) {
        const std::size_t m = edges[n][e++];
        if (index[m] == kNone) {
          index[m] = low[m] = counter++;
          open.push_back(m);
          onStack[m] = true;
          walk.push_back({m, 0});
        } else if (onStack[m]) {
          low[n] = std::min(low[n], index[m]);
        }
        continue;
      }
      const std::size_t done = n;
      walk.pop_back();
      if (!walk.empty()) low[walk.back().first] = std::min(low[walk.back().first], low[done]);
      if (low[done] == index[done]) {
        std::size_t m;
        do {
          m = open.back();
          open.pop_back();
          onStack[m] = false;
          part[m] = done;
        } while (m != done);
      }
    }
  }
  std::set<std::string> warned;  // one warning a hook, however many of its listeners lead back
  for (auto& h : hooks)
    if (part[h.from] == part[h.to] && warned.insert(h.pointer).second)
      warnings.push_back({file, h.pointer,
                          fmt::format("event hook '{}' can reach itself again (through {}); at run time a chain of "
                                      "hooks deeper than {} is cut",
                                      h.name, h.call, EventHook::kMaxDepth)});
}

}  // namespace mk
