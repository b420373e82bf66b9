/*
 * Computes a digest by carrying three things from call to call: four chaining words, a 64-bit
 * count of message bits and a 64-byte buffer of bytes that do not yet fill a block. MD5Update
 * appends input and runs MD5Transform on each block that becomes full. MD5Final sends its padding
 * through MD5Update as well, then writes the chaining words out and resets. GetFileMd5 feeds a
 * file along the same path and turns the digest into text. As the progress lives in the object,
 * two messages must not be interleaved on one instance.
 */
#include "framework/orvane/download/MD5_CTX.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/base/Log.h"

namespace {

// n must stay within 1 to 31, since 0 would shift right by the full 32 bits, which is undefined;
// the steps below use 4 to 23.
inline uint32_t rotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// A bitwise choice: where a bit of x is set the result takes y, elsewhere z. G chooses the same
// way with z as the selector.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Only the first word is changed, and the sums rely on unsigned wrap-around at 32 bits. Callers
// rotate the order of the four words instead of moving their values, so four steps update each
// word once.
#define MD5_STEP(f, a, b, c, d, x, s, ac) \
  (a) = rotateLeft((a) + f((b), (c), (d)) + (x) + static_cast<uint32_t>(ac), (s)) + (b)

const size_t kFileBlock = 64 * 1024;

}  // namespace

MD5_CTX::MD5_CTX() { MD5Init(); }

MD5_CTX::~MD5_CTX() = default;

void MD5_CTX::MD5Init() {
  state[0] = 0x67452301;
  state[1] = 0xefcdab89;
  state[2] = 0x98badcfe;
  state[3] = 0x10325476;
  count[0] = count[1] = 0;
  MD5_memset(buffer, 0, sizeof buffer);
  // One set bit followed by zeros. MD5Final takes between 1 and 64 bytes of it, so the array needs
  // its full length.
  MD5_memset(PADDING, 0, sizeof PADDING);
  PADDING[0] = 0x80;
}

void MD5_CTX::MD5Update(const unsigned char* input, size_t length) {
  if (length == 0) return;
  // The count is in bits: after 70 bytes it is 560, shifted to 70, and the low six bits give 6,
  // the number of bytes waiting in the buffer.
  size_t index = (count[0] >> 3) & 0x3F;
  // Added in 64 bits so that a carry out of the low word reaches the high one.
  uint64_t bits = (static_cast<uint64_t>(count[1]) << 32 | count[0]) + (static_cast<uint64_t>(length) << 3);
  count[0] = static_cast<uint32_t>(bits);
  count[1] = static_cast<uint32_t>(bits >> 32);

  size_t partLength = 64 - index;
  size_t i = 0;
  // The waiting bytes come first in the message, so their block is completed before the rest. With
  // 6 waiting and 200 new bytes, 58 fill the buffer, two blocks are hashed from offsets 58 and
  // 122, and the 14 bytes from offset 186 are kept.
  if (length >= partLength) {
    MD5_memcpy(&buffer[index], input, partLength);
    MD5Transform(state, buffer);
    // Whole blocks are hashed straight from the input.
    for (i = partLength; i + 63 < length; i += 64) MD5Transform(state, &input[i]);
    index = 0;
  }
  // Fewer than 64 bytes remain here. If no block was filled, i is still 0 and the input lands
  // behind the bytes already waiting.
  MD5_memcpy(&buffer[index], &input[i], length - i);
}

void MD5_CTX::MD5Final(unsigned char digest[16]) {
  unsigned char bits[8];
  // Saved before padding, because MD5Update counts the padding too and would spoil the message
  // length.
  Encode(bits, count, 8);
  size_t index = (count[0] >> 3) & 0x3f;
  // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes. With 10 bytes waiting it adds
  // 46; with 60 it adds 60 and runs into an extra block; with exactly 56 it adds a whole 64.
  size_t padLength = index < 56 ? 56 - index : 120 - index;
  MD5Update(PADDING, padLength);
  // These 8 bytes complete the block, so the last transform happens here and state is final before
  // it is encoded.
  MD5Update(bits, 8);
  Encode(digest, state, 16);
  MD5Init();
}

// Does not reset at the start. If the file cannot be opened, earlier input is kept; after a read
// error it is discarded, because part of the file is already mixed in.
int MD5_CTX::GetFileMd5(char* out, const char* path) {
  FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) {
    engine::log("MD5_CTX::GetFileMd5 cannot open %s", path ? path : "(null)");
    return 0;
  }
  std::vector<unsigned char> block(kFileBlock);
  size_t n;
  while ((n = std::fread(block.data(), 1, block.size(), file)) > 0) MD5Update(block.data(), n);
  // fread returns 0 both at the end of the file and on an error, so the stream's flag decides, and
  // it must be read before the stream is closed.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    // A digest of part of the file would look like a valid one.
    engine::log("MD5_CTX::GetFileMd5 read error in %s", path);
    MD5Init();
    return 0;
  }
  unsigned char digest[16];
  MD5Final(digest);
  static const char hex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    // High half first, so the byte 0x3a becomes "3a".
    out[i * 2] = hex[digest[i] >> 4];
    out[i * 2 + 1] = hex[digest[i] & 0x0F];
  }
  out[32] = '\0';
  return 1;
}

void MD5_CTX::MD5Transform(uint32_t st[4], const unsigned char block[64]) {
  uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
  uint32_t x[16];
  Decode(x, block, 64);

  // The first round takes the message words in order.
  MD5_STEP(F, a, b, c, d, x[0], 7, 0xd76aa478);
  MD5_STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756);
  MD5_STEP(F, c, d, a, b, x[2], 17, 0x242070db);
  MD5_STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee);
  MD5_STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf);
  MD5_STEP(F, d, a, b, c, x[5], 12, 0x4787c62a);
  MD5_STEP(F, c, d, a, b, x[6], 17, 0xa8304613);
  MD5_STEP(F, b, c, d, a, x[7], 22, 0xfd469501);
  MD5_STEP(F, a, b, c, d, x[8], 7, 0x698098d8);
  MD5_STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af);
  MD5_STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1);
  MD5_STEP(F, b, c, d, a, x[11], 22, 0x895cd7be);
  MD5_STEP(F, a, b, c, d, x[12], 7, 0x6b901122);
  MD5_STEP(F, d, a, b, c, x[13], 12, 0xfd987193);
  MD5_STEP(F, c, d, a, b, x[14], 17, 0xa679438e);
  MD5_STEP(F, b, c, d, a, x[15], 22, 0x49b40821);

  // From word 1, each step moves on by 5 modulo 16: 1, 6, 11, 0.
  MD5_STEP(G, a, b, c, d, x[1], 5, 0xf61e2562);
  MD5_STEP(G, d, a, b, c, x[6], 9, 0xc040b340);
  MD5_STEP(G, c, d, a, b, x[11], 14, 0x265e5a51);
  MD5_STEP(G, b, c, d, a, x[0], 20, 0xe9b6c7aa);
  MD5_STEP(G, a, b, c, d, x[5], 5, 0xd62f105d);
  MD5_STEP(G, d, a, b, c, x[10], 9, 0x02441453);
  MD5_STEP(G, c, d, a, b, x[15], 14, 0xd8a1e681);
  MD5_STEP(G, b, c, d, a, x[4], 20, 0xe7d3fbc8);
  MD5_STEP(G, a, b, c, d, x[9], 5, 0x21e1cde6);
  MD5_STEP(G, d, a, b, c, x[14], 9, 0xc33707d6);
  MD5_STEP(G, c, d, a, b, x[3], 14, 0xf4d50d87);
  MD5_STEP(G, b, c, d, a, x[8], 20, 0x455a14ed);
  MD5_STEP(G, a, b, c, d, x[13], 5, 0xa9e3e905);
  MD5_STEP(G, d, a, b, c, x[2], 9, 0xfcefa3f8);
  MD5_STEP(G, c, d, a, b, x[7], 14, 0x676f02d9);
  MD5_STEP(G, b, c, d, a, x[12], 20, 0x8d2a4c8a);

  // From word 5, each step moves on by 3 modulo 16.
  MD5_STEP(H, a, b, c, d, x[5], 4, 0xfffa3942);
  MD5_STEP(H, d, a, b, c, x[8], 11, 0x8771f681);
  MD5_STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122);
  MD5_STEP(H, b, c, d, a, x[14], 23, 0xfde5380c);
  MD5_STEP(H, a, b, c, d, x[1], 4, 0xa4beea44);
  MD5_STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9);
  MD5_STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60);
  MD5_STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70);
  MD5_STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6);
  MD5_STEP(H, d, a, b, c, x[0], 11, 0xeaa127fa);
  MD5_STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085);
  MD5_STEP(H, b, c, d, a, x[6], 23, 0x04881d05);
  MD5_STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039);
  MD5_STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5);
  MD5_STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8);
  MD5_STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665);

  // From word 0, each step moves on by 7 modulo 16.
  MD5_STEP(I, a, b, c, d, x[0], 6, 0xf4292244);
  MD5_STEP(I, d, a, b, c, x[7], 10, 0x432aff97);
  MD5_STEP(I, c, d, a, b, x[14], 15, 0xab9423a7);
  MD5_STEP(I, b, c, d, a, x[5], 21, 0xfc93a039);
  MD5_STEP(I, a, b, c, d, x[12], 6, 0x655b59c3);
  MD5_STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92);
  MD5_STEP(I, c, d, a, b, x[10], 15, 0xffeff47d);
  MD5_STEP(I, b, c, d, a, x[1], 21, 0x85845dd1);
  MD5_STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f);
  MD5_STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
  MD5_STEP(I, c, d, a, b, x[6], 15, 0xa3014314);
  MD5_STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1);
  MD5_STEP(I, a, b, c, d, x[4], 6, 0xf7537e82);
  MD5_STEP(I, d, a, b, c, x[11], 10, 0xbd3af235);
  MD5_STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
  MD5_STEP(I, b, c, d, a, x[9], 21, 0xeb86d391);

  // Added to the old values rather than replacing them, which chains this block to those before
  // it.
  st[0] += a;
  st[1] += b;
  st[2] += c;
  st[3] += d;
}

// The lowest byte goes first: 0x67452301 becomes 01 23 45 67.
void MD5_CTX::Encode(unsigned char* output, const uint32_t* input, size_t length) {
  for (size_t i = 0, j = 0; j < length; ++i, j += 4) {
    output[j] = static_cast<unsigned char>(input[i]);
    output[j + 1] = static_cast<unsigned char>(input[i] >> 8);
    output[j + 2] = static_cast<unsigned char>(input[i] >> 16);
    output[j + 3] = static_cast<unsigned char>(input[i] >> 24);
  }
}

void MD5_CTX::Decode(uint32_t* output, const unsigned char* input, size_t length) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The byte order already matches memory here, and copying also copes with input that is not
  // aligned for 32-bit access.
  std::memcpy(output, input, length);
#else
  for (size_t i = 0, j = 0; j < length; ++i, j += 4) {
    output[i] = static_cast<uint32_t>(input[j]) | (static_cast<uint32_t>(input[j + 1]) << 8) |
                (static_cast<uint32_t>(input[j + 2]) << 16) | (static_cast<uint32_t>(input[j + 3]) << 24);
  }
#endif
}

void MD5_CTX::MD5_memcpy(unsigned char* output, const unsigned char* input, size_t length) {
  // The guard matters because memcpy requires valid pointers even for a length of zero.
  if (length) std::memcpy(output, input, length);
}

void MD5_CTX::MD5_memset(unsigned char* output, int value, size_t length) {
  std::memset(output, value, length);
}
