#pragma once
// Stored settings in an SQLite file of our own: the game's integer keys, and apart from them the
// advertising mediation layer's record of the user's consent.
#include "host/io/memory_store.h"
#include "host/io/scripted_ads.h"
#include "platform/store.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace mk {

class SqliteStore final : public SeedableStore, public ConsentKeeper {
 public:
  // Opens the store at `file` (a link: the file it names, whose journal SQLite keeps beside it),
  // creating it when the file is absent or empty (zero bytes). A file that is not our store, is
  // corrupt, holds bad values or cannot be written, or that the journal beside it would turn into
  // one of these, is refused with InputError before anything writes: the file and its journal are
  // left exactly as they were. The reason begins with "busy: ", "foreign: ", "corrupt: " or
  // "unwritable: ".
  // A store that another program is writing is waited for up to `busyTimeout`, then refused as busy.
  explicit SqliteStore(std::filesystem::path file, std::chrono::milliseconds busyTimeout = kBusyTimeout);
  ~SqliteStore() override;  // a frame begun and not ended is rolled back
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  // The writes between these two are one transaction: a process killed at any moment keeps every
  // frame that ended and nothing of the one that did not. Writes outside a frame are kept at once.
  void beginFrame();
  void endFrame();

  bool has(std::string_view key) const override;
  int getInt(std::string_view key, int fallback = 0) const override;
  void setInt(std::string_view key, int value) override;
  void remove(std::string_view key) override;

  std::optional<bool> consent() const override;
  void setConsent(bool given) override;

  const std::filesystem::path& file() const { return file_; }

  // Marks our files: the database header's application id and schema version.
  static constexpr int kApplicationId = 0x4d4b5354;  // "MKST"
  static constexpr int kSchemaVersion = 1;
  // Far longer than any frame holds its transaction.
  static constexpr std::chrono::milliseconds kBusyTimeout{10000};

 private:
  void check(int rc, const char* what) const;
  void exec(const char* sql);
  void write(sqlite3_stmt* stmt);
  void probeWrite();
  void createSchema();

  std::filesystem::path file_;
  int busyMs_;
  sqlite3* db_ = nullptr;
  bool inFrame_ = false, inTransaction_ = false;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* set_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  sqlite3_stmt* getConsent_ = nullptr;
  sqlite3_stmt* setConsent_ = nullptr;
};

// Where the main job keeps its store: $XDG_DATA_HOME/missionkit/store.db, else
// ~/.local/share/missionkit/store.db. Creates nothing; throws InputError when neither is known.
std::filesystem::path defaultStorePath();

}  // namespace mk
