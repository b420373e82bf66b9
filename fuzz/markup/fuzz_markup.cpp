/*
 * Hands each libFuzzer input to the shared mark-up checks, with logging silenced on the first
 * call.
 */
#include "engine/base/Log.h"
#include "fuzz/markup/MarkupFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::setLogSink([](engine::LogPriority, const std::string&) {}), true);
  (void)quiet;
  markupfuzz::runInput(data, size);
  return 0;
}
