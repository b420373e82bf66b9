#include "framework/orvane/stream/BinaryReader.h"

#include <climits>
#include <cstring>

#include "engine/base/Log.h"

BinaryReader::~BinaryReader() {
  if (m_open) Close();
  if (m_ownsStream) delete m_stream;
}

void BinaryReader::SetStream(iStream* stream, bool takeOwnership) {
  if (stream != m_stream) {
    // The cursor points into the old stream's block.
    if (m_open) Close();
    if (m_ownsStream) delete m_stream;
  }
  m_stream = stream;
  m_ownsStream = takeOwnership;
}

bool BinaryReader::Eof() const {
  KV_CHECK(m_open);
  if (m_mapped) return m_cursor >= m_end;
  if (!KV_CHECK(m_stream != nullptr)) return true;
  return m_stream->Eof();
}

bool BinaryReader::Open() {
  if (!KV_CHECK(!m_open)) return false;
  if (!KV_CHECK(m_stream != nullptr)) return false;
  KV_CHECK(m_stream->CanRead());
  if (m_stream->IsOpen()) {
    iStream::AccessMode mode = m_stream->GetAccessMode();
    KV_CHECK(mode == iStream::ReadAccess || mode == iStream::ReadWriteAccess);
    m_attached = true;
    m_open = true;
  } else {
    m_attached = false;
    m_stream->SetAccessMode(iStream::ReadAccess);
    m_open = m_stream->Open();
    if (!m_open) return false;
  }
  if (m_mappingEnabled && m_stream->CanBeMapped()) {
    m_mapped = true;
    m_cursor = static_cast<const unsigned char*>(m_stream->Map());
    m_end = m_cursor ? m_cursor + m_stream->GetSize() : nullptr;
  } else {
    m_mapped = false;
    m_cursor = nullptr;
    m_end = nullptr;
  }
  return true;
}

void BinaryReader::Close() {
  if (!KV_CHECK(m_open)) return;
  if (!m_attached && m_stream && m_stream->IsOpen()) m_stream->Close();
  m_open = false;
  m_mapped = false;
  m_cursor = nullptr;
  m_end = nullptr;
}

bool BinaryReader::ReadBytes(void* out, size_t n) {
  if (m_mapped) {
    if (!KV_CHECK(static_cast<size_t>(m_end - m_cursor) >= n)) return false;
    std::memcpy(out, m_cursor, n);
    m_cursor += n;
    return true;
  }
  if (!KV_CHECK(m_stream != nullptr)) return false;
  int got = m_stream->Read(out, static_cast<int>(n));
  if (KV_CHECK(got == static_cast<int>(n))) return true;
  if (got > 0) {
    m_stream->Seek(-got, iStream::Current);
    std::memset(out, 0, n);
  }
  return false;
}

size_t BinaryReader::ReadSome(void* out, size_t n) {
  if (m_mapped) {
    size_t left = static_cast<size_t>(m_end - m_cursor);
    if (!KV_CHECK(left >= n)) n = left;
    if (n > 0) std::memcpy(out, m_cursor, n);
    m_cursor += n;
    return n;
  }
  if (!KV_CHECK(m_stream != nullptr)) return 0;
  if (!KV_CHECK(n <= INT_MAX)) n = INT_MAX;
  int got = m_stream->Read(out, static_cast<int>(n));
  return got > 0 ? static_cast<size_t>(got) : 0;
}

char* BinaryReader::ReadString(char* buffer, unsigned long capacity) {
  if (!KV_CHECK(buffer != nullptr && capacity > 0)) return nullptr;
  unsigned long n = ReadUShort();
  if (n == 0) return nullptr;
  if (n >= capacity) n = capacity - 1;
  size_t got = n > 0 ? ReadSome(buffer, n) : 0;
  buffer[got] = '\0';
  return buffer;
}

char* BinaryReader::ReadStringNoLen(char* buffer, unsigned long capacity) {
  if (!KV_CHECK(buffer != nullptr && capacity > 0)) return nullptr;
  unsigned long stored = 0;
  if (m_mapped) {
    // The terminating zero stays under the cursor.
    while (stored + 1 < capacity && m_cursor < m_end && *m_cursor != 0) buffer[stored++] = static_cast<char>(*m_cursor++);
  } else if (KV_CHECK(m_stream != nullptr)) {
    char c;
    while (stored + 1 < capacity && m_stream->Read(&c, 1) == 1 && c != 0) buffer[stored++] = c;
  }
  buffer[stored] = '\0';
  return buffer;
}

void BinaryReader::ReadRawData(void* buffer, unsigned long count) {
  if (!KV_CHECK(count != 0)) return;
  if (!KV_CHECK(buffer != nullptr)) return;
  ReadSome(buffer, count);
}
