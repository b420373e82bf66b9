#pragma once

#include <cstddef>
#include <cstring>

#include "framework/orvane/stream/StreamLink.h"
#include "framework/orvane/stream/iBinaryReader.h"

// Little-endian reader. With memory mapping enabled it reads the stream's block directly from
// offset 0 and never moves the stream's own position.
class BinaryReader : public iBinaryReader {
 public:
  BinaryReader() = default;
  ~BinaryReader() override = default;
  BinaryReader(const BinaryReader&) = delete;
  BinaryReader& operator=(const BinaryReader&) = delete;

  void SetStream(iStream* stream, bool takeOwnership) override;
  iStream* GetStream() const override { return m_link.stream; }
  bool HasStream() const override { return m_link.stream != nullptr; }
  bool Eof() const override;
  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return m_link.open; }

  void SetMemoryMappingEnabled(bool enabled) override { m_link.mappingEnabled = enabled; }
  bool IsMemoryMappingEnabled() const override { return m_link.mappingEnabled; }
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
    if (m_link.mapped && m_link.Left() >= sizeof v) {
      std::memcpy(&v, m_link.cursor, sizeof v);
      m_link.cursor += sizeof v;
      return v;
    }
    if (m_link.memory && m_link.memory->ReadInline(&v, sizeof v)) return v;
    ReadBytes(&v, sizeof v);
    return v;
  }
  // All n bytes or none (the value then stays 0), so a short read never splits a value.
  bool ReadBytes(void* out, size_t n);
  // Up to n bytes, as many as there are.
  size_t ReadSome(void* out, size_t n);

  StreamLink m_link;
};
