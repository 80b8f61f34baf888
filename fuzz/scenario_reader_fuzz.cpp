// A fuzzed scenario file, read and checked with the games it names, as `missionkit run` does first.
#include "fuzz/fuzz_support.h"
#include "host/scenarios/runner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = mk::fuzz::scratch() / "scenarios" / "fuzz.json";
  mk::fuzz::writeFile(file, {reinterpret_cast<const char*>(data), size});
  return mk::fuzz::refusing([&] { mk::loadScenario(file); });
}
