/*
 * Reads from a stream link in one of two ways: by copying out of a mapped block and moving a
 * cursor, or through the stream's own Read. SetStream has to come before Open, and Close detaches
 * the link again. The typed reads in the header rely on ReadBytes, which delivers everything or
 * fails, while strings with a length and raw data use ReadSome, which delivers what is there.
 */
#include "framework/orvane/stream/BinaryReader.h"

#include <climits>
#include <cstring>

#include "engine/base/Log.h"

void BinaryReader::SetStream(iStream* stream, bool takeOwnership) { m_link.Replace(stream, takeOwnership); }

bool BinaryReader::Eof() const {
  KV_CHECK(m_link.open);
  if (m_link.mapped) return m_link.cursor >= m_link.end;
  // A missing stream counts as ended, so a loop that reads until Eof stops.
  if (!KV_CHECK(m_link.stream != nullptr)) return true;
  return m_link.stream->Eof();
}

bool BinaryReader::Open() {
  if (!KV_CHECK(!m_link.open)) return false;
  iStream* stream = m_link.stream;
  if (!KV_CHECK(stream != nullptr)) return false;
  KV_CHECK(stream->CanRead());
  // A stream that is already open keeps its access mode, which is only checked; a closed one is
  // set to reading and opened here.
  bool wasOpen = stream->IsOpen();
  if (wasOpen) {
    iStream::AccessMode mode = stream->GetAccessMode();
    KV_CHECK(mode == iStream::ReadAccess || mode == iStream::ReadWriteAccess);
  } else {
    stream->SetAccessMode(iStream::ReadAccess);
    if (!stream->Open()) return false;
  }
  m_link.Attach(wasOpen);
  return true;
}

void BinaryReader::Close() {
  if (KV_CHECK(m_link.open)) m_link.Detach();
}

bool BinaryReader::ReadBytes(void* out, size_t n) {
  if (m_link.mapped) {
    if (!KV_CHECK(m_link.Left() >= n)) return false;
    std::memcpy(out, m_link.cursor, n);
    m_link.cursor += n;
    return true;
  }
  if (!KV_CHECK(m_link.stream != nullptr)) return false;
  int got = m_link.stream->Read(out, static_cast<int>(n));
  if (KV_CHECK(got == static_cast<int>(n))) return true;
  if (got > 0) {
    // Undoes a partial read: if 2 of 4 bytes arrive, the stream steps back 2 and the output is
    // zeroed, so the next read starts where this one did.
    m_link.stream->Seek(-got, iStream::Current);
    std::memset(out, 0, n);
  }
  return false;
}

size_t BinaryReader::ReadSome(void* out, size_t n) {
  if (m_link.mapped) {
    size_t left = m_link.Left();
    if (!KV_CHECK(left >= n)) n = left;
    if (n > 0) std::memcpy(out, m_link.cursor, n);
    m_link.cursor += n;
    return n;
  }
  if (!KV_CHECK(m_link.stream != nullptr)) return 0;
  // The stream's Read takes an int, so a larger count is capped instead of turning negative in the
  // cast.
  if (!KV_CHECK(n <= INT_MAX)) n = INT_MAX;
  int got = m_link.stream->Read(out, static_cast<int>(n));
  return got > 0 ? static_cast<size_t>(got) : 0;
}

char* BinaryReader::ReadString(char* buffer, unsigned long capacity) {
  if (!KV_CHECK(buffer != nullptr && capacity > 0)) return nullptr;
  unsigned long n = ReadUShort();
  // A zero length returns null and leaves the buffer untouched, and so does a failed length read,
  // since the value then stays 0.
  if (n == 0) return nullptr;
  if (n >= capacity) n = capacity - 1;
  size_t got = n > 0 ? ReadSome(buffer, n) : 0;
  // Terminates after the bytes that really arrived, so a short read exposes no stale buffer
  // content.
  buffer[got] = '\0';
  return buffer;
}

char* BinaryReader::ReadStringNoLen(char* buffer, unsigned long capacity) {
  if (!KV_CHECK(buffer != nullptr && capacity > 0)) return nullptr;
  unsigned long stored = 0;
  if (m_link.mapped) {
    // The terminating zero stays under the cursor.
    unsigned char*& cursor = m_link.cursor;
    while (stored + 1 < capacity && cursor < m_link.end && *cursor != 0) buffer[stored++] = static_cast<char>(*cursor++);
  } else if (KV_CHECK(m_link.stream != nullptr)) {
    // Read one byte at a time, so nothing beyond the terminating zero is taken from the stream.
    char c;
    while (stored + 1 < capacity && m_link.stream->Read(&c, 1) == 1 && c != 0) buffer[stored++] = c;
  }
  buffer[stored] = '\0';
  return buffer;
}

void BinaryReader::ReadRawData(void* buffer, unsigned long count) {
  if (!KV_CHECK(count != 0)) return;
  if (!KV_CHECK(buffer != nullptr)) return;
  // If the source runs short, only the front of the buffer is written and the rest keeps what it
  // held.
  ReadSome(buffer, count);
}
