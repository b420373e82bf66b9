/*
 * Checks path splitting on text alone, with both slash kinds as separators. Runs of separators
 * become one '/', and trailing ones are dropped.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/orvane/utils/Path.h"

namespace {

struct PathCase {
  const char* path;
  const char* standard;
  const char* fileName;
  const char* directory;
};

TEST(Path, StandardFormFileNameAndDirectory) {
  // The file name is what follows the last separator, so "a/b/" has none and its directory is "a".
  // Dots are ordinary text: "./A/../B" is not shortened.
  const PathCase cases[] = {
      {"a//b\\\\c\\", "a/b/c", "", "a/b"},
      {"\\\\server\\share", "/server/share", "share", "/server"},
      {"/", "", "", ""},
      {"\\/\\", "", "", ""},
      {"", "", "", ""},
      {"dir\\sub/file.txt", "dir/sub/file.txt", "file.txt", "dir/sub"},
      {"file.txt", "file.txt", "file.txt", ""},
      {"dir/", "dir", "", ""},
      {"res/download/a.zip", "res/download/a.zip", "a.zip", "res/download"},
      {"/a", "/a", "a", ""},
      {"a/b/", "a/b", "", "a"},
      {"./A/../B", "./A/../B", "B", "./A/.."},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Path::ToStandardPath(c.path), c.standard);
    EXPECT_EQ(Path::GetFileName(c.path), c.fileName);
    EXPECT_EQ(Path::GetDirectoryName(c.path), c.directory);
  }
}

TEST(Path, DirectoryNameWalksUpToNothing) {
  std::string p = "res/download/a.zip";
  p = Path::GetDirectoryName(p);
  EXPECT_EQ(p, "res/download");
  p = Path::GetDirectoryName(p);
  EXPECT_EQ(p, "res");
  // A name without a separator has an empty directory, which gives a loop walking upwards its end.
  EXPECT_EQ(Path::GetDirectoryName(p), "");
}

}  // namespace
