// Parses and plays kvclient's --touches file.
#include "host/TouchScript.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/IMEDispatcher.h"
#include "engine/director/TouchDispatcher.h"

namespace {

// So the frame after the last line still fits the host's frame count (--frames is at most 2^31-1).
constexpr long kMaxFrame = INT_MAX - 1;

// Takes the whole token as a decimal number within [lo, hi]. "12a", an empty token or a value that
// overflows long is refused, and *out is then left alone.
bool parseLong(const std::string& token, long lo, long hi, long* out) {
  if (token.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(token.c_str(), &end, 10);
  if (*end || errno == ERANGE || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// strtod also reads "1e3", "nan" and "inf"; the finite test refuses the last two.
bool parseCoordinate(const std::string& token, float* out) {
  if (token.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(token.c_str(), &end);
  // Finite and within what a float holds, so the cast below is defined.
  if (*end || !std::isfinite(v) || std::fabs(v) > 1e30) return false;
  *out = static_cast<float>(v);
  return true;
}

// Gives the index of the name, or the digit itself: "moved" and "1" both give 1. apply casts this
// number to engine::TouchPhase, so the order of kNames must match that enum.
bool parsePhase(const std::string& token, int* out) {
  static const char* const kNames[] = {"began", "moved", "ended", "cancelled"};
  for (int i = 0; i < 4; ++i)
    if (token == kNames[i] || token == std::to_string(i)) {
      *out = i;
      return true;
    }
  return false;
}

// The rest of the line after the first two words (the path or text), leading blanks skipped.
std::string tail(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word >> word;
  std::string rest;
  std::getline(in, rest);
  size_t start = rest.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : rest.substr(start);
}

}  // namespace

// Splits the line at blanks and fills step according to its first word. text must hold at least
// one word, because words[0] is read at once. On failure step may be partly filled and reason says
// why; load then drops it.
bool TouchScript::parseLine(const std::string& text, Step* step, std::string* reason) const {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words[0] == "shot" || words[0] == "text") {
    step->kind = words[0] == "shot" ? Kind::Shot : Kind::Text;
    if (words.size() < 2 || !parseLong(words[1], 0, kMaxFrame, &step->frame)) {
      *reason = words[0] + " needs a frame number 0 to " + std::to_string(kMaxFrame);
      return false;
    }
    // Taken from the raw line, not from words, so that blanks inside a path or text survive.
    step->text = tail(text);
    if (step->kind == Kind::Shot && step->text.empty()) {
      *reason = "shot needs a path";
      return false;
    }
    return true;
  }
  step->kind = Kind::Touch;
  long id = 0;
  // The count is exact, so a comment behind the values makes the line bad.
  if (words.size() != 5) {
    *reason = "expected FRAME PHASE ID X Y, shot FRAME PATH or text FRAME TEXT";
  } else if (!parseLong(words[0], 0, kMaxFrame, &step->frame)) {
    *reason = "bad frame " + words[0] + " (0 to " + std::to_string(kMaxFrame) + ")";
  } else if (!parsePhase(words[1], &step->phase)) {
    *reason = "bad phase " + words[1] + " (began, moved, ended, cancelled or 0-3)";
  } else if (!parseLong(words[2], INT_MIN, INT_MAX, &id)) {
    *reason = "bad touch id " + words[2];
  } else if (!parseCoordinate(words[3], &step->x) || !parseCoordinate(words[4], &step->y)) {
    *reason = "bad point " + words[3] + " " + words[4];
  } else {
    step->id = static_cast<int>(id);
    return true;
  }
  return false;
}

bool TouchScript::load(const std::string& path, std::string* error) {
  // Starting from an empty list lets the same object load another file. A failure partway clears
  // the list again, so no half-read replay is left.
  path_ = path;
  steps_.clear();
  next_ = 0;
  std::ifstream in(path);
  if (!in) {
    *error = path + ":0: cannot read the file";
    return false;
  }
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    // A file with Windows line ends leaves a carriage return, which would otherwise end up in a
    // shot's path or a typed text.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text[start] == '#') continue;
    Step step{};
    step.line = line;
    std::string reason;
    if (!parseLine(text.substr(start), &step, &reason)) {
      *error = path + ":" + std::to_string(line) + ": " + reason;
      steps_.clear();
      return false;
    }
    // apply stops at the first step of a later frame, so frames must not decrease; equal ones are
    // played in file order.
    if (!steps_.empty() && step.frame < steps_.back().frame) {
      *error = path + ":" + std::to_string(line) + ": frame " + std::to_string(step.frame) + " after frame " +
               std::to_string(steps_.back().frame);
      steps_.clear();
      return false;
    }
    steps_.push_back(step);
  }
  // The loop also stops at the normal end of the file; bad() singles out a real read error.
  if (in.bad()) {
    *error = path + ":0: cannot read the file";
    steps_.clear();
    return false;
  }
  return true;
}

std::vector<std::string> TouchScript::apply(long frame) {
  std::vector<std::string> shots;
  engine::TouchDispatcher* touches = engine::Director::getInstance()->getTouchDispatcher();
  engine::IMEDispatcher* ime = engine::IMEDispatcher::sharedDispatcher();
  // next_ keeps the place between calls. With steps at frames 0, 2, 2 and 5, and the first one
  // already played, the call for frame 2 plays both middle steps and leaves next_ at 3.
  for (; next_ < steps_.size() && steps_[next_].frame <= frame; ++next_) {
    const Step& s = steps_[next_];
    const std::string where = path_ + ":" + std::to_string(s.line);
    switch (s.kind) {
      case Kind::Touch:
        if (!touches->handleTouch(static_cast<engine::TouchPhase>(s.phase), s.id, s.x, s.y))
          engine::log("kvclient: %s: touch %d at %g, %g not taken", where.c_str(), s.id, s.x, s.y);
        break;
      case Kind::Text:
        // An empty text skips the insert and sends the return alone. When the insert is refused,
        // the return is not sent.
        if (!(s.text.empty() || ime->dispatchInsertText(s.text)) || !ime->dispatchReturn())
          engine::log("kvclient: %s: no edit box took the text", where.c_str());
        break;
      case Kind::Shot:
        shots.push_back(s.text);
        break;
    }
  }
  return shots;
}
