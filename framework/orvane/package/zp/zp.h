// zp: reads and writes .zpk resource packages — a header, the members' stored bytes, an entry table and
// a name table; members are found by a hash of their name and stored raw or zlib-compressed in chunks.
// Leans on zlib, libdeflate and the C library only; its log lines go to a settable callback (standard
// error by default).
#pragma once

#include <cstdint>

#include "framework/orvane/package/zp/FileEntry.h"

namespace zp {

// Open flags.
constexpr uint32_t OPEN_READONLY = 1;
constexpr uint32_t OPEN_NO_FILENAME = 2;
// Large stdio buffers, for one pass over the members in stored order (a merge); random reads of small
// members would each fill a whole buffer.
constexpr uint32_t OPEN_STREAMING = 4;

// Entry flags.
constexpr uint32_t FILE_DELETE = 1;
constexpr uint32_t FILE_COMPRESS = 2;

constexpr uint32_t kMinChunkSize = 4096;
constexpr uint32_t kMaxNameLength = 1023;
constexpr uint32_t kMaxFileCount = 262144;
// Per-entry user data is capped so that a hostile entry size cannot make each new entry allocate gigabytes.
constexpr uint32_t kMaxFileUserDataSize = 65536;
// Default ceiling of uncompressMemoryWithHint's output buffer.
constexpr uint32_t kDefaultInflateCap = 256u << 20;

class IReadFile {
 public:
  virtual uint32_t size() const = 0;
  virtual uint32_t availableSize() const = 0;
  virtual uint32_t flag() const = 0;
  virtual void seek(uint32_t pos) = 0;
  virtual uint32_t tell() const = 0;
  // Bytes copied; 0 at the end, and 0 with the position unchanged when the bytes cannot be read or decoded.
  virtual uint32_t read(uint8_t* buffer, uint32_t size) = 0;
  virtual ~IReadFile() = default;
};

class IWriteFile {
 public:
  virtual uint32_t size() const = 0;
  virtual uint32_t flag() const = 0;
  virtual void seek(uint32_t pos) = 0;
  virtual uint32_t tell() const = 0;
  virtual uint32_t write(const uint8_t* buffer, uint32_t size) = 0;
  virtual ~IWriteFile() = default;
};

// Called once per member by defrag; returning false stops it.
using Callback = bool (*)(const char* name, uint32_t fileSize, void* param);

class IPackage {
 public:
  virtual bool readonly() const = 0;
  virtual const char* packageFilename() const = 0;
  virtual bool hasFile(const char* filename) = 0;
  virtual IReadFile* openFile(const char* filename) = 0;
  virtual void closeFile(IReadFile* file) = 0;
  virtual uint32_t getFileCount() = 0;
  virtual bool getFileInfo(uint32_t index, char* filenameBuffer, uint32_t filenameBufferSize,
                           uint32_t* fileSize = nullptr, uint32_t* packSize = nullptr, uint32_t* flag = nullptr,
                           uint32_t* availableSize = nullptr, uint64_t* contentHash = nullptr) = 0;
  virtual bool getFileInfo(const char* filename, uint32_t* fileSize = nullptr, uint32_t* packSize = nullptr,
                           uint32_t* flag = nullptr, uint32_t* availableSize = nullptr,
                           uint64_t* contentHash = nullptr) = 0;
  virtual bool addFile(const char* filename, const char* externalFilename, uint32_t fileSize, uint32_t flag,
                       uint32_t* outPackSize = nullptr, uint32_t* outFlag = nullptr, uint32_t chunkSize = 0) = 0;
  virtual IWriteFile* createFile(const char* filename, uint32_t fileSize, uint32_t packSize, uint32_t chunkSize = 0,
                                 uint32_t flag = 0, uint64_t contentHash = 0) = 0;
  virtual IWriteFile* openFileToWrite(const char* filename) = 0;
  virtual void closeFile(IWriteFile* file) = 0;
  virtual bool removeFile(const char* filename) = 0;
  virtual bool dirty() const = 0;
  virtual void flush() = 0;
  virtual bool defrag(Callback callback, void* callbackParam) = 0;
  virtual uint32_t getFileUserDataSize() const = 0;
  virtual bool writeFileUserData(const char* filename, const uint8_t* data, uint32_t dataLen) = 0;
  virtual bool readFileUserData(const char* filename, uint8_t* data, uint32_t dataLen) = 0;
  virtual void setMainVersion(uint8_t version) = 0;
  virtual uint8_t getMainVersion() const = 0;
  virtual void setSubVersion(uint32_t version) = 0;
  virtual uint32_t getSubVersion() const = 0;
  virtual void setOldSubVersion(uint32_t version) = 0;
  virtual uint32_t getOldSubVersion() const = 0;

  // Stored bytes as they are, for copying members between packages without decoding them:
  // the reader's size is the stored size and it reads compressed members undecoded.
  virtual IReadFile* openStoredFile(const char* filename) = 0;
  // The live member's entry record; a compressed member's chunk size of 0 is reported as the chunk size
  // that applies to it, so createFile in another package reproduces the same layout.
  virtual bool getFileEntry(const char* filename, FileEntry* entry) = 0;
  // While on, new members and the tables of each flush go past every byte the file holds, never into
  // gaps: until flush writes the new header, the header on disk still points at members and tables that
  // nothing has touched, so a writer killed before that leaves the package as it was.
  virtual void setAppendOnly(bool on) = 0;

  virtual ~IPackage() = default;
};

IPackage* open(const char* filename, uint32_t flag = 0);
IPackage* create(const char* filename, uint32_t chunkSize = 0x40000, uint32_t fileUserDataSize = 0);
void close(IPackage* package);
// Destroys the package without writing its pending changes: the file keeps what its header points at.
void discard(IPackage* package);

// Inflates a zlib or gzip stream into a new buffer (release it with std::free) that starts at sizeHint
// bytes and doubles as needed, never beyond maxSize. Returns zlib's status: Z_OK with the buffer and its
// length on success; on failure *output is null — Z_DATA_ERROR for bad data, Z_BUF_ERROR for input that
// ends early, Z_MEM_ERROR when the content would exceed maxSize or memory runs out.
int uncompressMemoryWithHint(const uint8_t* input, uint32_t inputLength, uint8_t** output, uint32_t* outputLength,
                             uint32_t sizeHint, uint32_t maxSize = kDefaultInflateCap);
// zlib one-shot inflate; destLength holds the room on entry and the bytes produced on success.
bool uncompressData(uint8_t* dest, uint32_t* destLength, const uint8_t* source, uint32_t sourceLength);

// The member-name hash: ASCII case and "\" versus "/" do not matter.
uint64_t stringHash(const char* str);

// Log lines of the library (one per failure). Null restores the default, which writes to standard error.
using LogCallback = void (*)(const char* line);
LogCallback setLogCallback(LogCallback callback);

}  // namespace zp
