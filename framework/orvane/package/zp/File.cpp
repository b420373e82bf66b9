/*
 * Serves reads of one member's stored byte range through the package's readAt, keeping a read
 * position that seek and read hold within the member's size.
 */
#include "framework/orvane/package/zp/File.h"

#include "framework/orvane/package/zp/Package.h"

namespace zp {

File::File(Package* package, uint64_t dataOffset, uint32_t size, uint32_t flag, uint32_t availableSize)
    : package_(package),
      dataOffset_(dataOffset),
      flag_(flag),
      size_(size),
      availableSize_(availableSize) {}

File::~File() = default;

void File::seek(uint32_t pos) {
  readPos_ = pos > size_ ? size_ : pos;
}

uint32_t File::read(uint8_t* buffer, uint32_t size) {
  if (size > size_ - readPos_) size = size_ - readPos_;
  if (size == 0) return 0;
  // A failed read returns 0 and leaves the position where it was.
  if (!package_->readAt(dataOffset_ + readPos_, buffer, size)) return 0;
  readPos_ += size;
  return size;
}

}  // namespace zp
