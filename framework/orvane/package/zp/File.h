// Reader of a member's bytes as stored: raw members, and compressed ones read undecoded.
#pragma once

#include "framework/orvane/package/zp/zp.h"

namespace zp {

class Package;

class File final : public IReadFile {
 public:
  File(Package* package, uint64_t dataOffset, uint32_t size, uint32_t flag, uint32_t availableSize);
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  uint32_t size() const override { return size_; }
  uint32_t availableSize() const override { return availableSize_; }
  uint32_t flag() const override { return flag_; }
  void seek(uint32_t pos) override;
  uint32_t tell() const override { return readPos_; }
  uint32_t read(uint8_t* buffer, uint32_t size) override;

 private:
  Package* package_;
  uint64_t dataOffset_;
  uint32_t flag_;
  uint32_t size_;
  uint32_t availableSize_;
  uint32_t readPos_ = 0;
};

}  // namespace zp
