// The host's own component types that the game logic uses: UI, audio, animation, player framework.
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/host.h"
#include "platform/player.h"
#include "platform/ui.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace mk {

void Text::setText(std::string s) {
  // Setting the same text again reports nothing, so callers may set it as often as they like.
  if (s == text_) return;
  text_ = std::move(s);
  host().report(TextChanged{object().id(), text_});
}


void Button::setInteractable(bool on) {
  if (on == interactable) return;
  interactable = on;
  host().report(ButtonChanged{object().id(), on});
}

bool Button::click() {
  // A refused click returns false and leaves the hook alone.
  if (!object().active() || !interactable) return false;
  onClick.invoke();
  return true;
}

void Image::setEnabled(bool on) {
  if (on == enabled) return;
  enabled = on;
  host().report(ImageChanged{object().id(), on});
}

void AudioSource::play() { host().playSound(&object(), clip, 1); }
void AudioSource::playOneShot(const Sound& s, float volumeScale) { host().playSound(&object(), s, volumeScale); }

void Animator::setTrigger(const std::string& name) {
  // The count and the report come first and happen even when no event matches the name.
  ++triggers_[name];
  host().report(AnimTriggered{object().id(), name});
  for (auto& e : events)
    if (e.trigger == name) begin(callAfter(e), "animator event");
}

// Takes the event by value because the coroutine still reads it after the wait, when a reference
// into events might no longer hold.
Sequence Animator::callAfter(AnimatorEvent e) {
  co_await seconds(e.after);
  // Looked up after the wait: an unset target means this object, while one set but since removed
  // gives null and the call is dropped, not redirected here.
  SceneObject* target = e.target.isSet() ? e.target.get() : &object();
  if (target) callOperation(*target, e.className, e.operation, {});
}

void Animator::setBool(const std::string& name, bool value) {
  // The first set of a name is reported even when it is false, although getBool already reads an
  // unknown name as false.
  auto [it, fresh] = bools_.try_emplace(name, !value);
  if (!fresh && it->second == value) return;
  it->second = value;
  host().report(AnimBoolSet{object().id(), name, value});
}

bool Animator::getBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

int Animator::triggerCount(const std::string& name) const {
  auto it = triggers_.find(name);
  return it == triggers_.end() ? 0 : it->second;
}

void Animation::crossFade(const std::string& clip, double seconds) {
  playing = clip;
  fadeSeconds = seconds;
  host().report(AnimCrossFaded{object().id(), clip, seconds});
}

void Player::addKey(const std::string& name) {
  if (!hasKey(name)) keys_.push_back(name);
}

bool Player::hasKey(std::string_view name) const { return std::find(keys_.begin(), keys_.end(), name) != keys_.end(); }

SceneObject* findPlayerObject(const Host& host) {
  SceneObject* cam = host.mainCamera();
  auto* mc = cam ? cam->get<MainCamera>() : nullptr;
  return mc ? mc->player.get() : nullptr;
}

Player* findPlayer(const Host& host) {
  SceneObject* p = findPlayerObject(host);
  return p ? p->get<Player>() : nullptr;
}

void Player::hurt(float amount, const SceneObject* by) {
  // Health at or below 0 stops further hits, so death is handled once, even if onDie hurts the
  // player again.
  if (!hurtable_ || health <= 0 || amount <= 0) return;
  health -= amount;
  const std::string hitter = by ? by->id() : std::string();
  // Reports the unclamped health: a hit of 15 on health 10 reports -5, while the label shows 0.
  host().report(PlayerHurt{object().id(), hitter, amount, health});
  showHealth();
  if (health > 0) return;
  host().report(PlayerDied{object().id(), hitter});
  if (SceneObject* o = failObject.get()) o->setActive(true);
  onDie.invoke();
}

void Player::onCreate() {
  // Fixed from the starting health, so a player that starts at 0 counts as neither hurtable nor
  // dead.
  hurtable_ = health > 0;
  if (hurtable_) showHealth();
}

void Player::showHealth() {
  // Rounding up shows 0.4 as 1, so a living player never reads 0.
  if (Text* t = healthText.get())
    t->setText(healthLabel + std::to_string(static_cast<long long>(std::ceil(std::max(health, 0.0f)))));
}

void Enemy::damage(float amount) {
  // Taken before the subtraction so that only the crossing hit kills: 5 hit by 8 gives -3 and
  // dies, and another 8 gives -11 and returns.
  const bool wasAlive = hitPoints > 0;
  hitPoints -= amount;
  if (!wasAlive || hitPoints > 0) return;
  onDie.invoke();
  if (SceneObject* body = deadBody.get()) {
    SceneObject* copy = host().instantiate(*body, object().position(), object().rotation());
    if (copy) copy->setActive(true);
  }
  // Comes last because the copy takes its position and rotation from this object.
  host().destroy(object());
}

void VolumeLog::onTriggerEnter(Collider& other) {
  host().log(LogLevel::Info, fmt::format("{}: enter {}", object().id(), other.object().id()));
}

void VolumeLog::onTriggerLeave(Collider& other) {
  host().log(LogLevel::Info, fmt::format("{}: leave {}", object().id(), other.object().id()));
}

}  // namespace mk
