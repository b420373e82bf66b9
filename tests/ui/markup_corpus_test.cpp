// The markup fuzz target's work over seed pieces, seeded mutations of them and whatever a local
// fuzz run found, under the sanitizers: none may crash, hang or break the target's checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/markup/MarkupFuzzInput.h"
#include "tests/support/ByteMutator.h"

namespace {

TEST(MarkupCorpus, ReplaysCleanly) {
  const char* pieces[] = {
      "a<font color='#FF0000' size=\"20\">b</font>c<br>d<br/>",
      "<a data='1' line='true'><font size='12'>\xE4\xB8\xAD\xF0\x9F\x98\x80</font></a>",
      "<img image='i.png'/><alignment type='right'>r</alignment>",
      "<a><a><a x='<b>y</b>'>\xF0\x9F\x98",
  };
  std::vector<std::vector<uint8_t>> seeds;
  for (const char* p : pieces) seeds.emplace_back(p, p + std::strlen(p));
  for (const auto& s : seeds) markupfuzz::runInput(s.data(), s.size());
  for (const auto& s : kvtest::filesIn(KV_MARKUP_FUZZ_CORPUS_DIR)) markupfuzz::runInput(s.data(), s.size());
  const kvtest::MutationRules rules{{0x3C3C3C3C, 0x3E3E3E3E, 0x27272727, 0xF09F9880, 0x3C62723E}, 0, false};
  kvtest::Rng rng{0xC0FFEE1234ull};
  for (int i = 0; i < 3000; ++i) {
    const auto input = kvtest::mutate(seeds[i % seeds.size()], rng, rules);
    markupfuzz::runInput(input.data(), input.size());
  }
}

}  // namespace
