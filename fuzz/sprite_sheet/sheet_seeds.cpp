// Writes the sprite-sheet fuzz target's seeds into the folder given, for scripts/fuzz to start from.
#include <fstream>
#include <string>

#include "fuzz/sprite_sheet/SheetFuzzInput.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int n = 0;
  for (const std::string& seed : sheetfuzz::seeds()) {
    std::ofstream out(std::string(argv[1]) + "/seed_" + std::to_string(n++) + ".plist", std::ios::binary);
    out << seed;
    if (!out) return 1;
  }
  return 0;
}
