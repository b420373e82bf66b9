/*
 * Makes, writes and takes apart package files for tests, partly through the package interface and
 * partly byte by byte. Content can pass through compressMember into its stored form, which
 * writeRawPackage lays into a file with hand-built tables and header; zlibMemberContent decodes
 * that chunked form without the package interface. Integers are laid down least significant byte
 * first. Failing to open a file for writing throws, while the readers answer with empty bytes or
 * false.
 */
#include "tests/zp/ZpFixtures.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace zptest {

namespace {

void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void put64(Bytes& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// compressBound gives the worst-case length, so the output fits; compress2 then turns size from
// capacity into the real length, which the resize keeps.
Bytes deflated(const Bytes& raw, int level = Z_DEFAULT_COMPRESSION) {
  uLongf size = compressBound(raw.size());
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), raw.size(), level) != Z_OK) throw std::runtime_error("compress");
  out.resize(size);
  return out;
}

uint64_t hashOf(const std::string& name) { return zp::stringHash(name.c_str()); }

uint32_t get32(const Bytes& b, size_t at) {
  // The top byte is widened before its shift because a value of 128 or more would overflow int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Appends the zlib stream stored[from, to) decoded to exactly contentSize bytes.
bool zlibInflate(const Bytes& stored, size_t from, size_t to, size_t contentSize, Bytes& out) {
  Bytes content(contentSize);
  uLongf produced = contentSize;
  // A longer stream makes uncompress fail and a shorter one shows in produced; out is touched only
  // after both checks.
  if (uncompress(content.data(), &produced, stored.data() + from, to - from) != Z_OK || produced != contentSize) {
    return false;
  }
  out.insert(out.end(), content.begin(), content.end());
  return true;
}

}  // namespace

Bytes readFileBytes(const std::string& path) {
  Bytes out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return out;
}

void writeFileBytes(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("open " + path);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void writeAt(const std::string& path, uint64_t offset, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "r+b");
  // The first mode keeps the bytes around the written range but needs an existing file, hence the
  // second, which creates it.
  if (!f) f = std::fopen(path.c_str(), "w+b");
  if (!f) throw std::runtime_error("open " + path);
  fseeko(f, static_cast<off_t>(offset), SEEK_SET);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

Bytes textBytes(size_t size, uint32_t seed) {
  static const char* const words[] = {"local ", "function ", "end\n", "return ", "self.", "nil ", "then ", "= "};
  Bytes out;
  out.reserve(size);
  uint32_t x = seed * 2654435761u + 1;
  while (out.size() < size) {
    x = x * 1103515245u + 12345u;
    const char* w = words[(x >> 16) % 8];
    for (const char* p = w; *p && out.size() < size; ++p) out.push_back(static_cast<uint8_t>(*p));
  }
  return out;
}

Bytes noiseBytes(size_t size, uint32_t seed) {
  Bytes out(size);
  // Adding 7 keeps the state nonzero for seed 0; the xor shifts would turn zero into zero for
  // ever.
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 7;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    out[i] = static_cast<uint8_t>(x);
  }
  return out;
}

// Piece 0 reads the member in one call; otherwise 10 bytes with piece 4 are read as 4, 4 and 2. A
// short read gives false but leaves out at full size.
bool readMember(zp::IPackage* package, const char* name, Bytes& out, uint32_t piece) {
  zp::IReadFile* file = package->openFile(name);
  if (!file) return false;
  out.assign(file->size(), 0);
  bool ok = true;
  if (piece == 0) {
    ok = file->read(out.data(), file->size()) == file->size();
  } else {
    for (uint32_t pos = 0; pos < out.size() && ok;) {
      const uint32_t want = std::min<uint32_t>(piece, static_cast<uint32_t>(out.size()) - pos);
      ok = file->read(out.data() + pos, want) == want;
      pos += want;
    }
  }
  package->closeFile(file);
  return ok;
}

bool addBytes(zp::IPackage* package, const kvtest::TempDir& dir, const std::string& name, const Bytes& bytes,
              uint32_t flags, uint32_t chunkSize) {
  // addFile takes a path, so the bytes go through one scratch file that the next call with the
  // same dir overwrites.
  const std::string source = dir.file("source.bin");
  writeFileBytes(source, bytes);
  return package->addFile(name.c_str(), source.c_str(), static_cast<uint32_t>(bytes.size()), flags, nullptr,
                          nullptr, chunkSize);
}

std::string numberedName(uint32_t i) {
  char name[16];
  std::snprintf(name, sizeof name, "m%06u", i);
  return name;
}

// Content over one chunk becomes a table of 32-bit offsets, counted from the start of the result,
// then the chunks: 10 bytes in chunks of 4 give 3 offsets, the first being 12. Content within one
// chunk is a bare zlib stream. chunkSize must not be 0.
Bytes compressMember(const Bytes& content, uint32_t chunkSize, int level) {
  const size_t count = (content.size() + chunkSize - 1) / chunkSize;
  if (count <= 1) return deflated(content, level);
  Bytes out(4 * count);
  for (size_t i = 0; i < count; ++i) {
    put32(out, 4 * i, static_cast<uint32_t>(out.size()));
    const size_t begin = i * chunkSize;
    const size_t end = std::min(content.size(), begin + chunkSize);
    Bytes chunk(content.begin() + begin, content.begin() + end);
    Bytes packed = deflated(chunk, level);
    // A chunk stays raw unless packing makes it strictly smaller, since zlibMemberContent takes a
    // stored length equal to the content length as raw.
    const Bytes& use = packed.size() < chunk.size() ? packed : chunk;
    out.insert(out.end(), use.begin(), use.end());
  }
  return out;
}

bool zlibMemberContent(const Bytes& stored, uint32_t contentSize, uint32_t chunkSize, Bytes& out) {
  out.clear();
  // An empty member stores nothing, compressed or not.
  if (contentSize == 0) return stored.empty();
  const size_t count = (static_cast<size_t>(contentSize) + chunkSize - 1) / chunkSize;
  if (count <= 1) return zlibInflate(stored, 0, stored.size(), contentSize, out);
  if (stored.size() < 4 * count) return false;
  for (size_t i = 0; i < count; ++i) {
    const size_t from = get32(stored, 4 * i);
    const size_t to = i + 1 < count ? get32(stored, 4 * (i + 1)) : stored.size();
    const size_t length = i + 1 < count ? chunkSize : contentSize - (count - 1) * chunkSize;
    // Checked before the lengths are subtracted, as from past to would wrap to a huge size.
    if (from > to || to > stored.size()) return false;
    if (to - from == length) {
      out.insert(out.end(), stored.begin() + from, stored.begin() + to);
    } else if (!zlibInflate(stored, from, to, length, out)) {
      return false;
    }
  }
  return true;
}

// Zero in storedSize, availableSize or tableOffset means the value is derived; anything else is
// written as given, even if it contradicts the bytes. Returns the offset just past the name table.
uint64_t writeRawPackage(const std::string& path, const RawLayout& layout) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("open " + path);
  uint64_t dataEnd = 68;
  Bytes entries(48 * layout.members.size());
  std::string names;
  for (size_t i = 0; i < layout.members.size(); ++i) {
    const RawMember& m = layout.members[i];
    const uint32_t stored = m.storedSize ? m.storedSize : static_cast<uint32_t>(m.stored.size());
    if (!m.stored.empty()) {
      fseeko(f, static_cast<off_t>(m.offset), SEEK_SET);
      std::fwrite(m.stored.data(), 1, m.stored.size(), f);
    }
    // The claimed size counts here, so a member at 68 claiming 10 bytes pushes the derived table
    // offset to at least 78.
    dataEnd = std::max(dataEnd, m.offset + stored);
    const size_t at = 48 * i;
    put64(entries, at, m.offset);
    // Entries carry only the name's hash; the names themselves go into a newline-ended list in the
    // same order.
    put64(entries, at + 8, hashOf(m.name));
    put32(entries, at + 16, stored);
    put32(entries, at + 20, m.contentSize);
    put32(entries, at + 24, m.flags);
    put32(entries, at + 28, m.chunkSize);
    put32(entries, at + 40, m.availableSize ? m.availableSize : stored);
    names += m.name;
    names += '\n';
  }
  const Bytes nameBytes(names.begin(), names.end());
  const Bytes storedEntries = layout.compressTables ? deflated(entries) : entries;
  const Bytes storedNames = layout.compressTables ? deflated(nameBytes) : nameBytes;
  const uint64_t tables = layout.tableOffset ? layout.tableOffset : dataEnd;
  fseeko(f, static_cast<off_t>(tables), SEEK_SET);
  std::fwrite(storedEntries.data(), 1, storedEntries.size(), f);
  std::fwrite(storedNames.data(), 1, storedNames.size(), f);
  // The header is filled last, once table offsets and stored sizes are known; fields not set below
  // stay zero.
  Bytes header(68, 0);
  put32(header, 0, 0x5A504B5A);
  put32(header, 4, layout.version);
  put32(header, 8, 68);
  put32(header, 12, static_cast<uint32_t>(layout.members.size()));
  put64(header, 16, tables);
  put64(header, 24, tables + storedEntries.size());
  put32(header, 32, static_cast<uint32_t>(storedEntries.size()));
  put32(header, 36, static_cast<uint32_t>(storedNames.size()));
  put32(header, 40, static_cast<uint32_t>(nameBytes.size()));
  put32(header, 44, layout.chunkSize);
  put32(header, 52, 48);
  fseeko(f, 0, SEEK_SET);
  std::fwrite(header.data(), 1, header.size(), f);
  std::fclose(f);
  return tables + storedEntries.size() + storedNames.size();
}

}  // namespace zptest
