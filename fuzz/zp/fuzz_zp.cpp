// libFuzzer entry: arbitrary bytes as a package file.
#include <unistd.h>

#include <string>

#include "framework/orvane/package/zp/zp.h"
#include "fuzz/zp/ZpFuzzOne.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string scratch = [] {
    zp::setLogCallback([](const char*) {});
    return "/tmp/fuzz_zp_" + std::to_string(getpid()) + ".zpk";
  }();
  zpfuzz::runOne(data, size, scratch);
  return 0;
}
