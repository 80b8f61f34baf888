// The game's pictures and sounds: only PNG and plain PCM WAV within their bounds are decoded; the
// crafted files of fixtures/media (a PNM named .png, a header that lies about its size, a chunk that
// claims a gigabyte, a WAV at 1 Hz, ADPCM, 200 channels) are refused with a reason and never reach a
// decoder that would crash on them or fill the memory.
#include "viewer/media.h"

#include "viewer/audio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace mk::viewer {
namespace {

namespace fs = std::filesystem;

const fs::path kMedia = fs::path(MK_SOURCE_DIR) / "tests/viewer/fixtures/media";

std::vector<unsigned char> bytesOf(const fs::path& file) {
  std::string why;
  auto bytes = readMediaFile(file, why);
  EXPECT_TRUE(bytes) << file << " " << why;
  return bytes ? *bytes : std::vector<unsigned char>{};
}

TEST(Media, DecodesPngsWithinTheirBoundsAndRefusesAnythingElse) {
  std::string why;
  const auto small = decodePng(bytesOf(kMedia / "small.png"), why);
  ASSERT_TRUE(small) << why;
  EXPECT_EQ(small->width, 4);
  EXPECT_EQ(small->height, 3);
  EXPECT_EQ(small->rgba.size(), 4u * 3u * 4u);
  const auto deep = decodePng(bytesOf(kMedia / "deep16.png"), why);
  ASSERT_TRUE(deep) << why;
  EXPECT_EQ(deep->rgba.size(), 3u * 2u * 4u) << "16-bit samples come as 8-bit RGBA";

  struct Case {
    const char* file;
    const char* why;
  };
  for (const Case& c :
       {Case{"pnm16.png", "is not a PNG"}, Case{"huge.png", "100000 x 100000 pixels, more than"},
        Case{"lying_chunk.png", "claims 1073741825 bytes, more than the file holds"}, Case{"tone.wav", "is not a PNG"}}) {
    SCOPED_TRACE(c.file);
    why.clear();
    EXPECT_FALSE(decodePng(bytesOf(kMedia / c.file), why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  // Cut anywhere, a good PNG is refused or decoded whole, never read past its end.
  const auto good = bytesOf(kMedia / "small.png");
  for (std::size_t n = 0; n < good.size(); ++n) {
    const std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    if (auto p = decodePng(cut, why)) {
      EXPECT_EQ(p->rgba.size(), std::size_t(p->width) * p->height * 4);
    }
  }
}

TEST(Media, DecodesPcmWavsWithinTheirBoundsAndRefusesAnythingElse) {
  std::string why;
  const auto tone = decodeWav(bytesOf(kMedia / "tone.wav"), why);
  ASSERT_TRUE(tone) << why;
  EXPECT_EQ(tone->rate, 8000);
  EXPECT_EQ(tone->channels, 1);
  EXPECT_EQ(tone->bits, 16);
  EXPECT_DOUBLE_EQ(tone->seconds(), 0.1);

  // Two minutes and a second of 8-bit mono at the lowest rate: too long a sound.
  const std::uint32_t rate = 8000, samples = rate * 121;
  std::vector<unsigned char> longSound;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) longSound.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    for (int i = 0; i < 2; ++i) longSound.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  auto tag = [&](const char* t) { longSound.insert(longSound.end(), t, t + 4); };
  tag("RIFF"), u32(36 + samples), tag("WAVE"), tag("fmt "), u32(16), u16(1), u16(1), u32(rate), u32(rate), u16(1), u16(8),
      tag("data"), u32(samples);
  longSound.resize(longSound.size() + samples, 0x80);

  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"one_hertz.wav", bytesOf(kMedia / "one_hertz.wav"), "at 1 Hz, not 8000 to 192000 Hz"},
      {"adpcm.wav", bytesOf(kMedia / "adpcm.wav"), "encoding 2, not plain PCM"},
      {"many_channels.wav", bytesOf(kMedia / "many_channels.wav"), "200 channels, not 1 to 8"},
      {"small.png", bytesOf(kMedia / "small.png"), "is not a WAV file"},
      {"121 s", longSound, "longer than the 120 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    why.clear();
    EXPECT_FALSE(decodeWav(c.bytes, why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  // Cut anywhere, a good WAV gives whole frames or nothing.
  const auto good = bytesOf(kMedia / "tone.wav");
  for (std::size_t n = 0; n < good.size(); n += 7) {
    const std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    if (auto s = decodeWav(cut, why)) {
      EXPECT_EQ(s->samples.size() % 2, 0u);
    }
  }
}

TEST(Media, AGameSoundThatIsNoPlainWavIsLeftToItsCaption) {
  const fs::path dir = fs::temp_directory_path() / ("mk_media_" + std::to_string(::getpid()));
  fs::create_directories(dir / "assets");
  for (const char* f : {"tone.wav", "one_hertz.wav", "adpcm.wav"}) fs::copy_file(kMedia / f, dir / "assets" / f);
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    Audio audio(dir / "assets");
    EXPECT_TRUE(audio.play("tone.wav", 1));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(audio.play("one_hertz.wav", 1)) << "resampled, 4 KB at 1 Hz would be gigabytes";
    EXPECT_FALSE(audio.play("one_hertz.wav", 1));
    EXPECT_FALSE(audio.play("adpcm.wav", 1));
    const std::string said = ::testing::internal::GetCapturedStderr();
    // One warning a file, however often it is played.
    EXPECT_EQ(said.find("one_hertz.wav"), said.rfind("one_hertz.wav")) << said;
    EXPECT_NE(said.find("at 1 Hz"), std::string::npos) << said;
    EXPECT_NE(said.find("adpcm.wav"), std::string::npos) << said;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mk::viewer
