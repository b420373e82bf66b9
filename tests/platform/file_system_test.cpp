/*
 * Checks path containment, atomic file replacement and directory creation against real folders and
 * symbolic links in a temporary directory. ContainmentTest builds the same small tree before each
 * test and asks isPathInside about paths that may or may not exist. AtomicWriteTest pairs the
 * directory with a log capture, so a failed call is judged by its result, by the files it leaves
 * behind and by the number of lines it logs.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/FileSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

// Gives the entry names of a folder, hidden ones included. A folder that cannot be opened gives an
// empty list, just like an empty folder. readdir promises no order, so a comparison with more than
// one expected name would need sorting first.
std::vector<std::string> listDirectory(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

// base/ holds sub/, a link to sub/, a link to a folder beside base/ and a dangling link.
class ContainmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine::createDirectories(tmp.file("base/sub")));
    ASSERT_TRUE(engine::createDirectories(tmp.file("outside")));
    ASSERT_TRUE(engine::createDirectories(tmp.file("base2")));
    ASSERT_EQ(symlink(tmp.file("base/sub").c_str(), tmp.file("base/inlink").c_str()), 0);
    ASSERT_EQ(symlink(tmp.file("outside").c_str(), tmp.file("base/outlink").c_str()), 0);
    // symlink() does not look at its target, so a link to a missing file can be made.
    ASSERT_EQ(symlink(tmp.file("nowhere/file").c_str(), tmp.file("base/dangling").c_str()), 0);
    base = tmp.file("base");
  }
  kvtest::TempDir tmp;
  std::string base;
};

TEST_F(ContainmentTest, RelativePaths) {
  struct Case {
    const char* path;
    bool inside;
  } cases[] = {
      {"a.txt", true},
      {"sub/new/deeper.txt", true},
      {"sub/../a.txt", true},
      {"./sub/./a.txt", true},
      {".", true},
      {"new/../a.txt", true},
      {"../outside/x", false},
      {"sub/../../x", false},
      {"new/../../x", false},  // ".." after a folder that does not exist yet
      {"inlink/x", true},
      {"outlink/x", false},
      {"outlink", false},
      {"outlink/../outside/x", false},  // ".." after a link climbs from the link's target
      {"dangling", false},
      {"sub/../dangling", false},
      {"", false},
  };
  // For "outlink/../outside/x", cancelling the text "outlink/.." would give base/outside/x, which
  // looks inside. Followed on disk, outlink leads to the outside folder, ".." to the folder
  // holding base, and the result is outside/x beside base.
  for (const Case& c : cases) EXPECT_EQ(engine::isPathInside(base, c.path), c.inside) << c.path;
}

TEST_F(ContainmentTest, AbsolutePaths) {
  EXPECT_TRUE(engine::isPathInside(base, base + "/sub/x"));
  // A trailing slash on the base changes nothing, and the base counts as inside itself.
  EXPECT_TRUE(engine::isPathInside(base + "/", base));
  EXPECT_FALSE(engine::isPathInside(base, "/etc/passwd"));
  EXPECT_FALSE(engine::isPathInside(base, tmp.file("base2/x"))) << "a sibling sharing the prefix";
  EXPECT_FALSE(engine::isPathInside(base, base + "/../outside"));
  EXPECT_TRUE(engine::isPathInside(base + "/inlink", base + "/sub/x")) << "the base's own link is resolved";
}

TEST_F(ContainmentTest, BaseThatDoesNotExistYet) {
  EXPECT_TRUE(engine::isPathInside(base + "/future", "x/y"));
  // "../x" ends up in base, which exists but is not under the base asked about, base/future.
  EXPECT_FALSE(engine::isPathInside(base + "/future", "../x"));
}

class AtomicWriteTest : public ::testing::Test {
 protected:
  kvtest::TempDir tmp;
  kvtest::LogCapture log;
};

TEST_F(AtomicWriteTest, CreatesAndReplacesWithoutLeftovers) {
  std::string path = tmp.file("settings.xml");
  ASSERT_TRUE(engine::writeFileAtomically(path, std::string("first")));
  EXPECT_EQ(tmp.read("settings.xml"), "first");
  // The explicit length keeps the zero byte; without it the string would end after "a".
  std::string binary("a\0b", 3);
  ASSERT_TRUE(engine::writeFileAtomically(path, binary));
  EXPECT_EQ(tmp.read("settings.xml"), binary);
  ASSERT_TRUE(engine::writeFileAtomically(path, std::string()));
  EXPECT_EQ(tmp.read("settings.xml"), "");
  // A temporary file left beside the target would show up here as a second name.
  EXPECT_EQ(listDirectory(tmp.path()), (std::vector<std::string>{"settings.xml"}));
}

TEST_F(AtomicWriteTest, FailureLeavesTheOldStateAndLogs) {
  tmp.write("busy/keep.txt", "keep");
  struct Case {
    std::string path;
  } cases[] = {
      {tmp.file("no-such-dir/file")},
      {tmp.file("busy")},  // a non-empty folder cannot be replaced by a file
      {tmp.file("busy/")},
      {""},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the count below belongs to one failed write, which must log
    // exactly one line.
    log.clear();
    EXPECT_FALSE(engine::writeFileAtomically(c.path, std::string("new"))) << c.path;
    EXPECT_EQ(log.lines().size(), 1u) << c.path;
  }
  EXPECT_EQ(tmp.read("busy/keep.txt"), "keep");
  EXPECT_EQ(listDirectory(tmp.path()), (std::vector<std::string>{"busy"}));
  EXPECT_EQ(listDirectory(tmp.file("busy")), (std::vector<std::string>{"keep.txt"}));
}

TEST_F(AtomicWriteTest, CreateDirectories) {
  EXPECT_TRUE(engine::createDirectories(tmp.file("a/b/c")));
  // Creating folders that already exist is a success, also with a trailing slash.
  EXPECT_TRUE(engine::createDirectories(tmp.file("a/b/c/")));
  struct stat st;
  EXPECT_EQ(stat(tmp.file("a/b/c").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));

  // A regular file can neither serve as a parent folder nor pass for a folder that already exists.
  // Each refusal logs one line, hence the two expected below.
  tmp.write("file", "x");
  log.clear();
  EXPECT_FALSE(engine::createDirectories(tmp.file("file/sub")));
  EXPECT_FALSE(engine::createDirectories(tmp.file("file")));
  EXPECT_EQ(log.lines().size(), 2u);
}

}  // namespace
