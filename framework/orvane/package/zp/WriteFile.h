// Writer over a member's reserved stored region; every write records how many bytes are written.
#pragma once

#include "framework/orvane/package/zp/zp.h"

namespace zp {

class Package;

class WriteFile final : public IWriteFile {
 public:
  WriteFile(Package* package, uint64_t dataOffset, uint32_t size, uint32_t flag, uint64_t nameHash);
  ~WriteFile() override;
  WriteFile(const WriteFile&) = delete;
  WriteFile& operator=(const WriteFile&) = delete;

  uint32_t size() const override { return size_; }
  uint32_t flag() const override { return flag_; }
  void seek(uint32_t pos) override;
  uint32_t tell() const override { return writePos_; }
  uint32_t write(const uint8_t* buffer, uint32_t size) override;

 private:
  Package* package_;
  uint64_t dataOffset_;
  uint32_t flag_;
  uint32_t size_;
  uint64_t nameHash_;
  uint32_t writePos_ = 0;
};

}  // namespace zp
