// Stored settings in SQLite. A file is looked at byte by byte and then through a read-only
// connection (or, with a journal beside it, as copies of both) before anything may write to it, so
// that a file we refuse stays as it was, and so does its journal.
//
// Index of this file:
//   1. The format, a file's first bytes, connections and refusals
//   2. Whether an open database is a sound store
//   3. Looks that change nothing
//   4. Opening a store
//   5. Frames and stored values
//   6. The default file
#include "host/io/sqlite_store.h"

#include "host/io/input_error.h"
#include "host/io/scratch_folder.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <stdlib.h>

namespace mk {
namespace {

// ---------------------------------------------------------------------------------------------
// The format, a file's first bytes, connections and refusals

constexpr std::string_view kFormat = "missionkit-store";

constexpr const char* kSchema = R"sql(
  CREATE TABLE meta (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);
  CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);
  CREATE TABLE consent (id INTEGER PRIMARY KEY CHECK (id = 1), given INTEGER NOT NULL);
)sql";

// What the first bytes of a file say it is.
enum class Header { Empty, Ours, NotSqlite, OtherApplication, Truncated };

std::uint32_t bigEndian(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

Header readHeader(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw InputError(file.string(), "", fmt::format("the store file cannot be read ({})", reasonOf(errno)));
  std::array<unsigned char, 100> h{};
  in.read(reinterpret_cast<char*>(h.data()), h.size());
  const auto n = static_cast<std::size_t>(in.gcount());
  if (n == 0) return Header::Empty;
  static constexpr char kMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
  if (n < sizeof kMagic || std::memcmp(h.data(), kMagic, sizeof kMagic) != 0) return Header::NotSqlite;
  if (n < h.size()) return Header::Truncated;
  return bigEndian(h.data() + 68) == std::uint32_t(SqliteStore::kApplicationId) ? Header::Ours : Header::OtherApplication;
}

struct Connection {
  sqlite3* db = nullptr;
  ~Connection() {
    if (db) sqlite3_close_v2(db);
  }
};

// One prepared statement, finalized on scope exit.
struct Query {
  Query(sqlite3* db, const char* sql) { rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
  ~Query() { sqlite3_finalize(stmt); }
  sqlite3_stmt* stmt = nullptr;
  int rc = SQLITE_OK;
};

std::string columnText(sqlite3_stmt* s, int i) {
  const auto* t = sqlite3_column_text(s, i);
  return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(s, i)) : std::string();
}

// Why a file is refused as a store: the word every refusal begins with.
enum class Refusal { Busy, Foreign, Corrupt, Unwritable };

struct Problem {
  Refusal kind;
  std::string text;
  int code = SQLITE_OK;  // SQLite's extended result code, where SQLite said it
};

bool busyCode(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

Problem busyProblem(int ms) {
  return {Refusal::Busy,
          fmt::format("another program kept it locked for more than {:g} s; try again when that program has finished", ms / 1000.0),
          SQLITE_BUSY};
}

// ---------------------------------------------------------------------------------------------
// Whether an open database is a sound store

// Checks that an open database is a sound store of ours; returns what is wrong, or nothing.
std::optional<Problem> problemWith(sqlite3* db, int ms) {
  auto fault = [&](std::string_view what) -> Problem {
    const int rc = sqlite3_extended_errcode(db);
    if (busyCode(rc)) return busyProblem(ms);
    return {Refusal::Corrupt, fmt::format("is corrupt ({}: {})", what, sqlite3_errmsg(db)), rc};
  };
  auto foreign = [](std::string text) { return Problem{Refusal::Foreign, std::move(text)}; };
  {
    Query q(db, "PRAGMA quick_check");
    if (q.rc != SQLITE_OK) return fault("integrity check");
    int rc = sqlite3_step(q.stmt);
    if (rc != SQLITE_ROW) return fault("integrity check");
    const std::string first = columnText(q.stmt, 0);
    if (first != "ok") return Problem{Refusal::Corrupt, fmt::format("is corrupt ({})", first)};
  }
  {
    Query q(db, "PRAGMA user_version");
    if (q.rc != SQLITE_OK || sqlite3_step(q.stmt) != SQLITE_ROW) return fault("schema version");
    const int version = sqlite3_column_int(q.stmt, 0);
    if (version > SqliteStore::kSchemaVersion)
      return foreign(fmt::format("was written by a newer missionkit (store schema {}, this one reads up to {})", version,
                                 SqliteStore::kSchemaVersion));
    if (version < 1) return foreign("is not a missionkit store (no schema version)");
  }
  {
    Query q(db, "SELECT value FROM meta WHERE key = 'format'");
    if (q.rc != SQLITE_OK) {
      if (busyCode(q.rc)) return busyProblem(ms);
      return foreign(fmt::format("is not a missionkit store (no meta table: {})", sqlite3_errmsg(db)));
    }
    const int rc = sqlite3_step(q.stmt);
    if (busyCode(rc)) return busyProblem(ms);
    if (rc != SQLITE_ROW || columnText(q.stmt, 0) != kFormat)
      return foreign("is not a missionkit store (its meta table does not name the format)");
  }
  {
    Query q(db,
            "SELECT key FROM settings WHERE typeof(key) <> 'text' OR typeof(value) <> 'integer' "
            "OR value < -2147483648 OR value > 2147483647 LIMIT 1");
    if (q.rc != SQLITE_OK) {
      if (busyCode(q.rc)) return busyProblem(ms);
      return foreign(fmt::format("is not a missionkit store (no settings table: {})", sqlite3_errmsg(db)));
    }
    const int rc = sqlite3_step(q.stmt);
    if (rc == SQLITE_ROW)
      return Problem{Refusal::Corrupt,
                     fmt::format("holds a bad stored setting under '{}' (values are 32-bit integers)", columnText(q.stmt, 0))};
    if (rc != SQLITE_DONE) return fault("settings");
  }
  {
    Query q(db, "SELECT id FROM consent WHERE id <> 1 OR typeof(given) <> 'integer' OR given NOT IN (0, 1) LIMIT 1");
    if (q.rc != SQLITE_OK) {
      if (busyCode(q.rc)) return busyProblem(ms);
      return foreign(fmt::format("is not a missionkit store (no consent table: {})", sqlite3_errmsg(db)));
    }
    const int rc = sqlite3_step(q.stmt);
    if (rc == SQLITE_ROW) return Problem{Refusal::Corrupt, "holds a bad consent record"};
    if (rc != SQLITE_DONE) return fault("consent");
  }
  return std::nullopt;
}

std::string_view wordFor(Refusal r) {
  switch (r) {
    case Refusal::Busy: return "busy";
    case Refusal::Foreign: return "foreign";
    case Refusal::Corrupt: return "corrupt";
    case Refusal::Unwritable: return "unwritable";
  }
  return "refused";
}

// Every refusal says first which of the four it is: "busy: ...", "foreign: ...", and so on.
[[noreturn]] void fail(const std::string& file, Refusal kind, const std::string& reason) {
  throw InputError(file, "", fmt::format("{}: {}", wordFor(kind), reason));
}
[[noreturn]] void fail(const std::string& file, const Problem& p) { fail(file, p.kind, p.text); }

// Out of file descriptors or memory is the system's shortage, not the store's fault: said as such,
// without a refusal's word.
void failIfShort(const std::string& file, sqlite3* db, int rc) {
  std::optional<std::string> why;
  if (!db || rc == SQLITE_NOMEM) why = "the program is out of memory";
  else why = shortOf(sqlite3_system_errno(db));
  if (why) throw InputError(file, "", fmt::format("the store cannot be used: {}", *why));
}

std::filesystem::path journalOf(const std::filesystem::path& file) { return file.string() + "-journal"; }

// ---------------------------------------------------------------------------------------------
// Looks that change nothing

// What the first bytes say, and for a file of ours whatever else makes it unsound.
struct Look {
  Header header;
  std::optional<Problem> problem;
};

// Looks through a read-only connection, which changes nothing. A journal that SQLite would roll
// back into the file (one no running program is writing) shows as SQLITE_READONLY_ROLLBACK.
Look lookReadOnly(const std::filesystem::path& file, int ms) {
  Look look{readHeader(file), std::nullopt};
  if (look.header != Header::Ours) return look;
  Connection ro;
  if (const int rc = sqlite3_open_v2(file.c_str(), &ro.db, SQLITE_OPEN_READONLY, nullptr); rc != SQLITE_OK) {
    failIfShort(file.string(), ro.db, rc);
    look.problem =
        Problem{Refusal::Unwritable, fmt::format("cannot be opened ({})", ro.db ? sqlite3_errmsg(ro.db) : "out of memory")};
    return look;
  }
  sqlite3_extended_result_codes(ro.db, 1);
  sqlite3_busy_timeout(ro.db, ms);
  look.problem = problemWith(ro.db, ms);
  return look;
}

// SQLite rolls a hot journal back into its database in place at the first read, whoever's the
// journal is. Done first on copies, it shows what the file would become, and a journal that would
// make it anything but a sound store of ours leaves both files as they were.
// Nothing when the journal went away while it was copied: a program that was using it finished.
std::optional<Look> lookAfterRollback(const std::filesystem::path& file, int ms) {
  const ScratchFolder scratch("missionkit-store");
  const auto copy = scratch / "store.db";
  std::error_code ec;
  std::filesystem::copy_file(file, copy, ec);
  if (!ec) std::filesystem::copy_file(journalOf(file), journalOf(copy), ec);
  if (ec) return std::nullopt;
  {
    Connection rw;
    if (sqlite3_open_v2(copy.c_str(), &rw.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(rw.db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK)
      return Look{
          Header::Ours,
          Problem{Refusal::Corrupt, fmt::format("cannot be rolled back with the journal beside it ({}); both were left untouched",
                                                rw.db ? sqlite3_errmsg(rw.db) : "out of memory")}};
  }
  Look look = lookReadOnly(copy, ms);
  auto unsound = [&](std::string_view what) {
    const bool foreign = look.header == Header::NotSqlite || look.header == Header::OtherApplication;
    look.problem = Problem{
        foreign ? Refusal::Foreign : Refusal::Corrupt,
        fmt::format(
            "has a journal beside it that is not its own: rolled back, it would leave a file that {}; both were left untouched",
            what)};
  };
  switch (look.header) {
    case Header::NotSqlite: unsound("is not an SQLite database"); break;
    case Header::OtherApplication: unsound("is an SQLite database of another application"); break;
    case Header::Truncated: unsound("is corrupt (shorter than a database header)"); break;
    case Header::Ours:
      if (look.problem) unsound(look.problem->text);
      break;
    case Header::Empty: break;
  }
  return look;
}

// What SQLite says at the first read of the file through a read-only connection: with a journal
// beside it that no running program is writing (a hot one), SQLITE_READONLY_ROLLBACK.
int firstRead(const std::filesystem::path& file, int ms) {
  Connection ro;
  if (sqlite3_open_v2(file.c_str(), &ro.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return SQLITE_CANTOPEN;
  sqlite3_extended_result_codes(ro.db, 1);
  sqlite3_busy_timeout(ro.db, ms);
  sqlite3_exec(ro.db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
  return sqlite3_extended_errcode(ro.db);
}

// A look that changes nothing: through a read-only connection, or, when a journal beside the file
// would be rolled back into it, at copies of both rolled back. The journal of a program writing
// the store now is its own business: that program is waited for, then the file is looked at.
Look lookAt(const std::filesystem::path& file, int ms) {
  for (int tries = 0; tries < 10; ++tries) {
    std::error_code ec;
    const auto journal = std::filesystem::file_size(journalOf(file), ec);
    if (!ec && journal > 0 && readHeader(file) != Header::Empty) {
      const int rc = firstRead(file, ms);
      if (busyCode(rc)) return {Header::Ours, busyProblem(ms)};
      if (rc == SQLITE_READONLY_ROLLBACK) {
        if (auto rolled = lookAfterRollback(file, ms)) return *rolled;
        continue;  // the journal went while it was copied
      }
    }
    Look look = lookReadOnly(file, ms);
    if (!look.problem || look.problem->code != SQLITE_READONLY_ROLLBACK) return look;
  }
  return {Header::Ours, busyProblem(ms)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening a store

SqliteStore::SqliteStore(std::filesystem::path file, std::chrono::milliseconds busyTimeout)
    : file_(std::move(file)), busyMs_(static_cast<int>(busyTimeout.count())) {
  const int ms = busyMs_;
  const std::string name = file_.string();
  auto refuse = [&](Refusal kind, std::string reason) { fail(name, kind, std::move(reason)); };
  if (name.empty()) refuse(Refusal::Unwritable, "a store needs a file name");

  // SQLite keeps the journal beside the file a link names: every look is at that file.
  std::error_code ec;
  std::filesystem::path path = file_;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(file_, ec))) {
    path = std::filesystem::canonical(file_, ec);
    if (ec) refuse(Refusal::Unwritable, fmt::format("is a link that leads to no file ({})", ec.message()));
  }
  const auto status = std::filesystem::status(path, ec);
  const bool exists = std::filesystem::exists(status);
  if (exists && !std::filesystem::is_regular_file(status))
    refuse(Refusal::Foreign, "is not a regular file, so it cannot be a store");
  if (!exists && !std::filesystem::is_directory(std::filesystem::absolute(path).parent_path(), ec))
    refuse(Refusal::Unwritable,
           fmt::format("cannot be made: its folder {} does not exist", std::filesystem::absolute(path).parent_path().string()));

  // Look before anything may write: the header and our mark, and what a journal left beside the
  // file would make of it. An absent or empty file becomes a new store (SQLite drops the journal
  // of an empty database unread).
  Look look{Header::Empty, std::nullopt};
  if (exists) look = lookAt(path, ms);
  if (look.problem) fail(name, *look.problem);
  switch (look.header) {
    case Header::NotSqlite:
      fail(name, Refusal::Foreign,
           "is not a missionkit store (not an SQLite database); give a new file name or an existing store");
    case Header::OtherApplication:
      fail(name, Refusal::Foreign, "is an SQLite database of another application, not a missionkit store; it was left untouched");
    case Header::Truncated: fail(name, Refusal::Corrupt, "is corrupt (shorter than a database header)");
    case Header::Empty:
    case Header::Ours: break;
  }
  const bool empty = look.header == Header::Empty;

  const int flags = SQLITE_OPEN_READWRITE | (empty ? SQLITE_OPEN_CREATE : 0);
  if (const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr); rc != SQLITE_OK) {
    try {
      failIfShort(name, db_, rc);
    } catch (...) {
      sqlite3_close_v2(db_);
      db_ = nullptr;
      throw;
    }
    const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close_v2(db_);
    db_ = nullptr;
    refuse(Refusal::Unwritable, fmt::format("cannot be opened for writing ({})", why));
  }
  try {
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, ms);
    exec("PRAGMA trusted_schema = OFF");
    // A rollback journal synced at each commit: a finished frame survives a kill or a power cut.
    exec("PRAGMA journal_mode = DELETE");
    exec("PRAGMA synchronous = FULL");
    if (!empty)
      if (auto p = problemWith(db_, ms)) fail(name, *p);
    probeWrite();
    if (empty) createSchema();
    check(sqlite3_prepare_v2(db_, "SELECT value FROM settings WHERE key = ?1", -1, &get_, nullptr), "prepare");
    check(sqlite3_prepare_v2(db_,
                             "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                             "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                             -1, &set_, nullptr),
          "prepare");
    check(sqlite3_prepare_v2(db_, "DELETE FROM settings WHERE key = ?1", -1, &remove_, nullptr), "prepare");
    check(sqlite3_prepare_v2(db_, "SELECT given FROM consent WHERE id = 1", -1, &getConsent_, nullptr), "prepare");
    check(sqlite3_prepare_v2(db_,
                             "INSERT INTO consent (id, given) VALUES (1, ?1) "
                             "ON CONFLICT (id) DO UPDATE SET given = excluded.given",
                             -1, &setConsent_, nullptr),
          "prepare");
  } catch (...) {
    for (auto* s : {get_, set_, remove_, getConsent_, setConsent_}) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw;
  }
}

SqliteStore::~SqliteStore() {
  if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  for (auto* s : {get_, set_, remove_, getConsent_, setConsent_}) sqlite3_finalize(s);
  sqlite3_close_v2(db_);
}

void SqliteStore::check(int rc, const char* what) const {
  if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
  if (busyCode(rc))
    throw std::runtime_error(fmt::format("{}: busy: store {} failed: {}", file_.string(), what, busyProblem(busyMs_).text));
  if (auto why =
          rc == SQLITE_NOMEM ? std::optional<std::string>("the program is out of memory") : shortOf(sqlite3_system_errno(db_)))
    throw std::runtime_error(fmt::format("{}: store {} failed: {}", file_.string(), what, *why));
  throw std::runtime_error(fmt::format("{}: store {} failed: {}", file_.string(), what, sqlite3_errmsg(db_)));
}

void SqliteStore::exec(const char* sql) { check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), sql); }

void SqliteStore::probeWrite() {
  // A change to the file and its journal, rolled back: a store we could not write is refused
  // before the run rather than at its first write. The change stays in the page cache, so the
  // file's bytes do not move.
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_exec(db_, "CREATE TABLE main.write_probe (x)", nullptr, nullptr, nullptr);
    const std::string why = sqlite3_errmsg(db_);
    const int system = sqlite3_system_errno(db_);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    if (busyCode(rc)) fail(file_.string(), busyProblem(busyMs_));
    if (auto short_ = shortOf(system)) throw InputError(file_.string(), "", fmt::format("the store cannot be used: {}", *short_));
    fail(file_.string(), Refusal::Unwritable,
         fmt::format("cannot be written ({}); a store must be writable, with room for a journal beside it", why));
  }
  if (busyCode(rc)) fail(file_.string(), busyProblem(busyMs_));
  failIfShort(file_.string(), db_, rc);
  fail(file_.string(), Refusal::Unwritable,
       fmt::format("cannot be written ({}); a store must be writable, with room for a journal beside it", sqlite3_errmsg(db_)));
}

void SqliteStore::createSchema() {
  // In one transaction: a second run that found the file empty too waits here, then finds the
  // schema made and checks it as any store of ours.
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (busyCode(rc)) fail(file_.string(), busyProblem(busyMs_));
  check(rc, "create");
  bool made = false;
  {
    Query q(db_, "SELECT count(*) FROM sqlite_schema");
    check(q.rc, "create");
    check(sqlite3_step(q.stmt), "create");
    made = sqlite3_column_int(q.stmt, 0) > 0;
  }
  if (made) {
    exec("COMMIT");
    if (auto p = problemWith(db_, busyMs_)) fail(file_.string(), *p);
    return;
  }
  exec(fmt::format("PRAGMA application_id = {}", kApplicationId).c_str());
  exec(fmt::format("PRAGMA user_version = {}", kSchemaVersion).c_str());
  exec(kSchema);
  {
    Query q(db_, "INSERT INTO meta (key, value) VALUES ('format', ?1)");
    check(q.rc, "create");
    sqlite3_bind_text(q.stmt, 1, kFormat.data(), static_cast<int>(kFormat.size()), SQLITE_STATIC);
    check(sqlite3_step(q.stmt), "create");
  }
  exec("COMMIT");
}

// ---------------------------------------------------------------------------------------------
// Frames and stored values

void SqliteStore::beginFrame() { inFrame_ = true; }

void SqliteStore::endFrame() {
  inFrame_ = false;
  if (!inTransaction_) return;
  inTransaction_ = false;
  exec("COMMIT");
}

void SqliteStore::write(sqlite3_stmt* stmt) {
  // A frame's first write opens its transaction; frames without writes cost nothing.
  if (inFrame_ && !inTransaction_) {
    exec("BEGIN IMMEDIATE");
    inTransaction_ = true;
  }
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  check(rc, "write");
}

bool SqliteStore::has(std::string_view key) const {
  sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(get_);
  sqlite3_reset(get_);
  sqlite3_clear_bindings(get_);
  check(rc, "read");
  return rc == SQLITE_ROW;
}

int SqliteStore::getInt(std::string_view key, int fallback) const {
  sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(get_);
  const int value = rc == SQLITE_ROW ? sqlite3_column_int(get_, 0) : fallback;
  sqlite3_reset(get_);
  sqlite3_clear_bindings(get_);
  check(rc, "read");
  return value;
}

void SqliteStore::setInt(std::string_view key, int value) {
  sqlite3_bind_text(set_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(set_, 2, value);
  write(set_);
}

void SqliteStore::remove(std::string_view key) {
  sqlite3_bind_text(remove_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  write(remove_);
}

std::optional<bool> SqliteStore::consent() const {
  const int rc = sqlite3_step(getConsent_);
  std::optional<bool> given;
  if (rc == SQLITE_ROW) given = sqlite3_column_int(getConsent_, 0) != 0;
  sqlite3_reset(getConsent_);
  check(rc, "read");
  return given;
}

void SqliteStore::setConsent(bool given) {
  sqlite3_bind_int(setConsent_, 1, given ? 1 : 0);
  write(setConsent_);
}

// ---------------------------------------------------------------------------------------------
// The default file

std::filesystem::path defaultStorePath() {
  // Relative values are ignored, as the XDG base directory rules say.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "missionkit" / "store.db";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "missionkit" / "store.db";
  throw InputError("store", "", "neither XDG_DATA_HOME nor HOME is set; give the store file with --store");
}

}  // namespace mk
