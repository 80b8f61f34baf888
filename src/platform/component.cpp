#include "platform/component.h"

#include "platform/host.h"

namespace mk {

Host& Component::host() const { return object_->host(); }

void Component::begin(Sequence s, std::string name) { host().beginSequence(*this, std::move(s), std::move(name)); }
void Component::stop(std::string_view name) { host().stopSequences(*this, name); }
void Component::stopAll() { host().stopAllSequences(*this); }

void Component::destroy(ObjectRef o, double delay) const {
  if (auto* p = o.get()) host().destroy(*p, delay);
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
  p.afterFrame = p.host->frame();
}

}  // namespace mk
