// The stand-alone inflate functions.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>

#include "tests/zp/ZpFixtures.h"

using namespace zptest;

namespace {

// One Z_FINISH call is enough to finish the stream, because deflateBound has already sized the
// output for the worst case; total_out then trims the slack. windowBits picks the wrapper: 15
// gives a zlib stream, and adding 16 gives a gzip stream.
Bytes deflateWith(const Bytes& content, int windowBits) {
  z_stream s{};
  deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&s, content.size()));
  s.next_in = const_cast<Bytef*>(content.data());
  s.avail_in = static_cast<uInt>(content.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

TEST(InflateTest, UncompressMemoryWithHint) {
  const Bytes content = textBytes(100000, 1);
  const Bytes zlibStream = deflateWith(content, 15);
  const Bytes gzipStream = deflateWith(content, 15 + 16);
  // Half a zlib stream keeps its valid header and then simply runs out, so the expected status is
  // Z_BUF_ERROR, not the Z_DATA_ERROR that garbage gets.
  const Bytes truncated(zlibStream.begin(), zlibStream.begin() + zlibStream.size() / 2);
  const Bytes garbage = noiseBytes(500, 2);
  const uint32_t size = static_cast<uint32_t>(content.size());
  // The input member is a reference, so the buffers above must outlive the table.
  struct Case {
    const char* what;
    const Bytes& input;
    uint32_t hint;
    uint32_t cap;
    int status;
  } cases[] = {
      {"zlib, hint 0", zlibStream, 0, zp::kDefaultInflateCap, Z_OK},
      {"zlib, small hint grows", zlibStream, 10, zp::kDefaultInflateCap, Z_OK},
      {"zlib, exact hint", zlibStream, size, zp::kDefaultInflateCap, Z_OK},
      {"gzip", gzipStream, 1000, zp::kDefaultInflateCap, Z_OK},
      {"cap equal to the content", zlibStream, 1, size, Z_OK},
      {"cap below the content", zlibStream, 1, size - 1, Z_MEM_ERROR},
      {"input ends early", truncated, 0, zp::kDefaultInflateCap, Z_BUF_ERROR},
      {"garbage", garbage, 0, zp::kDefaultInflateCap, Z_DATA_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both outputs start as junk, a non-null pointer and a length of 1, so the failure cases pass
    // only if the function itself resets them to null and 0.
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    uint32_t outLength = 1;
    EXPECT_EQ(zp::uncompressMemoryWithHint(c.input.data(), static_cast<uint32_t>(c.input.size()), &out, &outLength,
                                           c.hint, c.cap),
              c.status);
    if (c.status == Z_OK) {
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(Bytes(out, out + outLength), content);
    } else {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(outLength, 0u);
    }
    // The output buffer belongs to the caller and is released with free; after a failure the
    // pointer is null, for which free does nothing.
    std::free(out);
  }
}

TEST(InflateTest, UncompressData) {
  const Bytes content = textBytes(5000, 3);
  const Bytes packed = deflateWith(content, 15);
  Bytes out(content.size());
  uint32_t length = static_cast<uint32_t>(out.size());
  ASSERT_TRUE(zp::uncompressData(out.data(), &length, packed.data(), static_cast<uint32_t>(packed.size())));
  EXPECT_EQ(length, content.size());
  EXPECT_EQ(out, content);
  // length goes in as the capacity and comes out as the size written. With 4999 bytes of room for
  // 5000 the call must fail.
  length = static_cast<uint32_t>(out.size() - 1);
  EXPECT_FALSE(zp::uncompressData(out.data(), &length, packed.data(), static_cast<uint32_t>(packed.size())));
}

}  // namespace
