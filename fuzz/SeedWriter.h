// main() of a seed writer: each seed as DIR/seed_<n><extension>, for scripts/fuzz to start from.
#pragma once

#include <fstream>
#include <string>

namespace fuzzseeds {

template <class Seeds>
int writeSeeds(int argc, char** argv, const Seeds& seeds, const char* extension) {
  if (argc != 2) return 2;
  int n = 0;
  for (const auto& seed : seeds) {
    std::ofstream out(std::string(argv[1]) + "/seed_" + std::to_string(n++) + extension, std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    if (!out) return 1;
  }
  return 0;
}

}  // namespace fuzzseeds
