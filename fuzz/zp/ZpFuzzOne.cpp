/*
 * Drives the package library through one input by way of a scratch file. The file is first read
 * member by member, then opened again without file names, and last opened for editing, so the read
 * passes see the input bytes unchanged. The names gathered in the first pass feed the later ones,
 * and each package is closed before the next opening.
 */
#include "fuzz/zp/ZpFuzzOne.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framework/orvane/package/zp/zp.h"

namespace zpfuzz {

namespace {

// Indexes run from 0 until getFileInfo refuses one, which is the only end of the list.
std::vector<std::string> names(zp::IPackage* package) {
  std::vector<std::string> out;
  char name[1100];
  for (uint32_t i = 0; package->getFileInfo(i, name, sizeof name); ++i) out.emplace_back(name);
  return out;
}

// Reads a member whole, in odd-sized pieces, and from its middle, as the engine's callers do.
void readAll(zp::IPackage* package, const std::string& name) {
  zp::IReadFile* file = package->openFile(name.c_str());
  if (file) {
    const uint32_t size = file->size();
    file->availableSize();
    // Claimed sizes are hostile: read at most 1 MiB of a member.
    std::vector<uint8_t> buffer(size < (1u << 20) ? size : (1u << 20));
    file->read(buffer.data(), static_cast<uint32_t>(buffer.size()));
    file->seek(0);
    // At most 64 reads of 777 bytes, so this pass covers no more than 49,728 bytes; a read of 0
    // ends it early.
    for (int i = 0; i < 64 && file->tell() < buffer.size(); ++i) {
      if (file->read(buffer.data(), 777) == 0) break;
    }
    file->seek(size / 2);
    file->read(buffer.data(), static_cast<uint32_t>(buffer.size() / 2));
    package->closeFile(file);
  }
  zp::IReadFile* stored = package->openStoredFile(name.c_str());
  if (stored) {
    uint8_t piece[512];
    stored->read(piece, sizeof piece);
    package->closeFile(stored);
  }
}

}  // namespace

void runOne(const uint8_t* data, size_t size, const std::string& scratch) {
  FILE* f = std::fopen(scratch.c_str(), "wb");
  if (!f) return;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  std::vector<std::string> members;
  // A null package means the bytes were refused; members then stays empty and the later passes do
  // without names.
  if (zp::IPackage* p = zp::open(scratch.c_str(), zp::OPEN_READONLY)) {
    members = names(p);
    for (const std::string& name : members) readAll(p, name);
    zp::close(p);
  }
  if (zp::IPackage* p = zp::open(scratch.c_str(), zp::OPEN_READONLY | zp::OPEN_NO_FILENAME)) {
    for (const std::string& name : members) p->hasFile(name.c_str());
    zp::close(p);
  }
  if (zp::IPackage* p = zp::open(scratch.c_str(), 0)) {
    if (!members.empty()) p->removeFile(members.front().c_str());
    if (zp::IWriteFile* w = p->createFile("fuzz/new.bin", 16, 16)) {
      // An input shorter than 16 bytes is written at its own length, so data is not read past its
      // end.
      w->write(data, size < 16 ? static_cast<uint32_t>(size) : 16);
      p->closeFile(w);
    }
    p->flush();
    p->defrag(nullptr, nullptr);
    zp::close(p);
    // Reopened to read back what the edits and the defragmentation left on disk.
    if (zp::IPackage* again = zp::open(scratch.c_str(), zp::OPEN_READONLY)) {
      for (const std::string& name : names(again)) readAll(again, name);
      zp::close(again);
    }
  }

  uint8_t* out = nullptr;
  uint32_t outLength = 0;
  zp::uncompressMemoryWithHint(data, static_cast<uint32_t>(size), &out, &outLength, 0, 1u << 20);
  // If the call sets no buffer, out is still null and free does nothing.
  std::free(out);
}

}  // namespace zpfuzz
