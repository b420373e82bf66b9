// A small bound class that shows the wrapper conventions in tests.
#pragma once

#include <utility>

#include "engine/script/ScriptHandler.h"

struct TestSize {
  TestSize() = default;
  TestSize(float w, float h) : width(w), height(h) {}
  float width = 0;
  float height = 0;
};

class TestWidget {
 public:
  TestWidget() : TestWidget(0, 0) {}
  TestWidget(int a, int b) : a_(a), b_(b) { ++liveCount; }
  ~TestWidget() { --liveCount; }

  static int liveCount;

  int sum() const { return a_ + b_; }
  // Overloads: the first takes a number, the second a string and a boolean.
  int pick(int x) { return x * 10; }
  int pick(const char* s, bool flag) { return (s ? static_cast<int>(s[0]) : -1) + (flag ? 1000 : 0); }
  TestSize size() const { return TestSize(static_cast<float>(a_), static_cast<float>(b_)); }
  // Keeps the handler, as native holders do.
  void setHandler(engine::ScriptHandler handler) { handler_ = std::move(handler); }
  int handler() const { return handler_.get(); }
  // Calls the stored handler with v while the wrapper is running.
  int fire(int v);
  int asInt(int v) { return v; }
  unsigned int asUnsigned(unsigned int v) { return v; }
  unsigned char asByte(unsigned char v) { return v; }
  float asFloat(float v) { return v; }

 private:
  int a_;
  int b_;
  engine::ScriptHandler handler_;
};
