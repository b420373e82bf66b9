/*
 * Checks that engine::log delivers one whole line per call, and that a failed KV_CHECK logs its
 * place as an error while a passing one logs nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/LogCapture.h"

namespace {

TEST(Log, FormatsOneLinePerCallIncludingLongLines) {
  kvtest::LogCapture cap;
  engine::log("a=%d b=%s", 7, "x");
  std::string longText(2000, 'z');
  engine::log("%s", longText.c_str());
  auto lines = cap.texts();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "a=7 b=x");
  EXPECT_EQ(lines[1], longText);
}

TEST(Log, FailedCheckNamesSourceWithoutExtensionAtErrorPriority) {
  kvtest::LogCapture cap;
  // The check must stay on the very next line, since its line number is part of the expected text.
  int line = __LINE__ + 1;
  bool ok = KV_CHECK(1 + 1 == 3);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(KV_CHECK(true));
  auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].priority, engine::LogPriority::Error);
  EXPECT_EQ(lines[0].text, "tests/base/log_test function:TestBody line:" + std::to_string(line));
}

}  // namespace
