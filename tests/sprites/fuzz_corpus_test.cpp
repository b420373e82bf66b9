// Replays the sheet and PNG fuzz targets' work over their seeds, seeded mutations of them and whatever
// a local fuzz run found, under the sanitizers: none may crash, hang or break a checked invariant.
#include <gtest/gtest.h>

#include "fuzz/png/PngFuzzInput.h"
#include "fuzz/sprite_sheet/SheetFuzzInput.h"
#include "tests/support/ByteMutator.h"
#include "tests/support/LogCapture.h"

namespace {

template <class Run>
void replay(const std::vector<std::vector<uint8_t>>& seeds, const char* corpusDir, const kvtest::MutationRules& rules,
            uint64_t seed, Run run) {
  ASSERT_FALSE(seeds.empty());
  kvtest::LogCapture log;
  for (const auto& input : seeds) run(input.data(), input.size());
  for (const auto& input : kvtest::filesIn(corpusDir)) run(input.data(), input.size());
  kvtest::Rng rng{seed};
  for (int i = 0; i < 1500; ++i) {
    const std::vector<uint8_t> input = kvtest::mutate(seeds[i % seeds.size()], rng, rules);
    run(input.data(), input.size());
  }
}

TEST(SpriteFuzzCorpus, SheetsReplayCleanly) {
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::string& s : sheetfuzz::seeds()) seeds.emplace_back(s.begin(), s.end());
  // Digits and brackets where geometry sits: signs, huge and tiny values, cut strings.
  const kvtest::MutationRules rules{
      {0x2D2D2D2D, 0x7B7B7B7B, 0x7D7D7D7D, 0x39393939, 0x2C2C2C2C, 0x3E3C3E3C, 0x65313030, 0x6E616E00}, 0, false};
  replay(seeds, KV_SHEET_FUZZ_CORPUS_DIR, rules, 0x5EE7F00Dull, sheetfuzz::runInput);
}

TEST(SpriteFuzzCorpus, PicturesReplayCleanly) {
  // Width, height and chunk lengths sit in the first 33 bytes.
  const kvtest::MutationRules rules{{0, 1, 2, 255, 0x4000, 0x4001, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF}, 33, true};
  replay(pngfuzz::seeds(), KV_PNG_FUZZ_CORPUS_DIR, rules, 0x9A7E5EEDull, pngfuzz::runInput);
}

}  // namespace
