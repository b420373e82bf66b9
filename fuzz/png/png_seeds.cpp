// Writes the PNG fuzz target's seeds into the folder given.
#include "fuzz/SeedWriter.h"
#include "fuzz/png/PngFuzzInput.h"

int main(int argc, char** argv) { return fuzzseeds::writeSeeds(argc, argv, pngfuzz::seeds(), ".png"); }
