// kvclient's --touches file: a replay of what a player does, frame by frame. Lines are
// "FRAME PHASE ID X Y" (a touch in design points; PHASE began, moved, ended, cancelled or 0-3),
// "shot FRAME PATH" (that frame as PNG once drawn), "text FRAME TEXT" (typed into the focused edit
// box, then return) and "#" comments. FRAME counts host frames from 0 and never decreases.
#pragma once

#include <string>
#include <vector>

class TouchScript {
 public:
  // Reads and checks the whole file. On a bad line, a decreasing frame or an unreadable file it
  // returns false with *error = "FILE:LINE: reason" (line 0 when the file cannot be read).
  bool load(const std::string& path, std::string* error);

  // The frame of the last line, -1 when the file has none.
  long lastFrame() const { return steps_.empty() ? -1 : steps_.back().frame; }

  // Applies frame's touch and text lines in file order (refused ones are logged) and returns the
  // paths its shot lines ask for, to be written once the frame is drawn.
  std::vector<std::string> apply(long frame);

 private:
  enum class Kind { Touch, Shot, Text };
  struct Step {
    Kind kind;
    long frame;
    int line;
    int phase;
    int id;
    float x, y;
    std::string text;  // the shot's path or the typed text
  };
  bool parseLine(const std::string& text, Step* step, std::string* reason) const;

  std::string path_;
  std::vector<Step> steps_;
  size_t next_ = 0;
};
