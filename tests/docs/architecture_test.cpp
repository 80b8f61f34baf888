// docs/architecture.md is a map: every path it names must exist, or it sends a newcomer nowhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

TEST(ArchitectureDoc, EveryPathItNamesExists) {
  const std::filesystem::path root = MK_SOURCE_DIR;
  std::ifstream in(root / "docs/architecture.md");
  ASSERT_TRUE(in) << "docs/architecture.md is missing";
  std::stringstream text;
  text << in.rdbuf();
  const std::string doc = text.str();
  // A path: a top folder of the repository, then folders and perhaps a file.
  const std::regex path(R"(\b(?:src|apps|tests|docs|scenarios|games|scripts|bench|fuzz)/[A-Za-z0-9_./-]*[A-Za-z0-9_/])");
  int named = 0;
  for (auto it = std::sregex_iterator(doc.begin(), doc.end(), path); it != std::sregex_iterator(); ++it) {
    ++named;
    EXPECT_TRUE(std::filesystem::exists(root / it->str())) << it->str() << " is named in docs/architecture.md";
  }
  EXPECT_GT(named, 20) << "the map names hardly any path: the pattern no longer finds them";
}

}  // namespace
