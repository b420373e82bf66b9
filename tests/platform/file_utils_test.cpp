/*
 * Exercises how FileUtils finds, reads and measures files from a registered loader, the bundle and
 * the file system. FileHookTest fills the bundle and the writable directory before each test but
 * leaves the loader unregistered, so a test chooses the moment when registerLoader() changes the
 * lookup. readFile() turns the raw buffer interface into a string or nullopt that tables can
 * compare. The last test keeps worker threads reading while the main thread changes search paths
 * and loader.
 */
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/FileUtils.h"
#include "tests/support/TableLoader.h"
#include "tests/support/EngineEnv.h"

namespace {

using engine::FileUtils;
using kvtest::TableLoader;

// Reads through FileUtils; nullopt when it returned null.
std::optional<std::string> readFile(const std::string& path, const char* mode = "rb") {
  // Starts at a non-zero value so that the check below proves a failed read sets the size to 0.
  unsigned long size = 12345;
  // The caller owns the returned block and frees it with delete[], which unique_ptr to an array
  // does.
  std::unique_ptr<unsigned char[]> data(FileUtils::getInstance()->getFileData(path.c_str(), mode, &size));
  if (!data) {
    EXPECT_EQ(size, 0u) << path;
    return std::nullopt;
  }
  // The terminator lies just past the reported size, so the block holds size + 1 bytes and an
  // empty file still has a block.
  EXPECT_EQ(data[size], 0) << "block of " << path << " is not zero-terminated";
  return std::string(reinterpret_cast<char*>(data.get()), size);
}

// The loader knows ui/a.png and shared.txt; the bundle has b.txt and shared.txt; the writable
// directory has w.txt.
class FileHookTest : public kvtest::EngineTest {
 protected:
  void SetUp() override {
    env.writeBundle("b.txt", "bundle b");
    // The loader holds this name with other text, so the text that comes back tells which source
    // answered.
    env.writeBundle("shared.txt", "from bundle");
    writableFile = env.writeWritable("w.txt", "writable w");
  }
  // The pointer registered is the fixture's own member, so it is valid only for the current test.
  void registerLoader() { FileUtils::getInstance()->setFileLoader(&loader); }

  TableLoader loader{{{"ui/a.png", "package png"}, {"shared.txt", "from package"}}};
  std::string writableFile;
};

TEST_F(FileHookTest, ExistenceRules) {
  registerLoader();
  struct Case {
    std::string path;
    bool exists;
  } cases[] = {
      {"", false},
      {"zpk/ui/a.png", true},
      {"zpk/b.txt", false},  // a tagged path is only ever a package member
      {"ui/a.png", true},
      {"b.txt", true},
      {"assets/b.txt", true},
      {"missing.txt", false},
      {"../writable/w.txt", false},  // outside the bundle
      {"w.txt", false},              // relative names are not looked up in the writable directory
  };
  // Existence is stricter than reading: "zpk/b.txt" does not exist here, yet getFileData still
  // finds it in the bundle once the package lacks it.
  for (const Case& c : cases) EXPECT_EQ(FileUtils::getInstance()->isFileExist(c.path), c.exists) << c.path;
  EXPECT_TRUE(FileUtils::getInstance()->isFileExist(writableFile));
  EXPECT_FALSE(FileUtils::getInstance()->isFileExist(env.writablePath() + "nope"));
  EXPECT_FALSE(FileUtils::getInstance()->isFileExist(env.writablePath())) << "a directory is not a file";
}

TEST_F(FileHookTest, TaggedPathNeverExistsWithoutLoader) {
  EXPECT_FALSE(FileUtils::getInstance()->isFileExist("zpk/ui/a.png"));
  EXPECT_TRUE(FileUtils::getInstance()->isFileExist("b.txt"));
}

TEST_F(FileHookTest, ReadsFromLoaderThenBundleThenFileSystem) {
  registerLoader();
  struct Case {
    std::string path;
    std::optional<std::string> content;
  } cases[] = {
      {"zpk/ui/a.png", "package png"},
      {"ui/a.png", "package png"},
      {"/ui/a.png", "package png"},  // one leading "/" goes before the loader sees the name
      {"shared.txt", "from package"},
      {"b.txt", "bundle b"},
      {"assets/b.txt", "bundle b"},
      {"zpk/b.txt", "bundle b"},  // a tagged name the package lacks still falls back
      {"missing.txt", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(readFile(c.path), c.content) << c.path;
  EXPECT_EQ(readFile(writableFile), "writable w") << "absolute paths are read from the file system";
}

TEST_F(FileHookTest, LoaderSeesNameWithoutTagOrLeadingSlash) {
  registerLoader();
  readFile("zpk/ui/a.png");
  readFile("/shared.txt");
  readFile("zpk/nothing");
  // The list also fixes the count: the loader is asked once per read, and a miss such as "nothing"
  // is not asked for again under another name.
  EXPECT_EQ(loader.asked, (std::vector<std::string>{"ui/a.png", "shared.txt", "nothing"}));
}

TEST_F(FileHookTest, BundleComesBeforeTheWorkingDirectory) {
  env.dir().write("cwd/shared.txt", "from working directory");
  env.dir().write("cwd/only-here.txt", "working directory only");
  // The working directory belongs to the whole process and has to be put back for later tests. The
  // reads between the two chdir calls use EXPECT, so a mismatch there still reaches the second
  // one.
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(env.dir().file("cwd").c_str()), 0);
  EXPECT_EQ(readFile("shared.txt"), "from bundle");
  EXPECT_EQ(readFile("only-here.txt"), "working directory only");
  ASSERT_EQ(chdir(previous), 0);
}

TEST_F(FileHookTest, ReadLogsThePathAndFailures) {
  readFile("b.txt");
  EXPECT_TRUE(log.has("getFileData==========================b.txt"));
  log.clear();
  readFile("missing.txt");
  // The path is logged before the outcome is known, so a failed read leaves two lines in this
  // order.
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"getFileData==========================missing.txt",
                                                   "Get data from file(missing.txt) failed!"}));
}

TEST_F(FileHookTest, MissingArgumentsGiveNull) {
  // Non-zero at first, so the 0 checked at the end shows that a refused call writes the size too.
  unsigned long size = 7;
  EXPECT_EQ(FileUtils::getInstance()->getFileData(nullptr, "rb", &size), nullptr);
  EXPECT_EQ(FileUtils::getInstance()->getFileData("b.txt", nullptr, &size), nullptr);
  EXPECT_EQ(size, 0u);
}

TEST_F(FileHookTest, WriteModesAreRefusedAndLeaveTheFileAlone) {
  // Opening a file with "w" already empties it, so the mode has to be refused before the file is
  // opened. "w+b" is listed because it allows reading as well and still truncates.
  for (const char* mode : {"w", "wb", "a", "w+b"}) {
    EXPECT_EQ(readFile(writableFile, mode), std::nullopt) << mode;
    EXPECT_EQ(env.dir().read("writable/w.txt"), "writable w") << mode;
  }
  EXPECT_EQ(readFile(writableFile, "r"), "writable w");
}

TEST_F(FileHookTest, EmptyFileReadsAsEmptyBlock) {
  std::string empty = env.writeWritable("empty.bin", "");
  // An empty string rather than nullopt means a non-null block came back, which is how an empty
  // file differs from a missing one.
  EXPECT_EQ(readFile(empty), "");
  EXPECT_FALSE(log.contains("failed!"));
}

TEST_F(FileHookTest, LengthRules) {
  registerLoader();
  // This copy is 20 bytes long and the loader's is 11, so the length alone shows which one was
  // measured.
  env.writeBundle("ui/a.png", "a longer bundle copy");
  struct Case {
    std::string path;
    long length;
  } cases[] = {
      {"zpk/ui/a.png", 11},  // the loader wins over the bundle copy
      {"ui/a.png", 11},
      {"b.txt", 8},
      {"assets/b.txt", 8},
      {"missing.txt", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FileUtils::getInstance()->getFileLength(c.path), c.length) << c.path;
  EXPECT_EQ(FileUtils::getInstance()->getFileLength(writableFile), 10);
}

TEST_F(FileHookTest, RegisteringALoaderResetsSearchPaths) {
  FileUtils* files = FileUtils::getInstance();
  EXPECT_EQ(files->getSearchPaths(), (std::vector<std::string>{"assets/"}));
  // This extra path must be gone after registration, because setting a loader replaces the whole
  // list instead of adding to it.
  files->addSearchPath(env.writablePath() + "extra");
  registerLoader();
  EXPECT_EQ(files->getSearchPaths(), (std::vector<std::string>{"zpk/"}));
  EXPECT_TRUE(log.contains("zpk/"));
  EXPECT_EQ(files->getFileLoader(), &loader);
  // Removing the loader resets the list as well: it returns to "assets/" alone, not to what it
  // held before registration.
  files->setFileLoader(nullptr);
  EXPECT_EQ(files->getSearchPaths(), (std::vector<std::string>{"assets/"}));
  EXPECT_EQ(files->getFileLoader(), nullptr);
}

TEST_F(FileHookTest, FullPathLookup) {
  FileUtils* files = FileUtils::getInstance();
  EXPECT_EQ(files->fullPathForFilename("b.txt"), "assets/b.txt");
  // "w.txt" is not under "assets/", so it is found only through this added path. The result is the
  // search path with the name appended, the same string as writableFile.
  files->addSearchPath(env.writablePath());
  EXPECT_EQ(files->fullPathForFilename("w.txt"), writableFile);

  // Registering drops both search paths used above. From here a name that is not found comes back
  // unchanged, not empty, so the result alone does not prove that a file exists.
  registerLoader();
  struct Case {
    std::string name, full;
  } cases[] = {
      {"ui/a.png", "zpk/ui/a.png"},
      {"b.txt", "b.txt"},  // only "zpk/" is searched now
      {"missing.txt", "missing.txt"},
      {"", ""},
      {writableFile, writableFile},
  };
  for (const Case& c : cases) EXPECT_EQ(files->fullPathForFilename(c.name), c.full) << c.name;
  // A full path that carries the tag can be handed straight back to a read.
  EXPECT_EQ(readFile(files->fullPathForFilename("ui/a.png")), "package png");
}

TEST(FileUtilsPaths, DirectoriesEndInSlash) {
  kvtest::EngineEnv env;
  FileUtils* files = FileUtils::getInstance();
  // A slash is added only where it is missing, so a file name can be appended to the result
  // directly: "/tmp/somewhere" gains one, "/tmp/other/" stays as it is.
  files->setWritablePath("/tmp/somewhere");
  EXPECT_EQ(files->getWritablePath(), "/tmp/somewhere/");
  files->setWritablePath("/tmp/other/");
  EXPECT_EQ(files->getWritablePath(), "/tmp/other/");
  files->setSearchPaths({"a", "b/"});
  EXPECT_EQ(files->getSearchPaths(), (std::vector<std::string>{"a/", "b/"}));
  EXPECT_TRUE(files->isAbsolutePath("/x"));
  EXPECT_FALSE(files->isAbsolutePath("x/y"));
  EXPECT_FALSE(files->isAbsolutePath(""));
}

TEST_F(FileHookTest, ReadsFromWorkersWhileTheMainThreadChangesLookup) {
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      while (!stop) {
        unsigned long size = 0;
        std::unique_ptr<unsigned char[]> data(FileUtils::getInstance()->getFileData("b.txt", "rb", &size));
        // 8 is the length of "bundle b". Each lookup setup made below can still reach that file,
        // since the loader does not know b.txt and a read then falls back to the bundle, so a miss
        // or another size means a read was disturbed by a change.
        if (!data || size != 8) ++wrong;
        // The result is not checked because it depends on the moment: "assets/b.txt" under the
        // normal paths, plain "b.txt" while only "zpk/" is searched.
        FileUtils::getInstance()->fullPathForFilename("b.txt");
      }
    });
  }
  FileUtils* files = FileUtils::getInstance();
  for (int i = 0; i < 300; ++i) {
    files->setSearchPaths({"assets/", "x/", "y/"});
    files->addSearchPath("z");
    // Odd rounds register the loader and even rounds remove it. Either way the search paths set
    // just above are replaced, so the list changes three times a round.
    files->setFileLoader(i % 2 ? &loader : nullptr);
  }
  // The workers use stop and wrong by reference, so they must be told to stop and joined before
  // these locals go away and before the count is read.
  stop = true;
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
