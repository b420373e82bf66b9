// The package: header, tables and hash table in memory over one C stream of the package file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/orvane/package/zp/zp.h"

namespace zp {

constexpr uint32_t kPackageSign = 0x5A504B5A;
constexpr uint32_t kPackageVersion = 0x33303330;
constexpr uint32_t kHeaderSize = 68;
// Deflate cannot expand data by more than this factor, so a larger claim is damage: refusing it
// before allocating keeps hostile sizes from exhausting memory.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kUnknownPosition = UINT64_MAX;
constexpr size_t kStreamingBufferSize = 1u << 20;

struct PackageHeader {
  uint32_t sign = kPackageSign;
  uint32_t version = kPackageVersion;
  uint32_t headerSize = kHeaderSize;
  uint32_t fileCount = 0;
  uint64_t entryTableOffset = kHeaderSize;
  uint64_t nameTableOffset = kHeaderSize;
  uint32_t entryTableStoredSize = 0;
  uint32_t nameTableStoredSize = 0;
  uint32_t nameTableSize = 0;
  uint32_t chunkSize = 0;
  uint32_t flags = 0;
  uint32_t entrySize = kEntryBaseSize;
  uint32_t subVersion = 0;
  uint32_t oldSubVersion = 0;
  uint32_t mainVersion = 0;
};

// One line through the library's log callback.
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));

void encodeHeader(const PackageHeader& header, uint8_t out[kHeaderSize]);
PackageHeader decodeHeader(const uint8_t in[kHeaderSize]);

class Package final : public IPackage {
 public:
  Package(const char* filename, bool readonly, bool readFilename, bool streaming = false);
  ~Package() override;
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  bool valid() const { return stream_ != nullptr; }

  bool readonly() const override { return readonly_; }
  const char* packageFilename() const override { return filename_.c_str(); }
  bool hasFile(const char* filename) override;
  IReadFile* openFile(const char* filename) override;
  void closeFile(IReadFile* file) override;
  uint32_t getFileCount() override { return static_cast<uint32_t>(entries_.size()); }
  bool getFileInfo(uint32_t index, char* filenameBuffer, uint32_t filenameBufferSize, uint32_t* fileSize,
                   uint32_t* packSize, uint32_t* flag, uint32_t* availableSize, uint64_t* contentHash) override;
  bool getFileInfo(const char* filename, uint32_t* fileSize, uint32_t* packSize, uint32_t* flag,
                   uint32_t* availableSize, uint64_t* contentHash) override;
  bool addFile(const char* filename, const char* externalFilename, uint32_t fileSize, uint32_t flag,
               uint32_t* outPackSize, uint32_t* outFlag, uint32_t chunkSize) override;
  IWriteFile* createFile(const char* filename, uint32_t fileSize, uint32_t packSize, uint32_t chunkSize,
                         uint32_t flag, uint64_t contentHash) override;
  IWriteFile* openFileToWrite(const char* filename) override;
  void closeFile(IWriteFile* file) override;
  bool removeFile(const char* filename) override;
  bool dirty() const override { return dirty_; }
  void flush() override;
  bool defrag(Callback callback, void* callbackParam) override;
  uint32_t getFileUserDataSize() const override { return entrySize_ - kEntryBaseSize; }
  bool writeFileUserData(const char* filename, const uint8_t* data, uint32_t dataLen) override;
  bool readFileUserData(const char* filename, uint8_t* data, uint32_t dataLen) override;
  void setMainVersion(uint8_t version) override;
  uint8_t getMainVersion() const override { return static_cast<uint8_t>(header_.mainVersion & 0xFF); }
  void setSubVersion(uint32_t version) override;
  uint32_t getSubVersion() const override { return header_.subVersion; }
  void setOldSubVersion(uint32_t version) override;
  uint32_t getOldSubVersion() const override { return header_.oldSubVersion; }
  IReadFile* openStoredFile(const char* filename) override;
  bool getFileEntry(const char* filename, FileEntry* entry) override;
  void setAppendOnly(bool on) override { appendOnly_ = on; }
  // Forgets the changes since the last flush, so destroying the package writes nothing.
  void dropChanges() { dirty_ = false; }

  // Used by the member readers and writers. A short read or write fails (and is logged).
  bool readAt(uint64_t offset, void* buffer, uint32_t length);
  bool writeAt(uint64_t offset, const void* buffer, uint32_t length);
  // The live entry a writer writes to (same name hash and data offset), or -1.
  int writerEntry(uint64_t nameHash, uint64_t dataOffset) const;
  void setAvailableSize(int index, uint32_t availableSize);
  uint32_t headerChunkSize() const { return header_.chunkSize; }
  const std::string& filename() const { return filename_; }

  // For tests: log2 of the hash table size.
  uint32_t hashBits() const { return hashBits_; }

 private:
  bool load(bool readFilename);
  void loadEntries(const std::vector<uint8_t>& raw);
  bool loadNames(const std::vector<uint8_t>& text);
  bool readTable(uint64_t offset, uint32_t storedSize, uint64_t size, std::vector<uint8_t>& out);
  bool buildHashTable();
  bool insertHash(int index);
  // Index of the entry whose hash ends the probe (live or deleted), or -1.
  int findEntry(uint64_t nameHash) const;
  int findLive(const char* filename) const;
  int placeEntry(const FileEntry& entry, const std::string& name);
  // Adds a new entry for `name` (flagging a live namesake deleted); -1 when its hash clashes.
  // *replaced is the index of the namesake it replaced, or -1.
  int newEntry(const FileEntry& entry, const char* filename, int* replaced);
  // Undoes newEntry after a failed write: the new entry is dropped and its namesake restored.
  void abandonEntry(int index, int replaced);
  void removeDeletedEntries();
  struct Tables {
    std::vector<uint8_t> entries;
    std::vector<uint8_t> names;
    uint32_t namesSize = 0;
  };
  bool encodeTables(const std::vector<FileEntry>& entries, Tables& tables) const;
  bool writeTables(bool avoidOverwrite);
  bool writeHeader();
  // Flushes the C stream and waits until the file's bytes are on the storage.
  bool syncStream();
  bool regionInFile(uint64_t offset, uint64_t size) const;
  // Opens stream_ over the package file, with the large buffer when streaming.
  FILE* openStream(const char* mode);
  // Seeks unless the stream stands at offset after a read (or, when writing, a write).
  bool positionFor(uint64_t offset, bool writing);
  bool compressFrom(FILE* source, uint64_t dataOffset, uint32_t fileSize, uint32_t chunkSize, uint32_t& flags,
                    uint32_t& storedSize);
  bool copyFrom(FILE* source, uint64_t dataOffset, uint32_t fileSize, uint32_t chunkSize);
  bool copyRange(FILE* to, uint64_t from, uint64_t length, std::vector<uint8_t>& buffer);
  void markDirty() { dirty_ = true; }

  std::string filename_;
  FILE* stream_ = nullptr;
  PackageHeader header_;
  uint32_t entrySize_ = kEntryBaseSize;
  uint32_t hashBits_ = 8;
  std::vector<int32_t> hashTable_;
  std::vector<FileEntry> entries_;
  std::vector<uint8_t> userData_;
  std::vector<std::string> names_;
  uint64_t packageEnd_ = kHeaderSize;
  uint64_t fileLength_ = 0;
  uint32_t hashMask_ = 0;
  std::vector<uint8_t> chunkBuffer_;
  std::vector<uint8_t> compressBuffer_;
  std::vector<uint32_t> chunkPos_;
  // Where the stream stands after the last read or write through readAt/writeAt, and which it was.
  uint64_t streamPos_ = kUnknownPosition;
  bool streamWriting_ = false;
  bool readonly_ = false;
  bool streaming_ = false;
  bool dirty_ = false;
  bool appendOnly_ = false;
};

}  // namespace zp
