// Writes the PNG fuzz target's seeds into the folder given, for scripts/fuzz to start from.
#include <fstream>
#include <string>

#include "fuzz/png/PngFuzzInput.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int n = 0;
  for (const auto& seed : pngfuzz::seeds()) {
    std::ofstream out(std::string(argv[1]) + "/seed_" + std::to_string(n++) + ".png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    if (!out) return 1;
  }
  return 0;
}
