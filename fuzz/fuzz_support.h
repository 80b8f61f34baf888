#pragma once
// What the fuzz targets share: a scratch folder for the files the host reads, and the rule that
// bad input is refused, never a crash.
#include "host/level/game.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>

namespace mk::fuzz {

// One folder per fuzzing process, laid out like the source tree so that the seeds' relative paths
// ("../games/demo/game.json") resolve; removed when the process ends.
inline const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    std::string name = (std::filesystem::temp_directory_path() / "missionkit-fuzz-XXXXXX").string();
    if (!mkdtemp(name.data())) std::abort();
    const std::filesystem::path d = name;
    const std::filesystem::path source = MK_SOURCE_DIR;
    for (const char* linked : {"games", "tests"}) std::filesystem::create_directory_symlink(source / linked, d / linked);
    // The scenarios beside the fuzzed one, which it may include.
    std::filesystem::create_directory(d / "scenarios");
    for (auto& e : std::filesystem::directory_iterator(source / "scenarios"))
      if (e.path().filename() != "fuzz.json") std::filesystem::create_symlink(e.path(), d / "scenarios" / e.path().filename());
    std::atexit([] { std::filesystem::remove_all(scratch()); });
    return d;
  }();
  return dir;
}

inline void writeFile(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs one input. InputError is the expected refusal. Any other exception is refused too, as the
// command line does (exit 2); with MK_FUZZ_STRICT set it counts as a finding, because its message
// names neither the file nor the place. MK_FUZZ_VERBOSE prints every refusal (to see what a seed
// reaches).
template <class F>
int refusing(F&& body) {
  static const bool strict = std::getenv("MK_FUZZ_STRICT") != nullptr, verbose = std::getenv("MK_FUZZ_VERBOSE") != nullptr;
  try {
    body();
  } catch (const InputError& e) {
    if (verbose) std::cerr << "refused: " << e.what() << "\n";
  } catch (const std::exception& e) {
    if (verbose || strict) std::cerr << "refused, not as InputError: " << e.what() << "\n";
    if (strict) std::abort();
  }
  return 0;
}

}  // namespace mk::fuzz
