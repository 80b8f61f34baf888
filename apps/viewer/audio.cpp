/*
 * Plays sound clips through one SDL output device and mixes them itself. load decodes a clip on
 * first use and caches it in the device's format, play queues it as a voice, and SDL calls
 * callback to add the voices up. The voices are shared with SDL's audio thread under mutex_ and
 * point into the cache, so a cached vector must not move or change while it plays.
 */
#include "viewer/audio.h"

#include "viewer/media.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace mk::viewer {

namespace {

// Standard error put aside while the sound libraries look for a device: on a machine without one
// they write a page of their own lines there, where the viewer says it in one.
class QuietStandardError {
 public:
  QuietStandardError() {
#ifndef __EMSCRIPTEN__
    std::cerr.flush();
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
#endif
  }
  ~QuietStandardError() {
#ifndef __EMSCRIPTEN__
    // Flushed while the descriptor still leads to /dev/null, or buffered library text would come
    // out after the restore.
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
#endif
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

Audio::Audio(std::filesystem::path assets) : assets_(std::move(assets)) {
  std::string why;
  {
    // The inner block ends this object's life before the message below, which has to reach the
    // real standard error.
    const QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why = SDL_GetError();
    } else {
      SDL_AudioSpec want{};
      want.freq = 44100;
      want.format = AUDIO_F32SYS;
      want.channels = 2;
      want.samples = 1024;
      want.callback = &Audio::callback;
      want.userdata = this;
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, 0);
      if (!device_) why = SDL_GetError();
    }
  }
  if (device_) SDL_PauseAudioDevice(device_, 0);
  else
    std::cerr << fmt::format("play: no sound on this machine ({}): each sound is shown as a caption\n",
                             why.empty() ? "no audio device" : why);
}

Audio::~Audio() {
  // Closing the device first ends the callbacks, which use members about to be destroyed.
  if (device_) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const std::vector<float>* Audio::load(const std::string& clip) {
  // An empty vector marks a clip that failed before: it gives null again without another read or
  // warning.
  if (auto it = clips_.find(clip); it != clips_.end()) return it->second.empty() ? nullptr : &it->second;
  std::vector<float>& out = clips_[clip];
  const std::filesystem::path file = assets_ / clip;
  if (clip.empty()) return nullptr;
  std::string why = "is outside the game's assets folder";
  std::optional<Sound> sound;
  if (insideFolder(assets_, file))
    if (auto bytes = readMediaFile(file, why)) sound = decodeWav(*bytes, why);
  if (!sound) {
    // A clip with no file is the usual case and has its caption; one that is there but refused says why, once.
    std::error_code ec;
    if (std::filesystem::exists(file, ec))
      std::cerr << fmt::format("play: warning: sound {}: {}; a caption stands in for it\n", file.string(), why);
    return nullptr;
  }
  // Converted once to the device's format, so that the mixer only adds.
  const SDL_AudioFormat format = sound->bits == 8 ? AUDIO_U8 : sound->bits == 16 ? AUDIO_S16LSB : AUDIO_S32LSB;
  SDL_AudioStream* stream =
      SDL_NewAudioStream(format, static_cast<Uint8>(sound->channels), sound->rate, AUDIO_F32SYS, 2, spec_.freq);
  // The flush releases what the converter still holds back, so it comes before the size is asked
  // for. One second of mono at 22050 Hz gives about 88200 floats on a 44100 Hz device.
  if (stream && SDL_AudioStreamPut(stream, sound->samples.data(), static_cast<int>(sound->samples.size())) == 0 &&
      SDL_AudioStreamFlush(stream) == 0) {
    out.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)) / sizeof(float));
    SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size() * sizeof(float)));
  }
  if (stream) SDL_FreeAudioStream(stream);
  return out.empty() ? nullptr : &out;
}

bool Audio::play(const std::string& clip, float volume) {
  if (!device_) return false;
  const std::vector<float>* samples = load(clip);
  if (!samples) return false;
  // Taken after load, so that reading and decoding do not hold up the audio thread.
  std::lock_guard lock(mutex_);
  voices_.push_back({samples, 0, std::clamp(volume, 0.0f, 1.0f)});
  return true;
}

void Audio::callback(void* self, Uint8* stream, int len) {
  auto& a = *static_cast<Audio*>(self);
  float* out = reinterpret_cast<float*>(stream);
  const std::size_t n = static_cast<std::size_t>(len) / sizeof(float);
  std::fill_n(out, n, 0.0f);
  std::lock_guard lock(a.mutex_);
  for (auto& v : a.voices_) {
    // A voice at 4096 of 5000 samples with n at 2048 adds its last 904, leaves the rest of the
    // buffer as it was and is then erased.
    const std::size_t take = std::min(n, v.samples->size() - v.at);
    for (std::size_t i = 0; i < take; ++i) out[i] += (*v.samples)[v.at + i] * v.volume;
    v.at += take;
  }
  std::erase_if(a.voices_, [](const Voice& v) { return v.at >= v.samples->size(); });
  // Clamped after the sum: voices of 0.8 and 0.7 add to 1.5 and go out as 1.0.
  for (std::size_t i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace mk::viewer
