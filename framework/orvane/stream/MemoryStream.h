#pragma once

#include <cstring>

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
  // Final so that the inline paths below always do what these do.
  void Write(const void* source, int count) final;
  int Read(void* buffer, int count) final;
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

  // Readers and writers call these per value: a whole value inside the block, on a stream that Read
  // or Write would serve without a complaint, is copied inline; anything else returns false and
  // goes through Read or Write, which grow the block, cut short and log.
  bool ReadInline(void* out, int count) {
    if (!m_inlineRead || m_size - m_position < count) return false;
    std::memcpy(out, m_block + m_position, static_cast<size_t>(count));
    m_position += count;
    return true;
  }
  bool WriteInline(const void* source, int count) {
    const int at = m_position;
    if (!m_inlineWrite || m_capacity - at < count) return false;
    // The bookkeeping goes first: the byte copy may alias it and would force it to be reloaded.
    m_position = at + count;
    if (m_position > m_size) m_size = m_position;
    std::memcpy(m_block + at, source, static_cast<size_t>(count));
    return true;
  }

 private:
  bool Grow(int more);
  bool ReplaceBlock(int bytes);
  // Called whenever openness, mapping or the access mode change.
  void UpdateInline();

  int m_capacity = 0;
  int m_size = 0;
  int m_position = 0;
  unsigned char* m_block = nullptr;
  AccessMode m_accessMode = ReadAccess;
  AccessPattern m_accessPattern = Sequential;
  bool m_open = false;
  bool m_mapped = false;
  bool m_inlineRead = false;   // open, unmapped, readable
  bool m_inlineWrite = false;  // open, unmapped, writable
};
