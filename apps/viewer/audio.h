#pragma once
// Sounds of the game's assets/ folder (WAV) through SDL audio, mixed, at the master volume times
// each play's volume. Without a device (a test display) or a file, play() says so and the viewer
// shows a caption instead.
#include <SDL2/SDL.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace mk::viewer {

class Audio {
 public:
  explicit Audio(std::filesystem::path assets);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // False when nothing could be played: no device, or no readable WAV of that name.
  bool play(const std::string& clip, float volume);

 private:
  struct Voice {
    const std::vector<float>* samples;
    std::size_t at = 0;
    float volume = 1;
  };
  static void callback(void* self, Uint8* stream, int len);
  const std::vector<float>* load(const std::string& clip);

  std::filesystem::path assets_;
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  std::map<std::string, std::vector<float>> clips_;  // stereo float at the device's rate
  std::mutex mutex_;
  std::vector<Voice> voices_;
};

}  // namespace mk::viewer
