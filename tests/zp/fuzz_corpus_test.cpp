// Replays the fuzz target's work over a corpus made here: valid packages and seeded mutations of them
// (flipped bits, hostile header and table words, cuts, spliced ranges). Any crash, leak or sanitizer
// report fails the test.
#include <gtest/gtest.h>

#include "fuzz/zp/ZpFuzzOne.h"
#include "tests/zp/ZpFixtures.h"

using namespace zptest;

namespace {

struct Rng {
  uint64_t state;
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state >> 11);
  }
  uint32_t below(uint32_t n) { return n ? next() % n : 0; }
};

std::vector<Bytes> validPackages(const kvtest::TempDir& dir) {
  std::vector<Bytes> out;
  const std::string path = dir.file("base.zpk");
  for (int variant = 0; variant < 3; ++variant) {
    zp::IPackage* p = zp::create(path.c_str(), 4096, variant == 2 ? 8 : 0);
    const uint32_t flags = variant == 0 ? 0 : zp::FILE_COMPRESS;
    const size_t sizes[] = {0, 10, 5000, 13000};
    for (size_t i = 0; i < 4; ++i) addBytes(p, dir, "m/" + std::to_string(i), textBytes(sizes[i], i), flags);
    if (variant == 2) {
      for (int i = 0; i < 70; ++i) addBytes(p, dir, "many/" + std::to_string(i), noiseBytes(i, i), flags);
      p->setSubVersion(9);
    }
    zp::close(p);
    out.push_back(readFileBytes(path));
  }
  return out;
}

Bytes mutate(const Bytes& base, Rng& rng) {
  static const uint32_t words[] = {0, 1, 47, 48, 68, 4095, 4096, 262144, 262145, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  Bytes b = base;
  const uint32_t rounds = 1 + rng.below(4);
  for (uint32_t r = 0; r < rounds && !b.empty(); ++r) {
    switch (rng.below(5)) {
      case 0:
        b[rng.below(static_cast<uint32_t>(b.size()))] ^= static_cast<uint8_t>(1u << rng.below(8));
        break;
      case 1: {
        // A hostile word in the header or anywhere else, aligned like the fields are.
        const uint32_t limit = rng.below(2) ? 68 : static_cast<uint32_t>(b.size());
        const uint32_t at = rng.below(limit / 4) * 4;
        const uint32_t v = words[rng.below(sizeof words / sizeof words[0])];
        for (int i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        break;
      }
      case 2:
        b.resize(rng.below(static_cast<uint32_t>(b.size())));
        break;
      case 3: {
        const uint32_t from = rng.below(static_cast<uint32_t>(b.size()));
        const uint32_t to = rng.below(static_cast<uint32_t>(b.size()));
        const uint32_t n = std::min<uint32_t>(rng.below(64), static_cast<uint32_t>(b.size()) - std::max(from, to));
        std::copy(b.begin() + from, b.begin() + from + n, b.begin() + to);
        break;
      }
      default:
        b[rng.below(static_cast<uint32_t>(b.size()))] = static_cast<uint8_t>(rng.next());
        break;
    }
  }
  return b;
}

TEST(FuzzCorpusTest, ValidAndMutatedPackagesRunCleanly) {
  kvtest::TempDir dir;
  const std::vector<Bytes> bases = validPackages(dir);
  zp::LogCallback previous = zp::setLogCallback([](const char*) {});
  const std::string scratch = dir.file("input.zpk");
  for (const Bytes& base : bases) zpfuzz::runOne(base.data(), base.size(), scratch);
  Rng rng{0x5EED1234ABCDull};
  for (int i = 0; i < 1500; ++i) {
    const Bytes input = mutate(bases[i % bases.size()], rng);
    zpfuzz::runOne(input.data(), input.size(), scratch);
  }
  zp::setLogCallback(previous);
}

}  // namespace
