// The whole-buffer codec against zlib in both directions: streams and packages zlib wrote read here,
// packages written here read with zlib alone, and damaged streams refused where zlib refuses them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <thread>

#include "framework/orvane/package/zp/Deflate.h"
#include "framework/orvane/package/zp/Package.h"
#include "tests/zp/ZpFixtures.h"

using namespace zptest;

namespace {

// Runs a shared list of sample contents through the library's codec and through zlib and compares
// the results. Bare streams go straight to inflateZlib. Whole packages are either laid out with
// zlib-made members and opened by the library, or written by the library and taken apart using its
// header decoder and zlib. Damaged streams go to zlib and to three decoding functions, none of
// which may accept them at the claimed size. A sample's position in the list becomes part of its
// member name, so the tests depend on the list's order.
constexpr uint32_t kChunk = 4096;

Bytes zlibStream(const Bytes& content, int level) {
  // compressBound gives the worst-case size for the buffer; compress2 then replaces it with the
  // real length, to which the buffer is trimmed.
  uLongf size = compressBound(content.size());
  Bytes out(size);
  compress2(out.data(), &size, content.data(), content.size(), level);
  out.resize(size);
  return out;
}

// Text with one chunk of noise in the middle, so a compressed member has a chunk stored raw.
Bytes mixedBytes(size_t size, uint32_t seed) {
  Bytes out = textBytes(size, seed);
  const Bytes noise = noiseBytes(kChunk, seed);
  // The noise fills bytes 4096 to 8191, exactly chunk 1. Contents under three chunks stay pure
  // text, so there is always text on both sides of the noise.
  if (size >= 3 * kChunk) std::copy(noise.begin(), noise.end(), out.begin() + kChunk);
  return out;
}

struct Content {
  const char* what;
  Bytes bytes;
};

// The last sample has 5 * 4096 + 17 = 20497 bytes, so six chunks with a final one of 17 bytes. It
// must stay at index 4, because a later test looks for the name "m/4" in the name table.
std::vector<Content> contents() {
  return {{"empty", {}},
          {"one byte", {'a'}},
          {"text", textBytes(100000, 1)},
          {"noise", noiseBytes(5000, 2)},
          {"text with a noise chunk", mixedBytes(5 * kChunk + 17, 3)}};
}

TEST(DeflateTest, DecodesZlibStreamsOfEveryLevel) {
  for (const Content& c : contents()) {
    for (int level = 0; level <= 9; ++level) {
      SCOPED_TRACE(std::string(c.what) + ", level " + std::to_string(level));
      const Bytes stream = zlibStream(c.bytes, level);
      // The spare byte lets the calls below claim one byte more than the stream holds, and gives
      // the empty sample a real buffer.
      Bytes out(c.bytes.size() + 1);
      // With a null last argument the output must fill the given size exactly.
      EXPECT_EQ(zp::inflateZlib(stream.data(), stream.size(), out.data(), c.bytes.size(), nullptr),
                zp::InflateResult::ok);
      EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), out.begin()));
      size_t produced = 0;
      // With a pointer for the produced length, the size is only a capacity: the same stream that
      // is one byte short of the buffer is accepted and its real length reported.
      EXPECT_EQ(zp::inflateZlib(stream.data(), stream.size(), out.data(), out.size(), &produced),
                zp::InflateResult::ok);
      EXPECT_EQ(produced, c.bytes.size());
      EXPECT_EQ(zp::inflateZlib(stream.data(), stream.size(), out.data(), out.size(), nullptr),
                zp::InflateResult::shortOutput);
      // An empty sample cannot be claimed one byte shorter, as its size minus 1 would wrap to a
      // huge value.
      if (!c.bytes.empty()) {
        EXPECT_EQ(zp::inflateZlib(stream.data(), stream.size(), out.data(), c.bytes.size() - 1, &produced),
                  zp::InflateResult::outputTooLong);
      }
    }
  }
}

TEST(DeflateTest, ReadsPackagesZlibWrote) {
  kvtest::TempDir dir;
  const std::vector<Content> all = contents();
  for (int level = 0; level <= 9; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    RawLayout layout;
    layout.chunkSize = kChunk;
    layout.compressTables = true;
    uint64_t offset = zp::kHeaderSize;
    // Lays the members end to end from the header on. An empty member takes no space, so it shares
    // its offset with the one placed after it.
    auto place = [&](RawMember& member) {
      member.offset = offset;
      offset += member.stored.size();
      layout.members.push_back(member);
    };
    for (size_t i = 0; i < all.size(); ++i) {
      const Bytes& bytes = all[i].bytes;
      RawMember stored;
      stored.name = "stored/" + std::to_string(i);
      stored.stored = bytes;
      stored.contentSize = static_cast<uint32_t>(bytes.size());
      place(stored);
      // The empty sample exists only in stored form, so the reading loop below has to skip its
      // packed name too.
      if (bytes.empty()) continue;
      RawMember packed;
      packed.name = "packed/" + std::to_string(i);
      packed.stored = compressMember(bytes, kChunk, level);
      packed.contentSize = static_cast<uint32_t>(bytes.size());
      packed.flags = zp::FILE_COMPRESS;
      // This must be the chunk size given to compressMember, or the chunk count derived from the
      // content size would not fit the member's chunk table.
      packed.chunkSize = kChunk;
      place(packed);
    }
    const std::string path = dir.file("zlib" + std::to_string(level) + ".zpk");
    writeRawPackage(path, layout);
    zp::IPackage* package = zp::open(path.c_str(), zp::OPEN_READONLY);
    ASSERT_NE(package, nullptr);
    for (size_t i = 0; i < all.size(); ++i) {
      SCOPED_TRACE(all[i].what);
      Bytes out;
      EXPECT_TRUE(readMember(package, ("stored/" + std::to_string(i)).c_str(), out));
      EXPECT_EQ(out, all[i].bytes);
      if (all[i].bytes.empty()) continue;
      EXPECT_TRUE(readMember(package, ("packed/" + std::to_string(i)).c_str(), out));
      EXPECT_EQ(out, all[i].bytes);
      // Pieces of 1000 bytes do not line up with the chunks: the fifth covers bytes 4000 to 4999
      // and so crosses the border at 4096.
      EXPECT_TRUE(readMember(package, ("packed/" + std::to_string(i)).c_str(), out, 1000));
      EXPECT_EQ(out, all[i].bytes);
    }
    zp::close(package);
  }
}

// Decodes a table as a reader with zlib alone would: stored raw when the sizes match.
bool zlibTable(const Bytes& file, uint64_t offset, uint32_t storedSize, uint64_t size, Bytes& out) {
  const Bytes stored(file.begin() + static_cast<long>(offset), file.begin() + static_cast<long>(offset + storedSize));
  if (storedSize == size) {
    out = stored;
    return true;
  }
  out.assign(size, 0);
  uLongf produced = size;
  // uncompress also returns Z_OK when the stream ends early, so the produced length has to be
  // compared with the expected size as well.
  return uncompress(out.data(), &produced, stored.data(), storedSize) == Z_OK && produced == size;
}

TEST(DeflateTest, PackagesWrittenHereReadWithZlibAlone) {
  kvtest::TempDir dir;
  const std::string path = dir.file("written.zpk");
  const std::vector<Content> all = contents();
  zp::IPackage* package = zp::create(path.c_str(), kChunk);
  for (size_t i = 0; i < all.size(); ++i) {
    ASSERT_TRUE(addBytes(package, dir, "m/" + std::to_string(i), all[i].bytes, zp::FILE_COMPRESS));
  }
  // Enough names that the tables are worth compressing.
  for (uint32_t i = 0; i < 200; ++i) ASSERT_TRUE(addBytes(package, dir, numberedName(i), {'x'}, 0));
  // Closing comes before the raw file is read, so that the header and tables examined below are
  // the finished ones.
  zp::close(package);

  const Bytes file = readFileBytes(path);
  const zp::PackageHeader header = zp::decodeHeader(file.data());
  // These two checks make sure zlib is really exercised: a table stored at its full size would
  // just be copied by zlibTable.
  EXPECT_LT(header.entryTableStoredSize, header.fileCount * zp::kEntryBaseSize) << "entry table compressed";
  EXPECT_LT(header.nameTableStoredSize, header.nameTableSize) << "name table compressed";
  Bytes entries, names;
  ASSERT_TRUE(zlibTable(file, header.entryTableOffset, header.entryTableStoredSize,
                        static_cast<uint64_t>(header.fileCount) * header.entrySize, entries));
  ASSERT_TRUE(zlibTable(file, header.nameTableOffset, header.nameTableStoredSize, header.nameTableSize, names));
  // Each name in the table ends with a newline, so this finds the whole name and not the beginning
  // of a longer one.
  EXPECT_NE(std::string(names.begin(), names.end()).find("m/4\n"), std::string::npos);

  package = zp::open(path.c_str(), zp::OPEN_READONLY);
  ASSERT_NE(package, nullptr);
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(all[i].what);
    const std::string name = "m/" + std::to_string(i);
    zp::FileEntry entry;
    ASSERT_TRUE(package->getFileEntry(name.c_str(), &entry));
    // The stored size comes from the entry, because openStoredFile delivers the member as it lies
    // in the file, without decoding it.
    Bytes stored(entry.storedSize);
    zp::IReadFile* reader = package->openStoredFile(name.c_str());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->read(stored.data(), entry.storedSize), entry.storedSize);
    package->closeFile(reader);
    Bytes content;
    // Compression was requested for every sample, but the flag recorded in the entry decides how
    // the stored bytes are decoded.
    if (entry.flags & zp::FILE_COMPRESS) {
      EXPECT_TRUE(zlibMemberContent(stored, entry.contentSize, entry.chunkSize, content));
    } else {
      content = stored;
    }
    EXPECT_EQ(content, all[i].bytes);
  }
  zp::close(package);
}

TEST(DeflateTest, DamagedStreamsRefusedWhereZlibRefusesThem) {
  const Bytes content = textBytes(20000, 4);
  const Bytes stream = zlibStream(content, 6);
  struct Case {
    std::string what;
    Bytes input;
    size_t claimed;
    int hintStatus;  // uncompressMemoryWithHint's answer; Z_OK where only the claimed size is wrong
  };
  std::vector<Case> cases;
  // Each cut is shorter than the stream, so even the longest prefix lacks part of the checksum at
  // the end.
  for (size_t cut = 0; cut < stream.size(); cut += 7) {
    cases.push_back({"truncated at " + std::to_string(cut), Bytes(stream.begin(), stream.begin() + cut),
                     content.size(), Z_BUF_ERROR});
  }
  Bytes flipped = stream;
  // The last byte belongs to the Adler-32 checksum. The data before it still decodes in full, so
  // only a decoder that verifies the checksum notices.
  flipped.back() ^= 1;
  cases.push_back({"flipped checksum", flipped, content.size(), Z_DATA_ERROR});
  cases.push_back({"claimed one byte short", stream, content.size() - 1, Z_OK});
  cases.push_back({"claimed one byte long", stream, content.size() + 1, Z_OK});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out(c.claimed);
    uLongf produced = c.claimed;
    // For the claim of 20001 bytes zlib returns Z_OK with 20000 produced, so the length comparison
    // is what turns that into a refusal.
    const bool zlibTakes =
        uncompress(out.data(), &produced, c.input.data(), c.input.size()) == Z_OK && produced == c.claimed;
    EXPECT_FALSE(zlibTakes);
    EXPECT_NE(zp::inflateZlib(c.input.data(), c.input.size(), out.data(), c.claimed, nullptr), zp::InflateResult::ok);
    uint32_t length = static_cast<uint32_t>(c.claimed);
    // The length goes in as the capacity and is compared afterwards, so a successful call that
    // yields fewer bytes than claimed still counts as refused.
    EXPECT_FALSE(zp::uncompressData(out.data(), &length, c.input.data(), static_cast<uint32_t>(c.input.size())) &&
                 length == c.claimed);
    uint8_t* inflated = nullptr;
    uint32_t inflatedLength = 0;
    // This call gets no claimed size, so the intact streams decode with Z_OK, although the 1000
    // passed last is far below their 20000 bytes.
    EXPECT_EQ(zp::uncompressMemoryWithHint(c.input.data(), static_cast<uint32_t>(c.input.size()), &inflated,
                                           &inflatedLength, 1000),
              c.hintStatus);
    // The caller owns the buffer and releases it with free; it starts as null, which free accepts
    // if nothing was allocated.
    std::free(inflated);
  }
}

TEST(DeflateTest, ThreadsDecodeAndEncodeAtOnce) {
  const Bytes content = textBytes(300000, 5);
  const Bytes stream = zlibStream(content, 9);
  std::vector<std::thread> threads;
  std::vector<int> good(4, 0);
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value because the loop goes on changing it. Threads share only the
    // read-only content and stream; the buffers are their own and each writes its own counter, so
    // no lock is needed.
    threads.emplace_back([&, t] {
      Bytes out(content.size());
      Bytes packed(content.size());
      for (int i = 0; i < 20; ++i) {
        // The output buffer is only as large as the content, which is enough because the text
        // compresses; a result of 0 does not count as a good round.
        const size_t packedSize =
            zp::deflateZlib(content.data(), content.size(), packed.data(), packed.size(), zp::kMemberLevel);
        if (zp::inflateZlib(stream.data(), stream.size(), out.data(), out.size(), nullptr) == zp::InflateResult::ok &&
            out == content && packedSize > 0 &&
            zp::inflateZlib(packed.data(), packedSize, out.data(), out.size(), nullptr) == zp::InflateResult::ok &&
            out == content) {
          ++good[t];
        }
      }
    });
  }
  // The counters are read only after every thread has been joined, so the checks do not race with
  // the increments.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(good[t], 20) << "thread " << t;
}

}  // namespace
