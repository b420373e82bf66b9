// The first 48 bytes of an entry record; per-entry user data follows it in the stored table.
#pragma once

#include <cstdint>

namespace zp {

constexpr uint32_t kEntryBaseSize = 48;

struct FileEntry {
  uint64_t dataOffset = 0;
  uint64_t nameHash = 0;
  uint32_t storedSize = 0;
  uint32_t contentSize = 0;
  uint32_t flags = 0;
  // 0: the header's chunk size applies.
  uint32_t chunkSize = 0;
  uint64_t contentHash = 0;
  uint32_t availableSize = 0;
  uint32_t reserved = 0;
};

}  // namespace zp
