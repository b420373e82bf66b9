/*
 * Checks that MD5_CTX gives known digests for messages in memory and for files, however the input
 * is cut up, and that a failed file read leaves the caller's buffer as it was. The tests never
 * reset the object themselves: they rely on MD5Final and GetFileMd5 to leave it ready for the next
 * input. The file tests take their data from REFERENCE_DIR.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/orvane/download/MD5_CTX.h"
#include "tests/support/LogCapture.h"

namespace {

// Ends the running computation, so a second call without new input would give the digest of the
// empty message. The width in %02x keeps leading zeros: byte 12 becomes 0c, not c.
std::string hexDigest(MD5_CTX& ctx) {
  unsigned char digest[16];
  ctx.MD5Final(digest);
  std::string hex;
  char two[3];
  for (unsigned char b : digest) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

struct Vector {
  const char* message;
  const char* digest;
};

// The test suite of RFC 1321, fed whole, byte by byte and in uneven pieces, through one object
// reused after each MD5Final.
TEST(MD5_CTX, Rfc1321Vectors) {
  const Vector vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  MD5_CTX ctx;
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.message);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(v.message);
    size_t length = std::strlen(v.message);
    ctx.MD5Update(bytes, length);
    EXPECT_EQ(hexDigest(ctx), v.digest);
    for (size_t i = 0; i < length; ++i) ctx.MD5Update(bytes + i, 1);
    EXPECT_EQ(hexDigest(ctx), v.digest);
    // Pieces grow as 1, 3, 7, 15, 31, 63, and min trims the last one. The 26 letters split exactly
    // into 1 + 3 + 7 + 15; the 80 digits leave 23 for the sixth piece, which crosses the 64-byte
    // block boundary midway.
    for (size_t i = 0, step = 1; i < length; i += step, step = step * 2 + 1)
      ctx.MD5Update(bytes + i, std::min(step, length - i));
    EXPECT_EQ(hexDigest(ctx), v.digest);
  }
}

TEST(MD5_CTX, FileDigestsMatchMd5sum) {
  std::ifstream list(REFERENCE_DIR "/md5.txt");
  ASSERT_TRUE(list);
  MD5_CTX ctx;
  int files = 0;
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    // A line holds the digest, then the path; extraction stops at white space, so a listed path
    // cannot contain any.
    std::string expected, path;
    fields >> expected >> path;
    SCOPED_TRACE(path);
    char out[33];
    ASSERT_EQ(ctx.GetFileMd5(out, path.c_str()), 1);
    EXPECT_EQ(std::string(out), expected);
    // The object starts over after each file.
    ASSERT_EQ(ctx.GetFileMd5(out, path.c_str()), 1);
    EXPECT_EQ(std::string(out), expected);
    ++files;
  }
  // Without this an empty list would pass with nothing compared.
  EXPECT_GT(files, 0);
}

TEST(MD5_CTX, MissingFileLeavesTheOutputAlone) {
  kvtest::LogCapture log;
  MD5_CTX ctx;
  char out[33] = "untouched";
  EXPECT_EQ(ctx.GetFileMd5(out, REFERENCE_DIR "/no-such-file"), 0);
  EXPECT_STREQ(out, "untouched");
  EXPECT_EQ(ctx.GetFileMd5(out, nullptr), 0);
  // A directory opens but cannot be read: not a digest either.
  EXPECT_EQ(ctx.GetFileMd5(out, REFERENCE_DIR), 0);
  EXPECT_STREQ(out, "untouched");
  // One line for each of the three failed calls: missing file, null path, directory.
  EXPECT_EQ(log.lines().size(), 3u);
  // The same object must still work after the failures. The expected value is the digest of the
  // empty message, so any bytes left over from a failed call would change it.
  EXPECT_EQ(ctx.GetFileMd5(out, REFERENCE_DIR "/blob_0.bin"), 1);
  EXPECT_STREQ(out, "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
