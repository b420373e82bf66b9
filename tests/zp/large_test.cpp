// Packages at the format's limits, written table-first into sparse files: the most members a package
// can hold, one member more, and members placed past 2 GiB.
#include <gtest/gtest.h>

#include <cstdio>

#include "framework/orvane/package/zp/Package.h"
#include "tests/zp/ZpFixtures.h"

using namespace zptest;

namespace {

// Every member holds one byte, i & 0xFF, at 68 + i.
void writeManyMembers(const std::string& path, uint32_t count) {
  // The members are declared with empty data and their bytes are written afterwards as one block,
  // so a quarter of a million members need a single data write. The first byte sits at 68, right
  // behind the header, and the members follow without gaps.
  RawLayout layout;
  layout.members.reserve(count);
  Bytes data(count);
  for (uint32_t i = 0; i < count; ++i) {
    layout.members.push_back({numberedName(i), 68 + i, {}, 1, 1, 0, 0, 0});
    // The cast keeps the low byte, so members 131071 and 262143 both hold 255.
    data[i] = static_cast<uint8_t>(i);
  }
  writeRawPackage(path, layout);
  writeAt(path, 68, data);
}

// Swallows the log messages of failures that a test provokes on purpose. The callback it replaces
// is put back right after the call under test.
void silence(const char*) {}

TEST(LargePackageTest, HoldsAtMost262144Members) {
  kvtest::TempDir dir;
  const std::string path = dir.file("many.zpk");
  writeManyMembers(path, 262144);
  {
    zp::IPackage* p = zp::open(path.c_str(), 0);
    ASSERT_NE(p, nullptr);
    // 2^20 is 1048576 slots, four for each of the 262144 members.
    EXPECT_EQ(dynamic_cast<zp::Package*>(p)->hashBits(), 20u);
    for (uint32_t i : {0u, 1u, 131071u, 262143u}) {
      Bytes content;
      ASSERT_TRUE(readMember(p, numberedName(i).c_str(), content)) << i;
      EXPECT_EQ(content, Bytes{static_cast<uint8_t>(i)});
    }
    // No room for one more: the insertion fails and every member stays findable.
    zp::LogCallback previous = zp::setLogCallback(silence);
    EXPECT_EQ(p->createFile("one-too-many", 1, 1), nullptr);
    zp::setLogCallback(previous);
    EXPECT_FALSE(p->hasFile("one-too-many"));
    EXPECT_TRUE(p->hasFile("m000000"));
    EXPECT_TRUE(p->hasFile("m262143"));
    zp::close(p);
  }
  // A fresh open reads the count from the file, which shows that the refused insertion was not
  // saved when the package closed.
  zp::IPackage* p = zp::open(path.c_str(), zp::OPEN_READONLY);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->getFileCount(), 262144u);
  zp::close(p);

  // One member over the limit, written straight to the file because createFile would refuse it,
  // must make open fail.
  writeManyMembers(path, 262145);
  zp::LogCallback previous = zp::setLogCallback(silence);
  EXPECT_EQ(zp::open(path.c_str(), zp::OPEN_READONLY), nullptr);
  zp::setLogCallback(previous);
}

TEST(LargePackageTest, MembersPast2GiBReadAndGrow) {
  kvtest::TempDir dir;
  const std::string path = dir.file("far.zpk");
  // 3 << 30 is 3221225472: above 2^31, where a signed 32-bit offset would turn negative, yet small
  // enough for the filler's size to fit in a uint32_t.
  const uint64_t far = 3ull << 30;
  const Bytes raw = noiseBytes(10000, 1);
  // 12289 bytes make four chunks, the last holding a single byte.
  const Bytes text = textBytes(3 * 4096 + 1, 2);
  const Bytes packed = compressMember(text, 4096);
  RawLayout layout;
  // A hole-backed filler leaves no gap below 3 GiB, so new members go past it.
  const uint32_t fill = static_cast<uint32_t>(far - 68);
  layout.members.push_back({"fill", 68, {}, fill, fill, 0, 0, 0});
  layout.members.push_back({"far/raw.bin", far, raw, 0, 10000, 0, 0, 0});
  layout.members.push_back({"far/text.lua", far + raw.size(), packed, 0, static_cast<uint32_t>(text.size()), 2, 0, 0});
  writeRawPackage(path, layout);
  const Bytes added = textBytes(5000, 3);
  {
    zp::IPackage* p = zp::open(path.c_str(), 0);
    ASSERT_NE(p, nullptr);
    Bytes content;
    ASSERT_TRUE(readMember(p, "far/raw.bin", content));
    EXPECT_EQ(content, raw);
    // Pieces of 1000 bytes do not divide 4096, so some reads straddle a chunk border.
    ASSERT_TRUE(readMember(p, "far/text.lua", content, 1000));
    EXPECT_EQ(content, text);
    ASSERT_TRUE(addBytes(p, dir, "far/added.lua", added, zp::FILE_COMPRESS));
    zp::FileEntry e;
    ASSERT_TRUE(p->getFileEntry("far/added.lua", &e));
    // The filler covers 68 up to far and the two other members follow at once, so the first free
    // byte lies past far.
    EXPECT_GT(e.dataOffset, far);
    zp::close(p);
  }
  zp::IPackage* p = zp::open(path.c_str(), zp::OPEN_READONLY);
  ASSERT_NE(p, nullptr);
  const std::pair<const char*, const Bytes*> expected[] = {
      {"far/raw.bin", &raw}, {"far/text.lua", &text}, {"far/added.lua", &added}};
  for (const auto& [name, bytes] : expected) {
    Bytes content;
    ASSERT_TRUE(readMember(p, name, content)) << name;
    EXPECT_EQ(content, *bytes) << name;
  }
  zp::close(p);
}

}  // namespace
