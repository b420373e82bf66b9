// libFuzzer entry: arbitrary bytes as a PNG picture.
#include "engine/base/Log.h"
#include "fuzz/png/PngFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::setLogSink([](engine::LogPriority, const std::string&) {}), true);
  (void)quiet;
  pngfuzz::runInput(data, size);
  return 0;
}
