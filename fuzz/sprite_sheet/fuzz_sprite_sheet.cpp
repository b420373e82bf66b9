// libFuzzer entry: arbitrary bytes as a sprite sheet.
#include "engine/base/Log.h"
#include "fuzz/sprite_sheet/SheetFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::setLogSink([](engine::LogPriority, const std::string&) {}), true);
  (void)quiet;
  sheetfuzz::runInput(data, size);
  return 0;
}
