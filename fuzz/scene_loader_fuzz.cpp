// A fuzzed scene file, read and checked as `missionkit check` does.
#include "fuzz/fuzz_support.h"
#include "host/level/loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = mk::fuzz::scratch() / "scenes" / "fuzz.json";
  mk::fuzz::writeFile(file, {reinterpret_cast<const char*>(data), size});
  std::vector<mk::LevelWarning> warnings;  // as `check` asks for them, so that its look at hook loops runs too
  return mk::fuzz::refusing([&] { mk::checkScene(mk::readJsonFile(file), file.string(), &warnings); });
}
