#pragma once
// The stored settings that `missionkit run` and the viewer keep their values in: a SQLite file
// when one is named (--store, or the user's own with --user-store), else memory.
#include "host/io/memory_store.h"
#include "host/scenarios/runner.h"
#include "host/io/sqlite_store.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mk {

struct StoreChoice {
  std::string file;    // --store
  bool given = false;  // --store was given, even as ""
  bool user = false;   // --user-store: the file under the user's data directory
};

class RunStore {
 public:
  // Chooses the file and checks it against the files taken so far (the inputs, the outputs
  // already checked), then takes it and its journal. `keeper` says who keeps the values in memory
  // without a file ("the run"). Throws InputError; opens nothing yet.
  RunStore(StoreChoice choice, std::vector<std::filesystem::path>& taken, std::string_view keeper);

  // Opens the file, refusing a busy, foreign, corrupt or unwritable one untouched (InputError).
  // Without a file the values stay in memory.
  void open();
  // With a file: each frame's writes are one transaction, and the user's consent is kept in it.
  void attachTo(RunOptions& options) const;

  SeedableStore& store() { return sqlite_ ? static_cast<SeedableStore&>(*sqlite_) : memory_; }

 private:
  std::string file_;
  MemoryStore memory_;
  std::unique_ptr<SqliteStore> sqlite_;
};

}  // namespace mk
