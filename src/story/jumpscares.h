#pragma once
// Jump-scares: the first entry of anything shows a hidden scare object with the scare's own sound,
// and `DisplayTime` seconds of scaled time later hides it again; once in the life of the scene.
// `CorroutineExamples` starts and stops a sequence that logs "1", "2", "3" on the button "Fire".
#include "platform/declare.h"

namespace mk {

class Jumpscare final : public Component {
 public:
  ObjectRef ScaryEmpty;
  bool hasPlayed = false;
  bool triggerHit = false;
  float DisplayTime = 0;

  void onFirstFrame() override;
  void onTriggerEnter(Collider&) override { triggerHit = true; }
  void onFrame() override;

  static void declare(Declare<Jumpscare>& d) {
    d.field("ScaryEmpty", &Jumpscare::ScaryEmpty)
        .field("hasPlayed", &Jumpscare::hasPlayed)
        .field("triggerHit", &Jumpscare::triggerHit)
        .field("DisplayTime", &Jumpscare::DisplayTime);
  }

 private:
  Sequence RemoveOverTime();
  void warnMissing();
  bool warned_ = false;
};

class CorroutineExamples final : public Component {
 public:
  bool startCou = false;

  void onFrame() override;

  static void declare(Declare<CorroutineExamples>& d) { d.field("startCou", &CorroutineExamples::startCou); }

 private:
  static constexpr const char* kSequence = "CountSeconds";
  Sequence CountSeconds();
  void beginCounting();
};

}  // namespace mk
