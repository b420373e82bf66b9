/*
 * Reads, edits and compacts a single-file archive: a fixed header, member data, and an entry table
 * and name table that the header locates. Loading fills parallel arrays of entries, user data and
 * (when asked for) names that share one index, plus a hash table from name hash to that index.
 * Additions reserve a range first and then write bytes into it. Removal and replacement only set
 * FILE_DELETE; flush later drops those entries and writes the tables, then the header. Reads and
 * writes share one stdio stream whose position is tracked, and defrag needs a flushed package.
 */
#include "framework/orvane/package/zp/Package.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "framework/orvane/package/zp/CompressedFile.h"
#include "framework/orvane/package/zp/Deflate.h"
#include "framework/orvane/package/zp/File.h"
#include "framework/orvane/package/zp/WriteFile.h"

namespace zp {

namespace {

// Caps the table at 1048576 slots. With four slots per entry that allows 262144 entries, the same
// count load accepts.
constexpr uint32_t kMaxHashBits = 20;
// In bytes: the length past which defrag starts a new run, and the largest piece copyRange moves
// at once.
constexpr uint64_t kDefragRunLimit = 1048576;

// Low byte first whatever the host's byte order, so 0x01020304 is stored as 04 03 02 01.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
  // The top byte is widened to unsigned before the shift, because a byte of 128 or more shifted by
  // 24 would not fit a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t get64(const uint8_t* p) { return get32(p) | (static_cast<uint64_t>(get32(p + 4)) << 32); }

// Fixed offsets that fill the 48 bytes of kEntryBaseSize. decodeEntry must use the same ones, and
// user data starts right after them.
void encodeEntry(const FileEntry& e, uint8_t* p) {
  put64(p, e.dataOffset);
  put64(p + 8, e.nameHash);
  put32(p + 16, e.storedSize);
  put32(p + 20, e.contentSize);
  put32(p + 24, e.flags);
  put32(p + 28, e.chunkSize);
  put64(p + 32, e.contentHash);
  put32(p + 40, e.availableSize);
  put32(p + 44, e.reserved);
}

FileEntry decodeEntry(const uint8_t* p) {
  FileEntry e;
  e.dataOffset = get64(p);
  e.nameHash = get64(p + 8);
  e.storedSize = get32(p + 16);
  e.contentSize = get32(p + 20);
  e.flags = get32(p + 24);
  e.chunkSize = get32(p + 28);
  e.contentHash = get64(p + 32);
  e.availableSize = get32(p + 40);
  e.reserved = get32(p + 44);
  return e;
}

bool isLive(const FileEntry& e) { return (e.flags & FILE_DELETE) == 0; }

// Each output is optional; a null pointer skips that value.
void reportEntry(const FileEntry& e, uint32_t* fileSize, uint32_t* packSize, uint32_t* flag, uint32_t* availableSize,
                 uint64_t* contentHash) {
  if (fileSize) *fileSize = e.contentSize;
  if (packSize) *packSize = e.storedSize;
  if (flag) *flag = e.flags;
  if (availableSize) *availableSize = e.availableSize;
  if (contentHash) *contentHash = e.contentHash;
}

// The stored form of a table: compressed when that makes it smaller, raw otherwise.
std::vector<uint8_t> storedForm(const std::vector<uint8_t>& raw) {
  // The buffer is no larger than the input, so a stream that would grow makes deflateZlib return 0
  // and the raw bytes are kept.
  std::vector<uint8_t> packed(raw.size());
  const size_t packedSize =
      raw.empty() ? 0 : deflateZlib(raw.data(), raw.size(), packed.data(), packed.size(), kTableLevel);
  // Strictly smaller matters: readTable takes equal stored and full sizes to mean a raw table, so
  // a compressed one of equal length would be misread.
  if (packedSize > 0 && packedSize < raw.size()) {
    packed.resize(packedSize);
    return packed;
  }
  return raw;
}

}  // namespace

// Field offsets here and in decodeHeader have to change together, since they define the layout on
// disk.
void encodeHeader(const PackageHeader& h, uint8_t out[kHeaderSize]) {
  put32(out, h.sign);
  put32(out + 4, h.version);
  put32(out + 8, h.headerSize);
  put32(out + 12, h.fileCount);
  put64(out + 16, h.entryTableOffset);
  put64(out + 24, h.nameTableOffset);
  put32(out + 32, h.entryTableStoredSize);
  put32(out + 36, h.nameTableStoredSize);
  put32(out + 40, h.nameTableSize);
  put32(out + 44, h.chunkSize);
  put32(out + 48, h.flags);
  put32(out + 52, h.entrySize);
  put32(out + 56, h.subVersion);
  put32(out + 60, h.oldSubVersion);
  put32(out + 64, h.mainVersion);
}

PackageHeader decodeHeader(const uint8_t in[kHeaderSize]) {
  PackageHeader h;
  h.sign = get32(in);
  h.version = get32(in + 4);
  h.headerSize = get32(in + 8);
  h.fileCount = get32(in + 12);
  h.entryTableOffset = get64(in + 16);
  h.nameTableOffset = get64(in + 24);
  h.entryTableStoredSize = get32(in + 32);
  h.nameTableStoredSize = get32(in + 36);
  h.nameTableSize = get32(in + 40);
  h.chunkSize = get32(in + 44);
  h.flags = get32(in + 48);
  h.entrySize = get32(in + 52);
  h.subVersion = get32(in + 56);
  h.oldSubVersion = get32(in + 60);
  h.mainVersion = get32(in + 64);
  return h;
}

// Failure is shown by a null stream_, not by an exception. After a failed load the stream is
// closed here, so the destructor has nothing to flush.
Package::Package(const char* filename, bool readonly, bool readFilename, bool streaming)
    : filename_(filename), readonly_(readonly), streaming_(streaming) {
  stream_ = openStream(readonly ? "rb" : "r+b");
  if (!stream_) {
    logError("zp: %s: cannot open", filename);
    return;
  }
  if (!load(readFilename)) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
}

Package::~Package() {
  if (!stream_) return;
  flush();
  std::fclose(stream_);
}

// Validates the header, then builds the arrays and hash table from the stored tables. Any false
// return makes the constructor close the stream.
bool Package::load(bool readFilename) {
  const char* name = filename_.c_str();
  if (fseeko(stream_, 0, SEEK_END) != 0) return false;
  const off_t length = ftello(stream_);
  if (length < static_cast<off_t>(kHeaderSize)) {
    logError("zp: %s: shorter than a package header", name);
    return false;
  }
  fileLength_ = static_cast<uint64_t>(length);
  uint8_t bytes[kHeaderSize];
  if (!readAt(0, bytes, kHeaderSize)) return false;
  header_ = decodeHeader(bytes);
  const PackageHeader& h = header_;
  // Every check is written so that no sum can wrap around.
  const char* fault = nullptr;
  // The order of the tests matters. The name table test adds the entry table's offset and stored
  // size, which the test before it has already held within the file. Sizes are compared with the
  // room left: in a file of 1200 bytes, a table at 1000 may store at most 200.
  if (h.sign != kPackageSign || h.headerSize != kHeaderSize) {
    fault = "not a package (sign or header size)";
  } else if (h.entryTableOffset < kHeaderSize || h.entryTableOffset > fileLength_ ||
             h.entryTableStoredSize > fileLength_ - h.entryTableOffset) {
    fault = "entry table outside the file";
  } else if (h.nameTableOffset < h.entryTableOffset + h.entryTableStoredSize || h.nameTableOffset > fileLength_ ||
             h.nameTableStoredSize > fileLength_ - h.nameTableOffset) {
    fault = "name table outside the file";
  } else if (h.chunkSize < kMinChunkSize) {
    fault = "chunk size below 4096";
  } else if (!readonly_ && h.version != kPackageVersion) {
    // Only writers insist on the version; a read-only open accepts another one as long as the
    // remaining checks hold.
    fault = "unknown version for writing";
  } else if (h.entrySize != 0 && h.entrySize < kEntryBaseSize) {
    fault = "entry size below 48";
  } else if (h.entrySize > kEntryBaseSize + kMaxFileUserDataSize) {
    fault = "entry size above 48 + 65536";
  } else if (h.fileCount > kMaxFileCount) {
    fault = "more than 262144 members";
  }
  if (fault) {
    logError("zp: %s: %s", name, fault);
    return false;
  }
  // An entry size of 0 means records without user data, so the stride is the base 48 bytes.
  entrySize_ = h.entrySize == 0 ? kEntryBaseSize : h.entrySize;
  packageEnd_ = h.nameTableOffset + h.nameTableStoredSize;

  if (h.fileCount > 0) {
    std::vector<uint8_t> raw;
    // The product needs 64 bits: 262144 records of 65584 bytes come to 17192452096.
    if (!readTable(h.entryTableOffset, h.entryTableStoredSize, static_cast<uint64_t>(h.fileCount) * entrySize_, raw)) {
      logError("zp: %s: damaged entry table", name);
      return false;
    }
    loadEntries(raw);
  }
  // Names are read on request only. Lookups by name work without them because they go through the
  // hashes in the entries.
  if (readFilename && h.fileCount > 0) {
    std::vector<uint8_t> text;
    if (h.nameTableStoredSize == 0 || !readTable(h.nameTableOffset, h.nameTableStoredSize, h.nameTableSize, text) ||
        !loadNames(text)) {
      logError("zp: %s: damaged name table", name);
      return false;
    }
  }
  if (!buildHashTable()) {
    logError("zp: %s: two members share a name hash", name);
    return false;
  }
  return true;
}

// Fills out with exactly size bytes. Equal sizes mark a raw table, and anything else is inflated.
bool Package::readTable(uint64_t offset, uint32_t storedSize, uint64_t size, std::vector<uint8_t>& out) {
  if (storedSize == size) {
    out.resize(size);
    return readAt(offset, out.data(), storedSize);
  }
  // Tested before out is resized, so an implausible size in the header costs no allocation. A
  // stored size of 0 with a non-zero full size fails here too.
  if (size > storedSize * kMaxInflateRatio) return false;
  std::vector<uint8_t> stored(storedSize);
  if (!readAt(offset, stored.data(), storedSize)) return false;
  out.resize(size);
  // With no length output, inflateZlib accepts only a stream that fills size bytes exactly.
  return inflateZlib(stored.data(), storedSize, out.data(), size, nullptr) == InflateResult::ok;
}

// Needs raw to hold fileCount * entrySize_ bytes, which readTable has ensured. Each record is
// split in two: the base fields go to entries_, the rest to the same index in userData_.
void Package::loadEntries(const std::vector<uint8_t>& raw) {
  const uint32_t count = header_.fileCount;
  const uint32_t userSize = entrySize_ - kEntryBaseSize;
  entries_.resize(count);
  userData_.resize(static_cast<size_t>(count) * userSize);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = raw.data() + static_cast<size_t>(i) * entrySize_;
    entries_[i] = decodeEntry(p);
    if (userSize) std::memcpy(&userData_[static_cast<size_t>(i) * userSize], p + kEntryBaseSize, userSize);
  }
}

// Line i names entry i. Text after the last line needed is ignored.
bool Package::loadNames(const std::vector<uint8_t>& text) {
  const char* p = reinterpret_cast<const char*>(text.data());
  const char* end = p + text.size();
  names_.reserve(header_.fileCount);
  for (uint32_t i = 0; i < header_.fileCount; ++i) {
    // When the text runs out, p equals end, the search length is 0 and memchr returns null.
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', end - p));
    // Too few lines or an overlong name would shift every following name onto the wrong member.
    if (!lineEnd || lineEnd - p > static_cast<ptrdiff_t>(kMaxNameLength)) {
      names_.clear();
      return false;
    }
    names_.emplace_back(p, lineEnd);
    p = lineEnd + 1;
  }
  return true;
}

// Rebuilds the open-addressed table from entries_. It fails when there are too many entries or two
// live ones share a hash.
bool Package::buildHashTable() {
  // At least four slots per entry, rounded up to a power of two and never below 256: 100 entries
  // need 400, which gives 512 slots and 9 bits. The power of two lets a mask replace a division.
  const uint64_t needed = 4ull * entries_.size();
  if (needed > (1ull << kMaxHashBits)) return false;
  uint32_t bits = 8;
  while ((1ull << bits) < needed) ++bits;
  const uint32_t mask = (1u << bits) - 1;
  // Built aside, so a failed build leaves the current table (and every member in it) findable.
  std::vector<int32_t> table(1u << bits, -1);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const FileEntry& e = entries_[i];
    uint32_t slot = static_cast<uint32_t>(e.nameHash) & mask;
    // No probe limit is needed, because at least three quarters of the slots stay empty and the
    // walk must reach one.
    while (table[slot] != -1) {
      if (entries_[table[slot]].nameHash == e.nameHash && isLive(e)) return false;
      slot = (slot + 1) & mask;
    }
    // Deleted entries get no slot, so a rebuild also clears out those that removals left in the
    // table.
    if (isLive(e)) table[slot] = static_cast<int32_t>(i);
  }
  hashTable_.swap(table);
  hashBits_ = bits;
  hashMask_ = mask;
  return true;
}

// The entry at index must already be in entries_. Returns false on a live entry with the same hash
// or when the table cannot grow.
bool Package::insertHash(int index) {
  // A table of 256 slots serves 64 entries; the 65th needs 260, so everything is rebuilt at 512.
  // The rebuild covers the new entry as well, since it walks all of entries_.
  if (4ull * entries_.size() > hashTable_.size()) return buildHashTable();
  const uint64_t hash = entries_[index].nameHash;
  uint32_t slot = static_cast<uint32_t>(hash) & hashMask_;
  for (size_t probes = 0; probes < hashTable_.size(); ++probes) {
    const int32_t current = hashTable_[slot];
    // A deleted entry with the same hash gives its slot to the newcomer. One with another hash is
    // stepped over and not emptied, because entries further along the probe chain would become
    // unreachable.
    if (current == -1 || (entries_[current].nameHash == hash && !isLive(entries_[current]))) {
      hashTable_[slot] = index;
      return true;
    }
    if (entries_[current].nameHash == hash) return false;
    slot = (slot + 1) & hashMask_;
  }
  return false;
}

// May return a deleted entry, since removal leaves the slot in place; callers have to check isLive
// or go through findLive.
int Package::findEntry(uint64_t nameHash) const {
  // The table is empty until a load has succeeded, and masking into it would read out of bounds.
  if (hashTable_.empty()) return -1;
  uint32_t slot = static_cast<uint32_t>(nameHash) & hashMask_;
  for (size_t probes = 0; probes < hashTable_.size(); ++probes) {
    const int32_t current = hashTable_[slot];
    if (current == -1) return -1;
    if (entries_[current].nameHash == nameHash) return current;
    slot = (slot + 1) & hashMask_;
  }
  return -1;
}

int Package::findLive(const char* filename) const {
  const int index = findEntry(stringHash(filename));
  return index >= 0 && isLive(entries_[index]) ? index : -1;
}

// The limit includes packageEnd_ because a reserved range may reach past the bytes written so far.
// Subtracting from the limit keeps a huge offset or size from wrapping: with limit 1000 and offset
// 900, a size up to 100 passes.
bool Package::regionInFile(uint64_t offset, uint64_t size) const {
  const uint64_t limit = std::max(fileLength_, packageEnd_);
  return offset <= limit && size <= limit - offset;
}

bool Package::hasFile(const char* filename) { return findLive(filename) >= 0; }

// The returned reader belongs to the caller, who hands it to closeFile. It keeps a pointer to this
// package, so the package must outlive it.
IReadFile* Package::openFile(const char* filename) {
  const int index = findLive(filename);
  if (index < 0) return nullptr;
  const FileEntry& e = entries_[index];
  if (!regionInFile(e.dataOffset, e.storedSize)) {
    logError("zp: %s: member %s lies outside the file", filename_.c_str(), filename);
    return nullptr;
  }
  if ((e.flags & FILE_COMPRESS) == 0) return new File(this, e.dataOffset, e.storedSize, e.flags, e.availableSize);
  // An entry's chunk size of 0 falls back to the header's.
  const uint32_t chunk = e.chunkSize ? e.chunkSize : header_.chunkSize;
  CompressedFile* file =
      new CompressedFile(this, e.dataOffset, e.storedSize, e.contentSize, chunk, e.flags, e.availableSize);
  if (!file->init()) {
    logError("zp: %s: member %s has an unusable chunk table", filename_.c_str(), filename);
    delete file;
    return nullptr;
  }
  return file;
}

IReadFile* Package::openStoredFile(const char* filename) {
  const int index = findLive(filename);
  if (index < 0) return nullptr;
  const FileEntry& e = entries_[index];
  if (!regionInFile(e.dataOffset, e.storedSize)) {
    logError("zp: %s: member %s lies outside the file", filename_.c_str(), filename);
    return nullptr;
  }
  // Compressed members get the plain reader too: its size is the stored size, while its flag still
  // includes FILE_COMPRESS.
  return new File(this, e.dataOffset, e.storedSize, e.flags, e.availableSize);
}

bool Package::getFileEntry(const char* filename, FileEntry* entry) {
  const int index = findLive(filename);
  if (index < 0) return false;
  *entry = entries_[index];
  // Fills in the effective chunk size in the caller's copy; the stored entry keeps its 0.
  if ((entry->flags & FILE_COMPRESS) && entry->chunkSize == 0) entry->chunkSize = header_.chunkSize;
  return true;
}

void Package::closeFile(IReadFile* file) { delete file; }

void Package::closeFile(IWriteFile* file) { delete file; }

// Walks by raw index, so entries marked deleted are reported too, with FILE_DELETE in their flags.
bool Package::getFileInfo(uint32_t index, char* filenameBuffer, uint32_t filenameBufferSize, uint32_t* fileSize,
                          uint32_t* packSize, uint32_t* flag, uint32_t* availableSize, uint64_t* contentHash) {
  // Bounded by the names, so a package opened without reading them reports nothing by index.
  if (index >= names_.size()) return false;
  if (filenameBuffer && filenameBufferSize > 0) {
    // A longer name is cut to fit: a buffer of 8 takes 7 characters and the terminator.
    const size_t n = std::min<size_t>(names_[index].size(), filenameBufferSize - 1);
    std::memcpy(filenameBuffer, names_[index].data(), n);
    filenameBuffer[n] = '\0';
  }
  reportEntry(entries_[index], fileSize, packSize, flag, availableSize, contentHash);
  return true;
}

bool Package::getFileInfo(const char* filename, uint32_t* fileSize, uint32_t* packSize, uint32_t* flag,
                          uint32_t* availableSize, uint64_t* contentHash) {
  const int index = findLive(filename);
  if (index < 0) return false;
  reportEntry(entries_[index], fileSize, packSize, flag, availableSize, contentHash);
  return true;
}

// Chooses where a member's bytes go and adds its entry, name and zeroed user data at one index.
// Returns that index; the caller still has to put it in the hash table. An insertion shifts later
// entries, so indexes held from before the call may be stale.
int Package::placeEntry(const FileEntry& entry, const std::string& name) {
  const uint64_t need = entry.storedSize;
  const uint64_t tablesEnd = header_.nameTableOffset + header_.nameTableStoredSize;
  const uint32_t userSize = entrySize_ - kEntryBaseSize;
  uint64_t lastEnd = kHeaderSize;
  // First fit over the gaps between entries. Deleted entries still count as occupied, so their
  // bytes are not handed out until they are dropped from entries_. Append-only packages skip the
  // search.
  for (size_t i = 0; !appendOnly_ && i < entries_.size(); ++i) {
    const FileEntry& e = entries_[i];
    // With one member ending at 1500 and the next at 2000, a need of 400 ends at 1900 and fits.
    // The second half keeps the range clear of the current tables, which the header on disk still
    // uses.
    if (lastEnd + need <= e.dataOffset && (lastEnd + need <= header_.entryTableOffset || lastEnd >= tablesEnd)) {
      // Entries from i onwards move up by one, so slots that name them must follow. Empty slots
      // hold -1 and are left alone.
      for (int32_t& slot : hashTable_) {
        if (slot >= static_cast<int32_t>(i)) ++slot;
      }
      entries_.insert(entries_.begin() + i, entry);
      entries_[i].dataOffset = lastEnd;
      userData_.insert(userData_.begin() + i * userSize, userSize, 0);
      names_.insert(names_.begin() + i, name);
      return static_cast<int>(i);
    }
    // max() keeps a damaged, unordered table from steering a new member onto an existing one.
    lastEnd = std::max(lastEnd, e.dataOffset + e.storedSize);
  }
  FileEntry placed = entry;
  if (appendOnly_) {
    // Starts past both the reserved end and the last byte of the file, so nothing already there is
    // overwritten.
    placed.dataOffset = std::max(packageEnd_, fileLength_);
    packageEnd_ = placed.dataOffset + need;
  } else if (header_.fileCount == 0 || lastEnd + need < header_.entryTableOffset) {
    placed.dataOffset = lastEnd;
    packageEnd_ = std::max(packageEnd_, lastEnd + need);
  } else {
    // No room before the tables: the member goes after everything reserved so far, and the tables
    // stay intact.
    placed.dataOffset = packageEnd_;
    packageEnd_ += need;
  }
  entries_.push_back(placed);
  userData_.insert(userData_.end(), userSize, 0);
  names_.push_back(name);
  return static_cast<int>(entries_.size() - 1);
}

// Adds an entry, replacing a live one of the same name. On success *replaced gets the old entry's
// index, or -1, which abandonEntry needs to undo the step.
int Package::newEntry(const FileEntry& entry, const char* filename, int* replaced) {
  int previous = findLive(filename);
  // Must come before insertHash, which takes over a slot of equal hash only when its entry is
  // deleted.
  if (previous >= 0) entries_[previous].flags |= FILE_DELETE;
  const int index = placeEntry(entry, filename);
  // A gap insertion at or before the old entry pushed it up by one: previous 5 with an insertion
  // at 3 becomes 6.
  if (previous >= index) ++previous;
  if (!insertHash(index)) {
    entries_[index].flags |= FILE_DELETE;
    if (previous >= 0) {
      // Brings the old member back; the rebuild then drops the failed entry, which stays in
      // entries_ as deleted.
      entries_[previous].flags &= ~FILE_DELETE;
      buildHashTable();
    }
    logError("zp: %s: the name hash of %s clashes with another member", filename_.c_str(), filename);
    return -1;
  }
  if (replaced) *replaced = previous;
  return index;
}

// Undoes newEntry. The rebuild is required because the name's slot now points at the abandoned
// entry and has to lead back to the restored one. Both indexes must come from that newEntry call,
// with no other insertion or flush in between.
void Package::abandonEntry(int index, int replaced) {
  entries_[index].flags |= FILE_DELETE;
  if (replaced >= 0) entries_[replaced].flags &= ~FILE_DELETE;
  buildHashTable();
}

// Reserves packSize bytes and returns a writer for them. The member is live at once, though its
// availableSize is 0. Returns null for a read-only package or when no entry can be added.
IWriteFile* Package::createFile(const char* filename, uint32_t fileSize, uint32_t packSize, uint32_t chunkSize,
                                uint32_t flag, uint64_t contentHash) {
  if (readonly_) return nullptr;
  markDirty();
  FileEntry e;
  e.nameHash = stringHash(filename);
  e.storedSize = packSize;
  e.contentSize = fileSize;
  e.flags = flag;
  e.chunkSize = (flag & FILE_COMPRESS) ? chunkSize : 0;
  e.contentHash = contentHash;
  const int index = newEntry(e, filename, nullptr);
  if (index < 0) return nullptr;
  const FileEntry& placed = entries_[index];
  // The writer gets offset and hash, not the index, because later insertions and flushes move
  // entries.
  return new WriteFile(this, placed.dataOffset, placed.storedSize, placed.flags, placed.nameHash);
}

// Writes over the existing member in place: the entry, its offset and its stored size stay as they
// are.
IWriteFile* Package::openFileToWrite(const char* filename) {
  if (readonly_) return nullptr;
  const int index = findLive(filename);
  if (index < 0) return nullptr;
  const FileEntry& e = entries_[index];
  return new WriteFile(this, e.dataOffset, e.storedSize, e.flags, e.nameHash);
}

// Copies or compresses an external file into a new member. fileSize is taken as given: a shorter
// source fails, and bytes beyond it are not read. On failure an earlier member of the same name
// becomes live again.
bool Package::addFile(const char* filename, const char* externalFilename, uint32_t fileSize, uint32_t flag,
                      uint32_t* outPackSize, uint32_t* outFlag, uint32_t chunkSize) {
  if (readonly_) return false;
  const uint32_t chunk = chunkSize ? chunkSize : header_.chunkSize;
  const bool compressed = (flag & FILE_COMPRESS) != 0;
  // Rounds up in 64 bits: 10000 bytes in chunks of 4096 make 3 chunks.
  const uint64_t chunks = (static_cast<uint64_t>(fileSize) + chunk - 1) / chunk;
  // An incompressible member of several chunks is written with its offset table in front, so that is
  // what must be reserved.
  const uint64_t reserve = fileSize + (compressed && chunks >= 2 ? 4 * chunks : 0);
  if (reserve > UINT32_MAX) {
    logError("zp: %s: %s is too large for a member", filename_.c_str(), externalFilename);
    return false;
  }
  FILE* source = std::fopen(externalFilename, "rb");
  if (!source) {
    logError("zp: %s: cannot open %s", filename_.c_str(), externalFilename);
    return false;
  }
  markDirty();
  FileEntry e;
  e.nameHash = stringHash(filename);
  e.storedSize = static_cast<uint32_t>(reserve);
  e.contentSize = fileSize;
  e.flags = flag;
  e.chunkSize = chunk;
  int replaced = -1;
  const int index = newEntry(e, filename, &replaced);
  if (index < 0) {
    std::fclose(source);
    return false;
  }
  const uint64_t offset = entries_[index].dataOffset;
  uint32_t flags = flag;
  uint32_t stored = fileSize;
  bool ok = true;
  // An empty member reserves and writes nothing, and its flags stay as passed.
  if (fileSize > 0) {
    ok = compressed ? compressFrom(source, offset, fileSize, chunk, flags, stored)
                    : copyFrom(source, offset, fileSize, chunk);
  }
  std::fclose(source);
  if (!ok) {
    logError("zp: %s: cannot add %s from %s", filename_.c_str(), filename, externalFilename);
    abandonEntry(index, replaced);
    return false;
  }
  // If the reservation was the last thing in the package, its unused tail is given back: 10012
  // reserved and 4000 stored moves the end back by 6012. Inside a gap the spare bytes simply
  // become part of the next gap.
  if (packageEnd_ == offset + reserve) packageEnd_ = offset + stored;
  FileEntry& placed = entries_[index];
  placed.storedSize = stored;
  placed.flags = flags;
  placed.availableSize = stored;
  if (outPackSize) *outPackSize = stored;
  if (outFlag) *outFlag = flags;
  return true;
}

// Raw copy in pieces of at most one chunk. Returns false on a short read or a failed write,
// leaving the bytes already written for the caller to abandon.
bool Package::copyFrom(FILE* source, uint64_t dataOffset, uint32_t fileSize, uint32_t chunkSize) {
  chunkBuffer_.resize(std::min(chunkSize, fileSize));
  uint32_t done = 0;
  while (done < fileSize) {
    const uint32_t piece = std::min<uint32_t>(chunkBuffer_.size(), fileSize - done);
    if (std::fread(chunkBuffer_.data(), 1, piece, source) != piece) return false;
    if (!writeAt(dataOffset + done, chunkBuffer_.data(), piece)) return false;
    done += piece;
  }
  return true;
}

// Writes the chunks one after another, preceded by an offset table when there are at least two.
// Sets storedSize to the bytes used and may clear FILE_COMPRESS in flags.
bool Package::compressFrom(FILE* source, uint64_t dataOffset, uint32_t fileSize, uint32_t chunkSize,
                           uint32_t& flags, uint32_t& storedSize) {
  const uint32_t count = static_cast<uint32_t>((static_cast<uint64_t>(fileSize) + chunkSize - 1) / chunkSize);
  const uint32_t bufferSize = std::min(chunkSize, fileSize);
  chunkBuffer_.resize(bufferSize);
  compressBuffer_.resize(bufferSize);
  std::vector<uint8_t> table;
  uint64_t pos = dataOffset;
  if (count >= 2) {
    chunkPos_.assign(count, 0);
    // Offsets count from the member's start, so the first chunk begins right after the table: 12
    // for 3 chunks.
    chunkPos_[0] = 4 * count;
    table.resize(4ull * count);
    put32(table.data(), chunkPos_[0]);
    // Holds the table's place with only the first offset filled in. The others depend on packed
    // lengths not known yet, so the table is written again at the end.
    if (!writeAt(pos, table.data(), static_cast<uint32_t>(table.size()))) return false;
    pos += table.size();
  }
  uint64_t written = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The last chunk takes the remainder: 10000 - 2 * 4096 = 1808.
    const uint32_t length = i + 1 < count ? chunkSize : fileSize - (count - 1) * chunkSize;
    if (std::fread(chunkBuffer_.data(), 1, length, source) != length) return false;
    const size_t packed =
        deflateZlib(chunkBuffer_.data(), length, compressBuffer_.data(), compressBuffer_.size(), kMemberLevel);
    const uint8_t* data = chunkBuffer_.data();
    uint32_t dataLength = length;
    // A chunk that does not shrink is stored raw, so its stored length then equals its content
    // length.
    if (packed > 0 && packed < length) {
      data = compressBuffer_.data();
      dataLength = static_cast<uint32_t>(packed);
    }
    if (!writeAt(pos, data, dataLength)) return false;
    // If the first of 3 chunks packs to 1000 bytes, the second starts at 12 + 1000 = 1012.
    if (i + 1 < count) chunkPos_[i + 1] = chunkPos_[i] + dataLength;
    pos += dataLength;
    written += dataLength;
  }
  if (count >= 2) {
    for (uint32_t i = 0; i < count; ++i) put32(&table[4 * i], chunkPos_[i]);
    if (!writeAt(dataOffset, table.data(), static_cast<uint32_t>(table.size()))) return false;
    storedSize = static_cast<uint32_t>(table.size() + written);
    return true;
  }
  storedSize = static_cast<uint32_t>(written);
  // Equal sizes can only mean the single chunk was stored raw, so it becomes a plain member.
  // Members of several chunks keep the flag even when every chunk is raw, because their offset
  // table still has to be read.
  if (storedSize == fileSize) flags &= ~FILE_COMPRESS;
  return true;
}

bool Package::removeFile(const char* filename) {
  if (readonly_) return false;
  const int index = findLive(filename);
  if (index < 0) return false;
  // Only the flag changes; entry, name and bytes stay until a flush drops the entry.
  entries_[index].flags |= FILE_DELETE;
  markDirty();
  return true;
}

// Finds a writer's entry again by hash and offset, as its index may have moved. A different offset
// means the name now belongs to another member, and the writer gets -1.
int Package::writerEntry(uint64_t nameHash, uint64_t dataOffset) const {
  const int index = findEntry(nameHash);
  if (index < 0 || !isLive(entries_[index]) || entries_[index].dataOffset != dataOffset) return -1;
  return index;
}

void Package::setAvailableSize(int index, uint32_t availableSize) {
  entries_[index].availableSize = availableSize;
  markDirty();
}

bool Package::writeFileUserData(const char* filename, const uint8_t* data, uint32_t dataLen) {
  if (readonly_) return false;
  const int index = findLive(filename);
  const uint32_t userSize = getFileUserDataSize();
  // Shorter data is accepted and leaves the rest of the member's user data unchanged; longer data
  // is refused whole.
  if (index < 0 || dataLen > userSize) return false;
  std::memcpy(&userData_[static_cast<size_t>(index) * userSize], data, dataLen);
  // Without this the data would be lost at close.
  markDirty();
  return true;
}

bool Package::readFileUserData(const char* filename, uint8_t* data, uint32_t dataLen) {
  const int index = findLive(filename);
  const uint32_t userSize = getFileUserDataSize();
  if (index < 0 || dataLen > userSize) return false;
  std::memcpy(data, &userData_[static_cast<size_t>(index) * userSize], dataLen);
  return true;
}

void Package::setMainVersion(uint8_t version) {
  header_.mainVersion = version;
  markDirty();
}

void Package::setSubVersion(uint32_t version) {
  header_.subVersion = version;
  markDirty();
}

void Package::setOldSubVersion(uint32_t version) {
  header_.oldSubVersion = version;
  markDirty();
}

// Closes the holes in the three arrays while keeping their order. Indexes obtained earlier are
// invalid afterwards, though data offsets do not change.
void Package::removeDeletedEntries() {
  const uint32_t userSize = getFileUserDataSize();
  size_t kept = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!isLive(entries_[i])) continue;
    if (kept != i) {
      entries_[kept] = entries_[i];
      names_[kept] = std::move(names_[i]);
      if (userSize) std::memmove(&userData_[kept * userSize], &userData_[i * userSize], userSize);
    }
    ++kept;
  }
  entries_.resize(kept);
  names_.resize(kept);
  userData_.resize(kept * userSize);
  // The slots still hold the old indexes, so no lookup may happen before this rebuild.
  buildHashTable();
}

// Takes the entries as an argument so defrag can encode moved offsets while the live ones stay
// untouched. Names and user data come from the package, so the argument must match entries_ in
// length and order.
bool Package::encodeTables(const std::vector<FileEntry>& entries, Tables& tables) const {
  const uint32_t userSize = getFileUserDataSize();
  const uint64_t entryBytes = static_cast<uint64_t>(entries.size()) * entrySize_;
  uint64_t nameBytes = 0;
  for (const std::string& n : names_) nameBytes += n.size() + 1;
  // The header keeps these sizes in 32-bit fields.
  if (entryBytes > UINT32_MAX || nameBytes > UINT32_MAX) return false;
  std::vector<uint8_t> raw(entryBytes);
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t* p = &raw[i * entrySize_];
    encodeEntry(entries[i], p);
    if (userSize) std::memcpy(p + kEntryBaseSize, &userData_[i * userSize], userSize);
  }
  tables.entries = storedForm(raw);
  std::vector<uint8_t> text;
  text.reserve(nameBytes);
  for (const std::string& n : names_) {
    text.insert(text.end(), n.begin(), n.end());
    text.push_back('\n');
  }
  tables.namesSize = static_cast<uint32_t>(text.size());
  tables.names = storedForm(text);
  return true;
}

// Writes both tables back to back after the member data and points header_ at them. The header on
// disk is left for writeHeader.
bool Package::writeTables(bool avoidOverwrite) {
  // No table bytes are written for an empty package; load skips both tables when fileCount is 0.
  if (entries_.empty()) {
    header_.fileCount = 0;
    header_.entryTableOffset = header_.nameTableOffset = kHeaderSize;
    header_.entryTableStoredSize = header_.nameTableStoredSize = header_.nameTableSize = 0;
    return true;
  }
  Tables tables;
  if (!encodeTables(entries_, tables)) {
    logError("zp: %s: tables too large", filename_.c_str());
    return false;
  }
  uint64_t dataEnd = kHeaderSize;
  // Takes the maximum over all entries, so the result does not depend on their order.
  for (const FileEntry& e : entries_) dataEnd = std::max(dataEnd, e.dataOffset + e.storedSize);
  uint64_t pos = dataEnd;
  // With data ending at 10000, current tables at 10200 to 10500 and 300 new bytes, writing at
  // 10000 would run into them, so the new tables go to 10500. The next flush with the same data
  // finds room at 10000 again.
  const uint64_t currentEnd = header_.nameTableOffset + header_.nameTableStoredSize;
  // The header on disk still points at the current tables until the new header is written.
  if (avoidOverwrite && currentEnd > dataEnd &&
      dataEnd + tables.entries.size() + tables.names.size() > header_.entryTableOffset) {
    pos = currentEnd;
  }
  if (appendOnly_) pos = std::max({pos, fileLength_, packageEnd_});
  const uint32_t entriesSize = static_cast<uint32_t>(tables.entries.size());
  const uint32_t namesSize = static_cast<uint32_t>(tables.names.size());
  if (!writeAt(pos, tables.entries.data(), entriesSize) ||
      !writeAt(pos + entriesSize, tables.names.data(), namesSize)) {
    return false;
  }
  header_.fileCount = static_cast<uint32_t>(entries_.size());
  header_.entryTableOffset = pos;
  header_.entryTableStoredSize = entriesSize;
  header_.nameTableOffset = pos + entriesSize;
  header_.nameTableStoredSize = namesSize;
  header_.nameTableSize = tables.namesSize;
  return true;
}

// The flush pushes stdio's buffer to the system, so a write error that buffering had delayed shows
// up here.
bool Package::writeHeader() {
  uint8_t bytes[kHeaderSize];
  encodeHeader(header_, bytes);
  if (!writeAt(0, bytes, kHeaderSize)) return false;
  if (std::fflush(stream_) != 0) {
    logError("zp: %s: cannot flush", filename_.c_str());
    return false;
  }
  return true;
}

// Drops deleted entries and saves tables and header; does nothing when no change is pending.
// Because entries move, callers must look up indexes again afterwards.
void Package::flush() {
  if (readonly_ || !dirty_ || !stream_) return;
  removeDeletedEntries();
  // Tables first, header last: the header on disk always points at complete tables. Append-only
  // writers also get that order on the storage itself, and the new header there before flush returns.
  if (!writeTables(true) || (appendOnly_ && !syncStream()) || !writeHeader() || (appendOnly_ && !syncStream())) {
    // dirty_ stays set, so a later flush or the destructor tries again.
    return;
  }
  packageEnd_ = std::max(packageEnd_, header_.nameTableOffset + header_.nameTableStoredSize);
  dirty_ = false;
}

// Both calls are needed: fflush hands stdio's bytes to the system, and fsync waits until the
// system has stored them.
bool Package::syncStream() {
  if (std::fflush(stream_) != 0 || fsync(fileno(stream_)) != 0) {
    logError("zp: %s: cannot sync", filename_.c_str());
    return false;
  }
  return true;
}

bool Package::copyRange(FILE* to, uint64_t from, uint64_t length, std::vector<uint8_t>& buffer) {
  while (length > 0) {
    const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(length, kDefragRunLimit));
    // The buffer grows but never shrinks, so one allocation serves later runs.
    buffer.resize(std::max<size_t>(buffer.size(), piece));
    if (!readAt(from, buffer.data(), piece)) return false;
    if (std::fwrite(buffer.data(), 1, piece, to) != piece) return false;
    from += piece;
    length -= piece;
  }
  return true;
}

// Writes a gap-free copy beside the package and renames it over the original. Pending changes have
// to be flushed first. Readers and writers opened earlier keep their old offsets, so they must be
// closed before the call.
bool Package::defrag(Callback callback, void* callbackParam) {
  if (readonly_ || dirty_ || !stream_) return false;
  const std::string temp = filename_ + "_";
  FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) {
    logError("zp: %s: cannot create %s", filename_.c_str(), temp.c_str());
    return false;
  }
  auto fail = [&](const char* why) {
    if (why) logError("zp: %s: defrag failed: %s", filename_.c_str(), why);
    std::fclose(out);
    std::remove(temp.c_str());
    return false;
  };
  // Zeros hold the header's place until the table offsets are known.
  std::vector<uint8_t> buffer(kHeaderSize, 0);
  if (std::fwrite(buffer.data(), 1, kHeaderSize, out) != kHeaderSize) return fail("cannot write");
  std::vector<FileEntry> moved = entries_;
  uint64_t newPos = kHeaderSize;
  uint64_t runStart = 0;
  uint64_t runLength = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const FileEntry& e = entries_[i];
    // A false return from the callback cancels the run; the null reason keeps that out of the log.
    if (callback && !callback(names_[i].c_str(), e.contentSize, callbackParam)) return fail(nullptr);
    // Set before the check for empty members, so those get a valid new offset too.
    moved[i].dataOffset = newPos;
    if (e.storedSize == 0) continue;
    if (!regionInFile(e.dataOffset, e.storedSize)) return fail("a member lies outside the file");
    // Neighbouring members are copied together: 200 bytes at 1000 and 300 at 1200 form one run of
    // 500. The limit is tested before adding, so a run may pass it by one member; copyRange splits
    // it anyway.
    if (runLength > 0 && e.dataOffset == runStart + runLength && runLength <= kDefragRunLimit) {
      runLength += e.storedSize;
    } else {
      if (runLength > 0 && !copyRange(out, runStart, runLength, buffer)) return fail("cannot copy members");
      runStart = e.dataOffset;
      runLength = e.storedSize;
    }
    newPos += e.storedSize;
  }
  // The last run has no successor to trigger its copy. After it, the output stands at newPos,
  // where the tables go.
  if (runLength > 0 && !copyRange(out, runStart, runLength, buffer)) return fail("cannot copy members");

  // Changes go to a copy, so a failure up to the rename leaves this object and its file as they
  // were.
  PackageHeader header = header_;
  header.fileCount = static_cast<uint32_t>(moved.size());
  if (moved.empty()) {
    header.entryTableOffset = header.nameTableOffset = kHeaderSize;
    header.entryTableStoredSize = header.nameTableStoredSize = header.nameTableSize = 0;
  } else {
    Tables tables;
    if (!encodeTables(moved, tables)) return fail("tables too large");
    if (std::fwrite(tables.entries.data(), 1, tables.entries.size(), out) != tables.entries.size() ||
        std::fwrite(tables.names.data(), 1, tables.names.size(), out) != tables.names.size()) {
      return fail("cannot write the tables");
    }
    header.entryTableOffset = newPos;
    header.entryTableStoredSize = static_cast<uint32_t>(tables.entries.size());
    header.nameTableOffset = newPos + tables.entries.size();
    header.nameTableStoredSize = static_cast<uint32_t>(tables.names.size());
    header.nameTableSize = tables.namesSize;
  }
  uint8_t bytes[kHeaderSize];
  encodeHeader(header, bytes);
  // The sync comes before the rename; otherwise a power loss could leave the package's name on a
  // file whose data never reached storage.
  if (fseeko(out, 0, SEEK_SET) != 0 || std::fwrite(bytes, 1, kHeaderSize, out) != kHeaderSize ||
      std::fflush(out) != 0 || fsync(fileno(out)) != 0) {
    return fail("cannot write the new package");
  }
  std::fclose(out);
  // The rename replaces the old package in one step, so the name always holds a whole package.
  if (std::rename(temp.c_str(), filename_.c_str()) != 0) {
    std::remove(temp.c_str());
    logError("zp: %s: defrag failed: cannot rename %s", filename_.c_str(), temp.c_str());
    return false;
  }
  // The open stream still refers to the replaced file, so it has to be reopened, and the
  // remembered position is void with it.
  std::fclose(stream_);
  streamPos_ = kUnknownPosition;
  stream_ = openStream("r+b");
  if (!stream_) {
    logError("zp: %s: cannot reopen after defrag", filename_.c_str());
    return false;
  }
  // Indexes are unchanged, so the hash table stays valid and only offsets are swapped in.
  entries_.swap(moved);
  header_ = header;
  packageEnd_ = header_.nameTableOffset + header_.nameTableStoredSize;
  fileLength_ = std::max<uint64_t>(packageEnd_, kHeaderSize);
  return true;
}

FILE* Package::openStream(const char* mode) {
  FILE* stream = std::fopen(filename_.c_str(), mode);
  // Before any read or write, as setvbuf requires; stdio allocates the buffer and frees it at fclose.
  if (stream && streaming_) std::setvbuf(stream, nullptr, _IOFBF, kStreamingBufferSize);
  return stream;
}

// Seeks when the position or the direction changes. C requires a positioning call or flush when an
// update stream turns from writing to reading, so the direction check cannot be dropped.
bool Package::positionFor(uint64_t offset, bool writing) {
  if (!stream_) return false;
  // Reads after reads and writes after writes that continue where the stream stands go on through
  // stdio's buffer; a seek would drop it and cost a system call.
  if (offset == streamPos_ && writing == streamWriting_) return true;
  // Forgotten before the seek, so a failed one forces the next access to seek again.
  streamPos_ = kUnknownPosition;
  if (offset > static_cast<uint64_t>(INT64_MAX) || fseeko(stream_, static_cast<off_t>(offset), SEEK_SET) != 0) {
    logError("zp: %s: cannot seek to %llu", filename_.c_str(), static_cast<unsigned long long>(offset));
    return false;
  }
  return true;
}

// All or nothing for the caller: a short read returns false, though part of the buffer may have
// been filled.
bool Package::readAt(uint64_t offset, void* buffer, uint32_t length) {
  if (!positionFor(offset, false)) return false;
  if (std::fread(buffer, 1, length, stream_) != length) {
    std::clearerr(stream_);
    streamPos_ = kUnknownPosition;
    logError("zp: %s: short read of %u bytes at %llu", filename_.c_str(), length,
             static_cast<unsigned long long>(offset));
    return false;
  }
  streamPos_ = offset + length;
  streamWriting_ = false;
  return true;
}

// True means stdio accepted the bytes; an error in writing them out may only appear at a later
// flush.
bool Package::writeAt(uint64_t offset, const void* buffer, uint32_t length) {
  if (!positionFor(offset, true)) return false;
  if (std::fwrite(buffer, 1, length, stream_) != length) {
    std::clearerr(stream_);
    streamPos_ = kUnknownPosition;
    logError("zp: %s: short write of %u bytes at %llu", filename_.c_str(), length,
             static_cast<unsigned long long>(offset));
    return false;
  }
  streamPos_ = offset + length;
  streamWriting_ = true;
  // Grows only on success and never shrinks here, since a write inside the file leaves its length
  // alone.
  fileLength_ = std::max(fileLength_, offset + length);
  return true;
}

}  // namespace zp
