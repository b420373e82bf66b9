#pragma once

#include "framework/orvane/stream/iStreamReader.h"

// Typed reads. A value that is not wholly there reads as 0 and consumes nothing.
class iBinaryReader : public iStreamReader {
 public:
  virtual void SetMemoryMappingEnabled(bool enabled) = 0;
  virtual bool IsMemoryMappingEnabled() const = 0;
  virtual signed char ReadChar() = 0;
  virtual unsigned char ReadUChar() = 0;
  virtual short ReadShort() = 0;
  virtual unsigned short ReadUShort() = 0;
  virtual int ReadInt() = 0;
  virtual unsigned int ReadUInt() = 0;
  virtual float ReadFloat() = 0;
  virtual double ReadDouble() = 0;
  virtual bool ReadBool() = 0;
  // A 16-bit length then that many bytes, cut to capacity - 1 and zero-terminated. Returns
  // buffer, or nullptr for an empty string (buffer untouched) or a capacity of 0.
  virtual char* ReadString(char* buffer, unsigned long capacity) = 0;
  // Bytes up to a zero byte, the end of the data or capacity - 1 bytes; always terminated.
  virtual char* ReadStringNoLen(char* buffer, unsigned long capacity) = 0;
  virtual void ReadRawData(void* buffer, unsigned long count) = 0;
  virtual long long ReadLLong() = 0;
  virtual unsigned long long ReadULLong() = 0;
};
