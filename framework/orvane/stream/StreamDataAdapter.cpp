/*
 * Forwards each script call to the virtual method of the reader or writer it is given, so that
 * object decides the byte order and where the bytes go. The numeric calls keep no state here;
 * ReadStr alone holds its result in a static string between calls.
 */
#include "framework/orvane/stream/StreamDataAdapter.h"

#include <string>

void StreamDataAdapter::WriteChar(iBinaryWriter* writer, signed char value) {
  if (writer) writer->WriteChar(value);
}
void StreamDataAdapter::WriteUChar(iBinaryWriter* writer, unsigned char value) {
  if (writer) writer->WriteUChar(value);
}
void StreamDataAdapter::WriteShort(iBinaryWriter* writer, short value) {
  if (writer) writer->WriteShort(value);
}
void StreamDataAdapter::WriteUShort(iBinaryWriter* writer, unsigned short value) {
  if (writer) writer->WriteUShort(value);
}
void StreamDataAdapter::WriteInt(iBinaryWriter* writer, int value) {
  if (writer) writer->WriteInt(value);
}
void StreamDataAdapter::WriteUInt(iBinaryWriter* writer, unsigned int value) {
  if (writer) writer->WriteUInt(value);
}
void StreamDataAdapter::WriteFloat(iBinaryWriter* writer, float value) {
  if (writer) writer->WriteFloat(value);
}
void StreamDataAdapter::WriteLLong(iBinaryWriter* writer, long long value) {
  if (writer) writer->WriteLLong(value);
}
void StreamDataAdapter::WriteULLong(iBinaryWriter* writer, unsigned long long value) {
  if (writer) writer->WriteULLong(value);
}
// A null text is passed on rather than dropped; BinaryWriter then writes a zero length, so the
// field still takes its place in the data.
void StreamDataAdapter::WriteStr(iBinaryWriter* writer, const char* text) {
  if (writer) writer->WriteString(text);
}

// The 0 for a missing reader looks the same as a stored 0, so callers cannot tell them apart by
// the result.
signed char StreamDataAdapter::ReadChar(iBinaryReader* reader) { return reader ? reader->ReadChar() : 0; }
unsigned char StreamDataAdapter::ReadUChar(iBinaryReader* reader) { return reader ? reader->ReadUChar() : 0; }
short StreamDataAdapter::ReadShort(iBinaryReader* reader) { return reader ? reader->ReadShort() : 0; }
unsigned short StreamDataAdapter::ReadUShort(iBinaryReader* reader) { return reader ? reader->ReadUShort() : 0; }
int StreamDataAdapter::ReadInt(iBinaryReader* reader) { return reader ? reader->ReadInt() : 0; }
unsigned int StreamDataAdapter::ReadUInt(iBinaryReader* reader) { return reader ? reader->ReadUInt() : 0; }
float StreamDataAdapter::ReadFloat(iBinaryReader* reader) { return reader ? reader->ReadFloat() : 0.0f; }
long long StreamDataAdapter::ReadLLong(iBinaryReader* reader) { return reader ? reader->ReadLLong() : 0; }
unsigned long long StreamDataAdapter::ReadULLong(iBinaryReader* reader) { return reader ? reader->ReadULLong() : 0; }

const char* StreamDataAdapter::ReadStr(iBinaryReader* reader) {
  static std::string text;
  // Cleared before the reader is tested, so a missing reader yields empty text and not the
  // previous call's.
  text.clear();
  if (!reader) return text.c_str();
  // Room for the 1023 bytes BinaryWriter writes at most, plus the terminator. The zero fill
  // matters because ReadString leaves the buffer untouched for an empty string, and assign then
  // finds an empty text.
  char buffer[1024] = {};
  reader->ReadString(buffer, sizeof buffer);
  text.assign(buffer);
  return text.c_str();
}
