/*
 * Connects a writer to its stream and moves byte runs into it. Open attaches the stream through
 * m_link, after which WriteBytes copies to the mapped window or hands the bytes to the stream's
 * Write. Strings and raw data both end in WriteBytes, and Close detaches again.
 */
#include "framework/orvane/stream/BinaryWriter.h"

#include <climits>
#include <cstring>

#include "engine/base/Log.h"

void BinaryWriter::SetStream(iStream* stream, bool takeOwnership) { m_link.Replace(stream, takeOwnership); }

bool BinaryWriter::Open() {
  if (!KV_CHECK(!m_link.open)) return false;
  iStream* stream = m_link.stream;
  if (!KV_CHECK(stream != nullptr)) return false;
  KV_CHECK(stream->CanWrite());
  bool wasOpen = stream->IsOpen();
  if (wasOpen) {
    iStream::AccessMode mode = stream->GetAccessMode();
    KV_CHECK(mode == iStream::WriteAccess || mode == iStream::ReadWriteAccess);
  } else {
    // The mode has to be set while the stream is still closed; MemoryStream checks for that.
    stream->SetAccessMode(iStream::WriteAccess);
    if (!stream->Open()) return false;
  }
  // A stream that was already open is left open by the later Detach.
  m_link.Attach(wasOpen);
  return true;
}

void BinaryWriter::Close() {
  if (KV_CHECK(m_link.open)) m_link.Detach();
}

void BinaryWriter::WriteBytes(const void* data, size_t n) {
  if (m_link.mapped) {
    if (!KV_CHECK(m_link.Left() >= n)) return;
    std::memcpy(m_link.cursor, data, n);
    m_link.cursor += n;
    return;
  }
  if (!KV_CHECK(m_link.stream != nullptr)) return;
  // Stream counts are int, so a larger size_t would be cut by the cast below.
  if (!KV_CHECK(n <= INT_MAX)) return;
  m_link.stream->Write(data, static_cast<int>(n));
}

size_t BinaryWriter::TextLength(const char* text) {
  size_t n = std::strlen(text);
  KV_CHECK(n <= 65535);
  return n > 1023 ? 1023 : n;
}

void BinaryWriter::WriteString(const char* text) {
  if (!text || !*text) {
    WriteUShort(0);
    return;
  }
  size_t n = TextLength(text);
  // This call is virtual, so BinaryWriterNet emits the prefix in its own byte order. Here "abc"
  // becomes 03 00 61 62 63.
  WriteUShort(static_cast<unsigned short>(n));
  WriteBytes(text, n);
}

void BinaryWriter::WriteStringNoLen(const char* text) {
  if (!text || !*text) {
    WriteUShort(0);
    return;
  }
  WriteBytes(text, TextLength(text));
}

void BinaryWriter::WriteRawData(const void* data, unsigned long count) {
  if (!KV_CHECK(count != 0)) return;
  if (!KV_CHECK(data != nullptr)) return;
  WriteBytes(data, count);
}
