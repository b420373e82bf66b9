// Merging a patch of 10,000 small members (half replacing base members, half new) into a base package
// of 50,000 members, through the patch merger as the game runs it (worker thread, tables rewritten,
// header last), against copying the same stored bytes member by member between two plain files.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "bench/BenchGoal.h"
#include "framework/orvane/package/KvPackageUpdateMgr.h"
#include "framework/orvane/package/KvPackgePatchDelegate.h"
#include "framework/orvane/package/zp/zp.h"
#include "tests/support/TempDir.h"
#include "tests/zp/ZpFixtures.h"

using namespace zptest;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kBaseMembers = 50000;
constexpr uint32_t kPatchMembers = 10000;
constexpr int kRuns = 5;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class Waiter : public KvPackgePatchDelegate {
 public:
  void onSuccess() override {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    changed_.notify_all();
  }
  void onPatchError(int) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++errors_;
  }
  bool wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return done_; });
    return errors_ == 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  int errors_ = 0;
};

// Small scripts and tables: 100 bytes to about 2 KiB, text-like, some compressed.
Bytes memberBytes(uint32_t i, uint32_t seed) { return textBytes(100 + (i * 7919u) % 1900, seed + i); }

bool writeMember(zp::IPackage* package, const std::string& name, const Bytes& content) {
  zp::IWriteFile* w = package->createFile(name.c_str(), static_cast<uint32_t>(content.size()),
                                          static_cast<uint32_t>(content.size()));
  const bool ok = w && w->write(content.data(), static_cast<uint32_t>(content.size())) == content.size();
  if (w) package->closeFile(w);
  return ok;
}

std::string baseName(uint32_t i) { return "res/" + std::to_string(i % 101) + "/file" + std::to_string(i) + ".lua"; }

}  // namespace

int main() {
  kvtest::TempDir dir;
  const std::string basePath = dir.file("base.zpk");
  const std::string patchPath = dir.file("patch.zpk");
  zp::IPackage* base = zp::create(basePath.c_str());
  for (uint32_t i = 0; i < kBaseMembers; ++i) {
    if (!writeMember(base, baseName(i), memberBytes(i, 1))) return 1;
  }
  base->setSubVersion(4);
  zp::close(base);

  // Even members replace base members, odd ones are new; every fourth is stored compressed.
  zp::IPackage* patch = zp::create(patchPath.c_str());
  uint64_t patchBytes = 0;
  std::vector<uint32_t> storedSizes;
  for (uint32_t i = 0; i < kPatchMembers; ++i) {
    const std::string name = "base/" + (i % 2 == 0 ? baseName(i * 5) : "new/file" + std::to_string(i) + ".lua");
    const Bytes content = memberBytes(i, 2);
    uint32_t stored = 0;
    if (i % 4 == 3) {
      if (!addBytes(patch, dir, name, content, zp::FILE_COMPRESS)) return 1;
      patch->getFileInfo(name.c_str(), nullptr, &stored);
    } else {
      if (!writeMember(patch, name, content)) return 1;
      stored = static_cast<uint32_t>(content.size());
    }
    storedSizes.push_back(stored);
    patchBytes += stored;
  }
  patch->setSubVersion(5);
  patch->setOldSubVersion(4);
  zp::close(patch);

  // The baseline's source: the same stored bytes back to back in a plain file.
  const std::string plainSource = dir.file("members.bin");
  const std::string plainTarget = dir.file("copy.bin");
  writeFileBytes(plainSource, Bytes(patchBytes, 'x'));

  double mergeBest = 1e30, copyBest = 1e30, tablesBest = 1e30;
  const std::string work = dir.file("work/base.zpk");
  std::filesystem::create_directories(dir.file("work"));
  for (int run = 0; run < kRuns; ++run) {
    // Merge: the base copy is made outside the timing.
    std::filesystem::copy_file(basePath, work, std::filesystem::copy_options::overwrite_existing);
    Waiter* waiter = new Waiter();
    const auto start = Clock::now();
    KvPackageUpdateMgr* merger = KvPackageUpdateMgr::instance();
    merger->setDelegate(waiter);
    merger->addBasePackage(work);
    merger->addPatch(patchPath);
    merger->startUpdate();
    const bool ok = waiter->wait();
    mergeBest = std::min(mergeBest, secondsSince(start));
    KvPackageUpdateMgr::fini();
    waiter->release();
    if (!ok) {
      std::fprintf(stderr, "merge reported errors\n");
      return 1;
    }

    // Baseline: member by member, fread from one plain file and fwrite to another.
    const auto copyStart = Clock::now();
    FILE* in = std::fopen(plainSource.c_str(), "rb");
    FILE* out = std::fopen(plainTarget.c_str(), "wb");
    std::vector<uint8_t> buffer;
    for (uint32_t size : storedSizes) {
      buffer.resize(size);
      if (std::fread(buffer.data(), 1, size, in) != size || std::fwrite(buffer.data(), 1, size, out) != size) return 1;
    }
    std::fclose(in);
    std::fclose(out);
    copyBest = std::min(copyBest, secondsSince(copyStart));

    // The part of a merge that does not depend on the patch: open the base, rewrite its tables, close.
    std::filesystem::copy_file(basePath, work, std::filesystem::copy_options::overwrite_existing);
    const auto tablesStart = Clock::now();
    zp::IPackage* rewritten = zp::open(work.c_str(), 0);
    rewritten->setAppendOnly(true);
    rewritten->setSubVersion(5);
    rewritten->flush();
    zp::close(rewritten);
    tablesBest = std::min(tablesBest, secondsSince(tablesStart));
  }

  const double mb = patchBytes / 1e6;
  std::printf("merge of %u members (%.1f MB stored) into a %u-member base, best of %d\n", kPatchMembers, mb,
              kBaseMembers, kRuns);
  std::printf("%-40s project %10.0f %-9s baseline %10.0f %-9s ratio %.3f\n", "members per second", kPatchMembers / mergeBest,
              "members/s", kPatchMembers / copyBest, "members/s", copyBest / mergeBest);
  std::printf("%-40s project %10.1f %-9s baseline %10.1f %-9s ratio %.3f\n", "throughput", mb / mergeBest, "MB/s",
              mb / copyBest, "MB/s", copyBest / mergeBest);
  std::printf("%-40s project %10.1f %-9s baseline %10.1f %-9s\n", "time", mergeBest * 1e3, "ms", copyBest * 1e3, "ms");
  std::printf("%-40s %.1f ms of the merge's %.1f ms\n", "open, table rewrite and close of the base", tablesBest * 1e3,
              mergeBest * 1e3);
  benchgoal::print("members per second over the plain-file copy", copyBest / mergeBest, benchgoal::Better::Above, 0.5);
  return 0;
}
