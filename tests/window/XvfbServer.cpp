/*
 * Starts Xvfb as a child process, connects to it, reads its screen file and sends it input. The
 * constructor learns the display number through a pipe and then opens the connection. If any step
 * fails, display_ stays null, so callers check ok() before using windows or input. The destructor
 * closes the connection before it stops the server.
 */
#include "tests/window/XvfbServer.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kvtest {
namespace {

// Joins four bytes in the given order: 00 00 00 07 is 7 read big-endian and 0x07000000 otherwise.
// The caller must make sure that at + 4 lies within the bytes.
uint32_t word(const std::string& bytes, size_t at, bool bigEndian) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    // Without the cast a byte such as 0xFF could be sign-extended and fill the upper bits.
    const uint32_t b = static_cast<unsigned char>(bytes[at + i]);
    v |= bigEndian ? b << (8 * (3 - i)) : b << (8 * i);
  }
  return v;
}

// Counts the zero bits below a colour mask: 0x00FF0000 gives 16. A zero mask gives 0 instead of
// looping for ever.
int shiftOf(uint32_t mask) {
  int s = 0;
  while (mask && !(mask & 1u)) mask >>= 1, ++s;
  return s;
}

}  // namespace

bool XvfbServer::available() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

XvfbServer::XvfbServer(int width, int height, const std::string& fbDir) : fbDir_(fbDir) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // The child keeps only the write end, which stays open across exec for Xvfb to write its
    // number to.
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // Its own process group, so Ctrl-C at a terminal running the tests stops the tests, not it first.
    setpgid(0, 0);
    freopen("/dev/null", "w", stderr);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-fbdir", fbDir.c_str(),
           "-nolisten", "tcp", "-br", "-noreset", static_cast<char*>(nullptr));
    // Reached only when exec fails. It skips the exit handlers and stdio buffers copied from the
    // test process, and closing the pipe tells the parent.
    _exit(127);
  }
  // With this copy open, the parent would not see end of file if the child died, and would wait
  // out the whole timeout.
  close(fds[1]);
  // The server writes its display number once it accepts connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&p, 1, 30000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return;
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
}

XvfbServer::~XvfbServer() {
  if (display_) XCloseDisplay(display_);
  // After a failed pipe or fork pid_ is -1, and kill with -1 would signal all processes this user
  // may signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Collects the exit status, so no zombie process is left behind.
    waitpid(pid_, nullptr, 0);
  }
}

bool XvfbServer::readScreen(Screen* out) const {
  std::ifstream in(fbDir_ + "/Xvfb_screen0", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An XWD dump: a header of 32-bit fields in the writer's order (the version field, 7, tells which).
  if (bytes.size() < 100) return false;
  const bool big = word(bytes, 4, true) == 7;
  const uint32_t headerSize = word(bytes, 0, big);
  const uint32_t width = word(bytes, 16, big);
  const uint32_t height = word(bytes, 20, big);
  // The pixels have a byte order of their own, which may differ from the header's.
  const bool pixelsBig = word(bytes, 28, big) == 1;
  const uint32_t bitsPerPixel = word(bytes, 44, big);
  const uint32_t bytesPerLine = word(bytes, 48, big);
  const uint32_t masks[3] = {word(bytes, 56, big), word(bytes, 60, big), word(bytes, 64, big)};
  const uint32_t colours = word(bytes, 76, big);
  // The pixels follow the header and a colour table of 12 bytes an entry: a header of 160 with 256
  // colours puts them at 3232.
  const size_t data = static_cast<size_t>(headerSize) + static_cast<size_t>(colours) * 12;
  // These limits keep the reads below within the bytes. A line may be longer than width * 4
  // because of padding, so rows are stepped by bytesPerLine.
  if (bitsPerPixel != 32 || width == 0 || height == 0 || width > 16384 || height > 16384 ||
      bytesPerLine < width * 4 || data + static_cast<size_t>(bytesPerLine) * height > bytes.size())
    return false;
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  // Filled with 255 because the loop writes only red, green and blue, leaving alpha opaque.
  out->rgba.assign(static_cast<size_t>(width) * height * 4, 255);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t pixel = word(bytes, data + static_cast<size_t>(y) * bytesPerLine + x * 4, pixelsBig);
      unsigned char* to = &out->rgba[(static_cast<size_t>(y) * width + x) * 4];
      for (int c = 0; c < 3; ++c) to[c] = static_cast<unsigned char>((pixel & masks[c]) >> shiftOf(masks[c]));
    }
  }
  return true;
}

Window XvfbServer::findWindow(const std::string& title) const {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    char* name = nullptr;
    if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable &&
        XFetchName(display_, children[i], &name) && name) {
      if (title == name) found = children[i];
    }
    // Freed here and not inside the condition, so a name that did not match is released too.
    if (name) XFree(name);
  }
  if (children) XFree(children);
  return found;
}

void XvfbServer::moveTo(int x, int y) {
  XTestFakeMotionEvent(display_, 0, x, y, CurrentTime);
  XFlush(display_);
}

// With press and release apart a test can drag: press at one point, call moveTo, then release at
// another.
void XvfbServer::click(int x, int y, bool press, bool release) {
  moveTo(x, y);
  if (press) XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  if (release) XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XFlush(display_);
}

// Presses the key without modifiers, so the keysym of a capital letter types the small one.
void XvfbServer::key(unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XFlush(display_);
}

}  // namespace kvtest
