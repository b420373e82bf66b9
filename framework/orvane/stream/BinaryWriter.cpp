#include "framework/orvane/stream/BinaryWriter.h"

#include <climits>
#include <cstring>

#include "engine/base/Log.h"

BinaryWriter::~BinaryWriter() {
  if (m_open) Close();
  if (m_ownsStream) delete m_stream;
}

void BinaryWriter::SetStream(iStream* stream, bool takeOwnership) {
  if (stream != m_stream) {
    // The cursor points into the old stream's block.
    if (m_open) Close();
    if (m_ownsStream) delete m_stream;
  }
  m_stream = stream;
  m_ownsStream = takeOwnership;
}

bool BinaryWriter::Open() {
  if (!KV_CHECK(!m_open)) return false;
  if (!KV_CHECK(m_stream != nullptr)) return false;
  KV_CHECK(m_stream->CanWrite());
  if (m_stream->IsOpen()) {
    iStream::AccessMode mode = m_stream->GetAccessMode();
    KV_CHECK(mode == iStream::WriteAccess || mode == iStream::ReadWriteAccess);
    m_attached = true;
    m_open = true;
  } else {
    m_attached = false;
    m_stream->SetAccessMode(iStream::WriteAccess);
    m_open = m_stream->Open();
    if (!m_open) return false;
  }
  if (m_mappingEnabled && m_stream->CanBeMapped()) {
    m_mapped = true;
    m_cursor = static_cast<unsigned char*>(m_stream->Map());
    m_end = m_cursor ? m_cursor + m_stream->GetSize() : nullptr;
  } else {
    m_mapped = false;
    m_cursor = nullptr;
    m_end = nullptr;
  }
  return true;
}

void BinaryWriter::Close() {
  if (!KV_CHECK(m_open)) return;
  if (!m_attached && m_stream && m_stream->IsOpen()) m_stream->Close();
  m_open = false;
  m_mapped = false;
  m_cursor = nullptr;
  m_end = nullptr;
}

void BinaryWriter::WriteBytes(const void* data, size_t n) {
  if (m_mapped) {
    if (!KV_CHECK(static_cast<size_t>(m_end - m_cursor) >= n)) return;
    std::memcpy(m_cursor, data, n);
    m_cursor += n;
    return;
  }
  if (!KV_CHECK(m_stream != nullptr)) return;
  if (!KV_CHECK(n <= INT_MAX)) return;
  m_stream->Write(data, static_cast<int>(n));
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
