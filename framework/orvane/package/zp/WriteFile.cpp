#include "framework/orvane/package/zp/WriteFile.h"

#include "framework/orvane/package/zp/Package.h"

namespace zp {

WriteFile::WriteFile(Package* package, uint64_t dataOffset, uint32_t size, uint32_t flag, uint64_t nameHash)
    : package_(package), dataOffset_(dataOffset), flag_(flag), size_(size), nameHash_(nameHash) {}

WriteFile::~WriteFile() = default;

void WriteFile::seek(uint32_t pos) {
  writePos_ = pos > size_ ? size_ : pos;
}

uint32_t WriteFile::write(const uint8_t* buffer, uint32_t size) {
  if (size > size_ - writePos_) size = size_ - writePos_;
  if (size == 0) return 0;
  // The entry is checked before writing: once it has been removed its bytes may belong to another member.
  const int index = package_->writerEntry(nameHash_, dataOffset_);
  if (index < 0) {
    size_ = 0;
    return 0;
  }
  if (!package_->writeAt(dataOffset_ + writePos_, buffer, size)) return 0;
  writePos_ += size;
  package_->setAvailableSize(index, writePos_);
  return size;
}

}  // namespace zp
