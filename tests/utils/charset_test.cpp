/*
 * Checks text conversion between GBK and UTF-8 against a corpus file, at its size limit, on bad
 * input and from two threads at once. The corpus and the expected values are compared as bytes or
 * hex text, so the source file's own encoding plays no part. Failed conversions show up as an
 * empty string plus a log line, which is why several tests capture the log.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/orvane/utils/ThirdTool.h"
#include "tests/support/LogCapture.h"

namespace {

// Reads two digits per byte, so \"c4e3\" gives C4 E3. A last digit without a partner is ignored,
// and std::stoi throws if a pair does not start with a hex digit.
std::string fromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::string toHex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The unsigned type matters: a byte such as C4 could be negative as a plain char and would index
  // outside the digits. Here it gives 12 and 4, so \"c4\".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Every two-byte code, against Python's codec: the same text where it reads one, nothing where
// it refuses the code, and the same bytes when the text is encoded back.
TEST(ThirdTool, AgreesWithPythonOnEveryTwoByteGbkCode) {
  std::ifstream corpus(GBK_CORPUS);
  ASSERT_TRUE(corpus) << GBK_CORPUS;
  kvtest::LogCapture log;
  int decoded = 0;
  int refused = 0;
  std::string line;
  while (std::getline(corpus, line)) {
    std::istringstream fields(line);
    std::string gbk, utf8, back;
    // Each line holds the GBK code, its UTF-8 text or \"-\" for a refused code, and the bytes
    // expected on the way back. The last has its own field, so it may differ from the first.
    fields >> gbk >> utf8 >> back;
    SCOPED_TRACE(gbk);
    std::string result = ThirdTool::IConvConvert_GBKToUTF8(fromHex(gbk));
    if (utf8 == "-") {
      EXPECT_EQ(toHex(result), "");
      ++refused;
      continue;
    }
    ASSERT_EQ(toHex(result), utf8);
    ASSERT_EQ(toHex(ThirdTool::IConvConvert_UTF8ToGBK(result)), back);
    ++decoded;
  }
  // Sanity of the generated corpus itself: GBK defines about 21 900 two-byte codes.
  EXPECT_GT(decoded, 20000);
  EXPECT_GT(refused, 0);
}

TEST(ThirdTool, GbkToUtf8KeepsResultsUpTo255Bytes) {
  std::string nihao = "\xC4\xE3";  // 3 bytes in UTF-8
  EXPECT_EQ(ThirdTool::IConvConvert_GBKToUTF8(nihao), "\xE4\xBD\xA0");
  // GBK-only characters, which a GB2312 converter refuses.
  EXPECT_EQ(ThirdTool::IConvConvert_GBKToUTF8("\x81\x40"), "\xE4\xB8\x82");

  // 85 characters of 3 bytes make exactly 255. One more byte makes 256, and the result is then
  // empty rather than cut short.
  std::string fits;
  for (int i = 0; i < 85; ++i) fits += nihao;
  EXPECT_EQ(ThirdTool::IConvConvert_GBKToUTF8(fits).size(), 255u);
  EXPECT_EQ(ThirdTool::IConvConvert_GBKToUTF8(fits + "a"), "");
  EXPECT_EQ(ThirdTool::IConvConvert_GBKToUTF8(std::string(300, 'a')), "");
  EXPECT_EQ(ThirdTool::IConvConvert_GBKToUTF8(""), "");
  // Conversion stops at the first zero byte.
  EXPECT_EQ(ThirdTool::IConvConvert_GBKToUTF8(std::string("ab\0cd", 5)), "ab");
}

TEST(ThirdTool, FailuresGiveEmptyTextAndTheNextCallIsUnaffected) {
  kvtest::LogCapture log;
  // The valid \"a\" before the incomplete code is dropped too: a failure gives no partial text.
  EXPECT_EQ(ThirdTool::IConvConvert_GBKToUTF8("a\xC4"), "");  // incomplete
  EXPECT_EQ(ThirdTool::IConvConvert_GBKToUTF8("\xC4\xE3"), "\xE4\xBD\xA0");
  EXPECT_EQ(ThirdTool::IConvConvert_UTF8ToGBK("\xE4\xBD"), "");  // truncated UTF-8
  EXPECT_EQ(ThirdTool::IConvConvert_UTF8ToGBK("\xF0\x9F\x98\x80"), "");  // outside GBK
  EXPECT_EQ(ThirdTool::IConvConvert_UTF8ToGBK("x\xE4\xBD\xA0"), "x\xC4\xE3");
  EXPECT_EQ(ThirdTool::IConvConvert_UTF8ToGBK(""), "");
  // One line for each of the three failures above; the successful calls and the empty input log
  // nothing.
  EXPECT_EQ(log.lines().size(), 3u);
}

TEST(ThirdTool, IConvConvertZeroFillsAndNeedsRoomForTheWholeInput) {
  kvtest::LogCapture log;
  // Filled with x so that the zeros after a short result are seen to be written.
  char out[4] = {'x', 'x', 'x', 'x'};
  EXPECT_TRUE(ThirdTool::IConvConvert("UTF-8", "GBK", "ab", 2, out, sizeof out));
  EXPECT_EQ(std::string(out, 4), std::string("ab\0\0", 4));
  // Four bytes fill the buffer completely, so a result need not end in a zero byte; a fifth makes
  // the call fail.
  EXPECT_TRUE(ThirdTool::IConvConvert("UTF-8", "GBK", "abcd", 4, out, sizeof out));
  EXPECT_FALSE(ThirdTool::IConvConvert("UTF-8", "GBK", "abcde", 5, out, sizeof out));
  EXPECT_FALSE(ThirdTool::IConvConvert("NO-SUCH-SET", "UTF-8", "a", 1, out, sizeof out));
  EXPECT_TRUE(log.contains("NO-SUCH-SET"));
}

TEST(ThirdTool, ThreadsDoNotShareTheResultBuffer) {
  auto worker = [](std::string gbk, std::string utf8, bool* ok) {
    // The two threads expect texts of different length, 6 bytes and 3, so a shared buffer would
    // show as a wrong result. Each thread writes its own flag, which is read after the join.
    for (int i = 0; i < 2000 && *ok; ++i) *ok = ThirdTool::IConvConvert_GBKToUTF8(gbk) == utf8;
  };
  bool ok1 = true, ok2 = true;
  std::thread a(worker, std::string("\xC4\xE3\xC4\xE3"), std::string("\xE4\xBD\xA0\xE4\xBD\xA0"), &ok1);
  std::thread b(worker, std::string("abc"), std::string("abc"), &ok2);
  a.join();
  b.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
}

}  // namespace
