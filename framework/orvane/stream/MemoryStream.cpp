/*
 * Keeps a stream's bytes in one malloc'ed block with a size, a capacity and a single position
 * shared by reading and writing. Write enlarges the block through Grow and ReplaceBlock, while
 * Read and Seek stay within the current size. Open comes before any transfer, and while the block
 * is mapped those calls log a check. Each change of openness, mapping or access mode ends in
 * UpdateInline, which switches the header's fast paths on or off.
 */
#include "framework/orvane/stream/MemoryStream.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"

MemoryStream::MemoryStream() = default;

MemoryStream::~MemoryStream() {
  if (m_open) Close();
  std::free(m_block);
}

// Shrinking keeps the block and pulls the position back to the new end. Growing keeps the old
// bytes but does not clear the added ones.
void MemoryStream::SetSize(int bytes) {
  KV_CHECK(!m_open);
  if (!KV_CHECK(bytes >= 0)) return;
  if (bytes > m_capacity && !ReplaceBlock(bytes)) return;
  m_size = bytes;
  if (m_position > m_size) m_position = m_size;
}

void MemoryStream::SetAccessMode(AccessMode mode) {
  KV_CHECK(!m_open);
  m_accessMode = mode;
  UpdateInline();
}

void MemoryStream::SetAccessPattern(AccessPattern pattern) {
  KV_CHECK(!m_open);
  m_accessPattern = pattern;
}

bool MemoryStream::Open() {
  KV_CHECK(!m_open);
  m_open = true;
  UpdateInline();
  // Opening rewinds but keeps the contents, so bytes written in one session can be read in the
  // next.
  m_position = 0;
  return true;
}

void MemoryStream::Close() {
  KV_CHECK(m_open);
  // Unmap checks that the stream is open, so it has to run before m_open is cleared.
  if (m_mapped) Unmap();
  m_open = false;
  UpdateInline();
}

void MemoryStream::Write(const void* source, int count) {
  KV_CHECK(m_open);
  KV_CHECK(!m_mapped);
  KV_CHECK(m_accessMode == WriteAccess || m_accessMode == AppendAccess || m_accessMode == ReadWriteAccess);
  KV_CHECK(m_position >= 0 && m_position <= m_size);
  if (!KV_CHECK(count >= 0)) return;
  if (count == 0) return;
  if (!KV_CHECK(source != nullptr)) return;
  // Summed in 64 bits because position plus count can pass the int range; the int sums below rely
  // on this check.
  if (!KV_CHECK(static_cast<int64_t>(m_position) + count <= INT_MAX)) return;
  if (m_position + count > m_capacity && !Grow(count)) return;
  if (!KV_CHECK(m_position + count <= m_capacity)) return;
  std::memcpy(m_block + m_position, source, static_cast<size_t>(count));
  m_position += count;
  // Overwriting inside the data leaves the size alone. With size 10, 4 bytes at position 8 make it
  // 12, but at position 4 it stays 10.
  if (m_position > m_size) m_size = m_position;
}

int MemoryStream::Read(void* buffer, int count) {
  KV_CHECK(m_open);
  KV_CHECK(!m_mapped);
  KV_CHECK(m_accessMode == ReadAccess || m_accessMode == ReadWriteAccess);
  KV_CHECK(m_position >= 0 && m_position <= m_size);
  if (!KV_CHECK(count >= 0)) return 0;
  // A read near the end is cut short: size 10, position 8 and count 5 copy 2 bytes and return 2.
  int copied = m_size - m_position;
  if (count < copied) copied = count;
  if (copied <= 0) return 0;
  if (!KV_CHECK(buffer != nullptr)) return 0;
  KV_CHECK(m_position + copied <= m_size);
  std::memcpy(buffer, m_block + m_position, static_cast<size_t>(copied));
  m_position += copied;
  return copied;
}

void MemoryStream::Seek(int offset, SeekOrigin origin) {
  KV_CHECK(m_open);
  KV_CHECK(!m_mapped);
  KV_CHECK(m_position >= 0 && m_position <= m_size);
  int64_t target;
  switch (origin) {
    case Begin: target = offset; break;
    case Current: target = static_cast<int64_t>(m_position) + offset; break;
    case End: target = static_cast<int64_t>(m_size) + offset; break;
    default: target = m_position; break;
  }
  // Clamping keeps the position within the data, so a seek never opens a gap. With size 10, End
  // plus 5 lands on 10.
  if (target < 0) target = 0;
  if (target > m_size) target = m_size;
  m_position = static_cast<int>(target);
}

void MemoryStream::Flush() {
  KV_CHECK(m_open);
  KV_CHECK(!m_mapped);
}

bool MemoryStream::Eof() const {
  KV_CHECK(m_open);
  KV_CHECK(!m_mapped);
  KV_CHECK(m_position >= 0 && m_position <= m_size);
  return m_position == m_size;
}

void* MemoryStream::Map() {
  KV_CHECK(m_open);
  KV_CHECK(CanBeMapped());
  KV_CHECK(!m_mapped);
  KV_CHECK(m_size > 0);
  m_mapped = true;
  UpdateInline();
  return m_block;
}

void MemoryStream::Unmap() {
  KV_CHECK(m_open);
  KV_CHECK(CanBeMapped());
  KV_CHECK(m_mapped);
  m_mapped = false;
  UpdateInline();
}

// The pointer goes stale when the block grows, since realloc may move it, or when InitRawPointer
// replaces it.
void* MemoryStream::GetRawPointer() {
  KV_CHECK(m_block != nullptr);
  return m_block;
}

// The old block is freed first. A bad count still adopts the block, as empty content, so it is
// freed later all the same. A closed stream is opened here.
void MemoryStream::InitRawPointer(void* block, int count) {
  if (!KV_CHECK(count >= 0)) count = 0;
  if (!KV_CHECK(block != nullptr || count == 0)) count = 0;
  std::free(m_block);
  m_block = static_cast<unsigned char*>(block);
  m_capacity = count;
  m_size = count;
  m_position = 0;
  if (!m_open) Open();
}

void MemoryStream::UpdateInline() {
  const bool usable = m_open && !m_mapped;
  m_inlineRead = usable && (m_accessMode == ReadAccess || m_accessMode == ReadWriteAccess);
  m_inlineWrite =
      usable && (m_accessMode == WriteAccess || m_accessMode == AppendAccess || m_accessMode == ReadWriteAccess);
}

// At least doubles the capacity, so many small writes cause few reallocations. From an empty
// stream 4 bytes give 16; a full 16 plus 1 gives 32, and plus 100 gives 116.
bool MemoryStream::Grow(int more) {
  if (!KV_CHECK(more > 0)) return false;
  if (!KV_CHECK(static_cast<int64_t>(m_size) + more > m_capacity)) return false;
  int64_t needed = static_cast<int64_t>(m_size) + more;
  if (needed < 16) needed = 16;
  if (needed < 2 * static_cast<int64_t>(m_capacity)) needed = 2 * static_cast<int64_t>(m_capacity);
  // Doubling may pass the int range even when the request itself fits.
  if (needed > INT_MAX) needed = INT_MAX;
  if (!KV_CHECK(needed > m_capacity)) return false;
  return ReplaceBlock(static_cast<int>(needed));
}

// Only ever grows the block. realloc keeps the bytes and, for large blocks, moves pages instead of
// copying and faulting them in again.
bool MemoryStream::ReplaceBlock(int bytes) {
  // Held apart from m_block because a failed realloc leaves the old block valid and still owned.
  unsigned char* block = static_cast<unsigned char*>(std::realloc(m_block, static_cast<size_t>(bytes)));
  if (!KV_CHECK(block != nullptr)) return false;
  int kept = m_size < bytes ? m_size : bytes;
  m_block = block;
  m_capacity = bytes;
  m_size = kept;
  if (m_position > m_size) m_position = m_size;
  return true;
}
