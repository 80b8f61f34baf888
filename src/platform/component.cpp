/*
 * Carries a component's requests for sequences, removal and warnings to the host of its object,
 * and notes on a suspending sequence what it waits for. Nothing here resumes a sequence.
 */
#include "platform/component.h"

#include "platform/declare.h"
#include "platform/host.h"

#include <fmt/format.h>

#include <algorithm>

namespace mk {

// object_ starts null, so neither this nor the helpers built on it can be used from a component's
// constructor.
Host& Component::host() const { return object_->host(); }

void Component::begin(Sequence s, std::string name) { host().beginSequence(*this, std::move(s), std::move(name)); }
void Component::stop(std::string_view name) { host().stopSequences(*this, name); }
void Component::stopAll() { host().stopAllSequences(*this); }

void Component::destroy(ObjectRef o, double delay) const {
  if (auto* p = o.get()) host().destroy(*p, delay);
}

void Component::warnEmpty(std::string_view field, std::string_view why) {
  if (std::find(warnedEmpty_.begin(), warnedEmpty_.end(), field) != warnedEmpty_.end()) return;
  warnedEmpty_.emplace_back(field);
  const FieldInfo* f = info_ ? info_->field(field) : nullptr;
  // The caller's reason wins over the field's declared line; with neither, the log says just "is
  // empty".
  const std::string what = !why.empty()                  ? std::string(why)
                           : f && !f->ifEmptyDoc.empty() ? "is empty, so " + f->ifEmptyDoc
                                                         : std::string("is empty");
  host().log(LogLevel::Warning,
             fmt::format("{} on object '{}': {} {}", info_ ? info_->name : "a component", object().id(), field, what));
}

void WaitSeconds::await_suspend(Sequence::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = WaitKind::Seconds;
  p.until = p.host->clock() + seconds;
  p.afterFrame = p.host->frame();  // never ends in the frame that began it
}

void WaitFrame::await_suspend(Sequence::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = WaitKind::Frame;
  // Only the frame number is noted, so this wait does not depend on the clock.
  p.afterFrame = p.host->frame();
}

}  // namespace mk
