// The package manager as the engine's file loader, over fixture packages packed at build time
// (base.zpk compressed, extend.zpk raw).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/platform/FileUtils.h"
#include "framework/orvane/package/KvPackageManager.h"
#include "framework/orvane/package/zp/zp.h"
#include "tests/support/EngineEnv.h"

namespace {

// Each test starts with its own copies of the two fixture packages in the writable directory, not
// yet mounted, and works on the one KvPackageManager instance. Whatever a test mounts or sets
// there outlives it unless undone, which is why TearDown unmounts the packages.
class PackageManagerTest : public kvtest::EngineTest {
 protected:
  void SetUp() override {
    for (const char* name : {"base.zpk", "extend.zpk"}) {
      std::filesystem::copy_file(std::string(FIXTURE_DIR) + "/" + name, env.writablePath() + name);
    }
    manager = KvPackageManager::Instance();
  }
  void TearDown() override { manager->releaseLoadPackage(); }

  // Order matters here: config/shared.csv is in both packages, and extend.zpk supplies it because
  // it is mounted first.
  void mountBoth() {
    manager->addPackageName("extend.zpk");
    manager->addPackageName("base.zpk");
  }
  // Content through the manager itself; "<null>" when it has none.
  std::string loaderData(const char* name) {
    long size = -1;
    unsigned char* data = manager->getFileData(name, &size);
    // The marker keeps a missing member apart from an empty one, which would give an empty string.
    // A block that is returned belongs to the caller and is freed with delete[].
    if (!data) return "<null>";
    std::string out(reinterpret_cast<char*>(data), size);
    delete[] data;
    return out;
  }
  // Content as every engine caller gets it.
  std::string engineData(const char* path) {
    unsigned long size = 0;
    unsigned char* data = engine::FileUtils::getInstance()->getFileData(path, "rb", &size);
    if (!data) return "<null>";
    std::string out(reinterpret_cast<char*>(data), size);
    delete[] data;
    return out;
  }

  KvPackageManager* manager = nullptr;
};

TEST_F(PackageManagerTest, RegistersAsTheEngineLoaderAndFirstMountedWins) {
  EXPECT_EQ(engine::FileUtils::getInstance()->getFileLoader(), manager);
  EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths(), std::vector<std::string>{"zpk/"});
  EXPECT_TRUE(manager->canLoad());
  mountBoth();
  EXPECT_EQ(loaderData("config/shared.csv"), "from,extend\n");
  EXPECT_EQ(loaderData("loginScript/main.lua"), "return \"base main\"\n");
  EXPECT_EQ(loaderData("extend_only.txt"), "only in extend\n");
  // The lengths are those of the contents above, newline included: "from,extend" is 11 characters
  // plus 1, and the return line is 18 plus 1.
  EXPECT_EQ(manager->getFileLength("config/shared.csv"), 12);
  EXPECT_EQ(manager->getFileLength("loginScript/main.lua"), 19);
  // A missing name has length 0, so a length alone cannot tell it from an empty member.
  EXPECT_EQ(manager->getFileLength("nothere.lua"), 0);

  // Mounting again in the opposite order shows that the order decides, not the package's name: the
  // same member now comes from base.zpk.
  manager->releaseLoadPackage();
  manager->addPackageName("base.zpk");
  manager->addPackageName("extend.zpk");
  EXPECT_EQ(loaderData("config/shared.csv"), "from,base\n");
}

TEST_F(PackageManagerTest, NamesMatchTaggedWithoutCaseAndWithBackslashes) {
  mountBoth();
  // The four spellings cover the zpk/ tag, no tag, other case with a backslash, and a mix of
  // these. Each must reach the member through the engine's FileUtils.
  struct Case {
    const char* path;
    const char* content;
  } cases[] = {
      {"zpk/ui/Button.png", "base button\n"},
      {"ui/Button.png", "base button\n"},
      {"UI\\BUTTON.PNG", "base button\n"},
      {"zpk/Config\\Shared.CSV", "from,extend\n"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(c.path)) << c.path;
    EXPECT_EQ(engineData(c.path), c.content) << c.path;
  }
  EXPECT_TRUE(manager->isFileExist("Ui\\button.png"));
  EXPECT_FALSE(manager->isFileExist(""));
  // A doubled slash is not collapsed, so this name differs from ui/Button.png.
  EXPECT_FALSE(manager->isFileExist("ui//button.png"));
  EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist("zpk/missing.png"));
}

TEST_F(PackageManagerTest, ZeroByteMemberIsAOneByteBlock) {
  mountBoth();
  long size = -1;
  unsigned char* data = manager->getFileData("empty.txt", &size);
  // An empty member gives a real block with size 0, so callers must test the pointer, not the
  // size, to learn whether it was found. The block's one byte is zero and it still has to be
  // freed.
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(data[0], 0);
  delete[] data;
  size = 77;
  EXPECT_EQ(manager->getFileData("missing.txt", &size), nullptr);
  EXPECT_EQ(size, 77) << "size is left alone when nothing is found";
}

TEST_F(PackageManagerTest, MountingReportsVersionsOrZeros) {
  const std::string versioned = env.writablePath() + "versioned.zpk";
  zp::IPackage* p = zp::create(versioned.c_str(), 4096, 0);
  p->setMainVersion(3);
  p->setSubVersion(42);
  zp::close(p);
  log.clear();
  const KvPackageVersion v = manager->addPackageName("versioned.zpk");
  EXPECT_EQ(v.mainVersion, 3);
  EXPECT_EQ(v.subVersion, 42);
  EXPECT_EQ(v.format, 0);
  const std::string path = env.writablePath() + "versioned.zpk";
  // One successful mount logs the same line twice, hence the vector of two equal texts.
  EXPECT_EQ(log.texts(), std::vector<std::string>(2, "addPackageName=================================" + path));

  log.clear();
  const KvPackageVersion missing = manager->addPackageName("missing.zpk");
  EXPECT_EQ(missing.mainVersion, 0);
  EXPECT_EQ(missing.subVersion, 0);
  EXPECT_TRUE(log.has("addPackageName=================================" + env.writablePath() + "missing.zpk"));
  // The sdkConfig message depends on sdkConfig.plist being in the writable directory: a failed
  // mount logs nothing about it before the file is written and reports it afterwards.
  EXPECT_FALSE(log.contains("sdkConfig"));
  env.writeWritable("sdkConfig.plist", "<plist/>");
  manager->addPackageName("missing.zpk");
  EXPECT_TRUE(log.has("path faild=================sdkConfig"));
}

TEST_F(PackageManagerTest, ResourcePathJoinsButMayNotClimbOut) {
  std::filesystem::create_directories(env.writablePath() + "res");
  std::filesystem::copy_file(env.writablePath() + "base.zpk", env.writablePath() + "res/inner.zpk");
  manager->setResourcePath("res/");
  // Setting the resource path mounts nothing by itself; it changes where the next package name is
  // looked up, here res/inner.zpk.
  EXPECT_EQ(loaderData("ui/Button.png"), "<null>");
  manager->addPackageName("inner.zpk");
  EXPECT_EQ(loaderData("ui/Button.png"), "base button\n");
  manager->releaseLoadPackage();

  // Each pair is a resource path and a package name, judged after joining. In "res/../../base.zpk"
  // the first ".." cancels res and the second leaves the writable directory; the last pair does
  // the same with backslashes.
  const char* refused[][2] = {{"../", "base.zpk"}, {"", "res/../../base.zpk"}, {"res\\..\\..\\", "x.zpk"}};
  for (const auto& r : refused) {
    log.clear();
    manager->setResourcePath(r[0]);
    const KvPackageVersion v = manager->addPackageName(r[1]);
    EXPECT_EQ(v.mainVersion, 0);
    EXPECT_TRUE(log.contains("addPackageName refused")) << r[0] << r[1];
    EXPECT_FALSE(manager->isFileExist("ui/Button.png"));
  }
  // TearDown does not reset the resource path, so it is cleared here, or later tests would look
  // for their packages in the wrong place.
  manager->setResourcePath("");
}

TEST_F(PackageManagerTest, UnreadableMemberFallsThroughToTheNextPackage) {
  // A compressed copy of config/shared.csv whose chunks are damaged after the tables were written.
  const std::string broken = env.writablePath() + "broken.zpk";
  // In chunks of 4096 bytes, 20000 bytes make five chunks (4 * 4096 = 16384, the rest in the
  // fifth).
  const std::string source = env.dir().write("shared.csv", std::string(20000, 'b'));
  zp::IPackage* p = zp::create(broken.c_str(), 4096, 0);
  ASSERT_TRUE(p->addFile("config/shared.csv", source.c_str(), 20000, zp::FILE_COMPRESS));
  // The entry is fetched before the package is closed, because its dataOffset is needed to find
  // the stored bytes in the plain file.
  zp::FileEntry e;
  ASSERT_TRUE(p->getFileEntry("config/shared.csv", &e));
  zp::close(p);
  // Mode "r+b" overwrites eight bytes in place without truncating the file, so the package still
  // mounts and the name is still found; the damage shows up when the member is read.
  FILE* f = std::fopen(broken.c_str(), "r+b");
  fseeko(f, static_cast<off_t>(e.dataOffset + 4 * 5 + 8), SEEK_SET);
  std::fwrite("garbage!", 1, 8, f);
  std::fclose(f);

  manager->addPackageName("broken.zpk");
  manager->addPackageName("base.zpk");
  // Clearing the log after both mounts leaves just the messages of the read below.
  log.clear();
  EXPECT_EQ(loaderData("config/shared.csv"), "from,base\n");
  EXPECT_TRUE(log.has("getFileData: config/shared.csv cannot be read whole from " + broken)) << log.texts().size();
}

TEST_F(PackageManagerTest, StringContentIsCutInside128Bytes) {
  // 300 characters come back as 127, which leaves one of the 128 bytes for the terminator. The
  // explicit length 5 keeps the zero byte inside the second file, and its content is cut there to
  // "ab".
  env.writeWritable("long.txt", std::string(300, 'L'));
  env.writeWritable("zero.txt", std::string("ab\0cd", 5));
  EXPECT_EQ(manager->getFileStringContent(env.writablePath() + "long.txt"), std::string(127, 'L'));
  EXPECT_EQ(manager->getFileStringContent(env.writablePath() + "zero.txt"), "ab");
  EXPECT_EQ(manager->getFileStringContent("nothing/here.txt"), "");
  mountBoth();
  EXPECT_EQ(manager->getFileStringContent("config/shared.csv"), "from,extend\n");
}

TEST_F(PackageManagerTest, WorkerThreadsShareTheManagerSafely) {
  mountBoth();
  std::atomic<bool> wrong{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    // The readers may run while nothing is mounted, so a null block is accepted. A block that is
    // returned must hold the whole member, even if its package is unmounted meanwhile.
    readers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        long size = 0;
        unsigned char* data = manager->getFileData("loginScript/main.lua", &size);
        if (data && std::string(reinterpret_cast<char*>(data), size) != "return \"base main\"\n") wrong = true;
        delete[] data;
        manager->isFileExist("ui/Button.png");
      }
    });
  }
  for (int i = 0; i < 20; ++i) {
    manager->releaseLoadPackage();
    mountBoth();
  }
  // Joining comes before the check and before the locals the threads captured by reference go
  // away.
  for (std::thread& t : readers) t.join();
  EXPECT_FALSE(wrong);
}

}  // namespace
