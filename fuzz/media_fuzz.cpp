// Fuzzed bytes as a picture and as a sound of a game's assets/, decoded as the viewer decodes them.
#include "viewer/media.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  std::string why;
  if (auto p = mk::viewer::decodePng(bytes, why)) {
    // What the viewer hands OpenGL: exactly width times height RGBA pixels, within the bound.
    if (p->rgba.size() != std::size_t(p->width) * std::size_t(p->height) * 4 ||
        std::uint64_t(p->width) * std::uint64_t(p->height) > mk::viewer::kMaxPicturePixels)
      std::abort();
  }
  if (auto s = mk::viewer::decodeWav(bytes, why)) {
    if (s->rate < mk::viewer::kMinSoundRate || s->rate > mk::viewer::kMaxSoundRate || s->channels < 1 ||
        s->channels > mk::viewer::kMaxSoundChannels || s->samples.empty() || s->seconds() > mk::viewer::kMaxSoundSeconds ||
        s->samples.size() % (std::size_t(s->channels) * (s->bits / 8)) != 0)
      std::abort();
  }
  return 0;
}
