// The device helper's file operations (inside the writable directory only), its reports to scripts and
// its fixed answers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "framework/orvane/package/KvPackageManager.h"
#include "tests/platform_android/BridgeFixture.h"

namespace {

namespace fs = std::filesystem;

// Keeps two sibling directories, the writable one and "outside", so a test can aim a path at real
// files beyond the border. Operations go through KvGameHelper; results are read back from the
// disk, from the recorder's calls and from log_.
class GameHelperTest : public kvtest::BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    // Ends with a slash, which is why the tests append names to it directly.
    writable_ = env_.writablePath();
    outside_ = env_.dir().file("outside");
    fs::create_directories(outside_);
  }
  std::string read(const std::string& path) { return env_.dir().read(fs::relative(path, env_.dir().path())); }
  bool isDir(const std::string& path) { return fs::is_directory(path); }
  // symlink_status does not follow links, so a dangling link counts as existing too.
  bool exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

  std::string writable_;
  std::string outside_;
};

TEST_F(GameHelperTest, CreateDirMakesEveryLevelInsideTheWritableDirectory) {
  EXPECT_FALSE(KvGameHelper::isDirExist("a"));
  // A backslash separates levels just as a slash does, so "a\b" becomes a/b, and neither level
  // existed before.
  EXPECT_TRUE(KvGameHelper::createDir("a\\b"));
  EXPECT_TRUE(isDir(writable_ + "a/b"));
  // isDirExist takes a relative path from the same place.
  EXPECT_TRUE(KvGameHelper::isDirExist("a/b"));
  EXPECT_TRUE(KvGameHelper::isDirExist((writable_ + "a/b").c_str()));
  EXPECT_TRUE(KvGameHelper::createDir("a\\b"));  // existing directories pass
  // An absolute path passes as long as it lies inside the writable directory, and a trailing slash
  // adds no level.
  EXPECT_TRUE(KvGameHelper::createDir((writable_ + "c/d/").c_str()));
  EXPECT_TRUE(isDir(writable_ + "c/d"));

  env_.writeWritable("file", "x");
  // A plain file in the way fails the call, whether it stands at the last level or at a parent
  // level.
  EXPECT_FALSE(KvGameHelper::createDir("file"));
  EXPECT_FALSE(KvGameHelper::createDir("file/sub"));
  EXPECT_FALSE(KvGameHelper::createDir(nullptr));
}

TEST_F(GameHelperTest, PathsLeavingTheWritableDirectoryAreRefused) {
  // By its text "link/new" lies inside the writable directory; only following the link shows that
  // it leads out.
  fs::create_directory_symlink(outside_, writable_ + "link");
  env_.dir().write("outside/victim", "keep");
  env_.writeWritable("mine", "mine");
  int done = recorder();

  // A parent step, an absolute path, a symlink, and a climb behind a harmless first level: a/../..
  // from the writable directory is its parent. All four name the same outside/new, so one
  // existence check covers them.
  const std::string escapes[] = {"../outside/new", outside_ + "/new", "link/new", "a/../../outside/new"};
  for (const std::string& path : escapes) {
    // Emptied for each path, so "refused" must come from this path's own createDir.
    log_.clear();
    EXPECT_FALSE(KvGameHelper::createDir(path.c_str())) << path;
    EXPECT_TRUE(log_.contains("refused")) << path;
    KvGameHelper::moveFile("mine", path.c_str(), done);
    KvGameHelper::copyResouce("mine", path.c_str(), done);
  }
  // The source is checked as well as the target. With the eight moves and copies of the loop,
  // these three calls make eleven reports.
  KvGameHelper::moveFile((outside_ + "/victim").c_str(), "stolen", done);
  KvGameHelper::deleteFile("link/victim", done);
  KvGameHelper::deleteFile("../outside/victim", done);

  EXPECT_FALSE(exists(outside_ + "/new"));
  // The victim was named as source once and as delete target twice; its unchanged text shows that
  // none of the three took effect.
  EXPECT_EQ(env_.dir().read("outside/victim"), "keep");
  EXPECT_EQ(env_.dir().read("writable/mine"), "mine");
  // Every refused call still reports to its handler.
  EXPECT_EQ(recorded(), "0;0;0;0;0;0;0;0;0;0;0");
}

TEST_F(GameHelperTest, MoveAndDeleteReportFailuresInTheLogAndAlwaysCallTheHandler) {
  int done = recorder();
  env_.writeWritable("from.txt", "data");
  KvGameHelper::moveFile("from.txt", (writable_ + "to.txt").c_str(), done);
  EXPECT_EQ(env_.dir().read("writable/to.txt"), "data");
  EXPECT_FALSE(exists(writable_ + "from.txt"));

  KvGameHelper::moveFile("missing.txt", "other.txt", done);
  // errno 2 is ENOENT, the source does not exist.
  EXPECT_TRUE(log_.has("moveFile fail,  errno = 2"));

  KvGameHelper::deleteFile("to.txt", done);
  EXPECT_FALSE(exists(writable_ + "to.txt"));
  // The second delete finds nothing to remove, yet it reports to the handler like the first.
  KvGameHelper::deleteFile("to.txt", done);
  EXPECT_TRUE(log_.has("deleteFile fail,  errno = 2"));

  // Directories are not removed, empty or not.
  fs::create_directories(writable_ + "dir");
  KvGameHelper::deleteFile("dir", done);
  EXPECT_TRUE(isDir(writable_ + "dir"));
  // Only the start of the message is compared, so the test accepts whatever errno the refused
  // directory gives.
  EXPECT_TRUE(log_.contains("deleteFile fail,  errno = "));

  KvGameHelper::moveFile("none", "none2", 0);  // no handler: nothing to call
  // Two moves and three deletes were given the recorder, which makes five reports; the move with
  // handler 0 adds none.
  EXPECT_EQ(recorded(), "0;0;0;0;0");
}

TEST_F(GameHelperTest, CopyResourceWritesWholeCopiesOfPackageMembersAndFiles) {
  // The package is copied into the writable directory and then mounted by its bare name; until it
  // is mounted, res/note.txt has no source.
  fs::copy_file(std::string(FIXTURE_DIR) + "/sdk.zpk", writable_ + "sdk.zpk");
  KvPackageManager* packages = KvPackageManager::Instance();
  packages->addPackageName("sdk.zpk");
  int done = recorder();

  // The source is a package member and the target's parents do not exist yet, so the copy has to
  // create copies/deep itself.
  KvGameHelper::copyResouce("res/note.txt", "copies/deep/note.txt", done);
  EXPECT_EQ(env_.dir().read("writable/copies/deep/note.txt"), "packed note\n");
  // The source climbs out of "outside" and back into the writable directory, so it resolves to an
  // allowed file. Handler 0 means no report.
  KvGameHelper::copyResouce((outside_ + "/../writable/sdk.zpk").c_str(), (writable_ + "copies/sdk.zpk").c_str(), 0);
  EXPECT_EQ(fs::file_size(writable_ + "copies/sdk.zpk"), fs::file_size(writable_ + "sdk.zpk"));
  // Written through a temporary name: only the copies remain.
  int entries = 0;
  // Walks recursively because one copy sits in copies/deep. Each regular file adds 1, so a
  // leftover temporary file would make it 3.
  for (const auto& entry : fs::recursive_directory_iterator(writable_ + "copies")) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 2);

  KvGameHelper::copyResouce("res/absent.txt", "copies/absent.txt", done);
  KvGameHelper::copyResouce("res/absent.txt", "copies/absent2.txt", 0);
  EXPECT_FALSE(exists(writable_ + "copies/absent.txt"));
  EXPECT_FALSE(exists(writable_ + "copies/absent2.txt"));
  // The package copy and the first absent one had a handler. Both report 0, so the value does not
  // tell success from failure.
  EXPECT_EQ(recorded(), "0;0");
  EXPECT_TRUE(log_.has("KvGameHelper::copyResouce 7"));
  // The package manager is a shared instance, so the mount is given back here and does not reach
  // into later tests.
  packages->releaseLoadPackage();
}

TEST_F(GameHelperTest, ReportsReachScriptHandlers) {
  KvGameHelper::setAppUpdateType(2, 7);  // no handler yet
  run("KvGameHelper:setAppCallback(function(d, c) record(d, c) end)");
  KvGameHelper::setAppUpdateType(1, 5);
  KvGameHelper::setAppUpdateType(2, 7);
  // Type 3 is logged but calls no handler, unlike types 1 and 2, which arrive under their own
  // names.
  KvGameHelper::setAppUpdateType(3, 9);
  EXPECT_TRUE(log_.has("setAppUpdateType type = 3, tag = 9"));
  // The share handler is passed with the call instead of being set beforehand; 0 stands for none.
  KvGameHelper::executeShareCallback(recorder(), 4);
  KvGameHelper::executeShareCallback(0, 4);
  EXPECT_EQ(recorded(), "appStatistics,5;appDownloadState,7;share,4");
}

TEST_F(GameHelperTest, FixedAnswersThroughTheBinding) {
  // One record call joins all answers with commas, so an empty text shows as nothing between two
  // commas. The calls after it record nothing and only have to run without a Lua error.
  run("local H = KvGameHelper\n"
      "record(H:getClientVersion(), H:getMainVersion(), H:getSubVersion(), H:getCurrentNetWork(),\n"
      "       H:getDensity(), H:getDensityDpi(), H:getManuFactuer(), H:getModel(), H:getSystemVer(),\n"
      "       H:getRomFreeSpace(), H:getRamSpace(), H:urlEncode('a b'), H:urlDecode('%20'),\n"
      "       H:base64Decode('YQ=='), H:base64Encode('abcd'), H:base64Encode(''), H:isDirExist(nil),\n"
      "       H:isDirExist(H:getExtStoragePath()))\n"
      "H:startPush() H:setTag(nil) H:share('t', true, 'a', 'b', 'c', 'd', 1) H:setFloatBtnVisible(false)\n"
      "local a = KvGameAnalyzer:new() a:logGameEvent(1, 'x') a:delete()\n"
      "KvGameAnalyzer:new_local():logGameEvent(2, 'y')\n"
      "H:openURL('weixin://pay?x=1') H:chargeWX('c') H:addUserWX('u')\n");
  // urlEncode, urlDecode and base64Decode hand their input back unchanged, while base64Encode does
  // encode: "abcd" becomes "YWJjZA==" and an empty text stays empty.
  EXPECT_EQ(recorded(), "," "0,0,2,0,0,,,,500000000,2000000000,a b,%20,YQ==,YWJjZA==,,false,true");
  // 4 is the length of the input "abcd", not of the eight characters it encodes to.
  EXPECT_TRUE(log_.has("lenggth c++ = 4"));
}

}  // namespace
