// Replays the skeleton fuzz target's work over its seeds, seeded mutations of them and whatever a
// local fuzz run found, under the sanitizers: none may crash, hang or break a promised limit.
#include <gtest/gtest.h>

#include "fuzz/skeleton/SkeletonFuzzInput.h"
#include "tests/support/ByteMutator.h"

namespace {

uint32_t word(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) | static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

TEST(SkeletonFuzzCorpus, SkeletonsReplayCleanly) {
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::string& s : skeletonfuzz::seeds()) seeds.emplace_back(s.begin(), s.end());
  for (const auto& input : seeds) skeletonfuzz::runInput(input.data(), input.size());
  for (const auto& input : kvtest::filesIn(KV_SKELETON_FUZZ_CORPUS_DIR)) skeletonfuzz::runInput(input.data(), input.size());
  // Where numbers, names and nesting sit: huge, negative and fractional values, cut strings, brackets.
  const kvtest::MutationRules rules{{word("9999"), word("-1e9"), word("1e99"), word("0.5,"), word("[[[["),
                                     word("]}]}"), word("\"\":\""), word("null"), word("true"), word("-0.0")},
                                    0, false};
  kvtest::Rng rng{0x5CE1E70Dull};
  for (int i = 0; i < 3000; ++i) {
    const std::vector<uint8_t> input = kvtest::mutate(seeds[i % seeds.size()], rng, rules);
    skeletonfuzz::runInput(input.data(), input.size());
  }
}

}  // namespace
