/*
 * Reads a compressed package member as a stream of its decoded bytes. A member of two or more
 * chunks begins with a table of chunk offsets, which init must load and check before read is used;
 * a one-chunk member is a single zlib stream without a table. read splits a request at chunk
 * boundaries, and readChunk either decodes straight into the caller's buffer or keeps the decoded
 * chunk for further partial reads. A failed read returns 0 and leaves the position where it was.
 */
#include "framework/orvane/package/zp/CompressedFile.h"

#include <cstring>

#include "framework/orvane/package/zp/Deflate.h"
#include "framework/orvane/package/zp/Package.h"

namespace zp {

bool CompressedFile::decodable(uint64_t offset, uint32_t storedLength, uint32_t contentLength) const {
  // Refuses a content size far beyond what the stored bytes can yield; the partial-read paths ask
  // this before they allocate the output.
  if (contentLength <= static_cast<uint64_t>(storedLength) * kMaxInflateRatio) return true;
  logError("zp: %s: the compressed bytes at %llu cannot hold %u bytes", package_->filename().c_str(),
           static_cast<unsigned long long>(offset), contentLength);
  return false;
}

CompressedFile::CompressedFile(Package* package, uint64_t dataOffset, uint32_t storedSize, uint32_t contentSize,
                               uint32_t chunkSize, uint32_t flag, uint32_t entryAvailableSize)
    : package_(package),
      dataOffset_(dataOffset),
      chunkSize_(chunkSize),
      flag_(flag),
      packSize_(storedSize),
      fileSize_(storedSize == 0 ? 0 : contentSize),
      entryAvailableSize_(entryAvailableSize) {
  // Rounds up: 100000 bytes in chunks of 65536 make 2 chunks, and an empty member makes 0. The
  // 64-bit sum cannot wrap for sizes near the 32-bit limit; chunkSize_ must not be zero.
  chunkCount_ = static_cast<uint32_t>((static_cast<uint64_t>(fileSize_) + chunkSize_ - 1) / chunkSize_);
}

bool CompressedFile::init() {
  if (chunkCount_ < 2) return true;
  const uint64_t tableBytes = 4ull * chunkCount_;
  // The whole table must be available and data must follow it: three chunks need a 12-byte table
  // and more than 12 stored bytes.
  if (entryAvailableSize_ < tableBytes || tableBytes >= packSize_) return false;
  std::vector<uint8_t> raw(tableBytes);
  if (!package_->readAt(dataOffset_, raw.data(), static_cast<uint32_t>(tableBytes))) return false;
  chunkPos_.resize(chunkCount_);
  for (uint32_t i = 0; i < chunkCount_; ++i) {
    const uint8_t* p = &raw[4 * i];
    chunkPos_[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    if (chunkPos_[i] >= packSize_) return false;
    // The first chunk starts right after the table and the offsets strictly rise, so no stored
    // length in readChunk is zero or wraps. Offsets 12, 500, 900 with 1300 stored bytes give
    // lengths 488, 400 and 400.
    if (i == 0 ? chunkPos_[0] != tableBytes : chunkPos_[i] <= chunkPos_[i - 1]) return false;
  }
  chunkData_.resize(chunkCount_);
  return true;
}

uint32_t CompressedFile::availableSize() const {
  if (entryAvailableSize_ == packSize_) return fileSize_;
  if (chunkCount_ < 2 || entryAvailableSize_ < 4ull * chunkCount_) return 0;
  uint64_t total = 0;
  // A chunk counts once the start of its successor is available. With offsets 12, 500, 900 and 600
  // bytes available, only chunk 0 counts, giving one chunk size.
  for (uint32_t i = 1; i < chunkCount_; ++i) {
    if (chunkPos_[i] < entryAvailableSize_) total += chunkSize_;
  }
  return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

uint32_t CompressedFile::chunkContentSize(uint32_t chunk) const {
  if (chunk + 1 < chunkCount_) return chunkSize_;
  // The last chunk holds the rest: 100000 bytes in chunks of 65536 leave 34464.
  return static_cast<uint32_t>(fileSize_ - static_cast<uint64_t>(chunkCount_ - 1) * chunkSize_);
}

bool CompressedFile::decode(uint64_t offset, uint32_t storedLength, uint32_t contentLength, bool alwaysInflate,
                            uint8_t* dest) {
  // Equal lengths mark a chunk stored uncompressed. A one-chunk member passes alwaysInflate, so it
  // is decoded even when its sizes happen to match.
  if (!alwaysInflate && storedLength == contentLength) return package_->readAt(offset, dest, storedLength);
  if (!decodable(offset, storedLength, contentLength)) return false;
  stored_.resize(storedLength);
  if (!package_->readAt(offset, stored_.data(), storedLength)) return false;
  if (inflateZlib(stored_.data(), storedLength, dest, contentLength, nullptr) == InflateResult::ok) return true;
  logError("zp: %s: the compressed bytes at %llu do not decode to %u bytes", package_->filename().c_str(),
           static_cast<unsigned long long>(offset), contentLength);
  return false;
}

bool CompressedFile::readChunk(uint32_t chunk, uint32_t offset, uint32_t length, uint8_t* dest) {
  if (chunkData_[chunk]) {
    std::memcpy(dest, chunkData_[chunk].get() + offset, length);
    return true;
  }
  const uint32_t start = chunkPos_[chunk];
  const uint32_t end = chunk + 1 < chunkCount_ ? chunkPos_[chunk + 1] : packSize_;
  const uint32_t storedLength = end - start;
  const uint32_t contentLength = chunkContentSize(chunk);
  // A whole chunk goes directly to the caller and is not kept.
  if (offset == 0 && length == contentLength) return decode(dataOffset_ + start, storedLength, contentLength, false, dest);
  if (storedLength != contentLength && !decodable(dataOffset_ + start, storedLength, contentLength)) return false;
  std::unique_ptr<uint8_t[]> data(new uint8_t[contentLength]);
  if (!decode(dataOffset_ + start, storedLength, contentLength, false, data.get())) return false;
  std::memcpy(dest, data.get() + offset, length);
  // Kept only after a successful decode, so a failed chunk is tried again on the next read.
  chunkData_[chunk] = std::move(data);
  return true;
}

uint32_t CompressedFile::read(uint8_t* buffer, uint32_t size) {
  // Relies on readPos_ not passing fileSize_, or the subtraction would wrap.
  if (size > fileSize_ - readPos_) size = fileSize_ - readPos_;
  if (size == 0) return 0;
  if (chunkCount_ == 1) {
    if (!fileData_) {
      if (readPos_ == 0 && size == fileSize_) {
        if (!decode(dataOffset_, packSize_, fileSize_, true, buffer)) return 0;
        readPos_ += size;
        return size;
      }
      if (!decodable(dataOffset_, packSize_, fileSize_)) return 0;
      std::unique_ptr<uint8_t[]> data(new uint8_t[fileSize_]);
      if (!decode(dataOffset_, packSize_, fileSize_, true, data.get())) return 0;
      fileData_ = std::move(data);
    }
    std::memcpy(buffer, fileData_.get() + readPos_, size);
    readPos_ += size;
    return size;
  }
  // With chunks of 65536, reading 10000 bytes at 60000 ends at 70000 and covers chunks 0 and 1:
  // 5536 bytes from offset 60000 of the first, then 4464 from the start of the second.
  const uint64_t endPos = static_cast<uint64_t>(readPos_) + size;
  const uint32_t first = readPos_ / chunkSize_;
  const uint32_t last = static_cast<uint32_t>((endPos + chunkSize_ - 1) / chunkSize_);
  uint8_t* out = buffer;
  for (uint32_t i = first; i < last; ++i) {
    const uint64_t chunkStart = static_cast<uint64_t>(i) * chunkSize_;
    const uint64_t chunkEnd = chunkStart + chunkContentSize(i);
    const uint64_t from = i == first ? readPos_ : chunkStart;
    const uint64_t to = endPos < chunkEnd ? endPos : chunkEnd;
    const uint32_t part = static_cast<uint32_t>(to - from);
    if (!readChunk(i, static_cast<uint32_t>(from - chunkStart), part, out)) return 0;
    out += part;
  }
  readPos_ += size;
  return size;
}

}  // namespace zp
