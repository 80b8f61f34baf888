#pragma once
// An object's audio source: its own clip, and one-shots of other clips that mix on it.
#include "platform/declare.h"

namespace mk {

class AudioSource final : public Component {
 public:
  Sound clip;

  void play();
  void playOneShot(const Sound& s, float volumeScale = 1);
  void Play() { play(); }
  static void declare(Declare<AudioSource>& d) { d.field("clip", &AudioSource::clip).op("Play", &AudioSource::Play); }
};

}  // namespace mk
