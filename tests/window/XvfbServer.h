// A private X server for window tests: Xvfb on a display it picks itself (-displayfd), its screen
// kept in a file (-fbdir) that the tests read back, and an Xlib connection for XTest input.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace kvtest {

// Window contents as RGBA8, top row first.
struct Screen {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
  const unsigned char* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

class XvfbServer {
 public:
  // Whether an Xvfb binary is on PATH.
  static bool available();

  XvfbServer(int width, int height, const std::string& fbDir);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool ok() const { return display_ != nullptr; }
  const std::string& name() const { return name_; }  // ":N"
  Display* display() const { return display_; }

  // The screen as the server holds it; false when the file cannot be read or has a layout other
  // than 24-bit true colour in 32-bit pixels.
  bool readScreen(Screen* out) const;
  // The first viewable top-level window with this name, or 0.
  Window findWindow(const std::string& title) const;

  // XTest input at screen coordinates, flushed.
  void click(int x, int y, bool press, bool release);
  void moveTo(int x, int y);
  void key(unsigned long keysym);

 private:
  pid_t pid_ = -1;
  std::string name_;
  std::string fbDir_;
  Display* display_ = nullptr;
};

}  // namespace kvtest
