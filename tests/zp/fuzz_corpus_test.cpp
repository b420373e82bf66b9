// Replays the fuzz target's work over a corpus made here: valid packages and seeded mutations of them
// (flipped bits, hostile header and table words, cuts, spliced ranges). Any crash, leak or sanitizer
// report fails the test.
#include <gtest/gtest.h>

#include "fuzz/zp/ZpFuzzOne.h"
#include "tests/support/ByteMutator.h"
#include "tests/zp/ZpFixtures.h"

using namespace zptest;

namespace {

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

TEST(FuzzCorpusTest, ValidAndMutatedPackagesRunCleanly) {
  kvtest::TempDir dir;
  const std::vector<Bytes> bases = validPackages(dir);
  zp::LogCallback previous = zp::setLogCallback([](const char*) {});
  const std::string scratch = dir.file("input.zpk");
  for (const Bytes& base : bases) zpfuzz::runOne(base.data(), base.size(), scratch);
  const kvtest::MutationRules rules{
      {0, 1, 47, 48, 68, 4095, 4096, 262144, 262145, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF}, 68, false};
  kvtest::Rng rng{0x5EED1234ABCDull};
  for (int i = 0; i < 1500; ++i) {
    const Bytes input = kvtest::mutate(bases[i % bases.size()], rng, rules);
    zpfuzz::runOne(input.data(), input.size(), scratch);
  }
  zp::setLogCallback(previous);
}

}  // namespace
