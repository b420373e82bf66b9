// libFuzzer entry: arbitrary bytes as a skeleton file.
#include "fuzz/skeleton/SkeletonFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  skeletonfuzz::runInput(data, size);
  return 0;
}
