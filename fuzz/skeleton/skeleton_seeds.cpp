// Writes the skeleton fuzz target's seeds into the folder given.
#include "fuzz/SeedWriter.h"
#include "fuzz/skeleton/SkeletonFuzzInput.h"

int main(int argc, char** argv) { return fuzzseeds::writeSeeds(argc, argv, skeletonfuzz::seeds(), ".ExportJson"); }
