// Crash tests: a child process commits random batches of objects and index entries and is killed
// with SIGKILL at random moments, or stops itself between the steps of a commit. After each stop a
// writable open must find the file sound and every batch whose commit returned present.
// HALVIR_STORAGE_CRASH_ROUNDS sets the number of kills (tools/storage_crash_soak.sh runs many).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "checker.h"
#include "store_fixture.h"

namespace storage_test {
namespace {

constexpr int32_t keys_per_batch = 1000;

// The root object is a counter record {"v": last committed batch}; the index has the id after its
// class descriptor's (root + 2); both are made by the first run.
struct workload {
  dbObjectStore* s;
  uint32_t counter = 0, index = 0;

  void prepare() {
    counter = db_get_root(s);
    if (!counter) {
      counter = StoreTest::store_int(s, 0);
      index = db_create_index(s, type_int, false);
      if (index != counter + 2) _exit(6);
      db_set_root(s, counter);
      if (!db_commit(s)) _exit(7);
    } else {
      index = counter + 2;
    }
  }

  // Batch b: objects valued b * 1000 + j for j < n, each indexed under its value; the odd ones
  // of batch b - 2 are removed; the counter becomes b.
  bool batch(int32_t b, int32_t n) {
    for (int32_t j = 0; j < n; ++j) {
      int32_t key = b * keys_per_batch + j;
      uint32_t id = StoreTest::store_int(s, key);
      if (!db_index_insert(s, index, &key, type_int, 4, id, false)) return false;
    }
    if (b >= 2) {
      std::vector<uint32_t> old;
      int32_t lo = (b - 2) * keys_per_batch, hi = lo + keys_per_batch - 1;
      db_index_find(s, index, type_int, &lo, 4, old, &hi, 4);
      for (uint32_t id : old) {
        int32_t key = StoreTest::load_int(s, id);
        if (key % 2 && !db_index_remove(s, index, &key, type_int, 4, id)) return false;
      }
    }
    StoreTest::store_int(s, b, counter);
    return db_commit(s);
  }
};

class CrashTest : public StoreTest {
 protected:
  int rounds() const {
    const char* v = getenv("HALVIR_STORAGE_CRASH_ROUNDS");
    return v ? atoi(v) : 200;
  }

  // Runs the child until it is killed after `delay_us`, or until it stops itself at commit step
  // `step` of its `nth` commit. Returns the last batch the child reported as committed, or -1.
  int32_t run_child(const std::string& file, int delay_us, int step, int nth, uint32_t seed) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      dbObjectStore* s = db_open(file.c_str(), true, [](int, const char*) {});
      if (!s) _exit(3);
      workload w{s};
      w.prepare();
      int commits = 0;
      if (step) s->set_commit_hook([&](int at) {
          if (at == step && ++commits == nth) _exit(9);
        });
      std::mt19937 random(seed);
      for (int32_t b = StoreTest::load_int(s, w.counter) + 1;; ++b) {
        if (!w.batch(b, int32_t(1 + random() % 120))) _exit(4);
        if (write(fds[1], &b, sizeof b) != sizeof b) _exit(5);
      }
    }
    close(fds[1]);
    if (!step) {
      usleep(useconds_t(delay_us));
      kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    int32_t last = -1, b;
    while (read(fds[0], &b, sizeof b) == sizeof b) last = b;
    close(fds[0]);
    if (step) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << status;
    else EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 9)) << status;
    return last;
  }

  // Opens the file after a stop and checks it against what the child reported; `done` is the last
  // batch known committed before the child ran, and becomes the last one committed now.
  void verify(const std::string& file, int32_t reported, int32_t& done_before) {
    errors.clear();
    if (reported < 0 && !std::ifstream(file).good()) return;
    dbObjectStore* ro = open(false, file);
    if (ro) db_close(ro);  // a stop before the first change leaves a clean file
    else EXPECT_TRUE(last_error() == "2 Can not open dirty file in read only mode" ||
                     last_error() == "2 Can not open uninitialized file in read only mode")
        << last_error();
    dbObjectStore* s = open(true, file);
    ASSERT_NE(s, nullptr) << last_error();
    check_result r = check_store(s);
    ASSERT_TRUE(r.ok()) << r.text();
    uint32_t counter = db_get_root(s);
    if (counter) {
      int32_t done = load_int(s, counter);
      int32_t known = std::max(done_before, reported);
      EXPECT_GE(done, known);
      EXPECT_LE(done, known + 1);  // the child may have stopped after a commit, before telling
      done_before = done;
      uint32_t index = counter + 2;
      uint64_t expected = 0;
      for (int32_t b = 1; b <= done; ++b) {
        std::vector<uint32_t> ids;
        int32_t lo = b * keys_per_batch, hi = lo + keys_per_batch - 1;
        ASSERT_GE(db_index_find(s, index, type_int, &lo, 4, ids, &hi, 4), 0);
        int32_t evens = 0, odds = 0;
        for (uint32_t id : ids) {
          int32_t key = load_int(s, id);
          ASSERT_GE(key, lo);
          ASSERT_LE(key, hi);
          (key % 2 ? odds : evens)++;
        }
        EXPECT_GT(evens, 0) << "batch " << b;
        if (b + 2 <= done) EXPECT_EQ(odds, 0) << "batch " << b;
        expected += ids.size();
      }
      EXPECT_EQ(r.index_counts[index], expected);
    }
    ASSERT_TRUE(db_close(s));
  }
};

TEST_F(CrashTest, KilledWritersLeaveTheLastCommitSound) {
  std::mt19937 random(1234);
  int n = rounds();
  int32_t done = 0;
  for (int round = 0; round < n; ++round) {
    SCOPED_TRACE(round);
    std::string file = dir / ("killed" + std::to_string(round / 25));
    if (round % 25 == 0) done = 0;
    int32_t reported = run_child(file, int(random() % 40000), 0, 0, uint32_t(random()));
    verify(file, reported, done);
    if (HasFatalFailure()) return;
  }
}

TEST_F(CrashTest, StopsBetweenCommitStepsLeaveTheLastCommitSound) {
  std::mt19937 random(99);
  int n = std::max(rounds() / 4, 3);
  int32_t done = 0;
  for (int round = 0; round < n; ++round) {
    int step = commit_before_header + round % 3;
    SCOPED_TRACE(round);
    std::string file = dir / ("stopped" + std::to_string(round / 15));
    if (round % 15 == 0) done = 0;
    int32_t reported = run_child(file, 0, step, int(1 + random() % 4), uint32_t(random()));
    verify(file, reported, done);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace storage_test
