#pragma once

#include "framework/orvane/stream/iStreamWriter.h"

class iBinaryWriter : public iStreamWriter {
 public:
  virtual void SetMemoryMappingEnabled(bool enabled) = 0;
  virtual bool IsMemoryMappingEnabled() const = 0;
  virtual void WriteChar(signed char value) = 0;
  virtual void WriteUChar(unsigned char value) = 0;
  virtual void WriteShort(short value) = 0;
  virtual void WriteUShort(unsigned short value) = 0;
  virtual void WriteInt(int value) = 0;
  virtual void WriteUInt(unsigned int value) = 0;
  virtual void WriteFloat(float value) = 0;
  virtual void WriteDouble(double value) = 0;
  virtual void WriteBool(bool value) = 0;
  // A 16-bit length then at most 1023 bytes of text; absent or empty text writes length 0.
  virtual void WriteString(const char* text) = 0;
  // The text's bytes (at most 1023) without length or terminator; empty text writes 00 00.
  virtual void WriteStringNoLen(const char* text) = 0;
  virtual void WriteRawData(const void* data, unsigned long count) = 0;
  virtual void WriteLLong(long long value) = 0;
  virtual void WriteULLong(unsigned long long value) = 0;
};
