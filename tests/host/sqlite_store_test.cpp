// The SQLite store: values and consent kept across opens and kills, foreign and corrupt files refused
// and left as they were.
#include "host/level/game.h"
#include "host/io/sqlite_store.h"
#include "tests/support/store_files.h"

#include <gmock/gmock.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace mk {
namespace {

namespace fs = std::filesystem;

using mk::testing::rawSql;
using mk::testing::readAll;
using mk::testing::writeAll;

// Gives each test a new folder of its own and a store path in it that does not exist yet. Tests
// close a store by ending its scope before they reopen or inspect the file, and use child
// processes where a store must end without its destructor running.
class StoreFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and tmpl holds the
    // real folder name afterwards.
    std::string tmpl = (fs::temp_directory_path() / "mk-store-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    file = dir / "store.db";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Forks a child that runs `body` on the store and ends the way `body` ends it; waits for it.
  void inChild(const std::function<void(SqliteStore&)>& body) {
    // The store is opened after the fork, inside the child: an SQLite connection must not be
    // carried across a fork.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Nothing may escape this block. An exception would unwind into the test runner's copy in
      // the child, which would then carry on with the tests and remove the folder the parent is
      // using. _exit also skips exit handlers and the flushing of output buffers copied from the
      // parent.
      try {
        SqliteStore s(file);
        body(s);
      } catch (...) {
        _exit(2);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Only the way the body chose to end is acceptable: a kill, or an exit without failure.
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
  }

  fs::path dir, file;
};

TEST_F(StoreFile, ValuesAndConsentOutliveTheConnectionAndStayApart) {
  {
    SqliteStore s(file);
    EXPECT_FALSE(s.has("Level"));
    EXPECT_EQ(s.getInt("Level", 7), 7);
    EXPECT_EQ(s.consent(), std::nullopt);
    s.setInt("Level", 5);
    s.setInt("level", -3);  // keys are exact and case-sensitive
    // Quotes and SQL inside a key must be stored as plain text. Were the key pasted into a
    // statement, this write or the reads after it would go wrong.
    s.setInt("it's'); DROP TABLE settings; --", 1);
    s.setInt("Level", 6);  // the later write wins
    s.setConsent(true);
  }
  SqliteStore s(file);
  EXPECT_EQ(s.getInt("Level"), 6);
  EXPECT_EQ(s.getInt("level"), -3);
  EXPECT_EQ(s.getInt("it's'); DROP TABLE settings; --"), 1);
  EXPECT_FALSE(s.has("LEVEL"));
  EXPECT_EQ(s.consent(), true);
  EXPECT_FALSE(s.has("consent"));  // the consent is not one of the game's keys
}

TEST_F(StoreFile, AnEmptyFileBecomesAStore) {
  // The temporary store closes at the end of the statement, so the next line reads through a new
  // connection.
  writeAll(file, "");
  { SqliteStore(file).setInt("policy", 1); }
  EXPECT_EQ(SqliteStore(file).getInt("policy"), 1);
}

TEST_F(StoreFile, AKilledProcessKeepsEveryFinishedFrameAndNothingOfTheUnfinishedOne) {
  struct Ending {
    const char* name;
    std::function<void()> end;
  };
  // Neither ending runs the store's destructor, so nothing gets to commit or roll back on the way
  // out. What the next open finds depends on the file and its journal alone.
  const std::vector<Ending> endings = {{"SIGKILL", [] { raise(SIGKILL); }}, {"_exit", [] { _exit(0); }}};
  for (const auto& e : endings) {
    SCOPED_TRACE(e.name);
    fs::remove(file);
    inChild([&](SqliteStore& s) {
      s.beginFrame();
      s.setInt("Level", 3);
      s.setConsent(true);
      s.endFrame();
      s.beginFrame();
      s.setInt("Level", 4);
      s.setInt("Unlocked", 1);
      // Exit code 3 makes inChild fail the test, so a wrong read in the child is not lost.
      if (s.getInt("Level") != 4) _exit(3);  // the frame sees its own writes
      e.end();
    });
    SqliteStore s(file);
    // Level is 3 from the finished frame; the 4 written in the second frame must be gone, together
    // with Unlocked.
    EXPECT_EQ(s.getInt("Level"), 3);
    EXPECT_FALSE(s.has("Unlocked"));
    EXPECT_EQ(s.consent(), true);
  }
}

TEST_F(StoreFile, AFrameLeftOpenWhenTheStoreClosesIsNotKept) {
  {
    SqliteStore s(file);
    s.setInt("Level", 1);  // outside a frame: kept at once
    s.beginFrame();
    // Never ended, so closing the store has to drop this write and leave the 1 kept above.
    s.setInt("Level", 2);
  }
  EXPECT_EQ(SqliteStore(file).getInt("Level"), 1);
}

TEST_F(StoreFile, KillsAtRandomMomentsNeverTearAFrame) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    fs::remove(file);
    { SqliteStore s(file); }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      SqliteStore s(file);  // a failure here ends the child with an exception: the parent's read sees it
      // Runs until the parent kills it. A number goes into the pipe only after endFrame, so each
      // number the parent receives stands for a frame that was finished.
      for (int n = 1;; ++n) {
        s.beginFrame();
        s.setInt("frame", n);
        s.setInt("copy", n);
        s.endFrame();
        if (write(fds[1], &n, sizeof n) != sizeof n) _exit(1);
      }
    }
    // The parent has to drop its copy of the write end; otherwise read() would never see the end
    // of the pipe if the child died early.
    close(fds[1]);
    // The child is killed after at least 5, 12 or 19 finished frames in rounds 0, 1 and 2, so the
    // kill falls at different points of its work.
    int n = 0, last = 0;
    while (last < 5 + round * 7 && read(fds[0], &n, sizeof n) == sizeof n) last = n;
    kill(pid, SIGKILL);
    // Waits until the child is really gone, and its file locks with it, before the store is opened
    // again.
    waitpid(pid, nullptr, 0);
    close(fds[0]);
    SqliteStore s(file);
    // Not an equality: the child may have finished more frames than the parent had read about.
    // With last at 5 the store may well hold 8.
    EXPECT_GE(s.getInt("frame"), last);
    // Both keys are written in the same frame, so different values would mean that half a frame
    // was kept.
    EXPECT_EQ(s.getInt("frame"), s.getInt("copy"));
  }
}

// Enough rows that a transaction's pages no longer fit a small page cache and reach the file.
constexpr const char* kBulkNotes =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
    "INSERT INTO notes SELECT printf('%060d', i) FROM n;";

TEST_F(StoreFile, ItsOwnJournalIsRolledBackAsAKilledWriterLeftIt) {
  { SqliteStore(file).setInt("Level", 5); }
  // The transaction adds 5000 rows with long keys, enough to push pages into the file before any
  // commit, and sets Level to 6. Without a rollback the store would hold that 6 instead of 5.
  const auto torn = mk::testing::tornBy(
      file,
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
      "INSERT INTO settings SELECT printf('key%060d', i), i FROM n; UPDATE settings SET value = 6 WHERE key = 'Level';");
  // If the file were unchanged, Level would read 5 without any rollback and the checks below would
  // prove nothing.
  ASSERT_NE(torn.database, readAll(file)) << "no page of the transaction reached the file";
  writeAll(file, torn.database);
  // SQLite looks for a rollback journal under the database's name with "-journal" added, so the
  // copy has to have exactly this name.
  writeAll(file.string() + "-journal", torn.journal);
  SqliteStore s(file);
  EXPECT_EQ(s.getInt("Level"), 5);
  // Builds the key of the first inserted row: "key" and 1 padded with zeros to 60 digits, as
  // printf('key%060d', 1) does in the SQL.
  EXPECT_FALSE(s.has(fmt::format("key{:060d}", 1)));
}

TEST_F(StoreFile, AStoreWhoseCreationWasCutShortStartsAfresh) {
  writeAll(file, "");
  // The transaction starts from an empty file, so rolling it back leads to an empty file again,
  // which the store then treats as new.
  const auto torn = mk::testing::tornBy(file, "PRAGMA application_id = " + std::to_string(SqliteStore::kApplicationId) +
                                                  "; CREATE TABLE notes (body TEXT); " + kBulkNotes);
  ASSERT_FALSE(torn.database.empty()) << "no page of the transaction reached the file";
  writeAll(file, torn.database);
  writeAll(file.string() + "-journal", torn.journal);
  { SqliteStore(file).setInt("Level", 2); }
  EXPECT_EQ(SqliteStore(file).getInt("Level"), 2);
}

// Another program's connection, holding the store as a run in the middle of a frame holds it.
struct Holder {
  // `begin` chooses the kind of lock. The inserted row stays uncommitted, so the lock is held
  // until commit() or the destructor. The checks are EXPECTs because a fatal assertion can't be
  // used in a constructor.
  Holder(const fs::path& file, const char* begin) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, begin, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO settings VALUES ('held', 1)", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
  }
  void commit() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
  // Closing with the transaction still open rolls it back, so the 'held' row is gone before the
  // next Holder inserts it again.
  ~Holder() { sqlite3_close(db); }
  sqlite3* db = nullptr;
};

TEST_F(StoreFile, AStoreInUseIsWaitedForThenRefusedAsBusyNeverAsCorrupt) {
  { SqliteStore(file).setInt("Level", 5); }
  // A writer that readers must wait for (its commit under way), and one that only writers must.
  for (const char* begin : {"BEGIN EXCLUSIVE", "BEGIN IMMEDIATE"}) {
    SCOPED_TRACE(begin);
    Holder other(file, begin);
    // Taken once the other connection has its lock and its row, so that anything it left in the
    // folder is part of the state to compare with.
    const auto before = mk::testing::snapshot(dir);
    try {
      // A short wait keeps the test quick; the "0.2 s" expected in the message is this value.
      SqliteStore s(file, std::chrono::milliseconds(200));
      ADD_FAILURE() << "opened";
    } catch (const InputError& e) {
      EXPECT_THAT(e.reason, ::testing::StartsWith("busy: another program kept it locked for more than 0.2 s"));
    }
    EXPECT_EQ(mk::testing::snapshot(dir), before);
  }
  // Let go within the wait: the store opens, with what the other program wrote.
  Holder other(file, "BEGIN EXCLUSIVE");
  // Commits after 300 ms while the main thread is waiting to open. The store below uses its
  // default wait, which has to be longer than that.
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.commit();
  });
  {
    SqliteStore s(file);
    EXPECT_EQ(s.getInt("held"), 1);
    EXPECT_EQ(s.getInt("Level"), 5);
  }
  // Must come before the end of the scope: the thread uses `other` by reference, and destroying a
  // std::thread that was not joined ends the program.
  later.join();
}

TEST_F(StoreFile, TwoProgramsThatFindNoStoreBothOpenTheOneThatIsMade) {
  // The clash depends on timing, so it is tried several times, each time with no store there.
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    fs::remove(file);
    // A starting gate: both children block on reading one byte until the parent writes two.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        char c;
        // Without closing its own copy of the write end, a child would wait for ever if the parent
        // went away before opening the gate.
        close(go[1]);
        if (read(go[0], &c, 1) != 1) _exit(3);
        try {
          // Each child writes a key of its own, k0 = 1 and k1 = 2. Finding both afterwards shows
          // that neither replaced the store the other had made.
          SqliteStore(file).setInt(fmt::format("k{}", i), i + 1);
        } catch (...) {
          _exit(2);
        }
        _exit(0);
      }
      children.push_back(pid);
    }
    close(go[0]);
    ASSERT_EQ(write(go[1], "gg", 2), 2);  // both at once
    close(go[1]);
    for (pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    SqliteStore s(file);
    EXPECT_EQ(s.getInt("k0"), 1);
    EXPECT_EQ(s.getInt("k1"), 2);
  }
}

TEST_F(StoreFile, AStoreReachedThroughALinkIsRolledBackWithTheJournalBesideTheFileItNames) {
  fs::create_directories(dir / "real");
  const fs::path real = dir / "real" / "store.db", link = dir / "store-link.db";
  { SqliteStore(real).setInt("Level", 5); }
  const auto torn = mk::testing::tornBy(
      real,
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
      "INSERT INTO settings SELECT printf('key%060d', i), i FROM n; UPDATE settings SET value = 6 WHERE key = 'Level';");
  writeAll(real, torn.database);
  // The journal lies beside the real file and not beside the link, so the store finds it only by
  // following the link first.
  writeAll(real.string() + "-journal", torn.journal);
  fs::create_symlink(real, link);
  {
    SqliteStore s(link);
    // file() gives back the path it was opened with, not the one the link leads to.
    EXPECT_EQ(s.file(), link);
    EXPECT_EQ(s.getInt("Level"), 5);
    s.setInt("Level", 7);
  }
  // The write must go through the link: it is still a link, no journal carries its name, and the
  // real file holds the 7.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(link.string() + "-journal"));
  EXPECT_EQ(SqliteStore(real).getInt("Level"), 7);
}

// A file we must refuse, made from a fresh store path.
struct Refusal {
  // The name is also the key into `kinds` below, so a new case needs an entry there or kinds.at()
  // throws. `make` runs in an emptied folder and may put further files beside the path; `reason`
  // is a part of the expected message.
  const char* name;
  std::function<void(const fs::path&)> make;
  const char* reason;
};

TEST_F(StoreFile, ForeignCorruptOrBadFilesAreRefusedAndLeftUntouched) {
  const std::vector<Refusal> cases = {
      {"text", [](const fs::path& p) { writeAll(p, "Level=5\n"); }, "not an SQLite database"},
      {"another application's database",
       [](const fs::path& p) {
         // The table is called settings, as in a real store, but the application id is never set,
         // so the name alone must not be enough.
         rawSql(p, "CREATE TABLE settings (key TEXT, value INTEGER); INSERT INTO settings VALUES ('Level', 5);");
       },
       "another application"},
      {"our marker but not our tables",
       [](const fs::path& p) {
         rawSql(p, "PRAGMA application_id = " + std::to_string(SqliteStore::kApplicationId) + "; CREATE TABLE t (x);");
       },
       "not a missionkit store"},
      {"a newer schema",
       [](const fs::path& p) {
         { SqliteStore s(p); }
         rawSql(p, "PRAGMA user_version = 99");
       },
       "newer"},
      {"a value that is not an integer",
       [](const fs::path& p) {
         { SqliteStore s(p); }
         // SQLite does not hold a column to its declared type: text that is no number is stored as
         // text, so the store has to check values itself.
         rawSql(p, "INSERT INTO settings VALUES ('Level', 'five')");
       },
       "bad stored setting under 'Level'"},
      {"a truncated header",
       [](const fs::path& p) {
         { SqliteStore s(p); }
         // An SQLite header is 100 bytes long, so 40 bytes keep its opening text but not the rest
         // of it.
         writeAll(p, readAll(p).substr(0, 40));
       },
       "corrupt"},
      {"damaged pages",
       [](const fs::path& p) {
         {
           SqliteStore s(p);
           s.beginFrame();
           // Enough rows to fill more than the three pages that the damage below needs.
           for (int i = 0; i < 400; ++i) s.setInt("key" + std::to_string(i), i);
           s.endFrame();
         }
         std::string bytes = readAll(p);
         // Guards the loop below, which writes up to byte 12287 and would run past the end of a
         // shorter file.
         ASSERT_GT(bytes.size(), 3 * 4096u);
         // Starts at 4096 so that the first page with the file header stays intact: the file still
         // looks like one of ours, and only what follows is damaged.
         for (std::size_t i = 4096; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
         writeAll(p, bytes);
       },
       "corrupt"},
      {"our store with another database's journal beside it",
       [](const fs::path& p) {
         { SqliteStore(p).setInt("Level", 5); }
         const fs::path other = p.parent_path() / "notes.db";
         rawSql(other, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('first');");
         writeAll(p.string() + "-journal", mk::testing::tornBy(other, kBulkNotes).journal);
         // Leaves just the store and the wrongly placed journal, so the journal's own database
         // can't be found.
         fs::remove(other);
       },
       "journal beside it"},
      {"another application's database with its own journal",
       [](const fs::path& p) {
         rawSql(p, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('first');");
         // Opening this file in the ordinary way would make SQLite roll the journal back and so
         // change another program's data. The refusal has to come before that, which the snapshot
         // comparison checks.
         const auto torn = mk::testing::tornBy(p, kBulkNotes);
         writeAll(p, torn.database);
         writeAll(p.string() + "-journal", torn.journal);
       },
       "another application"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    c.make(file);
    const auto before = mk::testing::snapshot(dir);
    try {
      SqliteStore s(file);
      ADD_FAILURE() << "opened";
    } catch (const InputError& e) {
      EXPECT_EQ(e.file, file.string());
      EXPECT_THAT(e.reason, ::testing::HasSubstr(c.reason));
      // Each says first which kind of refusal it is: a file of others, or one of ours damaged.
      static const std::map<std::string, std::string> kinds = {
          {"text", "foreign"},
          {"another application's database", "foreign"},
          {"our marker but not our tables", "foreign"},
          {"a newer schema", "foreign"},
          {"a value that is not an integer", "corrupt"},
          {"a truncated header", "corrupt"},
          {"damaged pages", "corrupt"},
          {"our store with another database's journal beside it", "foreign"},
          {"another application's database with its own journal", "foreign"},
      };
      // Takes the text before the first colon, so "foreign: ..." gives "foreign". Without a colon,
      // the whole reason would be compared and fail.
      EXPECT_EQ(e.reason.substr(0, e.reason.find(':')), kinds.at(c.name)) << e.reason;
    }
    EXPECT_EQ(mk::testing::snapshot(dir), before) << "the file or its journal changed, or files appeared beside it";
  }
}

TEST_F(StoreFile, AStoreThatCannotBeWrittenIsRefusedAtOnceAndLeftAsItWas) {
  struct Case {
    const char* name;
    fs::perms folder, store;
    bool empty;
  };
  using P = fs::perms;
  // The execute bit matters for folders: without it the files inside can't be reached at all,
  // which would be a different error.
  const P ro = P::owner_read | P::group_read | P::others_read, rw = ro | P::owner_write | P::group_write | P::others_write;
  const P x = P::owner_exec | P::group_exec | P::others_exec;
  const std::vector<Case> cases = {
      {"a read-only store", rw | x, ro, false},
      {"a read-only empty file", rw | x, ro, true},
      {"a folder where no journal can be made", ro | x, rw, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have left the folder without write permission, and then its files could
    // not be removed.
    fs::permissions(dir, rw | x);
    for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    if (c.empty) writeAll(file, "");
    else SqliteStore(file).setInt("Level", 5);
    fs::permissions(file, c.store);
    // Comes last, because once the folder is locked down the store could no longer be created in
    // it.
    fs::permissions(dir, c.folder);
    const auto before = mk::testing::snapshot(dir);
    // Root is not held back by permission bits, so the attempt has to run without root to mean
    // anything. Code 0 is the expected refusal, 1 an open that succeeded, 2 an InputError with
    // other contents and 3 some other exception.
    const int code = mk::testing::withoutRoot([&] {
      try {
        SqliteStore s(file);
        return 1;  // opened: the run would start and fail at its first write
      } catch (const InputError& e) {
        return e.file == file.string() && e.reason.rfind("unwritable: ", 0) == 0 &&
                       e.reason.find("cannot be written") != std::string::npos
                   ? 0
                   : 2;
      } catch (...) {
        return 3;
      }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(mk::testing::snapshot(dir), before);
  }
  // Gives the owner full access again so that TearDown can empty and remove the folder.
  fs::permissions(dir, fs::perms::owner_all);
}

TEST_F(StoreFile, ADirectoryOrAMissingFolderIsAClearError) {
  EXPECT_THROW(SqliteStore s(dir), InputError);
  // The store does not create missing parent folders for a path it is given.
  EXPECT_THROW(SqliteStore s(dir / "absent" / "store.db"), InputError);
}

// A program out of file descriptors is told so, not that the store cannot be written: the limit is
// set to what is open already and a few more, in a child, for a new store and for one of ours.
TEST_F(StoreFile, OutOfFileDescriptorsIsNamedAsSuch) {
  // Runs one attempt in a child, since the lowered limit would otherwise stay with the test
  // program, and returns what the child reports through the pipe: "opened" or the text of the
  // exception.
  auto tryWith = [&](int spare) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(out[0]);
      {  // The same calls once with room, so that a sanitizer's checks of them need no file later.
        SqliteStore(dir / "warm.db").setInt("Level", 1);
        SqliteStore(dir / "warm.db").setInt("Level", 2);
        try {
          throw InputError("warm", "", "up");
        } catch (const std::exception& e) {
          [[maybe_unused]] const std::string what = e.what();
        }
        fs::remove(dir / "warm.db");
      }
      // The lowest descriptor free: the next file opened takes it.
      const int open = ::dup(0);
      ::close(open);
      // The limit caps the number a new descriptor may get; those already open stay usable. If
      // `open` is 5, spare 0 allows nothing new, and spare 2 allows 5 and 6.
      const rlimit low{static_cast<rlim_t>(open + spare), static_cast<rlim_t>(open + spare)};
      setrlimit(RLIMIT_NOFILE, &low);
      std::string said = "opened";
      try {
        SqliteStore store(file);
        store.setInt("Level", 1);
      } catch (const std::exception& e) {
        said = e.what();
      }
      (void)!write(out[1], said.data(), said.size());
      _exit(0);
    }
    // Otherwise the loop below would never reach the end of the pipe, as the parent itself would
    // still hold it open for writing.
    close(out[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    waitpid(pid, nullptr, 0);
    return said;
  };
  int refused = 0;
  for (bool existing : {false, true}) {
    if (existing) SqliteStore(file).setInt("Level", 4);
    for (int spare = -1; spare < 4; ++spare) {
      SCOPED_TRACE(fmt::format("{} store, {} descriptors to spare", existing ? "an existing" : "a new", spare));
      const std::string said = tryWith(spare);
      // Enough descriptors were left for this attempt, so there is no message to check.
      if (said == "opened") continue;
      ++refused;
      EXPECT_THAT(said, ::testing::HasSubstr("out of file descriptors"));
      EXPECT_THAT(said, ::testing::Not(::testing::HasSubstr("unwritable")));
    }
  }
  EXPECT_GT(refused, 0) << "no limit was low enough: the test proves nothing";
}

TEST(DefaultStorePath, UsesTheUsersDataDirectory) {
  // Copies the value into a string, because the pointer from getenv may stop being valid once
  // setenv changes the variable.
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  // The environment is shared by the whole test program, so both variables are kept here and put
  // back at the end for the tests that follow.
  const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
  setenv("HOME", "/home/ann", 1);
  setenv("XDG_DATA_HOME", "/data/ann", 1);
  EXPECT_EQ(defaultStorePath(), fs::path("/data/ann/missionkit/store.db"));
  setenv("XDG_DATA_HOME", "relative/dir", 1);  // not absolute: ignored
  EXPECT_EQ(defaultStorePath(), fs::path("/home/ann/.local/share/missionkit/store.db"));
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(defaultStorePath(), fs::path("/home/ann/.local/share/missionkit/store.db"));
  // With neither variable left there is nothing to build a path from, and an error is expected
  // rather than a path relative to the current directory.
  unsetenv("HOME");
  EXPECT_THROW(defaultStorePath(), InputError);
  // A variable that was not set before is removed again and not set to an empty string, which
  // other code could tell apart.
  auto restore = [](const char* name, const std::optional<std::string>& v) {
    if (v) setenv(name, v->c_str(), 1);
    else unsetenv(name);
  };
  restore("XDG_DATA_HOME", xdg);
  restore("HOME", home);
}

}  // namespace
}  // namespace mk
