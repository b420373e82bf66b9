// A merge killed at any moment: a helper process merges a patch of a few megabytes into two bases and
// is killed at points spread over the merge (KV_MERGE_KILL_POINTS of them, 20 by default). Each base
// must then verify and hold exactly its content before the patch or after it, and merging again must
// complete the patch.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/package/MergeFixtures.h"

using namespace mergetest;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kBases[] = {"extend.zpk", "base.zpk"};

// The helper merging `dir`'s patch into its bases, with its standard output on a pipe.
struct Helper {
  pid_t pid = -1;
  int out = -1;

  explicit Helper(const std::string& dir) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      const std::string patch = dir + "/patch.zpk", extend = dir + "/extend.zpk", base = dir + "/base.zpk";
      execl(MERGE_HELPER, MERGE_HELPER, patch.c_str(), extend.c_str(), base.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    out = fds[0];
  }
  // Blocks until the helper has written its first line (the merge has started); false at its end.
  bool waitForStart() {
    char c;
    while (read(out, &c, 1) == 1) {
      if (c == '\n') return true;
    }
    return false;
  }
  // Exit status after reading to the end of its output; -1 when it was killed.
  int finish() {
    char buffer[4096];
    while (read(out, buffer, sizeof buffer) > 0) {
    }
    close(out);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void kill() { ::kill(pid, SIGKILL); }
};

void copyPackages(const std::string& from, const std::string& to) {
  std::filesystem::create_directories(to);
  for (const char* name : {"extend.zpk", "base.zpk", "patch.zpk"}) {
    std::filesystem::copy_file(from + "/" + name, to + "/" + name, std::filesystem::copy_options::overwrite_existing);
  }
}

TEST(MergeKillTest, EveryBaseIsBeforeOrAfterThePatchAndARepeatCompletesIt) {
  kvtest::TempDir dir;
  const std::string original = dir.file("original");
  std::filesystem::create_directories(original);
  // Bases with many small members, so their tables take a while to write; the patch replaces some
  // members and adds others, text and noise, compressed and raw.
  PackSpec extend, base;
  extend.subVersion = base.subVersion = 4;
  base.compress = true;
  base.chunk = 16384;
  for (uint32_t i = 0; i < 600; ++i) {
    extend.files.emplace_back("e/" + std::to_string(i) + ".lua", zptest::textBytes(100 + i % 500, i));
    base.files.emplace_back("b/" + std::to_string(i) + ".png", zptest::noiseBytes(100 + i % 500, i));
  }
  ASSERT_TRUE(pack(dir, original + "/extend.zpk", extend));
  ASSERT_TRUE(pack(dir, original + "/base.zpk", base));
  PackSpec patch;
  patch.compress = true;
  patch.chunk = 65536;
  patch.subVersion = 5;
  patch.oldSubVersion = 4;
  for (uint32_t i = 0; i < 24; ++i) {
    const uint32_t size = 60000 + i * 5000;
    const std::string n = std::to_string(i * 23 % 600);
    patch.files.emplace_back("extend/e/" + (i % 2 ? n : "new" + n) + ".lua", zptest::textBytes(size, 1000 + i));
    patch.files.emplace_back("base/b/" + (i % 2 ? n : "new" + n) + ".png", zptest::noiseBytes(size, 2000 + i));
  }
  ASSERT_TRUE(pack(dir, original + "/patch.zpk", patch));
  ASSERT_TRUE(addRaw(dir, original + "/patch.zpk", "base/raw.bin", zptest::noiseBytes(300000, 7)));
  ASSERT_TRUE(addRaw(dir, original + "/patch.zpk", "extend/e/0.lua", zptest::textBytes(200000, 8)));

  // The expected end state, and how long a merge takes from its first member to its exit.
  const std::string reference = dir.file("reference");
  copyPackages(original, reference);
  Helper full(reference);
  ASSERT_TRUE(full.waitForStart());
  const auto started = Clock::now();
  ASSERT_EQ(full.finish(), 0);
  const auto duration = Clock::now() - started;
  PackageState before[2], after[2];
  for (int b = 0; b < 2; ++b) {
    before[b] = readState(original + "/" + kBases[b]);
    after[b] = readState(reference + "/" + kBases[b]);
    ASSERT_TRUE(before[b].opened && after[b].opened);
    ASSERT_FALSE(before[b] == after[b]);
    ASSERT_EQ(after[b].subVersion, 5u);
    // Append-only: past the header, every byte the old header points at is still there.
    const Bytes old = zptest::readFileBytes(original + "/" + kBases[b]);
    const Bytes merged = zptest::readFileBytes(reference + "/" + kBases[b]);
    ASSERT_GT(merged.size(), old.size());
    EXPECT_TRUE(std::equal(old.begin() + 68, old.end(), merged.begin() + 68)) << kBases[b];
  }

  const char* env = std::getenv("KV_MERGE_KILL_POINTS");
  const int points = env && std::atoi(env) > 0 ? std::atoi(env) : 20;
  int seenBefore = 0, seenAfter = 0;
  const std::string work = dir.file("work");
  for (int round = 0; round < points; ++round) {
    SCOPED_TRACE("kill point " + std::to_string(round));
    copyPackages(original, work);
    Helper helper(work);
    ASSERT_TRUE(helper.waitForStart());
    std::this_thread::sleep_until(Clock::now() +
                                  std::chrono::duration_cast<Clock::duration>(duration * (round + 0.5) / points));
    helper.kill();
    helper.finish();
    for (int b = 0; b < 2; ++b) {
      const std::string path = work + "/" + kBases[b];
      EXPECT_EQ(zpk({"verify", path}), 0) << kBases[b];
      const PackageState state = readState(path);
      const bool isBefore = state == before[b], isAfter = state == after[b];
      EXPECT_TRUE(isBefore || isAfter) << kBases[b] << " is neither before nor after the patch";
      seenBefore += isBefore;
      seenAfter += isAfter;
    }
    Helper again(work);
    EXPECT_EQ(again.finish(), 0);
    // readState reads every member to its end, as zpk verify does.
    for (int b = 0; b < 2; ++b) {
      EXPECT_TRUE(readState(work + "/" + kBases[b]) == after[b]) << kBases[b] << " after merging again";
    }
  }
  RecordProperty("bases_before_patch", seenBefore);
  RecordProperty("bases_after_patch", seenAfter);
}

}  // namespace
