// The storage engine against SQLite (WAL journal, synchronous NORMAL and FULL): a million records
// inserted in transactions of 10,000 with an integer index, 100,000 indexed lookups, and a range
// scan over the whole index. File sizes are reported as counters.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "storage/btree.h"
#include "storage/store_api.h"

namespace {

using namespace storage;

// Runs the same workload on two databases, each wrapped in a struct whose fill creates and loads a
// file and whose close shuts it and deletes it. The insert benchmarks time fill and close
// together, while the lookup ones fill once beforehand and time only queries. Keys run from 0 to
// records - 1 without gaps, and both sides draw lookup keys from a generator with the same seed,
// so they search for the same sequence.
constexpr int records = 1000000;
constexpr int batch = 10000;
constexpr int lookups = 100000;

// The process id keeps simultaneous runs on separate files, and an empty TMPDIR is treated like an
// unset one. Process 42 without TMPDIR gets /tmp/halvir-bench-42-sqlite.db.
std::string scratch(const char* name) {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/halvir-bench-" + std::to_string(getpid()) + "-" + name;
}

// Adds SQLite's log and shared-memory files to the main one; those that do not exist count as
// zero. It has to be called before close, which deletes the files.
double file_size(const std::string& path) {
  struct stat st;
  double total = 0;
  for (const char* suffix : {"", "-wal", "-shm"})
    if (stat((path + suffix).c_str(), &st) == 0) total += double(st.st_size);
  return total;
}

void remove_files(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

// ---- Halvir storage ----

struct halvir_db {
  std::string path = scratch("halvir.db");
  dbObjectStore* s = nullptr;
  uint32_t index = 0;

  void fill() {
    // Clears leftovers of an earlier run that had the same process id, so that filling starts from
    // nothing.
    remove_files(path);
    s = db_open(path.c_str(), true);
    index = db_create_index(s, type_int, true);
    for (int i = 0; i < records; ++i) {
      uint32_t id = db_new_id(s);
      dbObjectWriter* w = db_begin_object(s, id, "");
      // The 2 matches the two name and value pairs written next: k with the number and t with the
      // text.
      db_write_header(w, type_object_header, 2);
      db_write_value(w, type_string, "k", 1);
      db_write_value(w, type_int, &i, 0);
      std::string text = "record " + std::to_string(i);
      db_write_value(w, type_string, "t", 1);
      db_write_value(w, type_string, text.data(), uint32_t(text.size()));
      db_store_object(w);
      // Ties the key to the object's id; the lookups go from key to id through this entry and then
      // load the object.
      db_index_insert(s, index, &i, type_int, 4, id, false);
      if (i % batch == batch - 1) db_commit(s);
    }
    // With these constants the loop already commits the last batch at i = 999999. This commit
    // covers a record count that is not a multiple of batch.
    db_commit(s);
  }
  void close() {
    db_close(s);
    remove_files(path);
  }
};

void BM_HalvirInsert(benchmark::State& state) {
  for (auto _ : state) {
    halvir_db db;
    db.fill();
    state.counters["file_MB"] = file_size(db.path) / 1e6;
    db.close();
  }
  state.SetItemsProcessed(state.iterations() * records);
}

void BM_HalvirLookupAndScan(benchmark::State& state) {
  halvir_db db;
  db.fill();
  std::mt19937 random(1);
  for (auto _ : state) {
    int64_t found = 0;
    for (int i = 0; i < lookups; ++i) {
      int32_t k = int32_t(random() % records);
      std::vector<uint32_t> ids;
      // The same key serves as both ends of the range, so only that key is found. The at(0) below
      // throws on an empty result, so each drawn key must have been inserted.
      db_index_find(db.s, db.index, type_int, &k, 4, ids, &k, 4);
      dbObjectReader* r = db_load_object(db.s, ids.at(0));
      found += r != nullptr;
      db_free_reader(r);
    }
    // Null keys at both ends leave the range open, so the cursor should pass every record, which
    // the check after the loop verifies.
    dbCursor* c = db_select(db.s, db.index, type_int, nullptr, 0, true, nullptr, 0, true, true);
    int64_t scanned = 0;
    while (db_cursor_next(c)) ++scanned;
    db_cursor_free(c);
    benchmark::DoNotOptimize(found + scanned);
    if (scanned != records) state.SkipWithError("scan missed records");
  }
  db.close();
}

// ---- SQLite ----

struct sqlite_db {
  std::string path = scratch("sqlite.db");
  sqlite3* db = nullptr;

  void fill(const char* synchronous) {
    remove_files(path);
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, (std::string("PRAGMA synchronous=") + synchronous).c_str(), nullptr, nullptr, nullptr);
    // The index exists before the first insert, so each insert pays for keeping it up to date, as
    // on the other side.
    sqlite3_exec(db, "CREATE TABLE r(k INTEGER, t TEXT); CREATE UNIQUE INDEX rk ON r(k)", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert;
    sqlite3_prepare_v2(db, "INSERT INTO r VALUES(?, ?)", -1, &insert, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < records; ++i) {
      std::string text = "record " + std::to_string(i);
      sqlite3_bind_int(insert, 1, i);
      // SQLite must take its own copy: text dies at the end of this pass, while the binding stays
      // until it is replaced.
      sqlite3_bind_text(insert, 2, text.data(), int(text.size()), SQLITE_TRANSIENT);
      sqlite3_step(insert);
      // Without the reset, the next bind on this statement would be refused.
      sqlite3_reset(insert);
      if (i % batch == batch - 1) {
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // A new transaction opens at once, so that no insert commits on its own. The one opened
        // after the last batch is empty and is ended by the COMMIT below.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
  }
  void close() {
    sqlite3_close(db);
    remove_files(path);
  }
};

const char* synchronous_mode(const benchmark::State& state) { return state.range(0) ? "FULL" : "NORMAL"; }

void BM_SqliteInsert(benchmark::State& state) {
  for (auto _ : state) {
    sqlite_db db;
    db.fill(synchronous_mode(state));
    state.counters["file_MB"] = file_size(db.path) / 1e6;
    db.close();
  }
  state.SetItemsProcessed(state.iterations() * records);
}

void BM_SqliteLookupAndScan(benchmark::State& state) {
  sqlite_db db;
  db.fill(synchronous_mode(state));
  std::mt19937 random(1);
  sqlite3_stmt* find;
  // Both queries are prepared once outside the loop, so a timed lookup costs a bind, a step and a
  // reset.
  sqlite3_prepare_v2(db.db, "SELECT t FROM r WHERE k = ?", -1, &find, nullptr);
  sqlite3_stmt* scan;
  // An index entry already holds the rowid, so this query can be answered from the index alone,
  // without visiting table rows.
  sqlite3_prepare_v2(db.db, "SELECT rowid FROM r ORDER BY k", -1, &scan, nullptr);
  for (auto _ : state) {
    int64_t found = 0;
    for (int i = 0; i < lookups; ++i) {
      sqlite3_bind_int(find, 1, int(random() % records));
      found += sqlite3_step(find) == SQLITE_ROW;
      sqlite3_reset(find);
    }
    int64_t scanned = 0;
    while (sqlite3_step(scan) == SQLITE_ROW) ++scanned;
    sqlite3_reset(scan);
    benchmark::DoNotOptimize(found + scanned);
  }
  // Statements are finalized before closing, because sqlite3_close refuses while any remain.
  sqlite3_finalize(find);
  sqlite3_finalize(scan);
  db.close();
}

}  // namespace

BENCHMARK(BM_HalvirInsert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HalvirLookupAndScan)->Unit(benchmark::kMillisecond)->Iterations(3);
// The argument picks the synchronous mode: 0 is NORMAL and 1 is FULL. The iteration count is fixed
// because one pass already loads a million records.
BENCHMARK(BM_SqliteInsert)->Arg(0)->Arg(1)->ArgName("full_sync")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SqliteLookupAndScan)->Arg(0)->Arg(1)->ArgName("full_sync")->Unit(benchmark::kMillisecond)->Iterations(3);
