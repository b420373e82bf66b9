/*
 * Entry points that open, create and close packages, together with the log sink, the member-name
 * hash and the one-shot inflate helpers. Creating a package writes a bare header to disk and then
 * goes through the same open path as an existing file, so both yield a Package behind the IPackage
 * interface. Inflation tries the one-shot decoders first, with a growing buffer, and falls back to
 * zlib's streaming inflate when they refuse the data. The log callback is the only state shared
 * between calls.
 */
#include "framework/orvane/package/zp/zp.h"

#include <zlib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "framework/orvane/package/zp/Deflate.h"
#include "framework/orvane/package/zp/Package.h"

namespace zp {

namespace {

void logToStderr(const char* line) { std::fprintf(stderr, "%s\n", line); }

// Never null, because setLogCallback swaps null for the default; logError relies on this and calls
// it unchecked.
std::atomic<LogCallback> g_logCallback{&logToStderr};

// zlib's streaming inflate, growing the buffer from `size` by doubling up to maxSize.
int inflateWithZlib(const uint8_t* input, uint32_t inputLength, uint8_t** output, uint32_t* outputLength,
                    uint32_t size, uint32_t maxSize) {
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size));
  if (!buffer) return Z_MEM_ERROR;
  z_stream stream{};
  stream.next_in = const_cast<Bytef*>(input);
  stream.avail_in = inputLength;
  // 15 is the largest window, and adding 32 makes zlib detect a zlib or gzip header by itself.
  int status = inflateInit2(&stream, 15 + 32);
  if (status != Z_OK) {
    std::free(buffer);
    return status;
  }
  uint32_t produced = 0;
  for (;;) {
    // Set again on each round, since realloc may have moved the buffer.
    stream.next_out = buffer + produced;
    stream.avail_out = size - produced;
    status = inflate(&stream, Z_NO_FLUSH);
    produced = size - stream.avail_out;
    if (status == Z_STREAM_END) {
      inflateEnd(&stream);
      *output = buffer;
      *outputLength = produced;
      return Z_OK;
    }
    // Stays Z_OK only when the output is full and still below maxSize, the one case that grows the
    // buffer and continues.
    int failure = Z_OK;
    if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_STREAM_ERROR) {
      failure = Z_DATA_ERROR;
    } else if (status == Z_MEM_ERROR) {
      failure = Z_MEM_ERROR;
    } else if (stream.avail_out != 0) {
      // Room was left, so the input ran out before the end of the stream.
      failure = Z_BUF_ERROR;
    } else if (size >= maxSize) {
      failure = Z_MEM_ERROR;
    }
    if (failure == Z_OK) {
      // Comparing with half of maxSize keeps the doubling from overflowing: with maxSize 10000,
      // 4096 grows to 8192 and then to 10000.
      const uint32_t grown = size > maxSize / 2 ? maxSize : size * 2;
      uint8_t* bigger = static_cast<uint8_t*>(std::realloc(buffer, grown));
      if (!bigger) {
        failure = Z_MEM_ERROR;
      } else {
        buffer = bigger;
        size = grown;
        continue;
      }
    }
    inflateEnd(&stream);
    std::free(buffer);
    return failure;
  }
}

// The first buffer size: a hint of 0 would never grow by doubling.
uint32_t firstSize(uint32_t sizeHint, uint32_t maxSize) {
  uint32_t size = sizeHint ? sizeHint : 4096;
  if (size > maxSize) size = maxSize;
  return size == 0 ? 1 : size;
}

}  // namespace

LogCallback setLogCallback(LogCallback callback) {
  return g_logCallback.exchange(callback ? callback : &logToStderr);
}

void logError(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  // Longer messages are cut to 1023 characters plus the terminator.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_logCallback.load()(line);
}

// Folds each byte before mixing it in, so "A\B" and "a/b" both give (97 * 131 + 47) * 131 + 98 =
// 1670872. Overflow wraps modulo 2^64, and bytes above 127 are hashed unfolded.
uint64_t stringHash(const char* str) {
  uint64_t hash = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(str); *p; ++p) {
    unsigned char c = *p;
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    hash = hash * 131 + c;
  }
  return hash;
}

IPackage* open(const char* filename, uint32_t flag) {
  const bool readonly = (flag & OPEN_READONLY) != 0;
  const bool readFilename = (flag & OPEN_NO_FILENAME) == 0;
  // Writing rewrites the name table, so a writable package needs its names.
  if (!readonly && !readFilename) return nullptr;
  // A constructor has no return value, so a failed open shows only through valid().
  Package* package = new Package(filename, readonly, readFilename, (flag & OPEN_STREAMING) != 0);
  if (!package->valid()) {
    delete package;
    return nullptr;
  }
  return package;
}

IPackage* create(const char* filename, uint32_t chunkSize, uint32_t fileUserDataSize) {
  if (chunkSize < kMinChunkSize) {
    logError("zp: create %s: chunk size %u is below %u", filename, chunkSize, kMinChunkSize);
    return nullptr;
  }
  if (fileUserDataSize > kMaxFileUserDataSize) {
    logError("zp: create %s: user data size %u is too large", filename, fileUserDataSize);
    return nullptr;
  }
  PackageHeader header;
  header.chunkSize = chunkSize;
  header.entrySize = kEntryBaseSize + fileUserDataSize;
  uint8_t bytes[kHeaderSize];
  encodeHeader(header, bytes);
  // Truncates an existing file of that name.
  FILE* file = std::fopen(filename, "wb");
  if (!file) {
    logError("zp: create %s: cannot open for writing", filename);
    return nullptr;
  }
  const bool written = std::fwrite(bytes, 1, kHeaderSize, file) == kHeaderSize;
  // fclose comes first in the test so the file is closed even after a short write, and because
  // buffered bytes may only fail to reach the file here.
  if (std::fclose(file) != 0 || !written) {
    logError("zp: create %s: cannot write the header", filename);
    return nullptr;
  }
  return open(filename, 0);
}

void close(IPackage* package) { delete package; }

void discard(IPackage* package) {
  if (!package) return;
  // The cast relies on the pointer coming from open or create, which hand out only Package
  // objects. The changes must be dropped before the delete, whose destructor would otherwise write
  // them.
  static_cast<Package*>(package)->dropChanges();
  delete package;
}

int uncompressMemoryWithHint(const uint8_t* input, uint32_t inputLength, uint8_t** output, uint32_t* outputLength,
                             uint32_t sizeHint, uint32_t maxSize) {
  *output = nullptr;
  *outputLength = 0;
  const bool gzip = inputLength >= 2 && input[0] == 0x1f && input[1] == 0x8b;
  uint32_t size = firstSize(sizeHint, maxSize);
  for (;;) {
    // Each attempt decodes from the start, so a fresh buffer replaces the old one without copying.
    // With no hint, 10000 bytes of content take tries at 4096, 8192 and 16384.
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size));
    if (!buffer) return Z_MEM_ERROR;
    size_t produced = 0;
    const InflateResult result = gzip ? inflateGzip(input, inputLength, buffer, size, &produced)
                                      : inflateZlib(input, inputLength, buffer, size, &produced);
    if (result == InflateResult::ok) {
      *output = buffer;
      *outputLength = static_cast<uint32_t>(produced);
      return Z_OK;
    }
    std::free(buffer);
    if (result != InflateResult::outputTooLong) break;
    if (size >= maxSize) return Z_MEM_ERROR;
    size = size > maxSize / 2 ? maxSize : size * 2;
  }
  // A refused stream goes through zlib once more, which tells bad data from input that ends early, as
  // callers have always been told; it cannot be a hot path.
  return inflateWithZlib(input, inputLength, output, outputLength, firstSize(sizeHint, maxSize), maxSize);
}

// Takes no gzip input and never retries: output larger than the given room is a failure, and
// destLength then keeps its entry value.
bool uncompressData(uint8_t* dest, uint32_t* destLength, const uint8_t* source, uint32_t sourceLength) {
  size_t produced = 0;
  if (inflateZlib(source, sourceLength, dest, *destLength, &produced) != InflateResult::ok) return false;
  *destLength = static_cast<uint32_t>(produced);
  return true;
}

}  // namespace zp
