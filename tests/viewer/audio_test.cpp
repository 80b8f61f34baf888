// Sounds of the game's assets/ folder play through SDL audio; anything else is left to a caption.
#include "viewer/audio.h"

#include "host/level/game.h"
#include "host/level/loader.h"
#include "host/level/scene.h"
#include "platform/declare.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <unistd.h>

namespace mk::viewer {
namespace {

namespace fs = std::filesystem;

// A short mono 16-bit WAV.
void writeWav(const fs::path& file) {
  const std::uint32_t rate = 22050, samples = 2205;
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4), u32(36 + samples * 2), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(rate), u32(rate * 2),
      u16(2), u16(16), out.write("data", 4), u32(samples * 2);
  for (std::uint32_t i = 0; i < samples; ++i) u16(static_cast<std::uint16_t>((i % 50) * 600));
}

TEST(Audio, PlaysWavFilesOfTheAssetsFolderOnly) {
  const fs::path dir = fs::temp_directory_path() / ("mk_audio_" + std::to_string(::getpid()));
  fs::create_directories(dir / "assets");
  writeWav(dir / "assets" / "beep.wav");
  writeWav(dir / "outside.wav");
  std::ofstream(dir / "assets" / "noise.wav") << "not a wave";
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device that needs no sound card
  {
    Audio audio(dir / "assets");
    EXPECT_TRUE(audio.play("beep.wav", 0.5f));
    EXPECT_TRUE(audio.play("beep.wav", 2.0f)) << "a loud play is clamped, not refused";
    EXPECT_FALSE(audio.play("missing.wav", 1));
    EXPECT_FALSE(audio.play("noise.wav", 1));
    EXPECT_FALSE(audio.play("../outside.wav", 1)) << "a clip name cannot leave the assets folder";
    EXPECT_FALSE(audio.play("", 1));
  }
  fs::remove_all(dir);
}

// Every clip the demo's level data names (a sound field of any component of any scene) is a WAV of
// its assets folder that the viewer plays, not a caption.
TEST(Audio, EveryClipADemoSceneNamesPlays) {
  const auto game = loadGame(fs::path(MK_SOURCE_DIR) / "games/demo/game.json");
  std::set<std::string> named;
  for (std::size_t i = 0; i < game->scenes.size(); ++i) {
    ASSERT_TRUE(i < game->built.size() && game->built[i]) << game->scenes[i].name;
    forEachInTrees(game->built[i]->roots(), [&](SceneObject& o) {
      for (const auto& c : o.components())
        for (const FieldInfo& f : c->classInfo().fields) {
          void* at = f.address(*c);
          if (f.type == &fieldtypes::sound) {
            if (const auto* s = static_cast<const Sound*>(at); !s->empty()) named.insert(s->name);
          } else if (f.list && f.element->type == &fieldtypes::sound) {
            for (std::size_t k = 0; k < f.list->size(at); ++k)
              if (const auto* s = static_cast<const Sound*>(f.list->at(at, k)); !s->empty()) named.insert(s->name);
          }
        }
    });
  }
  EXPECT_GE(named.size(), 23u) << "the demo's scenes were read";
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  Audio audio(game->file.parent_path() / "assets");
  for (const std::string& clip : named) EXPECT_TRUE(audio.play(clip, 1)) << clip << " is named by a demo scene and does not play";
  EXPECT_TRUE(audio.play("gunshot.wav", 1)) << "the shot's sound";
}

}  // namespace
}  // namespace mk::viewer
