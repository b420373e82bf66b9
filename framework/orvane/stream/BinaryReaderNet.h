/*
 * Reads multi-byte numbers stored high byte first by fetching the raw unsigned value through
 * BinaryReader and reversing its bytes.
 */
#pragma once

#include "framework/orvane/stream/BinaryReader.h"
#include "framework/orvane/stream/ByteSwap.h"

// Big-endian (network order) reader: map files and server messages.
class BinaryReaderNet : public BinaryReader {
 public:
  // The qualified base call matters: a plain ReadUShort() would dispatch to the override below,
  // and the second swap would undo the first. Bytes 01 02 arrive as 0x0201 and leave as 0x0102,
  // 258.
  short ReadShort() override { return static_cast<short>(swap16Bit(BinaryReader::ReadUShort())); }
  unsigned short ReadUShort() override { return swap16Bit(BinaryReader::ReadUShort()); }
  int ReadInt() override { return static_cast<int>(swap32Bit(BinaryReader::ReadUInt())); }
  unsigned int ReadUInt() override { return swap32Bit(BinaryReader::ReadUInt()); }
  float ReadFloat() override { return bitCast<float>(swap32Bit(BinaryReader::ReadUInt())); }
  double ReadDouble() override { return bitCast<double>(swap64Bit(BinaryReader::ReadULLong())); }
  long long ReadLLong() override { return static_cast<long long>(swap64Bit(BinaryReader::ReadULLong())); }
  unsigned long long ReadULLong() override { return swap64Bit(BinaryReader::ReadULLong()); }
};
