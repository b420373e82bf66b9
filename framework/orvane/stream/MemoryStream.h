#pragma once

#include "framework/orvane/stream/iMemoryStream.h"

// The growable in-memory stream. Invariant: 0 <= position <= size <= capacity <= INT32_MAX.
// Bad counts, sizes and positions log a check and change nothing; a failed allocation leaves the
// stream as it was.
class MemoryStream : public iMemoryStream {
 public:
  MemoryStream();
  ~MemoryStream() override;
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  bool CanRead() const override { return true; }
  bool CanWrite() const override { return true; }
  bool CanSeek() const override { return true; }
  bool CanBeMapped() const override { return true; }
  void SetSize(int bytes) override;
  int GetSize() const override { return m_size; }
  int GetPosition() const override { return m_position; }
  void SetAccessMode(AccessMode mode) override;
  AccessMode GetAccessMode() const override { return m_accessMode; }
  void SetAccessPattern(AccessPattern pattern) override;
  AccessPattern GetAccessPattern() const override { return m_accessPattern; }
  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return m_open; }
  void Write(const void* source, int count) override;
  int Read(void* buffer, int count) override;
  void Seek(int offset, SeekOrigin origin) override;
  void Flush() override;
  bool Eof() const override;
  void* Map() override;
  void Unmap() override;
  bool IsMapped() const override { return m_mapped; }
  void Dump() override {}
  void* GetRawPointer() override;
  void InitRawPointer(void* block, int count) override;

  int GetCapacity() const { return m_capacity; }

 private:
  bool Grow(int more);
  bool ReplaceBlock(int bytes);

  int m_capacity = 0;
  int m_size = 0;
  int m_position = 0;
  unsigned char* m_block = nullptr;
  AccessMode m_accessMode = ReadAccess;
  AccessPattern m_accessPattern = Sequential;
  bool m_open = false;
  bool m_mapped = false;
};
