// A map file's bytes as the stream the game's reader takes: the stream owns a malloc'd copy.
#pragma once

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/orvane/stream/MemoryStream.h"

namespace mapgen {

// False when the bytes are empty, beyond what a stream holds, or cannot be copied.
inline bool streamOfBytes(const std::string& bytes, MemoryStream& stream) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return false;
    void* block = std::malloc(bytes.size());
    if (block == nullptr) return false;
    std::memcpy(block, bytes.data(), bytes.size());
    stream.InitRawPointer(block, static_cast<int>(bytes.size()));
    return true;
}

}  // namespace mapgen
