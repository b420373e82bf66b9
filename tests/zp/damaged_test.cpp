// Damaged packages: each fault must end in a clean failure — no open, no member, or a read of 0 bytes —
// while the undamaged members keep reading correctly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "tests/zp/ZpFixtures.h"

using namespace zptest;

namespace {

// Patches package images at known byte positions and checks that only the damaged part is refused.
// Two builders supply the images: one with raw tables ahead of the members, one written by the
// library. Each row of the damage table names the image it needs, the patch, and the stage at
// which it must fail. The main test copies an image, patches it, writes it to disk, opens it while
// counting log lines, then reads the other members. The rows use fixed header and entry offsets,
// so a change of package layout must be carried into them.
constexpr uint32_t kChunk = 4096;

int g_logLines = 0;
void countLine(const char*) { ++g_logLines; }

// Stores the value low byte first whatever the host's byte order, so 4095 becomes FF 0F 00 00. The
// four bytes from `at` must already lie inside the buffer.
void set32(Bytes& b, uint64_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void set64(Bytes& b, uint64_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const Bytes& b, uint64_t at) {
  // Bytes promote to int, where shifting a top byte of 0x80 or more by 24 would reach the sign
  // bit, so that one is widened to uint32_t first.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
uint64_t get64(const Bytes& b, uint64_t at) { return get32(b, at) | (uint64_t(get32(b, at + 4)) << 32); }

// Built once and handed out by reference. The fixed seed lets the test compare what it reads with
// the same bytes the package was made from.
const Bytes& rawContent() {
  static const Bytes b = noiseBytes(3000, 1);
  return b;
}
// 3 * 4096 + 1 = 12289 bytes make four chunks, the last holding a single byte. The chunk table is
// then 4 * 4 = 16 bytes long, which the chunk table rows below rely on.
const Bytes& multiContent() {
  static const Bytes b = textBytes(3 * kChunk + 1, 2);
  return b;
}
// 1000 bytes fit in one chunk, so the rows that damage this member patch its stored bytes from the
// start instead of going through a chunk table.
const Bytes& singleContent() {
  static const Bytes b = textBytes(1000, 3);
  return b;
}
const char* const kMembers[] = {"raw", "multi", "single"};
const Bytes& contentOf(const std::string& name) {
  return name == "raw" ? rawContent() : name == "multi" ? multiContent() : singleContent();
}

// Tables first (raw, at 68), then the members, so every region can be cut or patched in place.
// Entry i sits at 68 + 48 * i.
Bytes tablesFirstPackage(const kvtest::TempDir& dir) {
  RawLayout layout;
  layout.chunkSize = kChunk;
  layout.tableOffset = 68;
  // Three entries end at 68 + 3 * 48 = 212, so members starting at 512 leave 300 bytes for the
  // names.
  uint64_t offset = 512;
  auto member = [&](const char* name, Bytes stored, const Bytes& content, uint32_t flags) {
    RawMember m;
    m.name = name;
    m.offset = offset;
    // The size must be added before the next line moves `stored` away, since its size afterwards
    // is unspecified.
    offset += stored.size();
    m.stored = std::move(stored);
    m.contentSize = static_cast<uint32_t>(content.size());
    m.flags = flags;
    layout.members.push_back(m);
  };
  member("raw", rawContent(), rawContent(), 0);
  member("multi", compressMember(multiContent(), kChunk), multiContent(), 2);
  // This member lies last in the file, so the row that drops the final 10 bytes damages it and
  // leaves the others whole.
  member("single", compressMember(singleContent(), kChunk), singleContent(), 2);
  const std::string path = dir.file("front.zpk");
  writeRawPackage(path, layout);
  return readFileBytes(path);
}

// Written by the library itself: members, then compressed tables.
Bytes libraryPackage(const kvtest::TempDir& dir) {
  const std::string path = dir.file("lib.zpk");
  zp::IPackage* p = zp::create(path.c_str(), kChunk, 0);
  addBytes(p, dir, "raw", rawContent(), 0);
  addBytes(p, dir, "multi", multiContent(), zp::FILE_COMPRESS);
  addBytes(p, dir, "single", singleContent(), zp::FILE_COMPRESS);
  // The file is read back only after the close, so the image holds the tables as well as the
  // members.
  zp::close(p);
  return readFileBytes(path);
}

// The stage that must fail: open returns null, or open works and openFile returns null, or both
// work and the read gives 0 bytes.
enum class Outcome { NoOpen, NoMember, NoRead };

struct Damage {
  const char* what;
  // True for rows that patch entries, names or chunks in place, which needs raw tables at a known
  // position; false where header fields or the library's compressed tables are the target.
  bool tablesFirst;
  std::function<void(Bytes&)> apply;
  Outcome outcome;
  const char* member;  // the damaged member, for NoMember and NoRead
};

uint64_t entryAt(int index) { return 68 + 48 * index; }

const Damage kDamages[] = {
    {"empty file", false, [](Bytes& b) { b.clear(); }, Outcome::NoOpen, nullptr},
    {"cut inside the header", false, [](Bytes& b) { b.resize(67); }, Outcome::NoOpen, nullptr},
    {"cut inside the entry table", true, [](Bytes& b) { b.resize(entryAt(1) + 5); }, Outcome::NoOpen, nullptr},
    {"cut inside the name table", false, [](Bytes& b) { b.resize(b.size() - 1); }, Outcome::NoOpen, nullptr},
    {"bad sign", false, [](Bytes& b) { b[0] ^= 0xFF; }, Outcome::NoOpen, nullptr},
    {"bad header size", false, [](Bytes& b) { set32(b, 8, 64); }, Outcome::NoOpen, nullptr},
    {"entry table inside the header", false, [](Bytes& b) { set64(b, 16, 10); }, Outcome::NoOpen, nullptr},
    {"entry table offset past the end", false, [](Bytes& b) { set64(b, 16, 1ull << 62); }, Outcome::NoOpen, nullptr},
    {"entry table offset + size wraps", false, [](Bytes& b) { set64(b, 16, ~0ull - 8); }, Outcome::NoOpen, nullptr},
    {"entry table size past the end", false, [](Bytes& b) { set32(b, 32, 0xFFFFFFFF); }, Outcome::NoOpen, nullptr},
    {"name table before the entry table's end", false, [](Bytes& b) { set64(b, 24, get64(b, 16) + 1); },
     Outcome::NoOpen, nullptr},
    {"name table offset + size wraps", false, [](Bytes& b) { set64(b, 24, ~0ull - 1); }, Outcome::NoOpen, nullptr},
    {"chunk size 4095", false, [](Bytes& b) { set32(b, 44, 4095); }, Outcome::NoOpen, nullptr},
    {"entry size 47", false, [](Bytes& b) { set32(b, 52, 47); }, Outcome::NoOpen, nullptr},
    {"entry size of gigabytes", false, [](Bytes& b) { set32(b, 52, 0x94DDDE2E); }, Outcome::NoOpen, nullptr},
    {"file count 262145", false, [](Bytes& b) { set32(b, 12, 262145); }, Outcome::NoOpen, nullptr},
    {"file count 2^32 - 1", false, [](Bytes& b) { set32(b, 12, 0xFFFFFFFF); }, Outcome::NoOpen, nullptr},
    {"file count one more than stored", false, [](Bytes& b) { set32(b, 12, 4); }, Outcome::NoOpen, nullptr},
    {"raw entry table with a count one more", true, [](Bytes& b) { set32(b, 12, 4); }, Outcome::NoOpen, nullptr},
    {"garbage in the compressed entry table", false,
     [](Bytes& b) {
       // The library puts its tables behind the members, so their position has to be taken from
       // the header.
       const uint64_t at = get64(b, 16);
       for (int i = 4; i < 12; ++i) b[at + i] ^= 0x5A;
     },
     Outcome::NoOpen, nullptr},
    {"name table size off by one", false, [](Bytes& b) { set32(b, 40, get32(b, 40) + 1); }, Outcome::NoOpen, nullptr},
    {"name table of size 0 with members", false, [](Bytes& b) { set32(b, 36, 0); }, Outcome::NoOpen, nullptr},
    {"fewer names than entries", true,
     [](Bytes& b) {
       // The names are raw in this image, so the last byte of their table is the newline that ends
       // the last name. Overwriting it leaves two terminated names for three entries.
       const uint64_t namesEnd = get64(b, 24) + get32(b, 36);
       b[namesEnd - 1] = 'x';
     },
     Outcome::NoOpen, nullptr},
    {"two names with one hash", true,
     [](Bytes& b) {
       // Bytes 8 to 15 of an entry hold the name hash. With entry 0's hash in entry 1 a lookup
       // would be ambiguous, so the whole package is refused and not just one member.
       set64(b, entryAt(1) + 8, get64(b, entryAt(0) + 8));
     },
     Outcome::NoOpen, nullptr},
    {"raw member longer than the file", true, [](Bytes& b) { set32(b, entryAt(0) + 16, 0xFFFFFF00); },
     Outcome::NoMember, "raw"},
    {"member offset past the end", true, [](Bytes& b) { set64(b, entryAt(0), 1ull << 40); }, Outcome::NoMember, "raw"},
    {"member offset + size wraps", true, [](Bytes& b) { set64(b, entryAt(2), ~0ull - 16); }, Outcome::NoMember,
     "single"},
    {"compressed member cut short", true, [](Bytes& b) { b.resize(b.size() - 10); }, Outcome::NoMember, "single"},
    {"chunk table does not start at 4 * n", true,
     [](Bytes& b) { set32(b, get64(b, entryAt(1)), 20); }, Outcome::NoMember, "multi"},
    {"chunk offsets not increasing", true,
     [](Bytes& b) {
       // Word i of the chunk table is the offset of chunk i from the member's start. Copying word
       // 1 into word 2 leaves chunk 1 with no bytes.
       const uint64_t at = get64(b, entryAt(1));
       set32(b, at + 8, get32(b, at + 4));
     },
     Outcome::NoMember, "multi"},
    {"chunk offset past the stored size", true,
     [](Bytes& b) {
       // The last of the four offsets becomes the stored size itself, the smallest value that
       // leaves chunk 3 without a byte.
       const uint64_t at = get64(b, entryAt(1));
       set32(b, at + 12, get32(b, entryAt(1) + 16));
     },
     Outcome::NoMember, "multi"},
    {"chunk table only partly written", true, [](Bytes& b) { set32(b, entryAt(1) + 40, 8); }, Outcome::NoMember,
     "multi"},
    {"chunk table larger than the member", true,
     [](Bytes& b) {
       // With a chunk size of 1, the 12289 content bytes would need a table of 4 * 12289 = 49156
       // bytes, more than the member stores. The available size is raised as well, so the row does
       // not fail merely as partly written.
       set32(b, entryAt(1) + 28, 1);
       set32(b, entryAt(1) + 40, 0xFFFFFFFF);
     },
     Outcome::NoMember, "multi"},
    {"garbage zlib in a chunk", true,
     [](Bytes& b) {
       const uint64_t at = get64(b, entryAt(1));
       // Word 1 leads to chunk 1. The flips start two bytes in, past the zlib header, and the
       // offsets stay good, so openFile succeeds and only decoding fails.
       const uint64_t chunk1 = at + get32(b, at + 4);
       for (int i = 2; i < 10; ++i) b[chunk1 + i] ^= 0xA5;
     },
     Outcome::NoRead, "multi"},
    {"garbage zlib in a single-chunk member", true,
     [](Bytes& b) {
       const uint64_t at = get64(b, entryAt(2));
       for (int i = 2; i < 10; ++i) b[at + i] ^= 0xA5;
     },
     Outcome::NoRead, "single"},
    {"content size too large for its stored bytes", true,
     [](Bytes& b) {
       // Raising the chunk size along with the content size keeps this a one-chunk member, so the
       // mismatch shows only when the data is decoded.
       set32(b, entryAt(2) + 20, 0xFFFFFFF0);
       set32(b, entryAt(2) + 28, 0xFFFFFFFF);
     },
     Outcome::NoRead, "single"},
    {"content size one more than the chunks hold", true,
     [](Bytes& b) { set32(b, entryAt(1) + 20, get32(b, entryAt(1) + 20) + 1); }, Outcome::NoRead, "multi"},
};

TEST(DamagedPackageTest, EachFaultFailsCleanly) {
  kvtest::TempDir dir;
  const Bytes front = tablesFirstPackage(dir);
  const Bytes lib = libraryPackage(dir);
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.what);
    // Each row works on a fresh copy, so no damage carries over to the next.
    Bytes bytes = d.tablesFirst ? front : lib;
    d.apply(bytes);
    const std::string path = dir.file("damaged.zpk");
    writeFileBytes(path, bytes);
    g_logLines = 0;
    zp::LogCallback previous = zp::setLogCallback(countLine);
    zp::IPackage* p = zp::open(path.c_str(), zp::OPEN_READONLY);
    if (d.outcome == Outcome::NoOpen) {
      EXPECT_EQ(p, nullptr);
      EXPECT_EQ(zp::open(path.c_str(), 0), nullptr);
      EXPECT_EQ(g_logLines, 2) << "one line per failed open";
      zp::close(p);
      zp::setLogCallback(previous);
      continue;
    }
    ASSERT_NE(p, nullptr);
    zp::IReadFile* f = p->openFile(d.member);
    if (d.outcome == Outcome::NoMember) {
      EXPECT_EQ(f, nullptr);
    } else {
      ASSERT_NE(f, nullptr);
      // The size comes from the damaged entry and can be 0xFFFFFFF0; the cap of 1 MiB avoids a
      // buffer of about 4 GB.
      Bytes whole(std::min<uint32_t>(f->size(), 1u << 20));
      // Chunk 0 of "multi" is intact, yet a read that reaches the bad chunk must give 0 bytes, not
      // the good part, and must leave the position where it was.
      EXPECT_EQ(f->read(whole.data(), static_cast<uint32_t>(whole.size())), 0u);
      EXPECT_EQ(f->tell(), 0u);
    }
    EXPECT_GE(g_logLines, 1);
    if (f) p->closeFile(f);
    for (const char* other : kMembers) {
      // The member name is not null here, because the rows without one are NoOpen rows and have
      // already moved on.
      if (std::string(other) == d.member) continue;
      Bytes content;
      EXPECT_TRUE(readMember(p, other, content)) << other;
      EXPECT_EQ(content, contentOf(other)) << other;
    }
    zp::close(p);
    zp::setLogCallback(previous);
  }
}

TEST(DamagedPackageTest, NamesAreLimitedTo1023Bytes) {
  kvtest::TempDir dir;
  for (size_t length : {1023u, 1024u}) {
    RawLayout layout;
    // Both members are empty and sit at 68, where the tables then start too, so the two rounds
    // differ only in the length of the first name.
    layout.members.push_back({std::string(length, 'n'), 68, {}, 0, 0, 0, 0, 0});
    layout.members.push_back({"after", 68, {}, 0, 0, 0, 0, 0});
    const std::string path = dir.file("long.zpk");
    writeRawPackage(path, layout);
    zp::LogCallback previous = zp::setLogCallback([](const char*) {});
    zp::IPackage* p = zp::open(path.c_str(), zp::OPEN_READONLY);
    zp::setLogCallback(previous);
    EXPECT_EQ(p != nullptr, length == 1023) << length;
    zp::close(p);
  }
}

TEST(DamagedPackageTest, ShortReadOfTheFileIsAFailureNotData) {
  kvtest::TempDir dir;
  const Bytes big = noiseBytes(65536, 7);
  const Bytes late = textBytes(20000, 8);
  RawLayout layout;
  layout.tableOffset = 68;
  layout.members.push_back({"big", 8192, big, 0, 65536, 0, 0, 0});
  layout.members.push_back({"late", 8192 + 65536, compressMember(late, kChunk), 0, 20000, 2, 0, 0});
  const std::string path = dir.file("cut.zpk");
  writeRawPackage(path, layout);
  zp::IPackage* p = zp::open(path.c_str(), zp::OPEN_READONLY);
  ASSERT_NE(p, nullptr);
  zp::IReadFile* raw = p->openFile("big");
  zp::IReadFile* compressed = p->openFile("late");
  // Both members must be open before the cut, since openFile itself refuses a member that reaches
  // past the end of the file.
  ASSERT_TRUE(raw && compressed);
  // Another process cuts the file after the members were opened.
  ASSERT_EQ(truncate(path.c_str(), 9000), 0);
  g_logLines = 0;
  zp::LogCallback previous = zp::setLogCallback(countLine);
  // The cut leaves 9000 - 8192 = 808 bytes of "big" and nothing of "late". Those 808 bytes must
  // not be returned as a partial read, and each of the two failed reads logs one line.
  Bytes buffer(65536);
  EXPECT_EQ(raw->read(buffer.data(), 65536), 0u);
  EXPECT_EQ(raw->tell(), 0u);
  EXPECT_EQ(compressed->read(buffer.data(), 20000), 0u);
  EXPECT_EQ(g_logLines, 2);
  zp::setLogCallback(previous);
  p->closeFile(raw);
  p->closeFile(compressed);
  zp::close(p);
}

}  // namespace
