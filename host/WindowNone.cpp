// The host built without a desktop window (KV_WINDOW off).
#include "engine/base/Log.h"
#include "host/Window.h"

namespace hostwindow {

bool open(int, int) {
  engine::log("kvclient: this build has no window (configured with KV_WINDOW=OFF)");
  return false;
}

bool pumpEvents() { return true; }

}  // namespace hostwindow
