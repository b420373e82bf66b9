// Package read throughput against the same files read from a directory with fread and against bare zlib
// uncompress and bare libdeflate of the same data; hasFile lookups at 1,000 and 262,144 members; open time
// at 262,144. `bench_package_read --tree DIR` only writes the sample files under DIR (for timing zpk pack).
#include <libdeflate.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/BenchGoal.h"
#include "framework/orvane/package/zp/zp.h"
#include "tests/zp/ZpFixtures.h"

using namespace zptest;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Best of a few runs, so one scheduling hiccup does not decide the figure.
template <typename F>
double best(int runs, F&& f) {
  // Larger than any real timing, so the first run always replaces it.
  double t = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    t = std::min(t, secondsSince(start));
  }
  return t;
}

// The ratio is project over baseline whatever the unit: above 1 means faster for MB/s or M/s, but
// slower for ms.
void report(const char* figure, const char* unit, double project, double baseline) {
  std::printf("%-56s project %10.1f %-5s baseline %10.1f %-5s ratio %.2f\n", figure, project, unit, baseline, unit,
              project / baseline);
}

struct Sample {
  std::string name;
  Bytes content;
};

// The generator starts from a fixed value, so every call with the same count gives the same names
// and sizes, in --tree mode as well as in the benchmark.
std::vector<Sample> samples(uint32_t count) {
  std::vector<Sample> out;
  uint32_t x = 12345;
  for (uint32_t i = 0; i < count; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. Its low bits repeat
    // quickly, so the size is taken from bit 16 upwards.
    x = x * 1103515245u + 12345u;
    // Mostly small scripts and tables, some pictures up to 256 KiB.
    const size_t size = 64u << ((x >> 16) % 13);
    // Adds 0 to half of size inclusive, so a member can reach 262,144 + 131,072 = 393,216 bytes
    // and span two 256 KiB chunks.
    const size_t jitter = (x >> 8) % (size / 2 + 1);
    const bool text = (i % 3) != 0;
    // The index keeps names unique while i % 37 spreads them over directories: i = 40 becomes
    // res/3/file40.lua.
    out.push_back({"res/" + std::to_string(i % 37) + "/file" + std::to_string(i) + (text ? ".lua" : ".png"),
                   text ? textBytes(size + jitter, i) : noiseBytes(size + jitter, i)});
  }
  return out;
}

// buffer must hold the largest member, since each read asks for the full size into its start.
// Opening and closing the package are part of what callers time.
uint64_t readPackage(const std::string& path, const std::vector<Sample>& files, Bytes& buffer) {
  zp::IPackage* p = zp::open(path.c_str(), zp::OPEN_READONLY);
  uint64_t total = 0;
  for (const Sample& s : files) {
    zp::IReadFile* f = p->openFile(s.name.c_str());
    total += f->read(buffer.data(), f->size());
    p->closeFile(f);
  }
  zp::close(p);
  return total;
}

// Looks up every stored name in order, so the figure covers names that are present, not misses.
// The set holds the same strings, which gives both sides identical queries.
void lookups(const kvtest::TempDir& dir, uint32_t count) {
  RawLayout layout;
  std::vector<std::string> names;
  for (uint32_t i = 0; i < count; ++i) {
    names.push_back(numberedName(i));
    layout.members.push_back({names.back(), 68, {}, 0, 0, 0, 0, 0});
  }
  const std::string path = dir.file("many" + std::to_string(count) + ".zpk");
  writeRawPackage(path, layout);
  zp::IPackage* p = zp::open(path.c_str(), zp::OPEN_READONLY);
  const std::unordered_set<std::string> set(names.begin(), names.end());
  // Keeps the work near two million lookups per run: 2,000 rounds at 1,000 members, 7 rounds
  // (1,835,008 lookups) at 262,144. The minimum of 1 covers counts above two million.
  const uint32_t rounds = std::max<uint32_t>(1, 2000000 / count);
  size_t hits = 0;
  const double tp = best(3, [&] {
    for (uint32_t r = 0; r < rounds; ++r)
      for (const std::string& n : names) hits += p->hasFile(n.c_str());
  });
  const double tb = best(3, [&] {
    for (uint32_t r = 0; r < rounds; ++r)
      for (const std::string& n : names) hits += set.count(n);
  });
  const double n = static_cast<double>(rounds) * count;
  const std::string figure = "hasFile lookups/s at " + std::to_string(count) + " members (vs unordered_set)";
  report(figure.c_str(), "M/s", n / tp / 1e6, n / tb / 1e6);
  zp::close(p);
  // Open time is measured only for the large package.
  if (count < 262144) return;
  // Open: tables read, inflated, names split and the hash table built, against reading the same bytes.
  Bytes file;
  // Closing is inside the timing too, so each run starts from an unopened package.
  const double to = best(5, [&] { zp::close(zp::open(path.c_str(), zp::OPEN_READONLY)); });
  const double tr = best(5, [&] { file = readFileBytes(path); });
  report("open at 262144 members (vs fread of the file)", "ms", to * 1e3, tr * 1e3);
  // Using hits here gives the lookup loops a visible result, so their calls are not dead work.
  if (hits == 0) std::printf("no hits\n");
}

// Stored bytes of the members' 256 KiB chunks as zlib's level 6 would keep them (raw when not smaller).
uint64_t zlibChunkedSize(const std::vector<Sample>& files) {
  const size_t chunk = 0x40000;
  uint64_t total = 0;
  // compressBound gives the worst-case output for a full chunk, so one buffer serves every chunk.
  Bytes out(compressBound(chunk));
  for (const Sample& s : files) {
    // Rounds up: 300,000 bytes make 2 chunks, of 262,144 and 37,856 bytes, and an empty file makes
    // none.
    const size_t count = (s.content.size() + chunk - 1) / chunk;
    // Four extra bytes per chunk, counted only for files of two or more chunks; the 300,000-byte
    // file adds 8.
    if (count >= 2) total += 4 * count;
    for (size_t at = 0; at < s.content.size(); at += chunk) {
      const size_t length = std::min(chunk, s.content.size() - at);
      // compress2 takes the buffer capacity in n and returns the compressed size there, so n is
      // set anew for each chunk.
      uLongf n = out.size();
      compress2(out.data(), &n, s.content.data() + at, length, 6);
      total += std::min<uint64_t>(n, length);
    }
  }
  return total;
}

// Sums the packed size reported for each member instead of taking the package's file size, for
// comparison with zlibChunkedSize.
uint64_t storedMemberBytes(const std::string& path) {
  zp::IPackage* p = zp::open(path.c_str(), zp::OPEN_READONLY);
  uint64_t total = 0;
  for (uint32_t i = 0; i < p->getFileCount(); ++i) {
    uint32_t packSize = 0;
    p->getFileInfo(i, nullptr, 0, nullptr, &packSize);
    total += packSize;
  }
  zp::close(p);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Sample> files = samples(3000);
  // Any other argument form falls through to the benchmark.
  if (argc == 3 && std::string(argv[1]) == "--tree") {
    for (const Sample& s : files) {
      const std::string path = std::string(argv[2]) + "/" + s.name;
      // Member names contain directories, which must exist before the file is written.
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      writeFileBytes(path, s.content);
    }
    return 0;
  }
  kvtest::TempDir dir;
  uint64_t bytes = 0;
  size_t largest = 0;
  for (const Sample& s : files) {
    // These files are both the source for addFile and what the fread baseline reads.
    dir.write("tree/" + s.name, std::string(s.content.begin(), s.content.end()));
    bytes += s.content.size();
    largest = std::max(largest, s.content.size());
  }
  const std::string rawPath = dir.file("raw.zpk");
  const std::string packedPath = dir.file("packed.zpk");
  for (const auto& [path, flags] : {std::pair<std::string, uint32_t>{rawPath, 0}, {packedPath, zp::FILE_COMPRESS}}) {
    zp::IPackage* p = zp::create(path.c_str());
    for (const Sample& s : files) {
      p->addFile(s.name.c_str(), dir.file("tree/" + s.name).c_str(), static_cast<uint32_t>(s.content.size()), flags);
    }
    // Closed here because the timed reads open the package again by path.
    zp::close(p);
  }
  std::printf("%zu files, %.1f MB content, raw package %.1f MB, compressed package %.1f MB\n", files.size(), bytes / 1e6,
              readFileBytes(rawPath).size() / 1e6, readFileBytes(packedPath).size() / 1e6);

  // Sized once for the largest file and shared by all the read paths, so no timed loop has to grow
  // it.
  Bytes buffer(largest);
  // Whole-file zlib streams of the same contents, for the bare-inflate baseline.
  std::vector<Bytes> deflated;
  for (const Sample& s : files) {
    uLongf n = compressBound(s.content.size());
    Bytes out(n);
    compress(out.data(), &n, s.content.data(), s.content.size());
    // compress has put the real length in n; cutting the spare space makes size() the exact input
    // length for inflating.
    out.resize(n);
    deflated.push_back(std::move(out));
  }
  auto freadAll = [&] {
    for (const Sample& s : files) {
      FILE* f = std::fopen(dir.file("tree/" + s.name).c_str(), "rb");
      std::fread(buffer.data(), 1, s.content.size(), f);
      std::fclose(f);
    }
  };
  auto inflateAll = [&] {
    for (size_t i = 0; i < files.size(); ++i) {
      // uncompress overwrites n with the output length, so the capacity is restored for each file.
      uLongf n = buffer.size();
      uncompress(buffer.data(), &n, deflated[i].data(), deflated[i].size());
    }
  };
  // One decompressor serves all runs, which keeps its allocation out of the timing.
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  auto libdeflateAll = [&] {
    for (size_t i = 0; i < files.size(); ++i) {
      // With nullptr for the actual size, libdeflate succeeds only if the output fills exactly the
      // given length.
      libdeflate_zlib_decompress(decompressor, deflated[i].data(), deflated[i].size(), buffer.data(),
                                 files[i].content.size(), nullptr);
    }
  };
  // Untimed first passes bring the files into the system's cache, so the timings below compare
  // processing more than disk access.
  freadAll();
  readPackage(rawPath, files, buffer);
  readPackage(packedPath, files, buffer);
  // Content bytes before compression, so packed and raw throughput are on the same scale.
  const double mb = bytes / 1e6;
  const double tRaw = best(5, [&] { readPackage(rawPath, files, buffer); });
  const double tPacked = best(5, [&] { readPackage(packedPath, files, buffer); });
  const double tFread = best(5, freadAll);
  const double tInflate = best(5, inflateAll);
  const double tLibdeflate = best(5, libdeflateAll);
  libdeflate_free_decompressor(decompressor);
  report("read all, raw members (vs fread from a dir)", "MB/s", mb / tRaw, mb / tFread);
  report("read all, compressed (vs bare zlib uncompress)", "MB/s", mb / tPacked, mb / tInflate);
  report("read all, compressed (vs fread from a dir)", "MB/s", mb / tPacked, mb / tFread);
  report("read all, compressed (vs bare libdeflate)", "MB/s", mb / tPacked, mb / tLibdeflate);
  std::printf("compressed members stored: %.2f MB; zlib level 6 would store the same chunks in %.2f MB\n",
              storedMemberBytes(packedPath) / 1e6, zlibChunkedSize(files) / 1e6);

  lookups(dir, 1000);
  lookups(dir, 262144);
  // Both times cover the same content, so the inverse time ratio equals the throughput ratio: 300
  // ms against 100 ms gives 3, the bound.
  benchgoal::print("read all, compressed, over bare zlib uncompress", tInflate / tPacked, benchgoal::Better::Above, 3);
  return 0;
}
