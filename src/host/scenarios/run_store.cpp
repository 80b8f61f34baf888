/*
 * Settles in the constructor which file, if any, holds the stored values, but leaves opening it to
 * open(), so attachTo() has something to hand over only once open() has run.
 */
#include "host/scenarios/run_store.h"

#include "host/level/game.h"
#include "host/io/output_file.h"

#include <fmt/format.h>

namespace mk {

RunStore::RunStore(StoreChoice choice, std::vector<std::filesystem::path>& taken, std::string_view keeper) {
  if (choice.user) {
    choice.file = defaultStorePath().string();
    choice.given = true;
    std::filesystem::create_directories(std::filesystem::path(choice.file).parent_path());
  }
  if (!choice.given) return;
  if (choice.file.empty())
    throw InputError("--store", "", fmt::format("needs a file name (without --store {} keeps its values in memory)", keeper));
  refuseIfInput(choice.file, "the store", taken);
  // SQLite keeps its rollback journal beside the database under this name.
  taken.insert(taken.end(), {choice.file, choice.file + "-journal"});
  file_ = std::move(choice.file);
}

void RunStore::open() {
  if (!file_.empty()) sqlite_ = std::make_unique<SqliteStore>(file_);
}

void RunStore::attachTo(RunOptions& options) const {
  if (!sqlite_) return;
  options.consent = sqlite_.get();
  // The hooks hold a bare pointer, so this object must outlive the options.
  options.beginFrame = [s = sqlite_.get()] { s->beginFrame(); };
  options.endFrame = [s = sqlite_.get()] { s->endFrame(); };
}

}  // namespace mk
