// MD5 message digest (RFC 1321), used to check downloaded packages against their published digest.
// Self-contained; GetFileMd5 reads the file in blocks, so memory stays constant for any size.
#pragma once

#include <cstddef>
#include <cstdint>

class MD5_CTX {
 public:
  MD5_CTX();
  virtual ~MD5_CTX();

  void MD5Init();
  void MD5Update(const unsigned char* input, size_t length);
  // Writes the 16-byte digest, then starts over, so the object is ready for the next message.
  void MD5Final(unsigned char digest[16]);
  // The digest of everything fed so far plus the file, as 32 lower-case hex digits and a zero
  // byte into out (33 bytes). 1 on success; 0, with out untouched, when the file cannot be read.
  int GetFileMd5(char* out, const char* path);

  static void MD5Transform(uint32_t state[4], const unsigned char block[64]);
  // Little-endian conversion between words and bytes; length in bytes, a multiple of 4.
  static void Encode(unsigned char* output, const uint32_t* input, size_t length);
  static void Decode(uint32_t* output, const unsigned char* input, size_t length);
  static void MD5_memcpy(unsigned char* output, const unsigned char* input, size_t length);
  static void MD5_memset(unsigned char* output, int value, size_t length);

  uint32_t state[4];
  // Bits hashed so far, low word first.
  uint32_t count[2];
  unsigned char buffer[64];
  unsigned char PADDING[64];
};
