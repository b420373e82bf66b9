// Patch merging through the package manager, over bases and patches packed by zpk: what is copied and
// how (stored bytes as they are), what is skipped and reported, version rules and patch order.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>

#include "framework/orvane/package/KvPackageManager.h"
#include "framework/orvane/package/KvPackageUpdateMgr.h"
#include "framework/orvane/package/KvPackgePatchDelegate.h"
#include "framework/orvane/package/zp/zp.h"
#include "tests/package/MergeFixtures.h"
#include "tests/support/EngineEnv.h"

using namespace mergetest;

namespace {

// Records the merger's reports (they arrive on its worker thread).
class Recorder : public KvPackgePatchDelegate {
 public:
  // The hook runs before the mutex is taken, so it may call the accessors below without
  // deadlocking. Progress does not wake waitForEnd, whose condition looks at errors and successes
  // alone.
  void onPatchProgress(int processed, int total) override {
    if (beforeMember) beforeMember(processed);
    std::lock_guard<std::mutex> lock(mutex_);
    progress_.emplace_back(processed, total);
  }
  void onPatchError(int code) override {
    std::lock_guard<std::mutex> lock(mutex_);
    errors_.push_back(code);
    changed_.notify_all();
  }
  void onSuccess() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++successes_;
    changed_.notify_all();
  }
  // Until success, or until `errors` errors when the merge is expected to fail.
  bool waitForEnd(size_t errors = 0) {
    // An error does not end a merge by itself, since a merge can skip members and still succeed.
    // With errors at 0 the wait therefore ends on success alone. It returns false after 60
    // seconds, so a stuck merge fails the test instead of hanging it.
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] {
      return successes_ > 0 || (errors > 0 && errors_.size() >= errors);
    });
  }
  // Called on the worker as member `processed` (counted from 1) starts; set before the merge starts.
  std::function<void(int processed)> beforeMember;

  // The accessors return copies made under the lock, so a test can compare them while the worker
  // is still reporting.
  std::vector<std::pair<int, int>> progress() {
    std::lock_guard<std::mutex> lock(mutex_);
    return progress_;
  }
  std::vector<int> errors() {
    std::lock_guard<std::mutex> lock(mutex_);
    return errors_;
  }
  int successes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return successes_;
  }

 private:
  // Guards the three records below, which the worker writes and the test thread reads.
  // beforeMember is not covered by it.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<int, int>> progress_;
  std::vector<int> errors_;
  int successes_ = 0;
};

// A patch to pack: file name, main version, old sub version, sub version, members.
struct PatchSpec {
  // In an initialiser the numbers come in this order, so {"p7.zpk", 0, 6, 7, ...} is a patch of
  // main version 0 that takes a base from sub version 6 to 7.
  const char* file;
  uint32_t mainVersion, oldSubVersion, subVersion;
  std::vector<std::pair<std::string, Bytes>> files;
};

// Tests pack bases and patches into the writable directory, run the merge through the manager,
// then open the resulting files again to compare their state. SetUp packs nothing, so each test
// chooses its own bases.
class PatchMergeTest : public kvtest::EngineTest {
 protected:
  void SetUp() override {
    manager = KvPackageManager::Instance();
    recorder = new Recorder();
  }
  void TearDown() override {
    // The merge is brought to an end first, while the recorder it may report to still exists; then
    // the bases are unmounted and the test gives up its own reference to the recorder.
    manager->completePackage();
    manager->releaseLoadPackage();
    recorder->release();
  }

  std::string path(const std::string& name) const { return env.writablePath() + name; }

  // extend.zpk raw, base.zpk compressed in 4 KiB chunks; both at sub version 4 and never patched.
  // Packs the patches into the writable directory.
  template <size_t N>
  void packPatches(const PatchSpec (&patches)[N]) {
    for (const PatchSpec& p : patches) {
      PackSpec recipe;
      recipe.mainVersion = p.mainVersion;
      recipe.oldSubVersion = p.oldSubVersion;
      recipe.subVersion = p.subVersion;
      recipe.files = p.files;
      // A failed ASSERT returns from this helper, not from the calling test, which goes on and
      // fails at its later checks.
      ASSERT_TRUE(pack(env.dir(), path(p.file), recipe));
    }
  }

  // Neither base sets oldSubVersion, which marks it as never patched, and such a base accepts a
  // patch without a version check. With 4096-byte chunks big.bin spans five of them, while
  // main.lua fits in one.
  void packBases() {
    PackSpec extend;
    extend.subVersion = 4;
    extend.files = {{"config/shared.csv", text("old,extend\n")}, {"keep.txt", text("kept\n")}};
    ASSERT_TRUE(pack(env.dir(), path("extend.zpk"), extend));
    PackSpec base;
    base.compress = true;
    base.chunk = 4096;
    base.subVersion = 4;
    base.files = {{"big.bin", zptest::textBytes(20000, 1)}, {"loginScript/main.lua", text("return 'old'\n")}};
    ASSERT_TRUE(pack(env.dir(), path("base.zpk"), base));
  }

  // Merges the queued patches into the mounted bases and waits for the end of the merge.
  void merge(const std::vector<std::string>& patches, size_t expectedErrors = 0) {
    // The mounted packages are the bases of the merge. A patch member names its base by its first
    // path part: extend/keep.txt goes to extend.zpk as keep.txt.
    manager->addPackageName("extend.zpk");
    manager->addPackageName("base.zpk");
    // The recorder is handed over before startMerge, so that no report is missed.
    manager->setPackageDelegateProtocl(recorder);
    for (const std::string& patch : patches) manager->mergePackage(patch);
    manager->startMerge();
    // Once the merge has started, the bases no longer serve files: keep.txt is in extend.zpk but
    // is not found.
    EXPECT_FALSE(manager->isFileExist("keep.txt"));
    // On a timeout this returns before completePackage; TearDown then completes the merge.
    ASSERT_TRUE(recorder->waitForEnd(expectedErrors));
    manager->completePackage();
  }

  // merge() while this process may write files of at most `limit` bytes (standing in for a full disk),
  // until member `liftAt` (counted from 1) starts, when given.
  void mergeWithFileSizeLimit(const std::vector<std::string>& patches, uintmax_t limit, int liftAt = 0) {
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
    // write fail with an error that the merger can handle.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved = {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // Only the soft limit is lowered; the hard limit stays as it was, so the process may raise the
    // soft one again without privileges.
    limited.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &limited);
    if (liftAt > 0) {
      // The hook runs on the merge worker, but the limit belongs to the whole process, so lifting
      // it there is enough. The saved limit is captured by value.
      recorder->beforeMember = [saved, liftAt](int processed) {
        if (processed == liftAt) setrlimit(RLIMIT_FSIZE, &saved);
      };
    }
    merge(patches);
    // This is reached even when an ASSERT inside merge() fails, because that returns from merge()
    // alone. The limit is restored before the signal's old action, so no write can meet the limit
    // while the signal would end the process.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
  }

  KvPackageManager* manager = nullptr;
  Recorder* recorder = nullptr;
};

// Four components keep each below the file system's limit on a name's length.
std::string longName(size_t length) {
  // Each part has at most 200 letters, with a letter chosen by the length so far, so neighbouring
  // parts differ. A length of 1018 gives five parts of 200, five slashes and a last part of 13.
  // The length must leave room for a letter after the last slash: 201 would end in the slash.
  std::string name;
  while (name.size() < length) {
    if (!name.empty()) name += "/";
    name += std::string(std::min<size_t>(200, length - name.size()), static_cast<char>('a' + name.size() % 26));
  }
  return name;
}

TEST_F(PatchMergeTest, CopiesMembersAsStoredAndSkipsWhatItCannotPlace) {
  packBases();
  // The prefix "base/" takes 5 characters, so the member's name inside the patch is exactly 1023
  // long, and 1018 once it is in the base.
  const std::string longMember = longName(1023 - 5);
  PackSpec patch;
  patch.compress = true;
  patch.chunk = 4096;
  patch.subVersion = 5;
  patch.oldSubVersion = 4;
  patch.files = {
      {"extend/config/shared.csv", text("new,extend\n")},
      {"extend/added.txt", zptest::textBytes(9000, 2)},
      {"extend/gone.txt", text("flagged deleted below\n")},
      {"base/big.bin", zptest::textBytes(30000, 3)},
      {"base/loginScript/main.lua", text("return 'new'\n")},
      {"base/" + longMember, text("long name\n")},
      {"nobase/x.txt", text("x\n")},
      {"extend\\back.txt", text("key before a backslash\n")},
  };
  const std::string patchPath = path("patch5.zpk");
  ASSERT_TRUE(pack(env.dir(), patchPath, patch));
  // The other members are packed with compression on, so this one makes the merge copy an
  // uncompressed member from the same patch.
  ASSERT_TRUE(addRaw(env.dir(), patchPath, "base/raw.bin", zptest::noiseBytes(10000, 4)));
  // The flag is set after packing, so the entry is still listed in the patch and still counts as a
  // member in the progress.
  ASSERT_TRUE(flagDeleted(patchPath, "extend/gone.txt"));

  merge({"patch5.zpk"});

  EXPECT_EQ(recorder->successes(), 1);
  // Skipped members are reported one by one and do not stop the merge, which still ends in
  // success.
  EXPECT_EQ(recorder->errors(), (std::vector<int>{0, 0})) << "the deleted entry and the member without a base";
  const std::vector<std::pair<int, int>> progress = recorder->progress();
  // Eight packed members and the raw one make nine. The two that are skipped count too, so the
  // numbers run from 1 to 9 without a gap.
  ASSERT_EQ(progress.size(), 9u);
  for (size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i], std::make_pair(int(i) + 1, 9));

  const PackageState extend = readState(path("extend.zpk"));
  const PackageState base = readState(path("base.zpk"));
  EXPECT_EQ(extend.subVersion, 5u);
  EXPECT_EQ(extend.oldSubVersion, 4u);
  EXPECT_EQ(base.subVersion, 5u);
  EXPECT_EQ(base.oldSubVersion, 4u);
  // The maps are compared whole: keep.txt, which the patch does not name, must survive, gone.txt
  // must not appear, and "extend\back.txt" must land as back.txt because a backslash also ends the
  // base's name.
  EXPECT_EQ(extend.members, (std::map<std::string, Bytes>{{"config/shared.csv", text("new,extend\n")},
                                                          {"added.txt", zptest::textBytes(9000, 2)},
                                                          {"back.txt", text("key before a backslash\n")},
                                                          {"keep.txt", text("kept\n")}}));
  EXPECT_EQ(base.members, (std::map<std::string, Bytes>{{"big.bin", zptest::textBytes(30000, 3)},
                                                        {"loginScript/main.lua", text("return 'new'\n")},
                                                        {longMember, text("long name\n")},
                                                        {"raw.bin", zptest::noiseBytes(10000, 4)}}));

  // Each copy has the patch entry's layout and stored bytes, compressed chunks included.
  zp::IPackage* source = zp::open(patchPath.c_str(), zp::OPEN_READONLY);
  ASSERT_NE(source, nullptr);
  bool sawMultiChunk = false, sawRaw = false;
  for (const auto& [target, names] :
       std::map<std::string, std::vector<std::string>>{{"extend.zpk", {"config/shared.csv", "added.txt"}},
                                                       {"base.zpk", {"big.bin", "raw.bin", longMember}}}) {
    zp::IPackage* copy = zp::open(path(target).c_str(), zp::OPEN_READONLY);
    ASSERT_NE(copy, nullptr);
    for (const std::string& name : names) {
      // Rebuilds the name used in the patch: "base.zpk" is cut at the dot and gives "base/raw.bin"
      // for raw.bin.
      const std::string patchName = target.substr(0, target.find('.')) + "/" + name;
      zp::FileEntry from, to;
      ASSERT_TRUE(source->getFileEntry(patchName.c_str(), &from)) << patchName;
      ASSERT_TRUE(copy->getFileEntry(name.c_str(), &to)) << name;
      EXPECT_EQ(to.storedSize, from.storedSize) << name;
      EXPECT_EQ(to.contentSize, from.contentSize) << name;
      EXPECT_EQ(to.flags, from.flags) << name;
      // The chunk size is compared for compressed members alone, as raw ones are not stored in
      // chunks.
      if (from.flags & zp::FILE_COMPRESS) {
        EXPECT_EQ(to.chunkSize, from.chunkSize) << name;
      }
      // The space reserved for the copy is exactly its stored size, with nothing spare.
      EXPECT_EQ(to.availableSize, from.storedSize) << name;
      // These flags keep the loop from passing without having met both kinds. More than two
      // chunks' worth of content is needed: big.bin with 30000 bytes is well past 2 * 4096 = 8192.
      sawMultiChunk |= (from.flags & zp::FILE_COMPRESS) && from.contentSize > 2 * from.chunkSize;
      sawRaw |= !(from.flags & zp::FILE_COMPRESS);
      // openStoredFile gives the bytes as they lie in the package, not unpacked, so equality here
      // shows that the member was copied and not compressed again.
      zp::IReadFile* a = source->openStoredFile(patchName.c_str());
      zp::IReadFile* b = copy->openStoredFile(name.c_str());
      Bytes x(a->size()), y(b->size());
      EXPECT_EQ(a->read(x.data(), a->size()), a->size());
      EXPECT_EQ(b->read(y.data(), b->size()), b->size());
      EXPECT_EQ(x, y) << name;
      // Member files are closed before the packages they were opened from.
      source->closeFile(a);
      copy->closeFile(b);
    }
    zp::close(copy);
  }
  zp::close(source);
  EXPECT_TRUE(sawMultiChunk);
  EXPECT_TRUE(sawRaw);
  EXPECT_EQ(zpk({"verify", path("extend.zpk")}), 0);
  EXPECT_EQ(zpk({"verify", path("base.zpk")}), 0);
}

TEST_F(PatchMergeTest, TheSamePatchTwiceChangesNothingTheSecondTime) {
  packBases();
  PackSpec patch;
  patch.subVersion = 5;
  patch.oldSubVersion = 4;
  patch.files = {{"extend/keep.txt", text("patched\n")}, {"base/new.txt", text("new\n")}};
  ASSERT_TRUE(pack(env.dir(), path("patch5.zpk"), patch));
  merge({"patch5.zpk"});
  ASSERT_EQ(recorder->successes(), 1);
  ASSERT_TRUE(recorder->errors().empty());
  // Whole files are kept, not just their state, because a repeated patch must not even append
  // anything.
  const Bytes extendBytes = zptest::readFileBytes(path("extend.zpk"));
  const Bytes baseBytes = zptest::readFileBytes(path("base.zpk"));

  // A fresh recorder is needed for the second merge: the old one already counts a success, so
  // waitForEnd would return at once.
  recorder->release();
  recorder = new Recorder();
  merge({"patch5.zpk"});
  // The patch has one member for each base, and each is refused on its own, which makes two errors
  // and still a success.
  EXPECT_EQ(recorder->errors(), (std::vector<int>{0, 0})) << "both bases are at the patch's version";
  EXPECT_EQ(recorder->successes(), 1);
  EXPECT_EQ(zptest::readFileBytes(path("extend.zpk")), extendBytes);
  EXPECT_EQ(zptest::readFileBytes(path("base.zpk")), baseBytes);
  EXPECT_EQ(readState(path("extend.zpk")).members.at("keep.txt"), text("patched\n"));
}


TEST_F(PatchMergeTest, PatchesOfOneMainVersionApplyBySubVersion) {
  packBases();
  // Both patches write a.txt and are queued newest first. The result can be "seven" with six.txt
  // present only if p6 (4 to 6) is applied before p7 (6 to 7).
  const PatchSpec patches[] = {
      {"p7.zpk", 0, 6, 7, {{"extend/a.txt", text("seven\n")}}},
      {"p6.zpk", 0, 4, 6, {{"extend/a.txt", text("six\n")}, {"extend/six.txt", text("6\n")}}},
  };
  packPatches(patches);
  merge({"p7.zpk", "p6.zpk"});
  EXPECT_EQ(recorder->successes(), 1);
  EXPECT_TRUE(recorder->errors().empty());
  // Neither patch has a member for base.zpk, yet it must move to the same versions as extend.zpk;
  // otherwise the next patch would not continue it.
  for (const char* name : {"extend.zpk", "base.zpk"}) {
    const PackageState state = readState(path(name));
    EXPECT_EQ(state.subVersion, 7u) << name;
    EXPECT_EQ(state.oldSubVersion, 6u) << name;
  }
  const PackageState extend = readState(path("extend.zpk"));
  EXPECT_EQ(extend.members.at("a.txt"), text("seven\n"));
  EXPECT_EQ(extend.members.at("six.txt"), text("6\n"));
}

TEST_F(PatchMergeTest, AHigherMainVersionAppliesFirst) {
  packBases();
  // Both patches start from 4. After main1 the base is at sub version 8, which is past main0's 6,
  // so main0's one member is refused and the text of main1 stays.
  const PatchSpec patches[] = {
      {"main0.zpk", 0, 4, 6, {{"extend/a.txt", text("main 0\n")}}},
      {"main1.zpk", 1, 4, 8, {{"extend/a.txt", text("main 1\n")}}},
  };
  packPatches(patches);
  merge({"main0.zpk", "main1.zpk"});
  // main1 first; main0's member then finds the base past its version.
  EXPECT_EQ(recorder->successes(), 1);
  EXPECT_EQ(recorder->errors(), std::vector<int>{0});
  const PackageState extend = readState(path("extend.zpk"));
  EXPECT_EQ(extend.members.at("a.txt"), text("main 1\n"));
  EXPECT_EQ(extend.subVersion, 8u);
  EXPECT_EQ(extend.oldSubVersion, 4u);
}

// Failures that end the merge before any base changes: one error, no success, the files untouched.
TEST_F(PatchMergeTest, MergesThatCannotStartLeaveTheBasesUntouched) {
  // The second case queues a valid patch behind the missing one. It must not be applied either, so
  // an unopenable patch stops the whole merge, not just its own part.
  struct Case {
    const char* what;
    std::vector<std::string> patches;
  } cases[] = {
      {"a patch that does not continue a patched base", {"p7.zpk"}},
      {"a patch that cannot be opened", {"missing.zpk", "p5.zpk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackSpec extend;
    // A non-zero oldSubVersion makes these bases patched ones, so the version check applies: p7
    // starts from 6 and cannot continue a base at 5.
    extend.subVersion = 5;
    extend.oldSubVersion = 4;
    extend.files = {{"keep.txt", text("kept\n")}};
    ASSERT_TRUE(pack(env.dir(), path("extend.zpk"), extend));
    PackSpec base = extend;
    ASSERT_TRUE(pack(env.dir(), path("base.zpk"), base));
    PackSpec p7;
    p7.oldSubVersion = 6;
    p7.subVersion = 7;
    p7.files = {{"extend/keep.txt", text("seven\n")}};
    ASSERT_TRUE(pack(env.dir(), path("p7.zpk"), p7));
    // Despite its name this patch goes from 5 to 6 and fits the bases; it differs from p7 in its
    // versions alone.
    PackSpec p5 = p7;
    p5.oldSubVersion = 5;
    p5.subVersion = 6;
    ASSERT_TRUE(pack(env.dir(), path("p5.zpk"), p5));
    const Bytes before = zptest::readFileBytes(path("extend.zpk"));

    // Replaced in each round, since an error kept from the round before would end the wait at
    // once.
    recorder->release();
    recorder = new Recorder();
    merge(c.patches, 1);
    EXPECT_EQ(recorder->errors(), std::vector<int>{0});
    EXPECT_EQ(recorder->successes(), 0);
    // No progress means that no member was started, so the failure came before any copying.
    EXPECT_TRUE(recorder->progress().empty());
    EXPECT_EQ(zptest::readFileBytes(path("extend.zpk")), before);
  }
}

// A base that cannot grow (a file size limit stands in for a full disk): the member is not left half
// written in place of the one it replaces, and that base keeps its state before the patch.
TEST_F(PatchMergeTest, ABaseThatCannotTakeAMemberKeepsItsStateBeforeThePatch) {
  packBases();
  PackSpec patch;
  patch.subVersion = 5;
  patch.oldSubVersion = 4;
  // The order of the members matters: x.txt goes to the other base, the large one fails, and
  // small.txt, which would fit, is refused because its base has already missed a member.
  patch.files = {{"base/x.txt", text("x\n")},
                 {"extend/config/shared.csv", zptest::noiseBytes(100000, 1)},
                 {"extend/small.txt", text("small\n")}};
  ASSERT_TRUE(pack(env.dir(), path("patch5.zpk"), patch));
  const PackageState extendBefore = readState(path("extend.zpk"));
  // The limit is measured from the larger base, so both have at least 20000 bytes to grow. That is
  // enough for the small texts but not for 100000 bytes of noise.
  const uintmax_t largest =
      std::max(std::filesystem::file_size(path("extend.zpk")), std::filesystem::file_size(path("base.zpk")));

  mergeWithFileSizeLimit({"patch5.zpk"}, largest + 20000);

  EXPECT_EQ(recorder->errors(), (std::vector<int>{0, 0})) << "the member too large and the one after it";
  EXPECT_TRUE(log.contains("extend/config/shared.csv cannot be written to"));
  EXPECT_EQ(recorder->successes(), 1);
  // The state is compared, not the file's bytes, so this checks versions and members and says
  // nothing about the file's length.
  EXPECT_TRUE(readState(path("extend.zpk")) == extendBefore);
  EXPECT_EQ(zpk({"verify", path("extend.zpk")}), 0);
  const PackageState base = readState(path("base.zpk"));
  // The failure stays with its base: base.zpk still takes its member and moves to the patch's
  // version.
  EXPECT_EQ(base.subVersion, 5u);
  EXPECT_EQ(base.members.at("x.txt"), text("x\n"));
}

// A never-patched base is not version-checked, so one that missed a patch (its disk full for a while)
// would take the next one and end at its version without the missed patch's members; it takes no
// later patch of that merge.
TEST_F(PatchMergeTest, ABaseThatMissedAPatchTakesNoLaterOne) {
  packBases();
  // Each patch has one member per base, so extend.zpk misses p5 while base.zpk takes both. six.txt
  // is small enough to fit; it must be refused because of the missed patch, not for lack of room.
  const PatchSpec patches[] = {
      {"p5.zpk", 0, 4, 5, {{"base/x.txt", text("x\n")}, {"extend/config/shared.csv", zptest::noiseBytes(100000, 1)}}},
      {"p6.zpk", 0, 5, 6, {{"base/y.txt", text("y\n")}, {"extend/six.txt", text("6\n")}}},
  };
  packPatches(patches);
  const PackageState extendBefore = readState(path("extend.zpk"));
  const uintmax_t largest =
      std::max(std::filesystem::file_size(path("extend.zpk")), std::filesystem::file_size(path("base.zpk")));
  // The two members of p5 come first, so the limit holds for them and is lifted when the third
  // member starts.
  mergeWithFileSizeLimit({"p5.zpk", "p6.zpk"}, largest + 20000, 3);

  EXPECT_EQ(recorder->errors(), (std::vector<int>{0, 0})) << "the member too large and extend's member of p6";
  EXPECT_EQ(recorder->successes(), 1);
  EXPECT_TRUE(readState(path("extend.zpk")) == extendBefore);
  const PackageState base = readState(path("base.zpk"));
  // base.zpk goes through both patches, from 4 to 5 and then to 6, so its old sub version ends at
  // 5.
  EXPECT_EQ(base.subVersion, 6u);
  EXPECT_EQ(base.oldSubVersion, 5u);
  EXPECT_EQ(base.members.at("x.txt"), text("x\n"));
  EXPECT_EQ(base.members.at("y.txt"), text("y\n"));
}

TEST_F(PatchMergeTest, CompletingDuringAMergeLeavesEachBaseBeforeOrAfterThePatch) {
  packBases();
  PackSpec patch;
  patch.subVersion = 5;
  patch.oldSubVersion = 4;
  // The members alternate between the bases, 200 each, and their numeric names match none already
  // there, so a complete patch adds exactly 200 members to each base.
  for (int i = 0; i < 400; ++i) {
    patch.files.emplace_back((i % 2 ? "extend/" : "base/") + std::to_string(i), zptest::noiseBytes(5000, i));
  }
  ASSERT_TRUE(pack(env.dir(), path("patch5.zpk"), patch));
  const PackageState before[] = {readState(path("extend.zpk")), readState(path("base.zpk"))};
  manager->addPackageName("extend.zpk");
  manager->addPackageName("base.zpk");
  manager->mergePackage("patch5.zpk");
  manager->startMerge();
  // Called right after the start, with no wait and no recorder, so the merge may be stopped at any
  // stage. On return the files must be ready to be read.
  manager->completePackage();
  int index = 0;
  for (const char* name : {"extend.zpk", "base.zpk"}) {
    const PackageState state = readState(path(name));
    // Version 5 with fewer than 200 new members would be a half-applied patch and fails here. The
    // two bases are judged separately, so one may be before the patch and the other after it.
    EXPECT_TRUE(state == before[index] || (state.subVersion == 5 && state.members.size() == before[index].members.size() + 200))
        << name;
    EXPECT_EQ(zpk({"verify", path(name)}), 0) << name;
    ++index;
  }
}

TEST_F(PatchMergeTest, BasePackagesAreKeyedByFileNameAndOnlyMissingOnesCreated) {
  env.writeWritable("junk.zpk", "not a package");
  KvPackageUpdateMgr* merger = KvPackageUpdateMgr::instance();
  // The merger is used directly here, without mounting. No extend.zpk has been packed in this
  // test, so the call has to create it.
  EXPECT_TRUE(merger->addBasePackage(path("extend.zpk")));
  EXPECT_TRUE(std::filesystem::exists(path("extend.zpk")));
  // 68 bytes is the length of the header alone, as the new package has no members.
  EXPECT_EQ(std::filesystem::file_size(path("extend.zpk")), 68u);
  EXPECT_FALSE(merger->addBasePackage(path("extend.zpk"))) << "the key is taken";
  // A bare file name has no directory in which the package could be created.
  EXPECT_FALSE(merger->addBasePackage("extend2.zpk")) << "no directory";
  EXPECT_FALSE(merger->addBasePackage(path("junk.zpk")));
  EXPECT_EQ(env.dir().read("writable/junk.zpk"), "not a package") << "a damaged base is not truncated";
  KvPackageUpdateMgr::fini();
}

}  // namespace
