// Reader of a chunk-compressed member: decodes chunks on demand and caches them for its lifetime.
#pragma once

#include <memory>
#include <vector>

#include "framework/orvane/package/zp/zp.h"

namespace zp {

class Package;

class CompressedFile final : public IReadFile {
 public:
  CompressedFile(Package* package, uint64_t dataOffset, uint32_t storedSize, uint32_t contentSize,
                 uint32_t chunkSize, uint32_t flag, uint32_t entryAvailableSize);
  ~CompressedFile() override = default;
  CompressedFile(const CompressedFile&) = delete;
  CompressedFile& operator=(const CompressedFile&) = delete;

  // Reads and checks the chunk offset table; false makes the member unusable.
  bool init();

  uint32_t size() const override { return fileSize_; }
  uint32_t availableSize() const override;
  uint32_t flag() const override { return flag_; }
  void seek(uint32_t pos) override { readPos_ = pos > fileSize_ ? fileSize_ : pos; }
  uint32_t tell() const override { return readPos_; }
  uint32_t read(uint8_t* buffer, uint32_t size) override;

 private:
  uint32_t chunkContentSize(uint32_t chunk) const;
  // False (and logged) when the stored bytes are too few to inflate to the claimed content.
  bool decodable(uint64_t offset, uint32_t storedLength, uint32_t contentLength) const;
  bool readChunk(uint32_t chunk, uint32_t offset, uint32_t length, uint8_t* dest);
  // Reads `storedLength` bytes at `offset` and turns them into exactly `contentLength` bytes at dest.
  bool decode(uint64_t offset, uint32_t storedLength, uint32_t contentLength, bool alwaysInflate, uint8_t* dest);

  Package* package_;
  uint64_t dataOffset_;
  uint32_t chunkSize_;
  uint32_t flag_;
  uint32_t packSize_;
  uint32_t fileSize_;
  uint32_t entryAvailableSize_;
  uint32_t readPos_ = 0;
  uint32_t chunkCount_ = 0;
  std::vector<uint32_t> chunkPos_;
  std::vector<std::unique_ptr<uint8_t[]>> chunkData_;
  std::unique_ptr<uint8_t[]> fileData_;
  std::vector<uint8_t> stored_;
};

}  // namespace zp
