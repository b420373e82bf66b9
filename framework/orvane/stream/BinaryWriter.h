/*
 * Encodes typed values as their in-memory bytes and sends each through the cheapest route that is
 * available. The fixed-size writes share Put, while text and raw data go through WriteBytes. Both
 * work on m_link, which holds the stream, its ownership and the mapped cursor, so a stream must be
 * set and opened before values are written.
 */
#pragma once

#include <cstddef>
#include <cstring>

#include "framework/orvane/stream/StreamLink.h"
#include "framework/orvane/stream/iBinaryWriter.h"

// Little-endian writer. With memory mapping enabled it overwrites the stream's existing bytes
// from offset 0 and never grows the stream.
class BinaryWriter : public iBinaryWriter {
 public:
  BinaryWriter() = default;
  // Nothing to do here: m_link's destructor closes a stream this writer opened and deletes one it
  // owns.
  ~BinaryWriter() override = default;
  BinaryWriter(const BinaryWriter&) = delete;
  BinaryWriter& operator=(const BinaryWriter&) = delete;

  void SetStream(iStream* stream, bool takeOwnership) override;
  iStream* GetStream() const override { return m_link.stream; }
  bool HasStream() const override { return m_link.stream != nullptr; }
  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return m_link.open; }

  // Read only when Open attaches the stream, so a change made while open waits for the next Open.
  void SetMemoryMappingEnabled(bool enabled) override { m_link.mappingEnabled = enabled; }
  bool IsMemoryMappingEnabled() const override { return m_link.mappingEnabled; }
  void WriteChar(signed char value) override { Put(value); }
  void WriteUChar(unsigned char value) override { Put(value); }
  void WriteShort(short value) override { Put(value); }
  void WriteUShort(unsigned short value) override { Put(value); }
  void WriteInt(int value) override { Put(value); }
  void WriteUInt(unsigned int value) override { Put(value); }
  void WriteFloat(float value) override { Put(value); }
  void WriteDouble(double value) override { Put(value); }
  void WriteBool(bool value) override { WriteUChar(value ? 1 : 0); }
  void WriteString(const char* text) override;
  void WriteStringNoLen(const char* text) override;
  void WriteRawData(const void* data, unsigned long count) override;
  void WriteLLong(long long value) override { Put(value); }
  void WriteULLong(unsigned long long value) override { Put(value); }

 private:
  // Tries the mapped window, then the memory stream's inline copy, then WriteBytes. A mapped value
  // that does not fit also ends in WriteBytes, since memory is null while mapped; there the check
  // logs and nothing is written, so 4 bytes with 3 left leave the cursor in place.
  template <typename T>
  void Put(T value) {
    if (m_link.mapped && m_link.Left() >= sizeof value) {
      std::memcpy(m_link.cursor, &value, sizeof value);
      m_link.cursor += sizeof value;
      return;
    }
    if (m_link.memory && m_link.memory->WriteInline(&value, sizeof value)) return;
    WriteBytes(&value, sizeof value);
  }
  // All n bytes or none: a mapped write never passes the end of the block.
  void WriteBytes(const void* data, size_t n);
  // The byte count written for text: cut to 1023.
  static size_t TextLength(const char* text);

  StreamLink m_link;
};
