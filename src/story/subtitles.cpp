/*
 * Runs a configurable trigger box from entry to removal and draws its timed subtitle. An entry
 * first uses up one of triggerCount, then has its tag tested, and only then do the configured
 * effects run, in a fixed order. The subtitle passes through the shared flag gotext: the entry
 * raises it, onGui draws while it is up, and the waiting textCount lowers it. The editor hooks
 * work apart from this, but the spawnPosition they fill in is where a later entry puts its copy.
 */
#include "story/subtitles.h"

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/host.h"

#include <fmt/format.h>

#include <vector>

namespace mk {

// A 1025 by 768 screen gives x = 512 - 100 = 412 and y = 668. On a screen narrower than 200 pixels
// x turns negative: a width of 150 gives -25, so the rectangle overhangs both sides equally.
Rect subtitleRect(int screenWidth, int screenHeight) {
  return Rect{static_cast<float>(screenWidth / 2 - 100), static_cast<float>(screenHeight - 100), 200, 100};
}

namespace {
// The documentation of animationTarget in declare spells out 0.3 s as plain text, so a change here
// has to be made there as well.
constexpr double kCrossFadeSeconds = 0.3;
}  // namespace

// Built once: later changes of the four fields do not reach the style.
void TriggerBox2::onCreate() {
  // Starting from a fresh TextStyle discards whatever the style field held before, so the result
  // depends only on the text fields.
  style = TextStyle{};
  style.alignment = "MiddleCenter";
  style.fontSize = textSize;
  style.color = textColor;
  style.fontStyle = kFontStyleNames[textFontStyle];
  style.font = textFont;
}

void TriggerBox2::onTriggerEnter(Collider& other) {
  // The count drops before anything is tested. With triggerCount 1 the first entry brings it to 0
  // and fires, and the second brings it to -1 and destroys the box. With 0 the first entry already
  // destroys it without firing.
  --triggerCount;
  if (triggerCount < 0) {
    destroy(object().ref());
    return;
  }
  // Another tag is not ignored: it removes the box.
  const std::string& tag = other.object().tag();
  // An empty triggerByTag2 has to be ruled out before the comparison, or a collider with an empty
  // tag would match it.
  if (tag != triggerByTag1 && (triggerByTag2.empty() || tag != triggerByTag2)) {
    destroy(object().ref());
    return;
  }
  // Without an AudioSource the sound is skipped silently and the remaining effects still run.
  if (!playAudio.empty())
    if (auto* source = object().get<AudioSource>()) source->playOneShot(playAudio, audioVolume);
  // Only the exact default text means no subtitle. An empty showText passes this test, so it
  // raises gotext and starts a wait as well.
  if (showText != kDefaultText) {
    gotext = true;
    begin(textCount(), "textCount");
  }
  if (!sendMessage.empty())
    if (SceneObject* receiver = messageTarget.get()) sendOperation(*receiver, sendMessage, Arg{});
  // An unset target and a target without an Animation each give a warning. A target that is set
  // but no longer resolves to an object is passed over without one.
  if (!playAnimation.empty()) {
    SceneObject* target = animationTarget.get();
    auto* animation = target ? target->get<Animation>() : nullptr;
    if (animation) animation->crossFade(playAnimation, kCrossFadeSeconds);
    else if (!animationTarget.isSet()) warnEmpty("animationTarget", "is empty, so playAnimation is never played");
    else if (target)
      warnEmpty("animationTarget", fmt::format("'{}' has no Animation, so playAnimation is never played", target->id()));
  }
  // Each firing makes another copy at the same place, so triggerCount 3 can leave three of them
  // there.
  if (SceneObject* original = spawnTemplate.get()) host().instantiate(*original, spawnPosition, Quat{1, 0, 0, 0});
  // isEnabled defaults to false, so a level that names only activationTarget switches that object
  // off.
  if (SceneObject* target = activationTarget.get()) target->setActive(isEnabled);
}

// The first textCount to end stops the drawing, even when a later firing began another.
Sequence TriggerBox2::textCount() {
  // With textTime 3 and firings at 0 s and 2 s, the first wait clears gotext at 3 s, so the second
  // subtitle is seen for one second. The second wait ends at 5 s and finds the flag already down.
  co_await seconds(textTime);
  gotext = false;
}

// The screen size and showText are read on each pass, so a resize or a changed text shows at once,
// unlike a change to the style's source fields.
void TriggerBox2::onGui() {
  if (!gotext) return;
  Gui& gui = host().gui();
  gui.label(subtitleRect(gui.width(), gui.height()), showText, &style);
}

// Places the copy one unit ahead of the box, once per opening of the scene, and only while the
// author has not placed it: a position the author set is stored with the level and must survive.
void TriggerBox2::onEditorFrame() {
  // Returning before onetime is set leaves the placement open, so a spawnTemplate assigned later
  // in the same session still gets its position.
  if (!spawnTemplate || onetime) return;
  onetime = true;
  // Zero stands for not yet placed, so a position at the world origin is moved too. The offset
  // follows the world z axis whatever the box's rotation: a box at (0, 1, 5) gives (0, 1, 6).
  if (spawnPosition == Vec3{0}) spawnPosition = object().position() + Vec3{0, 0, 1};
}

void TriggerBox2::onEditorDraw(Gizmos& gizmos) {
  const Collider* c = object().collider();
  if (!c) return;
  const Bounds b = worldBounds(*c);
  gizmos.wireBox(b.center, b.size, triggerboxColor);
}

// The names given here are the keys levels use, as the example shows, so renaming one breaks
// existing level data. The fields declared private hold state the component writes itself: gotext,
// style and onetime.
void TriggerBox2::declare(Declare<TriggerBox2>& d) {
  d.about(
       "A general trigger box. When a collider tagged triggerByTag1 (or triggerByTag2) enters it, it does what "
       "is configured, each only when set: plays playAudio on the AudioSource of its own object, draws showText in "
       "the GUI pass for textTime seconds, sends the operation sendMessage to messageTarget's components, "
       "cross-fades the Animation on animationTarget to playAnimation, makes a copy of spawnTemplate at "
       "spawnPosition and sets activationTarget's active flag to isEnabled. It does so for triggerCount entries; "
       "the next entry, or one by another tag, destroys it. In the editor it draws its bounds in triggerboxColor "
       "and places spawnPosition one unit ahead of it.")
      .volume("a collider tagged triggerByTag1 or triggerByTag2 entering it fires it")
      .example(R"([ { "id": "box", "position": [0, 1, 5], "collider": { "box": [4, 2, 2], "trigger": true },
    "components": [ { "type": "AudioSource" },
                    { "type": "TriggerBox2", "showText": "Something moved.", "textTime": 3, "playAudio": "creak.wav",
                      "audioVolume": 1, "activationTarget": "shadow", "isEnabled": true } ] },
  { "id": "shadow", "active": false } ])")
      .runsInEditor()
      .field("animationTarget", &TriggerBox2::animationTarget)
      .doc("The object whose Animation cross-fades to playAnimation (over 0.3 s).")
      .emptyMeans("no animation is played")
      .targetNeeds("Animation", "playAnimation")
      .field("audioVolume", &TriggerBox2::audioVolume)
      .doc("The volume scale of playAudio, 0 to 1 (0 is silent).")
      .field("isEnabled", &TriggerBox2::isEnabled)
      .doc("What activationTarget's active flag is set to: true shows it, false hides it.")
      .privateField("gotext", &TriggerBox2::gotext)
      .field("messageTarget", &TriggerBox2::messageTarget)
      .doc("The object whose components receive sendMessage.")
      .emptyMeans("no operation is sent")
      .field("playAnimation", &TriggerBox2::playAnimation)
      .doc("The clip animationTarget cross-fades to.")
      .field("playAudio", &TriggerBox2::playAudio)
      .doc("Played on the AudioSource of the box's own object.")
      .field("sendMessage", &TriggerBox2::sendMessage)
      .doc("An operation that takes no argument, sent to every component of messageTarget that has it.")
      .operationTo("messageTarget")
      .field("showText", &TriggerBox2::showText)
      .doc(fmt::format("The subtitle drawn at the bottom of the screen; \"{}\" (the default) draws none.", kDefaultText))
      .field("spawnTemplate", &TriggerBox2::spawnTemplate)
      .doc("An object copied at spawnPosition (no rotation) on each firing.")
      .emptyMeans("nothing is copied")
      .field("spawnPosition", &TriggerBox2::spawnPosition)
      .doc("Where the copy goes, in world space; `missionkit place` sets it one unit ahead of the box when unset.")
      .privateField("style", &TriggerBox2::style)
      .field("activationTarget", &TriggerBox2::activationTarget)
      .doc("The object switched to isEnabled.")
      .emptyMeans("nothing is switched")
      .field("textColor", &TriggerBox2::textColor)
      .doc("The subtitle's colour.")
      .field("textFont", &TriggerBox2::textFont)
      .doc("The subtitle's font asset; empty: the default font.")
      .field("textFontStyle", &TriggerBox2::textFontStyle, kFontStyleNames.list())
      .doc("The subtitle's font style.")
      .field("textSize", &TriggerBox2::textSize)
      .doc("The subtitle's font size.")
      .unit("pixels")
      .field("textTime", &TriggerBox2::textTime)
      .doc("How long the subtitle stays.")
      .unit("s")
      .field("triggerByTag1", &TriggerBox2::triggerByTag1)
      .doc("The tag of the colliders that fire it.")
      .namesTag()
      .field("triggerByTag2", &TriggerBox2::triggerByTag2)
      .doc("A second tag that fires it; empty: none.")
      .namesTag()
      .field("triggerCount", &TriggerBox2::triggerCount)
      .doc("How many entries fire it before the next one destroys it.")
      .field("triggerboxColor", &TriggerBox2::triggerboxColor)
      .doc("The colour of its bounds in the editor.")
      .privateField("onetime", &TriggerBox2::onetime);
}

}  // namespace mk
