#pragma once
// The game's pictures and sounds as the viewer takes them from assets/: only PNG pictures and PCM
// WAV sounds, each bounded before anything is decoded or allocated, so that a file that lies about
// its kind or its size is a placeholder and never a crash or gigabytes of samples. No display or
// audio device is needed here (fuzz/media_fuzz.cpp drives it).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mk::viewer {

// A picture's pixels as 8-bit RGBA, rows top down.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

// A sound's samples as the file holds them: little-endian signed integers (unsigned for 8 bits),
// channels interleaved.
struct Sound {
  int rate = 0, channels = 0, bits = 0;
  std::vector<unsigned char> samples;
  double seconds() const { return double(samples.size()) / (double(rate) * channels * (bits / 8)); }
};

constexpr std::uintmax_t kMaxMediaBytes = 64u << 20;
constexpr std::uint64_t kMaxPicturePixels = 4096u * 4096u;
constexpr int kMinSoundRate = 8000, kMaxSoundRate = 192000, kMaxSoundChannels = 8;
constexpr double kMaxSoundSeconds = 120;

// Each gives the decoded file, or nothing and in `why` what is wrong with it ("is not a PNG").
std::optional<Picture> decodePng(std::span<const unsigned char> bytes, std::string& why);
std::optional<Sound> decodeWav(std::span<const unsigned char> bytes, std::string& why);
// Whether `file` lies inside the folder `assets`, links followed; false too when the file system
// cannot say (a loop of links), so that nothing is read from there.
bool insideFolder(const std::filesystem::path& assets, const std::filesystem::path& file);
// A regular file of at most kMaxMediaBytes, read whole.
std::optional<std::vector<unsigned char>> readMediaFile(const std::filesystem::path& file, std::string& why);

}  // namespace mk::viewer
