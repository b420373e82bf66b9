#pragma once

#include <cstddef>
#include <cstring>

#include "framework/orvane/stream/iBinaryReader.h"

// Little-endian reader. With memory mapping enabled it reads the stream's block directly from
// offset 0 and never moves the stream's own position.
class BinaryReader : public iBinaryReader {
 public:
  BinaryReader() = default;
  ~BinaryReader() override;
  BinaryReader(const BinaryReader&) = delete;
  BinaryReader& operator=(const BinaryReader&) = delete;

  void SetStream(iStream* stream, bool takeOwnership) override;
  iStream* GetStream() const override { return m_stream; }
  bool HasStream() const override { return m_stream != nullptr; }
  bool Eof() const override;
  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return m_open; }

  void SetMemoryMappingEnabled(bool enabled) override { m_mappingEnabled = enabled; }
  bool IsMemoryMappingEnabled() const override { return m_mappingEnabled; }
  signed char ReadChar() override { return Value<signed char>(); }
  unsigned char ReadUChar() override { return Value<unsigned char>(); }
  short ReadShort() override { return Value<short>(); }
  unsigned short ReadUShort() override { return Value<unsigned short>(); }
  int ReadInt() override { return Value<int>(); }
  unsigned int ReadUInt() override { return Value<unsigned int>(); }
  float ReadFloat() override { return Value<float>(); }
  double ReadDouble() override { return Value<double>(); }
  bool ReadBool() override { return Value<unsigned char>() != 0; }
  char* ReadString(char* buffer, unsigned long capacity) override;
  char* ReadStringNoLen(char* buffer, unsigned long capacity) override;
  void ReadRawData(void* buffer, unsigned long count) override;
  long long ReadLLong() override { return Value<long long>(); }
  unsigned long long ReadULLong() override { return Value<unsigned long long>(); }

 private:
  template <typename T>
  T Value() {
    T v{};
    // Mapped reads that fit stay inline: they are the hot path of map loading.
    if (m_mapped && static_cast<size_t>(m_end - m_cursor) >= sizeof v) {
      std::memcpy(&v, m_cursor, sizeof v);
      m_cursor += sizeof v;
      return v;
    }
    ReadBytes(&v, sizeof v);
    return v;
  }
  // All n bytes or none (the value then stays 0), so a short read never splits a value.
  bool ReadBytes(void* out, size_t n);
  // Up to n bytes, as many as there are.
  size_t ReadSome(void* out, size_t n);

  iStream* m_stream = nullptr;
  bool m_ownsStream = true;
  bool m_open = false;
  bool m_attached = false;
  bool m_mappingEnabled = false;
  bool m_mapped = false;
  const unsigned char* m_cursor = nullptr;
  const unsigned char* m_end = nullptr;
};
