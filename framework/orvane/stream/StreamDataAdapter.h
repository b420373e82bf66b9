#pragma once

#include "framework/orvane/stream/iBinaryReader.h"
#include "framework/orvane/stream/iBinaryWriter.h"

// Script-facing forwarders to a reader or writer that native code handed out. A missing writer
// writes nothing; a missing reader reads 0 (or the empty text).
class StreamDataAdapter {
 public:
  static void WriteChar(iBinaryWriter* writer, signed char value);
  static void WriteUChar(iBinaryWriter* writer, unsigned char value);
  static void WriteShort(iBinaryWriter* writer, short value);
  static void WriteUShort(iBinaryWriter* writer, unsigned short value);
  static void WriteInt(iBinaryWriter* writer, int value);
  static void WriteUInt(iBinaryWriter* writer, unsigned int value);
  static void WriteFloat(iBinaryWriter* writer, float value);
  static void WriteLLong(iBinaryWriter* writer, long long value);
  static void WriteULLong(iBinaryWriter* writer, unsigned long long value);
  static void WriteStr(iBinaryWriter* writer, const char* text);
  static signed char ReadChar(iBinaryReader* reader);
  static unsigned char ReadUChar(iBinaryReader* reader);
  static short ReadShort(iBinaryReader* reader);
  static unsigned short ReadUShort(iBinaryReader* reader);
  static int ReadInt(iBinaryReader* reader);
  static unsigned int ReadUInt(iBinaryReader* reader);
  static float ReadFloat(iBinaryReader* reader);
  // Valid until the next call; engine thread only.
  static const char* ReadStr(iBinaryReader* reader);
  static long long ReadLLong(iBinaryReader* reader);
  static unsigned long long ReadULLong(iBinaryReader* reader);
};
