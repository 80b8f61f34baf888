/*
 * Both components split an event from its effect across frames. In the scare, the trigger callback
 * only raises a flag; the frame step reads it, plays the sound, shows the object and begins the
 * sequence that hides it. In the counter, the frame step begins or stops a named sequence, which
 * begins its own successor after each round.
 */
#pragma once
// Jump-scares: the first entry of anything shows a hidden scare object with the scare's own sound,
// and `DisplayTime` seconds of scaled time later hides it again; once in the life of the scene.
// `CorroutineExamples` starts and stops a sequence that logs "1", "2", "3" on the button "Fire".
#include "platform/declare.h"

namespace mk {

class Jumpscare final : public Component {
 public:
  ObjectRef ScaryEmpty;
  // This alone prevents a second showing, since `triggerHit` stays true after the scare.
  bool hasPlayed = false;
  bool triggerHit = false;
  float DisplayTime = 0;

  void onFirstFrame() override;
  // Further entries set the same flag again and change nothing.
  void onTriggerEnter(Collider&) override { triggerHit = true; }
  void onFrame() override;

  static void declare(Declare<Jumpscare>& d) {
    d.about(
         "A jump-scare: the first collider of any kind to enter its trigger volume starts it; the next frame "
         "the clip of the AudioSource on its own object plays and ScaryEmpty (hidden at the first frame) is shown, "
         "and DisplayTime seconds later hidden again. It plays once in the life of the scene. Without ScaryEmpty "
         "or the audio source it logs a warning once and goes on without them.")
        .volume("any collider entering it starts the scare")
        .needs("AudioSource")
        .example(R"([ { "id": "scare", "position": [0, 1, 5], "collider": { "box": [3, 2, 3], "trigger": true },
    "components": [ { "type": "AudioSource", "clip": "scream.wav" },
                    { "type": "Jumpscare", "ScaryEmpty": "face", "DisplayTime": 1.5 } ] },
  { "id": "face", "components": [ { "type": "Image", "picture": "face.png" } ] } ])")
        .field("ScaryEmpty", &Jumpscare::ScaryEmpty)
        .doc("The scare shown (a picture, a figure).")
        .skipsIfEmpty("only the sound plays (and a warning is logged)")
        .field("hasPlayed", &Jumpscare::hasPlayed)
        .doc("It has played; true in level data means it never plays.")
        .field("triggerHit", &Jumpscare::triggerHit)
        .doc("Something entered; cleared at the first frame.")
        .field("DisplayTime", &Jumpscare::DisplayTime)
        .doc("How long ScaryEmpty stays.")
        .unit("s");
  }

 private:
  // Created suspended, so it does nothing until handed to `begin`.
  Sequence RemoveOverTime();
  void warnMissing();
  // Shared by the check at the first frame and the one just before the scare, so at most one
  // warning is logged even if something else goes missing in between.
  bool warned_ = false;
};

class CorroutineExamples final : public Component {
 public:
  // Flipped on every press: from the default false, the first press calls stop, the second starts
  // the count, the third stops it.
  bool startCou = false;

  void onFrame() override;

  static void declare(Declare<CorroutineExamples>& d) {
    d.about(
         "A timed-sequence probe for level authors: each press of \"Fire\" starts (or stops) a sequence that "
         "logs \"1\", \"2\" and \"3\" a second apart, over and over.")
        .field("startCou", &CorroutineExamples::startCou)
        .doc("Whether the next press of \"Fire\" starts the sequence (true) or stops it (false).");
  }

 private:
  static constexpr const char* kSequence = "CountSeconds";
  // Waits before each line, so a round takes about three seconds and the next "1" follows a second
  // after "3".
  Sequence CountSeconds();
  void beginCounting();
};

}  // namespace mk
