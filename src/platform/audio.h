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
  static void declare(Declare<AudioSource>& d) {
    d.about(
         "An object's audio source: plays its own clip (Play) and the one-shot sounds that components hand it "
         "(doors, radios, trigger boxes name it in a field).")
        .field("clip", &AudioSource::clip)
        .doc("Its own clip, played by Play (a level's music, a scare's scream).")
        .op("Play", &AudioSource::Play)
        .doc("Plays clip.");
  }
};

}  // namespace mk
