// Helpers of the package tests: file bytes, generated contents, and packages whose tables are written
// directly (so very large or deliberately damaged packages cost no member-by-member work).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/orvane/package/zp/zp.h"
#include "tests/support/TempDir.h"

namespace zptest {

using Bytes = std::vector<uint8_t>;

Bytes readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const Bytes& bytes);
// Writes at an offset without truncating; the skipped range stays a hole.
void writeAt(const std::string& path, uint64_t offset, const Bytes& bytes);
bool fileExists(const std::string& path);

// Deterministic contents: text-like (compresses well) or noise (does not compress).
Bytes textBytes(size_t size, uint32_t seed);
Bytes noiseBytes(size_t size, uint32_t seed);

// The whole content of a member, in one read or in pieces of `piece` bytes; false when any read fails.
bool readMember(zp::IPackage* package, const char* name, Bytes& out, uint32_t piece = 0);

// addFile of the given bytes (through a scratch disk file).
bool addBytes(zp::IPackage* package, const kvtest::TempDir& dir, const std::string& name, const Bytes& bytes,
              uint32_t flags, uint32_t chunkSize = 0);

// "m000042": distinct, equally long names whose hashes never collide.
std::string numberedName(uint32_t i);

// A member as the raw writer lays it out.
struct RawMember {
  std::string name;
  uint64_t offset = 0;
  Bytes stored;
  uint32_t storedSize = 0;  // 0: stored.size()
  uint32_t contentSize = 0;
  uint32_t flags = 0;
  uint32_t chunkSize = 0;
  uint32_t availableSize = 0;  // 0: the stored size
};

struct RawLayout {
  uint32_t chunkSize = 4096;
  uint32_t version = 0x33303330;
  uint64_t tableOffset = 0;  // 0: right after the last member
  bool compressTables = false;
  std::vector<RawMember> members;
};

// Writes the header, each member's stored bytes and the tables; returns the name table's end.
uint64_t writeRawPackage(const std::string& path, const RawLayout& layout);

// The stored form of a compressed member as a writer would produce it (chunk table, zlib chunks), made
// with zlib at `level`.
Bytes compressMember(const Bytes& content, uint32_t chunkSize, int level = -1);
// A compressed member's content decoded from its stored bytes with zlib alone; false when zlib refuses it.
bool zlibMemberContent(const Bytes& stored, uint32_t contentSize, uint32_t chunkSize, Bytes& out);

}  // namespace zptest
