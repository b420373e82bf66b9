// Package behaviour through the public interface, over raw and compressed members alike.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "framework/orvane/package/zp/Package.h"
#include "tests/zp/ZpFixtures.h"

using namespace zptest;

namespace {

constexpr uint32_t kChunk = 4096;

// Makes the end of a PackagePtr's life, or reset(), close the package, which is how the tests get
// their changes saved. A null result from create or open gives an empty pointer, for which the
// deleter is not called.
struct PackageCloser {
  void operator()(zp::IPackage* p) const { zp::close(p); }
};
using PackagePtr = std::unique_ptr<zp::IPackage, PackageCloser>;

// Gives each test one package path in its own temporary directory. The usual pattern is to create,
// change, close by scope or reset(), then reopen the same path, so that the checks see what
// reached the file and not what was still in memory.
class PackageTest : public ::testing::Test {
 protected:
  PackagePtr create(uint32_t userData = 0) { return PackagePtr(zp::create(path_.c_str(), kChunk, userData)); }
  PackagePtr reopen(uint32_t flags = 0) { return PackagePtr(zp::open(path_.c_str(), flags)); }
  bool add(zp::IPackage* p, const std::string& name, const Bytes& bytes, uint32_t flags = 0) {
    return addBytes(p, dir_, name, bytes, flags);
  }
  // Looks up an entry that must exist. A missing name is recorded as a failure but the test goes
  // on, since gtest's fatal assertions cannot be used in a function that returns a value.
  zp::FileEntry entry(zp::IPackage* p, const char* name) {
    zp::FileEntry e;
    EXPECT_TRUE(p->getFileEntry(name, &e)) << name;
    return e;
  }
  // Must stay ahead of path_, whose initializer calls it; members are initialized in the order
  // they are declared.
  kvtest::TempDir dir_;
  std::string path_ = dir_.file("test.zpk");
};

// The same behaviour must hold whether members are stored raw or compressed.
class MemberTest : public PackageTest, public ::testing::WithParamInterface<bool> {
 protected:
  uint32_t flags() const { return GetParam() ? zp::FILE_COMPRESS : 0; }
};

// The lambda turns the parameter into the test name's suffix, so a failure reads Raw or Compressed
// instead of 0 or 1.
INSTANTIATE_TEST_SUITE_P(Storage, MemberTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Compressed" : "Raw"; });

TEST_P(MemberTest, RoundTripsAcrossChunkBoundaries) {
  // Empty, one byte, both sides of a chunk border, an exact multiple, one byte past it, and 10000,
  // which is two full chunks plus 1808 bytes.
  const size_t sizes[] = {0, 1, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk, 3 * kChunk + 1, 10000};
  struct Case {
    std::string name;
    Bytes content;
  };
  std::vector<Case> cases;
  // A new seed for each member gives them different contents, so bytes read from the wrong member
  // show up as a mismatch.
  uint32_t seed = 1;
  for (size_t size : sizes) {
    cases.push_back({"text/" + std::to_string(size) + ".lua", textBytes(size, seed++)});
    cases.push_back({"noise/" + std::to_string(size) + ".bin", noiseBytes(size, seed++)});
  }
  {
    PackagePtr p = create();
    ASSERT_TRUE(p);
    for (const Case& c : cases) ASSERT_TRUE(add(p.get(), c.name, c.content, flags())) << c.name;
  }
  PackagePtr p = reopen(zp::OPEN_READONLY);
  ASSERT_TRUE(p);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes whole, pieces;
    ASSERT_TRUE(readMember(p.get(), c.name.c_str(), whole));
    EXPECT_EQ(whole, c.content);
    // 4096 is 585 * 7 + 1, so reading seven bytes at a time soon meets a chunk border in the
    // middle of a piece.
    ASSERT_TRUE(readMember(p.get(), c.name.c_str(), pieces, 7));
    EXPECT_EQ(pieces, c.content);

    // A read that starts inside a chunk and crosses into the next ones.
    zp::IReadFile* f = p->openFile(c.name.c_str());
    ASSERT_NE(f, nullptr);
    // Both limits are clamped for short members. With 10000 bytes, start is 2051 and 4196 bytes
    // are expected, up to offset 6247; with 4095 bytes, 2044 remain; with 0 or 1 bytes, start is
    // the end and the read returns 0.
    const uint32_t start = static_cast<uint32_t>(std::min<size_t>(kChunk / 2 + 3, c.content.size()));
    f->seek(start);
    EXPECT_EQ(f->tell(), start);
    Bytes part(kChunk + 100, 0);
    const uint32_t expect = static_cast<uint32_t>(std::min<size_t>(part.size(), c.content.size() - start));
    ASSERT_EQ(f->read(part.data(), static_cast<uint32_t>(part.size())), expect);
    EXPECT_TRUE(std::equal(part.begin(), part.begin() + expect, c.content.begin() + start));
    // A seek past the end stops at the content size, and a read from there returns 0.
    f->seek(UINT32_MAX);
    EXPECT_EQ(f->tell(), c.content.size());
    EXPECT_EQ(f->read(part.data(), 1), 0u);
    p->closeFile(f);
  }
}

TEST_P(MemberTest, StoredFormFollowsCompressibility) {
  {
    PackagePtr p = create();
    ASSERT_TRUE(add(p.get(), "text", textBytes(3 * kChunk + 1, 1), flags()));
    ASSERT_TRUE(add(p.get(), "noise1", noiseBytes(100, 2), flags()));
    ASSERT_TRUE(add(p.get(), "noise3", noiseBytes(3 * kChunk, 3), flags()));
  }
  PackagePtr p = reopen(zp::OPEN_READONLY);
  const zp::FileEntry text = entry(p.get(), "text");
  const zp::FileEntry noise1 = entry(p.get(), "noise1");
  const zp::FileEntry noise3 = entry(p.get(), "noise3");
  // Without FILE_COMPRESS the stored form is the content itself, so the checks below, which
  // concern chunks and their offset table, do not apply.
  if (!GetParam()) {
    EXPECT_EQ(text.storedSize, text.contentSize);
    EXPECT_EQ(text.flags, 0u);
    return;
  }
  EXPECT_LT(text.storedSize, text.contentSize);
  EXPECT_EQ(text.flags, zp::FILE_COMPRESS);
  // A single chunk that does not shrink is kept raw.
  EXPECT_EQ(noise1.storedSize, 100u);
  EXPECT_EQ(noise1.flags, 0u);
  // Several chunks keep their offset table even when no chunk shrinks.
  EXPECT_EQ(noise3.storedSize, 3 * kChunk + 12);
  EXPECT_EQ(noise3.flags, zp::FILE_COMPRESS);
  EXPECT_EQ(noise3.availableSize, noise3.storedSize);
  zp::IReadFile* f = p->openFile("noise3");
  ASSERT_NE(f, nullptr);
  // The entry counts stored bytes, table included, while the open reader counts content bytes:
  // 12300 against 12288.
  EXPECT_EQ(f->availableSize(), 3 * kChunk);
  p->closeFile(f);
}

// Lookup ignores case and treats a backslash as a slash, but does no further clean-up: a doubled
// or a leading slash makes a different name.
TEST_P(MemberTest, NamesMatchWithoutCaseAndWithEitherSlash) {
  {
    PackagePtr p = create();
    ASSERT_TRUE(add(p.get(), "ui/Login/Button.PNG", textBytes(50, 1), flags()));
  }
  PackagePtr p = reopen(zp::OPEN_READONLY);
  EXPECT_TRUE(p->hasFile("UI\\login\\button.png"));
  EXPECT_TRUE(p->hasFile("ui/login/button.png"));
  EXPECT_FALSE(p->hasFile("ui//login/button.png"));
  EXPECT_FALSE(p->hasFile("/ui/login/button.png"));
  Bytes content;
  EXPECT_TRUE(readMember(p.get(), "Ui\\Login/BUTTON.png", content));
  EXPECT_EQ(content, textBytes(50, 1));
}

// Removal has two stages. removeFile marks the entry, which hides it from lookups by name while it
// keeps its index; flush then drops it and the later entries move up.
TEST_P(MemberTest, DeletedEntriesVanishAtFlush) {
  PackagePtr p = create();
  // The seed is the character code of the name, which is why 'c' rebuilds the expected content at
  // the end.
  for (const char* n : {"a", "b", "c"}) ASSERT_TRUE(add(p.get(), n, textBytes(5000, n[0]), flags()));
  ASSERT_TRUE(p->removeFile("B"));
  // The first call already marked the entry, so a second removal finds nothing, whatever the case
  // of the name.
  EXPECT_FALSE(p->removeFile("b"));
  EXPECT_FALSE(p->hasFile("b"));
  EXPECT_EQ(p->openFile("b"), nullptr);
  // The marked entry still counts, and index 1 still reports it, now with FILE_DELETE set.
  EXPECT_EQ(p->getFileCount(), 3u);
  uint32_t flag = 0;
  char name[8];
  ASSERT_TRUE(p->getFileInfo(1, name, sizeof name, nullptr, nullptr, &flag));
  EXPECT_STREQ(name, "b");
  EXPECT_TRUE(flag & zp::FILE_DELETE);
  p->flush();
  EXPECT_EQ(p->getFileCount(), 2u);
  p.reset();
  p = reopen();
  ASSERT_EQ(p->getFileCount(), 2u);
  // Index 1 belonged to b before the flush; c has moved there from index 2.
  ASSERT_TRUE(p->getFileInfo(1, name, sizeof name));
  EXPECT_STREQ(name, "c");
  Bytes content;
  ASSERT_TRUE(readMember(p.get(), "c", content));
  EXPECT_EQ(content, textBytes(5000, 'c'));
}

// Both spellings are the same name, so the second add replaces the first. Until a flush the old
// entry stays behind as deleted, which makes the count 2; closing the package brings it down to 1.
TEST_P(MemberTest, ReplacingBeforeFlushLeavesOneEntry) {
  PackagePtr p = create();
  ASSERT_TRUE(add(p.get(), "Dir/A.txt", textBytes(6000, 1), flags()));
  ASSERT_TRUE(add(p.get(), "dir\\a.TXT", textBytes(300, 2), flags()));
  Bytes content;
  ASSERT_TRUE(readMember(p.get(), "dir/a.txt", content));
  EXPECT_EQ(content, textBytes(300, 2));
  EXPECT_EQ(p->getFileCount(), 2u);
  p.reset();
  p = reopen();
  EXPECT_EQ(p->getFileCount(), 1u);
  ASSERT_TRUE(readMember(p.get(), "DIR/A.TXT", content));
  EXPECT_EQ(content, textBytes(300, 2));
}

// Noise of less than a chunk does not shrink and is stored raw, so the sizes and the gap
// arithmetic are the same for both parameter values.
TEST_P(MemberTest, NewMembersFillGaps) {
  PackagePtr p = create();
  ASSERT_TRUE(add(p.get(), "a", noiseBytes(1000, 1), flags()));
  ASSERT_TRUE(add(p.get(), "b", noiseBytes(1000, 2), flags()));
  ASSERT_TRUE(add(p.get(), "c", noiseBytes(1000, 3), flags()));
  const uint64_t gap = entry(p.get(), "b").dataOffset;
  ASSERT_TRUE(p->removeFile("b"));
  // Flushing drops b's entry, and its 1000 bytes between a and c become the gap.
  p->flush();
  ASSERT_TRUE(add(p.get(), "d", noiseBytes(500, 4), flags()));
  EXPECT_EQ(entry(p.get(), "d").dataOffset, gap);
  // d took 500 of the 1000 bytes, so 2000 bytes cannot fit there and must go behind c.
  ASSERT_TRUE(add(p.get(), "e", noiseBytes(2000, 5), flags()));
  const zp::FileEntry c = entry(p.get(), "c");
  EXPECT_GE(entry(p.get(), "e").dataOffset, c.dataOffset + c.storedSize);
  p.reset();
  p = reopen(zp::OPEN_READONLY);
  const std::pair<const char*, Bytes> expected[] = {
      {"a", noiseBytes(1000, 1)}, {"c", noiseBytes(1000, 3)}, {"d", noiseBytes(500, 4)}, {"e", noiseBytes(2000, 5)}};
  for (const auto& [name, bytes] : expected) {
    Bytes content;
    ASSERT_TRUE(readMember(p.get(), name, content)) << name;
    EXPECT_EQ(content, bytes) << name;
  }
}

// Defrag callback that notes each name it is given. Returning true lets the defrag go on; param is
// the vector passed to defrag.
bool recordName(const char* name, uint32_t, void* param) {
  static_cast<std::vector<std::string>*>(param)->push_back(name);
  return true;
}

// Defrag callback that counts its calls in param and asks to stop on the third: 1 and 2 are below
// 3, 3 is not.
bool stopAtThird(const char*, uint32_t, void* param) { return ++*static_cast<int*>(param) < 3; }

TEST_P(MemberTest, DefragRemovesGapsAndKeepsContents) {
  std::vector<std::pair<std::string, Bytes>> kept;
  {
    PackagePtr p = create();
    for (uint32_t i = 0; i < 12; ++i) {
      const std::string name = "m" + std::to_string(i);
      const Bytes bytes = i % 2 ? noiseBytes(700 * i + 1, i) : textBytes(3000 * i, i);
      ASSERT_TRUE(add(p.get(), name, bytes, flags()));
      // Removes m0, m3, m6 and m9 and keeps the other eight, so the gaps vary in size and lie
      // between live members. Even members are text and odd ones noise, which mixes shrinking and
      // non-shrinking data.
      if (i % 3 == 0) {
        ASSERT_TRUE(p->removeFile(name.c_str()));
      } else {
        kept.emplace_back(name, bytes);
      }
    }
  }
  PackagePtr p = reopen();
  std::vector<std::string> visited;
  ASSERT_TRUE(p->defrag(recordName, &visited));
  // The callback must run once for each live member, beginning with the first one kept, m1.
  ASSERT_EQ(visited.size(), kept.size());
  EXPECT_EQ(visited.front(), kept.front().first);
  // Defrag works through a second file, named after the package with an underscore added, and must
  // not leave it behind.
  EXPECT_FALSE(fileExists(path_ + "_"));
  uint64_t stored = 0;
  for (const auto& k : kept) stored += entry(p.get(), k.first.c_str()).storedSize;
  p.reset();
  const Bytes file = readFileBytes(path_);
  // Low four bytes, little-endian, of the header field at offset 16, which says where the tables
  // begin. If that equals the 68-byte header plus the sum of the stored sizes, no gap is left
  // between members.
  const uint64_t tablesStart = file[16] | (file[17] << 8) | (file[18] << 16) | (uint64_t(file[19]) << 24);
  EXPECT_EQ(tablesStart, 68 + stored);
  p = reopen(zp::OPEN_READONLY);
  for (const auto& [name, bytes] : kept) {
    Bytes content;
    ASSERT_TRUE(readMember(p.get(), name.c_str(), content)) << name;
    EXPECT_EQ(content, bytes) << name;
  }
}

// Moves a member without unpacking it: the stored bytes are read from one package and written
// unchanged into another, together with the entry's sizes, chunk size and flags, without which
// they could not be decoded.
TEST_P(MemberTest, StoredBytesCopyBetweenPackages) {
  const Bytes content = textBytes(5 * kChunk + 17, 9);
  {
    PackagePtr p = create();
    ASSERT_TRUE(add(p.get(), "script.lua", content, flags()));
  }
  PackagePtr from = reopen(zp::OPEN_READONLY);
  // The target's own chunk size is 65536. The 20497 bytes of content were cut into six chunks of
  // 4096, so reading the copy works only if the member's chunk size is used and not the package's.
  PackagePtr to(zp::create(dir_.file("copy.zpk").c_str(), 65536, 0));
  zp::FileEntry e;
  ASSERT_TRUE(from->getFileEntry("script.lua", &e));
  zp::IReadFile* in = from->openStoredFile("script.lua");
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(in->size(), e.storedSize);
  Bytes stored(in->size());
  ASSERT_EQ(in->read(stored.data(), in->size()), in->size());
  from->closeFile(in);
  // 42 is an arbitrary content hash; getFileInfo must hand back the value given here.
  zp::IWriteFile* out = to->createFile("script.lua", e.contentSize, e.storedSize, e.chunkSize, e.flags, 42);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->write(stored.data(), e.storedSize), e.storedSize);
  to->closeFile(out);
  Bytes copied;
  ASSERT_TRUE(readMember(to.get(), "script.lua", copied));
  EXPECT_EQ(copied, content);
  uint64_t hash = 0;
  ASSERT_TRUE(to->getFileInfo("script.lua", nullptr, nullptr, nullptr, nullptr, &hash));
  EXPECT_EQ(hash, 42u);
}

// An aborted defrag must leave the file byte for byte as it was, remove its temporary file and
// keep the open package usable. Defrag is also refused while changes are unflushed and on a
// read-only package.
TEST_F(PackageTest, DefragAbortAndPreconditions) {
  {
    PackagePtr p = create();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(add(p.get(), "f" + std::to_string(i), textBytes(100, i)));
    ASSERT_TRUE(p->removeFile("f1"));
  }
  const Bytes before = readFileBytes(path_);
  PackagePtr p = reopen();
  int calls = 0;
  EXPECT_FALSE(p->defrag(stopAtThird, &calls));
  // Four members are live after f1 went, so the stop on the third call comes before the work is
  // complete.
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(fileExists(path_ + "_"));
  EXPECT_EQ(readFileBytes(path_), before);
  Bytes content;
  EXPECT_TRUE(readMember(p.get(), "f4", content));
  ASSERT_TRUE(p->removeFile("f4"));
  EXPECT_FALSE(p->defrag(nullptr, nullptr)) << "a dirty package must be flushed first";
  p.reset();
  p = reopen(zp::OPEN_READONLY);
  EXPECT_FALSE(p->defrag(nullptr, nullptr));
}

// A bad chunk size must be refused before anything is written, so no file may appear. A valid
// empty package is just its 68-byte header, with no tables.
TEST_F(PackageTest, CreateRequiresAWholeChunkSize) {
  EXPECT_EQ(zp::create(path_.c_str(), 4095, 0), nullptr);
  EXPECT_FALSE(fileExists(path_));
  PackagePtr p = create();
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->readonly());
  EXPECT_EQ(p->getFileCount(), 0u);
  EXPECT_STREQ(p->packageFilename(), path_.c_str());
  EXPECT_EQ(readFileBytes(path_).size(), 68u);
}

// The hash table keeps at least four slots for each member: 64 members fill 2^8 = 256 slots to
// that limit, and the 65th forces 2^9.
TEST_F(PackageTest, HashTableGrowsPast64Members) {
  PackagePtr p = create();
  // Captures p by reference, so after the reopen it asks the new package.
  auto bits = [&] { return dynamic_cast<zp::Package*>(p.get())->hashBits(); };
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(add(p.get(), "m" + std::to_string(i), textBytes(10, i)));
  EXPECT_EQ(bits(), 8u);
  ASSERT_TRUE(add(p.get(), "m64", textBytes(10, 64)));
  EXPECT_EQ(bits(), 9u);
  p.reset();
  p = reopen();
  // Opening sizes the table from the stored count of 65 and must arrive at the same 9 bits as
  // growing did.
  EXPECT_EQ(bits(), 9u);
  for (int i = 0; i <= 64; ++i) EXPECT_TRUE(p->hasFile(("M" + std::to_string(i)).c_str())) << i;
}

TEST_F(PackageTest, ReplacementPlacedBeforeItsNamesakeSurvivesARebuild) {
  // The new member lands in a gap ahead of the old one just as the table must grow: the rebuild sees
  // both, and the old (deleted) one must not count as a clash.
  PackagePtr p = create();
  // This member exists to leave a 100-byte gap at the front. With m1 to m63 it makes 64; removing
  // it and flushing leaves 63, and m64 brings the count back to 64, the last that fits in 8 bits.
  ASSERT_TRUE(add(p.get(), "first", textBytes(100, 0)));
  for (int i = 1; i < 64; ++i) ASSERT_TRUE(add(p.get(), "m" + std::to_string(i), textBytes(10, i)));
  ASSERT_TRUE(p->removeFile("first"));
  p->flush();
  ASSERT_TRUE(add(p.get(), "m64", textBytes(10, 64)));
  ASSERT_EQ(p->getFileCount(), 64u);
  const uint64_t oldOffset = entry(p.get(), "m5").dataOffset;
  // The old m5 still counts as an entry, so this add makes 65 and triggers the rebuild. Its 50
  // bytes fit in the front gap even after m64 has taken 10.
  ASSERT_TRUE(add(p.get(), "m5", textBytes(50, 500)));
  EXPECT_LT(entry(p.get(), "m5").dataOffset, oldOffset);
  Bytes content;
  ASSERT_TRUE(readMember(p.get(), "m5", content));
  EXPECT_EQ(content, textBytes(50, 500));
  for (int i = 1; i <= 64; ++i) EXPECT_TRUE(p->hasFile(("m" + std::to_string(i)).c_str())) << i;
}

// Space must be reserved for the stored form, not the content. The gap holds 12288 bytes and big
// needs 12300, so placing it there would overwrite the first 12 bytes of neighbour.
TEST_F(PackageTest, IncompressibleChunkedMemberDoesNotOverrunItsGap) {
  PackagePtr p = create();
  const uint32_t size = 3 * kChunk;
  ASSERT_TRUE(add(p.get(), "gap", noiseBytes(size, 1)));
  ASSERT_TRUE(add(p.get(), "neighbour", textBytes(5000, 2)));
  ASSERT_TRUE(p->removeFile("gap"));
  p->flush();
  // Exactly the gap's size, but written with a 12-byte offset table in front.
  ASSERT_TRUE(add(p.get(), "big", noiseBytes(size, 3), zp::FILE_COMPRESS));
  ASSERT_TRUE(add(p.get(), "tail", noiseBytes(3 * kChunk + 5, 4), zp::FILE_COMPRESS));
  p.reset();
  p = reopen(zp::OPEN_READONLY);
  const std::pair<const char*, Bytes> expected[] = {
      {"neighbour", textBytes(5000, 2)}, {"big", noiseBytes(size, 3)}, {"tail", noiseBytes(3 * kChunk + 5, 4)}};
  for (const auto& [name, bytes] : expected) {
    Bytes content;
    ASSERT_TRUE(readMember(p.get(), name, content)) << name;
    EXPECT_EQ(content, bytes) << name;
  }
}

// A replacement counts only once its data is in. Both failures, a source of 10 bytes where 100 are
// announced and a source that does not exist, must leave the old member readable.
TEST_F(PackageTest, FailedAddKeepsTheMemberItWouldReplace) {
  PackagePtr p = create();
  ASSERT_TRUE(add(p.get(), "a", textBytes(100, 1)));
  const std::string shortFile = dir_.file("short.bin");
  writeFileBytes(shortFile, textBytes(10, 2));
  EXPECT_FALSE(p->addFile("a", shortFile.c_str(), 100, 0));
  EXPECT_FALSE(p->addFile("a", dir_.file("missing.bin").c_str(), 100, 0));
  Bytes content;
  ASSERT_TRUE(readMember(p.get(), "a", content));
  EXPECT_EQ(content, textBytes(100, 1));
  p.reset();
  p = reopen();
  // A count of 1 shows that the failed adds left no half-made entry behind.
  EXPECT_EQ(p->getFileCount(), 1u);
  ASSERT_TRUE(readMember(p.get(), "a", content));
  EXPECT_EQ(content, textBytes(100, 1));
}

TEST_F(PackageTest, UserDataSurvivesClose) {
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  {
    // The size of the user data area is fixed for all members when the package is created, here 8
    // bytes.
    PackagePtr p = create(8);
    ASSERT_EQ(p->getFileUserDataSize(), 8u);
    ASSERT_TRUE(add(p.get(), "a", textBytes(10, 1)));
    ASSERT_TRUE(add(p.get(), "b", textBytes(10, 2)));
    // Clears the dirty state left by the adds, so the dirty() check below can be due to the user
    // data alone.
    p->flush();
    ASSERT_TRUE(p->writeFileUserData("a", data, 8));
    EXPECT_TRUE(p->dirty());
    EXPECT_FALSE(p->writeFileUserData("a", data, 9));
    EXPECT_FALSE(p->writeFileUserData("zz", data, 1));
  }
  PackagePtr p = reopen();
  uint8_t back[8] = {};
  ASSERT_TRUE(p->readFileUserData("a", back, 8));
  EXPECT_TRUE(std::equal(back, back + 8, data));
  ASSERT_TRUE(p->readFileUserData("b", back, 8));
  // b was never written and reads as zeros. back still held a's bytes, so the 0 must come from the
  // call.
  EXPECT_EQ(back[0], 0);
  EXPECT_FALSE(p->readFileUserData("a", back, 9));
}

TEST_F(PackageTest, VersionsSurviveCloseAndMainVersionIsOneByte) {
  {
    PackagePtr p = create();
    p->setMainVersion(7);
    p->setSubVersion(1234);
    p->setOldSubVersion(1200);
    EXPECT_TRUE(p->dirty());
  }
  {
    PackagePtr p = reopen();
    EXPECT_EQ(p->getMainVersion(), 7);
    EXPECT_EQ(p->getSubVersion(), 1234u);
    EXPECT_EQ(p->getOldSubVersion(), 1200u);
  }
  // Little-endian 0x0207 in the last four bytes of the header. The main version is its low byte,
  // 7, and the 2 above it must be ignored.
  writeAt(path_, 64, {0x07, 0x02, 0, 0});
  PackagePtr p = reopen(zp::OPEN_READONLY);
  EXPECT_EQ(p->getMainVersion(), 7);
}

// An open and flush without changes leaves the file identical, while removing the last members
// must still be saved, as an empty package with no leftover table sizes.
TEST_F(PackageTest, FlushWritesOnlyWhatChanged) {
  {
    PackagePtr p = create();
    ASSERT_TRUE(add(p.get(), "a", textBytes(100, 1)));
    ASSERT_TRUE(add(p.get(), "b", textBytes(100, 2)));
  }
  const Bytes before = readFileBytes(path_);
  {
    PackagePtr p = reopen();
    p->flush();
  }
  EXPECT_EQ(readFileBytes(path_), before);
  {
    PackagePtr p = reopen();
    ASSERT_TRUE(p->removeFile("a"));
    ASSERT_TRUE(p->removeFile("b"));
  }
  const Bytes after = readFileBytes(path_);
  // Header bytes 12 to 43: the count, two table offsets and three table sizes. Index 4 of the
  // slice is file offset 16 and index 12 is offset 24; both offsets point right behind the 68-byte
  // header, and the rest is zero.
  const Bytes countAndOffsets(after.begin() + 12, after.begin() + 44);
  Bytes expected(32, 0);
  expected[4] = 68;
  expected[12] = 68;
  EXPECT_EQ(countAndOffsets, expected);
  PackagePtr p = reopen();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->getFileCount(), 0u);
}

// Writing needs more than reading does: opening for writing fails without the name table or with
// an unknown format version, and both cases still open read-only. The mutating calls then return
// null or false.
TEST_F(PackageTest, WritableOpenNeedsKnownVersionAndNames) {
  {
    PackagePtr p = create();
    ASSERT_TRUE(add(p.get(), "a", textBytes(100, 1)));
  }
  EXPECT_EQ(zp::open(path_.c_str(), zp::OPEN_NO_FILENAME), nullptr);
  PackagePtr noNames = reopen(zp::OPEN_READONLY | zp::OPEN_NO_FILENAME);
  ASSERT_TRUE(noNames);
  EXPECT_TRUE(noNames->hasFile("a"));
  // Lookup by name works without the name table, but listing by index has no name to report. The u
  // suffix picks the index overload; a plain 0 would convert to a pointer just as well.
  EXPECT_FALSE(noNames->getFileInfo(0u, nullptr, 0));
  noNames.reset();
  writeAt(path_, 4, {'0', '3', '0', '4'});
  EXPECT_EQ(zp::open(path_.c_str(), 0), nullptr);
  PackagePtr p = reopen(zp::OPEN_READONLY);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->readonly());
  EXPECT_EQ(p->createFile("x", 1, 1), nullptr);
  EXPECT_FALSE(p->removeFile("a"));
  EXPECT_EQ(p->openFileToWrite("a"), nullptr);
}

// On close the writer stores its position as the available size, not the furthest byte written.
// After ten bytes, a seek to 2 and three more, that is 5, although all ten bytes remain readable.
TEST_F(PackageTest, WriterRecordsItsPositionAsAvailableSize) {
  PackagePtr p = create();
  zp::IWriteFile* w = p->createFile("w", 10, 10);
  ASSERT_NE(w, nullptr);
  const Bytes bytes = textBytes(12, 1);
  // A write is cut off at the size given to createFile: 10 of the 12 bytes are taken.
  EXPECT_EQ(w->write(bytes.data(), 12), 10u);
  w->seek(2);
  EXPECT_EQ(w->write(bytes.data(), 3), 3u);
  p->closeFile(w);
  uint32_t available = 0;
  ASSERT_TRUE(p->getFileInfo("w", nullptr, nullptr, nullptr, &available));
  EXPECT_EQ(available, 5u);
  Bytes expected(bytes.begin(), bytes.begin() + 10);
  // The second write lays bytes 0 to 2 over positions 2 to 4; the rest comes from the first write.
  std::copy(bytes.begin(), bytes.begin() + 3, expected.begin() + 2);
  Bytes content;
  ASSERT_TRUE(readMember(p.get(), "w", content));
  EXPECT_EQ(content, expected);
  w = p->openFileToWrite("w");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->size(), 10u);
  p->closeFile(w);
}

// A writer can outlive its member. Once the flush has dropped old, its 100 bytes are free for new,
// which has the same size, so the writer must be cut off: it reports size 0 and accepts nothing.
// It is still handed back through closeFile.
TEST_F(PackageTest, StaleWriterCannotOverwriteTheMemberThatReusedItsBytes) {
  PackagePtr p = create();
  ASSERT_TRUE(add(p.get(), "keep", textBytes(100, 1)));
  zp::IWriteFile* stale = p->createFile("old", 100, 100);
  ASSERT_NE(stale, nullptr);
  ASSERT_TRUE(add(p.get(), "after", textBytes(100, 2)));
  ASSERT_TRUE(p->removeFile("old"));
  p->flush();
  ASSERT_TRUE(add(p.get(), "new", textBytes(100, 3)));
  const Bytes junk(100, 0xEE);
  EXPECT_EQ(stale->write(junk.data(), 100), 0u);
  EXPECT_EQ(stale->size(), 0u);
  p->closeFile(stale);
  Bytes content;
  ASSERT_TRUE(readMember(p.get(), "new", content));
  EXPECT_EQ(content, textBytes(100, 3));
}

TEST_F(PackageTest, GetFileInfoHonoursTheBufferSize) {
  PackagePtr p = create();
  ASSERT_TRUE(add(p.get(), "abcdef", textBytes(10, 1)));
  char buffer[4] = {'z', 'z', 'z', 'z'};
  uint32_t size = 0;
  // A buffer size of 0 means the name is not copied and the buffer stays untouched, while the
  // other outputs are still filled in.
  ASSERT_TRUE(p->getFileInfo(0, buffer, 0, &size));
  EXPECT_EQ(buffer[0], 'z');
  EXPECT_EQ(size, 10u);
  // Three bytes hold two characters and the terminator, so the name is shortened and not refused.
  ASSERT_TRUE(p->getFileInfo(0, buffer, 3));
  EXPECT_STREQ(buffer, "ab");
  EXPECT_FALSE(p->getFileInfo(1, buffer, 3));
}

TEST_F(PackageTest, TablesAreStoredCompressedWhenThatIsSmaller) {
  // Reads from the header the member count, the stored size of the entry table, and the stored and
  // unpacked sizes of the name table. Equal values in the last two mean the names were kept raw.
  auto tableSizes = [&] {
    const Bytes h = readFileBytes(path_);
    auto u32 = [&](size_t at) { return h[at] | (h[at + 1] << 8) | (h[at + 2] << 16) | (uint32_t(h[at + 3]) << 24); };
    return std::array<uint32_t, 4>{u32(12), u32(32), u32(36), u32(40)};
  };
  {
    PackagePtr p = create();
    ASSERT_TRUE(add(p.get(), "x", textBytes(10, 1)));
  }
  auto one = tableSizes();
  // A single entry takes 48 bytes unpacked, and even that shrinks.
  EXPECT_LT(one[1], 48u);
  EXPECT_EQ(one[2], 2u) << "a two-byte name table does not shrink, so it stays raw";
  EXPECT_EQ(one[3], 2u);
  {
    // create on an existing path starts again from an empty package, so the member x from above is
    // gone.
    PackagePtr p = create();
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(add(p.get(), "scripts/module_" + std::to_string(i) + ".lua", {}));
  }
  auto many = tableSizes();
  EXPECT_LT(many[1], 200u * 48);
  EXPECT_LT(many[2], many[3]);
  PackagePtr p = reopen(zp::OPEN_READONLY);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->hasFile("scripts/module_199.lua"));
}

}  // namespace
