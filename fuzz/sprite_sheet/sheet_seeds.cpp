// Writes the sprite-sheet fuzz target's seeds into the folder given.
#include "fuzz/SeedWriter.h"
#include "fuzz/sprite_sheet/SheetFuzzInput.h"

int main(int argc, char** argv) { return fuzzseeds::writeSeeds(argc, argv, sheetfuzz::seeds(), ".plist"); }
