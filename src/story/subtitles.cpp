#include "story/subtitles.h"

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/host.h"

#include <fmt/format.h>

#include <vector>

namespace mk {

Rect subtitleRect(int screenWidth, int screenHeight) {
  return Rect{static_cast<float>(screenWidth / 2 - 100), static_cast<float>(screenHeight - 100), 200, 100};
}

namespace {
constexpr const char* kFontStyleNames[] = {"Normal", "Bold", "Italic", "BoldAndItalic"};
constexpr double kCrossFadeSeconds = 0.3;
}  // namespace

// Built once: later changes of the four fields do not reach the style.
void TriggerBox2::onCreate() {
  style = TextStyle{};
  style.alignment = "MiddleCenter";
  style.fontSize = textSize;
  style.color = textColor;
  style.fontStyle = kFontStyleNames[static_cast<int>(textFontStyle)];
  style.font = textFont;
}

void TriggerBox2::onTriggerEnter(Collider& other) {
  --triggerCount;
  if (triggerCount < 0) {
    destroy(object().ref());
    return;
  }
  // Another tag is not ignored: it removes the box.
  const std::string& tag = other.object().tag();
  if (tag != triggerByTag1 && (triggerByTag2.empty() || tag != triggerByTag2)) {
    destroy(object().ref());
    return;
  }
  if (!playAudio.empty())
    if (auto* source = object().get<AudioSource>()) source->playOneShot(playAudio, audioVolume);
  if (showText != kDefaultText) {
    gotext = true;
    begin(textCount(), "textCount");
  }
  if (!sendMessage.empty())
    if (SceneObject* receiver = messageTarget.get()) sendOperation(*receiver, sendMessage, Arg{});
  if (!playAnimation.empty())
    if (SceneObject* target = animationTarget.get())
      if (auto* animation = target->get<Animation>()) animation->crossFade(playAnimation, kCrossFadeSeconds);
  if (SceneObject* original = spawnTemplate.get()) host().instantiate(*original, spawnPosition, Quat{1, 0, 0, 0});
  if (SceneObject* target = activationTarget.get()) target->setActive(isEnabled);
}

// The first textCount to end stops the drawing, even when a later firing began another.
Sequence TriggerBox2::textCount() {
  co_await seconds(textTime);
  gotext = false;
}

void TriggerBox2::onGui() {
  if (!gotext) return;
  Gui& gui = host().gui();
  gui.label(subtitleRect(gui.width(), gui.height()), showText, &style);
}

// Places the copy one unit ahead of the box, once per opening of the scene, and only while the
// author has not placed it: a position the author set is stored with the level and must survive.
void TriggerBox2::onEditorFrame() {
  if (!spawnTemplate || onetime) return;
  onetime = true;
  if (spawnPosition == Vec3{0}) spawnPosition = object().position() + Vec3{0, 0, 1};
}

void TriggerBox2::onEditorDraw(Gizmos& gizmos) {
  const Collider* c = object().collider();
  if (!c) return;
  const Bounds b = worldBounds(*c);
  gizmos.wireBox(b.center, b.size, triggerboxColor);
}

void TriggerBox2::declare(Declare<TriggerBox2>& d) {
  d.runsInEditor()
      .field("animationTarget", &TriggerBox2::animationTarget)
      .field("audioVolume", &TriggerBox2::audioVolume)
      .field("isEnabled", &TriggerBox2::isEnabled)
      .privateField("gotext", &TriggerBox2::gotext)
      .field("messageTarget", &TriggerBox2::messageTarget)
      .field("playAnimation", &TriggerBox2::playAnimation)
      .field("playAudio", &TriggerBox2::playAudio)
      .field("sendMessage", &TriggerBox2::sendMessage)
      .field("showText", &TriggerBox2::showText)
      .field("spawnTemplate", &TriggerBox2::spawnTemplate)
      .field("spawnPosition", &TriggerBox2::spawnPosition)
      .privateField("style", &TriggerBox2::style)
      .field("activationTarget", &TriggerBox2::activationTarget)
      .field("textColor", &TriggerBox2::textColor)
      .field("textFont", &TriggerBox2::textFont)
      .field("textFontStyle", &TriggerBox2::textFontStyle,
             std::vector<std::string>(std::begin(kFontStyleNames), std::end(kFontStyleNames)))
      .field("textSize", &TriggerBox2::textSize)
      .field("textTime", &TriggerBox2::textTime)
      .field("triggerByTag1", &TriggerBox2::triggerByTag1)
      .field("triggerByTag2", &TriggerBox2::triggerByTag2)
      .field("triggerCount", &TriggerBox2::triggerCount)
      .field("triggerboxColor", &TriggerBox2::triggerboxColor)
      .privateField("onetime", &TriggerBox2::onetime);
}

}  // namespace mk
