#include "framework/orvane/package/zp/Deflate.h"

#include <libdeflate.h>

#include <cstring>
#include <vector>

namespace zp {

namespace {

constexpr int kLevels = 13;

// The calling thread's (de)compressors, freed when the thread ends.
struct ThreadCodecs {
  libdeflate_decompressor* decompressor = nullptr;
  libdeflate_compressor* compressors[kLevels] = {};
  std::vector<uint8_t> scratch;

  ThreadCodecs() = default;
  ThreadCodecs(const ThreadCodecs&) = delete;
  ThreadCodecs& operator=(const ThreadCodecs&) = delete;
  ~ThreadCodecs() {
    libdeflate_free_decompressor(decompressor);
    for (libdeflate_compressor* c : compressors) libdeflate_free_compressor(c);
  }
};

ThreadCodecs& codecs() {
  thread_local ThreadCodecs instance;
  return instance;
}

libdeflate_decompressor* decompressor() {
  ThreadCodecs& c = codecs();
  if (!c.decompressor) c.decompressor = libdeflate_alloc_decompressor();
  return c.decompressor;
}

libdeflate_compressor* compressor(int level) {
  if (level < 0 || level >= kLevels) return nullptr;
  ThreadCodecs& c = codecs();
  if (!c.compressors[level]) c.compressors[level] = libdeflate_alloc_compressor(level);
  return c.compressors[level];
}

InflateResult mapResult(libdeflate_result result) {
  switch (result) {
    case LIBDEFLATE_SUCCESS:
      return InflateResult::ok;
    case LIBDEFLATE_SHORT_OUTPUT:
      return InflateResult::shortOutput;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return InflateResult::outputTooLong;
    case LIBDEFLATE_BAD_DATA:
      break;
  }
  return InflateResult::badData;
}

}  // namespace

InflateResult inflateZlib(const uint8_t* in, size_t inLength, uint8_t* out, size_t room, size_t* produced) {
  libdeflate_decompressor* d = decompressor();
  // Without a decompressor nothing decodes; callers treat that like damage and log it.
  if (!d) return InflateResult::badData;
  return mapResult(libdeflate_zlib_decompress(d, in, inLength, out, room, produced));
}

InflateResult inflateGzip(const uint8_t* in, size_t inLength, uint8_t* out, size_t room, size_t* produced) {
  libdeflate_decompressor* d = decompressor();
  if (!d) return InflateResult::badData;
  return mapResult(libdeflate_gzip_decompress(d, in, inLength, out, room, produced));
}

size_t deflateZlib(const uint8_t* in, size_t inLength, uint8_t* out, size_t room, int level) {
  libdeflate_compressor* c = compressor(level);
  if (!c) return 0;
  const size_t bound = libdeflate_zlib_compress_bound(c, inLength);
  if (room >= bound) return libdeflate_zlib_compress(c, in, inLength, out, room);
  // libdeflate gives up on a buffer near the end of the room even when the stream would fit, so a
  // tight room is filled from a scratch buffer of the full bound.
  std::vector<uint8_t>& scratch = codecs().scratch;
  if (scratch.size() < bound) scratch.resize(bound);
  const size_t length = libdeflate_zlib_compress(c, in, inLength, scratch.data(), bound);
  if (length == 0 || length > room) return 0;
  std::memcpy(out, scratch.data(), length);
  return length;
}

}  // namespace zp
