// Seeded mutations of valid files for the tests that replay a fuzz target's work in ordinary runs:
// flipped bits, hostile words placed like the format's fields, cuts, spliced ranges, random bytes.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kvtest {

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

struct MutationRules {
  std::vector<uint32_t> hostileWords;  // counts, sizes and offsets that probe the format's limits
  uint32_t headerSize = 0;             // half of the hostile words land inside the header
  bool bigEndian = false;              // the byte order of the format's words
};

inline std::vector<uint8_t> mutate(const std::vector<uint8_t>& base, Rng& rng, const MutationRules& rules) {
  std::vector<uint8_t> b = base;
  const uint32_t rounds = 1 + rng.below(4);
  for (uint32_t r = 0; r < rounds && !b.empty(); ++r) {
    const uint32_t size = static_cast<uint32_t>(b.size());
    switch (rng.below(5)) {
      case 0:
        b[rng.below(size)] ^= static_cast<uint8_t>(1u << rng.below(8));
        break;
      case 1: {
        if (rules.hostileWords.empty()) break;
        const uint32_t limit = rng.below(2) ? std::min(rules.headerSize, size) : size;
        const uint32_t at = rng.below(limit / 4) * 4;
        const uint32_t v = rules.hostileWords[rng.below(static_cast<uint32_t>(rules.hostileWords.size()))];
        for (uint32_t i = 0; i < 4 && at + i < size; ++i)
          b[at + i] = static_cast<uint8_t>(v >> (8 * (rules.bigEndian ? 3 - i : i)));
        break;
      }
      case 2:
        b.resize(rng.below(size));
        break;
      case 3: {
        const uint32_t from = rng.below(size);
        const uint32_t to = rng.below(size);
        const uint32_t n = std::min<uint32_t>(rng.below(64), size - std::max(from, to));
        std::copy(b.begin() + from, b.begin() + from + n, b.begin() + to);
        break;
      }
      default:
        b[rng.below(size)] = static_cast<uint8_t>(rng.next());
        break;
    }
  }
  return b;
}

// The files of a folder (a local fuzz run's corpus), none when it does not exist.
inline std::vector<std::vector<uint8_t>> filesIn(const char* dir) {
  std::vector<std::vector<uint8_t>> files;
  DIR* d = opendir(dir);
  if (d == nullptr) return files;
  while (dirent* entry = readdir(d)) {
    std::ifstream in(std::string(dir) + "/" + entry->d_name, std::ios::binary);
    if (entry->d_name[0] == '.' || !in) continue;
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  closedir(d);
  return files;
}

}  // namespace kvtest
