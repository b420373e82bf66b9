// Whole-buffer zlib and gzip streams over libdeflate, for every place that holds a whole compressed
// buffer and knows or bounds its output. Each thread gets its own decompressor and compressors, made on
// first use and reused; none is ever shared between threads. What it writes is a plain zlib stream.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zp {

// Members' chunks: the fastest level whose output is no larger than zlib's level 6 on the package
// benchmark's data (60.95 MB against 61.00 MB; level 6 here gives 62.31 MB).
constexpr int kMemberLevel = 8;
// Entry and name tables, rewritten on every flush: a fast level; any level reads back the same.
constexpr int kTableLevel = 2;

enum class InflateResult {
  ok,
  badData,        // damaged, truncated or not a stream of that kind
  shortOutput,    // decoded to fewer bytes than the exact size asked for
  outputTooLong,  // would decode to more bytes than the room given
};

// Decodes a zlib stream into out[0, room). With `produced` null the stream must fill the room exactly;
// otherwise *produced is set to the length decoded.
InflateResult inflateZlib(const uint8_t* in, size_t inLength, uint8_t* out, size_t room, size_t* produced);
// The same for a gzip member (only the first of several).
InflateResult inflateGzip(const uint8_t* in, size_t inLength, uint8_t* out, size_t room, size_t* produced);

// Compresses into out[0, room) as a zlib stream; its length, or 0 when it does not fit (or memory runs out).
size_t deflateZlib(const uint8_t* in, size_t inLength, uint8_t* out, size_t room, int level);

}  // namespace zp
