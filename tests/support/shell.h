#pragma once
// Commands run from the source folder as a user types them, with what they printed (both streams)
// and their exit status.
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace mk::test {

struct Result {
  int code;
  std::string output;
};

// A shell command exactly as given: what it wrote to standard output, and its exit status.
inline Result capture(const std::string& cmd) {
  Result r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  std::array<char, 512> buf{};
  while (fgets(buf.data(), buf.size(), p)) r.output += buf.data();
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline Result shell(const std::string& cmd) { return capture(std::string("cd ") + MK_SOURCE_DIR + " && " + cmd + " 2>&1"); }

inline Result missionkit(const std::string& args) { return shell(std::string(MK_MISSIONKIT) + " " + args); }

}  // namespace mk::test
