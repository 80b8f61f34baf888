/*
 * Turns the bytes of a picture or sound file into pixels or samples, or refuses them with a phrase
 * in `why` that reads on from the file's name. readMediaFile brings a file into memory under a
 * size limit, and insideFolder tells whether a path stays within a folder; the two decoders work
 * on bytes already in memory. Both check what the header claims against the limits before they
 * allocate for the contents. `why` is written only on refusal, so its text means nothing after a
 * success.
 */
#include "viewer/media.h"

#include <fmt/format.h>

// The decoder built here with only its PNG reader and static, apart from the stb library the
// display's libraries link: nothing but a PNG can reach it, and the sanitizers and the fuzzer see
// into it.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
// The decoder refuses a wider or higher picture by itself, apart from the pixel count checked
// below: 20000 x 100 is only 2,000,000 pixels and passes that check, but fails here.
#define STBI_MAX_DIMENSIONS 16384
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <cstring>
#include <fstream>

namespace mk::viewer {

namespace {

// PNG stores its numbers high byte first: 00 00 00 0D gives 13. The casts keep the shift by 24 in
// unsigned arithmetic, as a plain byte would be promoted to int.
std::uint32_t bigEndian32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
// WAV stores its numbers low byte first: 44 AC 00 00 gives 44100.
std::uint32_t littleEndian32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t littleEndian16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The bit depths the PNG format allows for each colour type.
bool validDepth(int colorType, int depth) {
  // Type 3 holds palette indices, which stop at 8 bits; types 2, 4 and 6 hold several samples per
  // pixel and start at 8.
  switch (colorType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

}  // namespace

// Checks the header and then the chunk layout before the decoder sees anything. The result has
// four bytes per pixel whatever the file's colour type.
std::optional<Picture> decodePng(std::span<const unsigned char> bytes, std::string& why) {
  // The decoder reads whatever formats it knows; we hand it nothing but a PNG whose header
  // (the signature, then IHDR) gives a size within bounds.
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 33 bytes are the signature (8) and the whole IHDR chunk: length 4, name 4, data 13, checksum
  // 4. With that many present, each header read below, up to h[20], stays inside the span.
  if (bytes.size() < 33 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
    why = "is not a PNG";
    return std::nullopt;
  }
  // From the chunk's start: length at 0, name at 4, width at 8, height at 12, then one byte each
  // for depth, colour type, compression, filter and interlacing.
  const unsigned char* h = bytes.data() + 8;
  if (bigEndian32(h) != 13 || std::memcmp(h + 4, "IHDR", 4) != 0) {
    why = "is not a PNG (its first chunk is not the header)";
    return std::nullopt;
  }
  const std::uint32_t w = bigEndian32(h + 8), hgt = bigEndian32(h + 12);
  const int depth = h[16], colorType = h[17];
  // The upper bound is the format's own, and it lets both sides fit the decoder's int.
  if (w == 0 || hgt == 0 || w > 0x7fffffffu || hgt > 0x7fffffffu) {
    why = fmt::format("is a PNG of {} x {} pixels, which cannot be", w, hgt);
    return std::nullopt;
  }
  // The product needs 64 bits: 65536 x 65536 would wrap to 0 in 32 and pass. The limit of
  // 16,777,216 pixels keeps the RGBA result within 64 MiB.
  if (std::uint64_t(w) * hgt > kMaxPicturePixels) {
    why = fmt::format("is a PNG of {} x {} pixels, more than the {} pixels a picture may have", w, hgt, kMaxPicturePixels);
    return std::nullopt;
  }
  if (!validDepth(colorType, depth) || h[18] != 0 || h[19] != 0 || h[20] > 1) {
    why = "is not a PNG (its header is not one the format allows)";
    return std::nullopt;
  }
  // The decoder grows its buffer to what a chunk's length claims before reading it, so a chunk that
  // claims more bytes than the file holds would have it reserve gigabytes: every chunk up to the end
  // marker must lie within the file.
  for (std::size_t at = 8;;) {
    // Besides its data a chunk takes 12 bytes: length, name and checksum. `at` never passes the
    // file's end, so this subtraction cannot wrap.
    if (bytes.size() - at < 12) {
      why = "is a PNG cut short (it ends before its end marker)";
      return std::nullopt;
    }
    const std::uint32_t length = bigEndian32(bytes.data() + at);
    // In a file of 100 bytes a chunk at 33 may claim at most 55. That one ends exactly at the
    // file's end, and the next turn refuses the file for want of an end marker.
    if (length > bytes.size() - at - 12) {
      why = fmt::format("is a PNG whose chunk at byte {} claims {} bytes, more than the file holds", at, length);
      return std::nullopt;
    }
    // What follows the end marker is not looked at.
    if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) break;
    at += 12 + std::size_t(length);
  }
  int x = 0, y = 0, n = 0;
  // The last argument asks for four channels; `n` receives the file's own count, which is not
  // used.
  unsigned char* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &x, &y, &n, 4);
  if (!data) {
    const char* reason = stbi_failure_reason();
    why = fmt::format("is a PNG that cannot be decoded ({})", reason ? reason : "unknown");
    return std::nullopt;
  }
  Picture p;
  // On a mismatch `p` stays empty, and that is what the check after the free goes by. The pixels
  // are copied, so the decoder's buffer can be released before either return.
  if (std::uint32_t(x) == w && std::uint32_t(y) == hgt) {
    p.width = x;
    p.height = y;
    p.rgba.assign(data, data + std::size_t(x) * std::size_t(y) * 4);
  }
  stbi_image_free(data);
  if (p.rgba.empty()) {
    why = "is a PNG whose pixels do not match its header";
    return std::nullopt;
  }
  return p;
}

// Walks the chunks up to the first "data" one, then copies its whole frames unchanged. Chunks
// after the samples are not read.
std::optional<Sound> decodeWav(std::span<const unsigned char> bytes, std::string& why) {
  auto refuse = [&](std::string reason) -> std::optional<Sound> {
    why = std::move(reason);
    return std::nullopt;
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return refuse("is not a WAV file");
  Sound s;
  bool haveFormat = false;
  std::span<const unsigned char> data;
  bool haveData = false;
  // Chunks: a four-letter id, a little-endian size, the bytes, padded to an even length.
  for (std::size_t at = 12; at + 8 <= bytes.size() && !haveData;) {
    const unsigned char* c = bytes.data() + at;
    // Held in 64 bits so that adding the padding byte to a size of 0xFFFFFFFF cannot wrap to 0.
    const std::uint64_t size = littleEndian32(c + 4);
    const std::size_t body = at + 8;
    const std::size_t available = bytes.size() - body;
    if (std::memcmp(c, "fmt ", 4) == 0) {
      // The fields read below reach byte 15 of the chunk, hence at least 16; a longer chunk is
      // accepted and its rest skipped.
      if (size < 16 || size > available) return refuse("is a WAV file whose format chunk is cut short");
      const unsigned char* f = bytes.data() + body;
      const int format = littleEndian16(f), channels = littleEndian16(f + 2), blockAlign = littleEndian16(f + 12),
                bits = littleEndian16(f + 14);
      const std::uint32_t rate = littleEndian32(f + 4);
      if (format != 1) return refuse(fmt::format("is a WAV file of encoding {}, not plain PCM (1)", format));
      if (channels < 1 || channels > kMaxSoundChannels)
        return refuse(fmt::format("is a WAV file of {} channels, not 1 to {}", channels, kMaxSoundChannels));
      if (rate < std::uint32_t(kMinSoundRate) || rate > std::uint32_t(kMaxSoundRate))
        return refuse(fmt::format("is a WAV file at {} Hz, not {} to {} Hz", rate, kMinSoundRate, kMaxSoundRate));
      if (bits != 8 && bits != 16 && bits != 32)
        return refuse(fmt::format("is a WAV file of {}-bit samples, not 8, 16 or 32", bits));
      // Two channels of 16 bits must give 4. The frame size worked out after the loop relies on
      // this agreement.
      if (blockAlign != channels * bits / 8)
        return refuse("is a WAV file whose frame size does not match its channels and samples");
      s.rate = static_cast<int>(rate);
      s.channels = channels;
      s.bits = bits;
      haveFormat = true;
    } else if (std::memcmp(c, "data", 4) == 0) {
      if (!haveFormat) return refuse("is a WAV file with its samples before its format");
      // A writer that never went back to fill in the size leaves it too large: the file's end is the end.
      data = bytes.subspan(body, static_cast<std::size_t>(std::min<std::uint64_t>(size, available)));
      haveData = true;
    }
    // A chunk of 5 bytes moves on by 6, for its padding. The limit to what is available keeps `at`
    // within the file when the last chunk lacks that byte or claims too much.
    at = body + static_cast<std::size_t>(std::min<std::uint64_t>(size + (size & 1), available));
    if (size > available) break;
  }
  if (!haveFormat) return refuse("is a WAV file without a format chunk");
  if (!haveData) return refuse("is a WAV file without samples");
  // At least 1, since the format check left one channel or more and 8, 16 or 32 bits; the division
  // below needs that.
  const std::size_t frame = std::size_t(s.channels) * (s.bits / 8);
  // Rounds down, so a frame cut short at the end is dropped: 10 bytes at 4 per frame keep 2
  // frames, 8 bytes.
  const std::size_t frames = data.size() / frame;
  if (frames == 0) return refuse("is a WAV file without samples");
  if (double(frames) / s.rate > kMaxSoundSeconds)
    return refuse(fmt::format("is a WAV file of {:.0f} s, longer than the {:.0f} s a sound may last", double(frames) / s.rate,
                              kMaxSoundSeconds));
  s.samples.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(frames * frame));
  return s;
}

// Compares whole path components, not text: with the folder "assets", a file in "assets2" comes
// out as "../assets2/..." and is refused, though its name begins the same.
bool insideFolder(const std::filesystem::path& assets, const std::filesystem::path& file) {
  std::error_code ec, ed;
  const auto rel = std::filesystem::weakly_canonical(file, ec).lexically_relative(std::filesystem::weakly_canonical(assets, ed));
  // An empty result means no relative path exists, as between different roots. The folder itself
  // gives "." and counts as inside.
  return !ec && !ed && !rel.empty() && *rel.begin() != "..";
}

std::optional<std::vector<unsigned char>> readMediaFile(const std::filesystem::path& file, std::string& why) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    why = "is not a file";
    return std::nullopt;
  }
  // The size is checked before the buffer is allocated. `ec` comes first because on failure the
  // size returned is the largest value there is, not a real one.
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxMediaBytes) {
    why = ec ? "cannot be read" : fmt::format("is {} bytes, more than the {} a picture or sound may hold", size, kMaxMediaBytes);
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  // A file that shrank since it was measured fails the read, and one that grew fails the peek. An
  // empty file passes and gives an empty vector, which both decoders refuse by their minimum
  // sizes.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())) ||
      in.peek() != std::ifstream::traits_type::eof()) {
    why = "cannot be read whole";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace mk::viewer
