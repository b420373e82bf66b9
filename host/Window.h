// kvclient's desktop window: opens the GL view's window and turns what the user does in it into the
// engine's input: the left mouse button is touch 1, typed text, backspace and return go to the IME
// dispatcher, closing the window (or Ctrl-C) ends the run.
#pragma once

namespace hostwindow {

// Opens a width x height window and gives its context to the GL view; false and one log line when
// there is no display (or the build has no window).
bool open(int width, int height);
// Handles the events that arrived since the last call; false once the user asked to quit.
bool pumpEvents();

}  // namespace hostwindow
