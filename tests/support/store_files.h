#pragma once
// Store files as other programs, killed processes and file permissions leave them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace mk::testing {

inline std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeAll(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Every file in a folder with its size and a hash of its bytes: what "left as it was" compares,
// short enough to print when it fails.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string bytes = readAll(e.path());
    files[e.path().filename().string()] =
        std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
  }
  return files;
}

// Runs SQL on a file through a plain connection, as another program (or a tamperer) would.
inline void rawSql(const std::filesystem::path& p, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

struct TornFiles {
  std::string database, journal;
};

// The database and its hot journal as a process killed inside a large transaction leaves them
// (`sql` must write more than the page cache holds, so that pages reach the file). `db` itself is
// left as it was.
inline TornFiles tornBy(const std::filesystem::path& db, const std::string& sql) {
  TornFiles torn;
  sqlite3* c = nullptr;
  EXPECT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
  const std::string spill = "PRAGMA journal_mode = DELETE; PRAGMA cache_size = 2; BEGIN; " + sql;
  EXPECT_EQ(sqlite3_exec(c, spill.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(c);
  torn.database = readAll(db);
  torn.journal = readAll(db.string() + "-journal");
  sqlite3_exec(c, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(c);
  EXPECT_FALSE(torn.journal.empty()) << "no journal was written";
  return torn;
}

// Runs `body` where file permissions bind, in a child that gives up root when the tests run as
// root; returns the child's exit code (-1 when it did not exit).
inline int withoutRoot(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace mk::testing
