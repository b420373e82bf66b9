/*
 * Writes multi-byte numbers high byte first by reversing their bytes and passing the result to
 * BinaryWriter's unsigned write of the same width.
 */
#pragma once

#include "framework/orvane/stream/BinaryWriter.h"
#include "framework/orvane/stream/ByteSwap.h"

// Big-endian (network order) writer: map files and server messages.
class BinaryWriterNet : public BinaryWriter {
 public:
  // The base call must stay qualified, or it would dispatch to the override below and be swapped
  // twice. For 258, 0x0102 becomes 0x0201, which a little-endian host stores as 01 02.
  void WriteShort(short value) override { BinaryWriter::WriteUShort(swap16Bit(static_cast<unsigned short>(value))); }
  // BinaryWriter::WriteString reaches this override for its length prefix, so that is big-endian
  // too.
  void WriteUShort(unsigned short value) override { BinaryWriter::WriteUShort(swap16Bit(value)); }
  void WriteInt(int value) override { BinaryWriter::WriteUInt(swap32Bit(static_cast<unsigned int>(value))); }
  void WriteUInt(unsigned int value) override { BinaryWriter::WriteUInt(swap32Bit(value)); }
  void WriteFloat(float value) override { BinaryWriter::WriteUInt(swap32Bit(bitCast<uint32_t>(value))); }
  void WriteDouble(double value) override { BinaryWriter::WriteULLong(swap64Bit(bitCast<uint64_t>(value))); }
  void WriteLLong(long long value) override { BinaryWriter::WriteULLong(swap64Bit(static_cast<unsigned long long>(value))); }
  void WriteULLong(unsigned long long value) override { BinaryWriter::WriteULLong(swap64Bit(value)); }
};
