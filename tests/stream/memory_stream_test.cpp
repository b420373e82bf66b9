/*
 * Checks how the in-memory stream manages its block, size, capacity and position. Most tests start
 * from fill, which leaves an open read-write stream at position 0, then make one change and
 * compare the state with hand-computed values. Refused calls are recognised by the check line they
 * log and by a stream that stays as it was.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/orvane/stream/MemoryStream.h"
#include "tests/support/LogCapture.h"

namespace {

// An open read-write stream holding `bytes`, positioned at 0.
void fill(MemoryStream& s, const std::vector<unsigned char>& bytes) {
  // The mode is set before Open because a new stream defaults to ReadAccess, in which a Write logs
  // a failed check.
  s.SetAccessMode(iStream::ReadWriteAccess);
  s.Open();
  if (!bytes.empty()) s.Write(bytes.data(), static_cast<int>(bytes.size()));
  s.Seek(0, iStream::Begin);
}

std::vector<unsigned char> counting(int n) {
  std::vector<unsigned char> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
  return v;
}

std::vector<unsigned char> contents(MemoryStream& s) {
  auto* p = static_cast<unsigned char*>(s.GetRawPointer());
  return std::vector<unsigned char>(p, p + s.GetSize());
}

TEST(MemoryStream, NewStreamIsClosedAndEmpty) {
  MemoryStream s;
  EXPECT_FALSE(s.IsOpen());
  EXPECT_FALSE(s.IsMapped());
  EXPECT_EQ(s.GetCapacity(), 0);
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_EQ(s.GetPosition(), 0);
  EXPECT_EQ(s.GetAccessMode(), iStream::ReadAccess);
  EXPECT_EQ(s.GetAccessPattern(), iStream::Sequential);
}

TEST(MemoryStream, GrowthAtLeastDoublesWithSixteenMinimum) {
  struct Case {
    int before;  // bytes already written (one write)
    int more;    // bytes of the second write
    int capacity;
  };
  // The new capacity is the largest of 16, twice the old capacity and the size needed. So 16 + 1
  // doubles to 32, while 32 + 100 = 132 exceeds the doubled 64 and is used as it is.
  const Case cases[] = {{0, 1, 16}, {0, 20, 20}, {16, 1, 32}, {32, 100, 132}};
  for (const Case& c : cases) {
    SCOPED_TRACE("before " + std::to_string(c.before) + " more " + std::to_string(c.more));
    MemoryStream s;
    fill(s, counting(c.before));
    s.Seek(0, iStream::End);
    // The starting sizes are 0, 16 or more, so the first write allocates exactly what it needs. A
    // smaller first write would get 16 and fail here.
    ASSERT_EQ(s.GetCapacity(), c.before);
    std::vector<unsigned char> extra(static_cast<size_t>(c.more), 0xAB);
    s.Write(extra.data(), c.more);
    EXPECT_EQ(s.GetCapacity(), c.capacity);
    EXPECT_EQ(s.GetSize(), c.before + c.more);
    EXPECT_EQ(s.GetPosition(), c.before + c.more);
    auto data = contents(s);
    auto old = counting(c.before);
    EXPECT_TRUE(std::equal(old.begin(), old.end(), data.begin())) << "old bytes survive growth";
  }
}

TEST(MemoryStream, WriteOverwritesAndExtends) {
  MemoryStream s;
  fill(s, counting(10));
  const unsigned char four[] = {0xF0, 0xF1, 0xF2, 0xF3};
  s.Seek(2, iStream::Begin);
  s.Write(four, 4);
  EXPECT_EQ(s.GetSize(), 10);
  EXPECT_EQ(contents(s), (std::vector<unsigned char>{0, 1, 0xF0, 0xF1, 0xF2, 0xF3, 6, 7, 8, 9}));
  // Four bytes from offset 8 overwrite the last two and add two more, so the size becomes 12.
  s.Seek(8, iStream::Begin);
  s.Write(four, 4);
  EXPECT_EQ(s.GetSize(), 12);
  EXPECT_EQ(s.GetPosition(), 12);
}

TEST(MemoryStream, ReadStopsAtTheEnd) {
  MemoryStream s;
  fill(s, counting(10));
  s.Seek(6, iStream::Begin);
  unsigned char buf[8];
  std::memset(buf, 0xEE, sizeof buf);
  // Only 10 - 6 = 4 bytes remain. The fill value in buf[4] shows that nothing past them was
  // touched.
  EXPECT_EQ(s.Read(buf, 8), 4);
  EXPECT_EQ(s.GetPosition(), 10);
  EXPECT_EQ(buf[0], 6);
  EXPECT_EQ(buf[3], 9);
  EXPECT_EQ(buf[4], 0xEE);
  EXPECT_EQ(s.Read(buf, 8), 0);
  EXPECT_TRUE(s.Eof());
}

TEST(MemoryStream, SeekClampsToTheData) {
  struct Case {
    int size, start, offset, origin, expected;
  };
  // Targets outside the data are pulled back to 0 or to the size. Origin 3 is not a valid origin,
  // so the position stays at 4. The INT_MAX row starts at 9, where a plain int sum would overflow,
  // yet it must still end at 10.
  const Case cases[] = {
      {10, 3, -5, iStream::Current, 0}, {10, 3, 10, iStream::End, 10}, {5, 0, 7, iStream::Begin, 5},
      {10, 4, 3, 3, 4},                 {10, 0, -3, iStream::End, 7},  {10, 9, INT_MAX, iStream::Current, 10},
      {10, 2, INT_MIN, iStream::Current, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.offset) + " origin " + std::to_string(c.origin));
    MemoryStream s;
    fill(s, counting(c.size));
    s.Seek(c.start, iStream::Begin);
    s.Seek(c.offset, static_cast<iStream::SeekOrigin>(c.origin));
    EXPECT_EQ(s.GetPosition(), c.expected);
    EXPECT_EQ(s.GetSize(), c.size);
  }
}

TEST(MemoryStream, ReopeningKeepsDataAndRewinds) {
  MemoryStream s;
  fill(s, counting(5));
  s.Seek(3, iStream::Begin);
  s.Close();
  EXPECT_TRUE(s.Open());
  EXPECT_EQ(s.GetPosition(), 0);
  EXPECT_EQ(contents(s), counting(5));
}

TEST(MemoryStream, InitRawPointerAdoptsTheBlockAndOpens) {
  MemoryStream s;
  // The block comes from malloc because the stream takes it over and frees it, so the test must
  // not free it. The pointer comparison below shows that it is adopted and not copied.
  auto* block = static_cast<unsigned char*>(std::malloc(6));
  std::memcpy(block, "abcdef", 6);
  s.InitRawPointer(block, 6);
  EXPECT_TRUE(s.IsOpen());
  EXPECT_EQ(s.GetPosition(), 0);
  EXPECT_EQ(s.GetSize(), 6);
  EXPECT_EQ(s.GetCapacity(), 6);
  EXPECT_EQ(s.GetRawPointer(), block);
  // A second block replaces (and frees) the first; ASan reports a leak otherwise.
  s.InitRawPointer(std::malloc(2), 2);
  EXPECT_EQ(s.GetSize(), 2);
}

TEST(MemoryStream, MapAndCloseWhileMapped) {
  MemoryStream s;
  fill(s, counting(4));
  EXPECT_EQ(s.Map(), s.GetRawPointer());
  EXPECT_TRUE(s.IsMapped());
  // Close also ends the mapping, without a separate Unmap.
  s.Close();
  EXPECT_FALSE(s.IsOpen());
  EXPECT_FALSE(s.IsMapped());
}

TEST(MemoryStream, SetSizeKeepsDataAndCutsPosition) {
  MemoryStream s;
  fill(s, counting(8));
  s.Seek(0, iStream::End);
  s.Close();
  s.SetSize(20);
  EXPECT_EQ(s.GetCapacity(), 20);
  EXPECT_EQ(s.GetSize(), 20);
  // Shrinking lowers the size but keeps the block, so the capacity stays at 20. The position stood
  // at 8 before the close and must not end up past the new size.
  s.SetSize(3);
  EXPECT_EQ(s.GetCapacity(), 20);
  EXPECT_EQ(s.GetSize(), 3);
  EXPECT_LE(s.GetPosition(), s.GetSize());
  s.Open();
  EXPECT_EQ(contents(s), counting(3));
}

// Hostile counts and sizes: one check line, nothing copied, the stream as it was.
TEST(MemoryStream, BadInputIsRefusedAndLeavesTheStreamUnchanged) {
  const unsigned char src[4] = {1, 2, 3, 4};
  unsigned char dst[4] = {9, 9, 9, 9};
  struct Case {
    const char* name;
    void (*run)(MemoryStream&, const unsigned char*, unsigned char*);
    int result;  // Read's result where it applies
  };
  // The source holds only four bytes, so a bad count has to be refused before any copying starts.
  // Writing INT_MAX bytes at position 2 would also overflow the end offset.
  const Case cases[] = {
      {"Write", [](MemoryStream& s, const unsigned char* p, unsigned char*) { s.Write(p, -1); }, 0},
      {"Write", [](MemoryStream& s, const unsigned char* p, unsigned char*) { s.Write(p, INT_MIN); }, 0},
      {"Write", [](MemoryStream& s, const unsigned char* p, unsigned char*) { s.Write(p, INT_MAX); }, 0},
      {"Write", [](MemoryStream& s, const unsigned char*, unsigned char*) { s.Write(nullptr, 4); }, 0},
      {"Read", [](MemoryStream& s, const unsigned char*, unsigned char* d) { EXPECT_EQ(s.Read(d, -1), 0); }, 0},
      {"Read", [](MemoryStream& s, const unsigned char*, unsigned char*) { EXPECT_EQ(s.Read(nullptr, 4), 0); }, 0},
      {"SetSize", [](MemoryStream& s, const unsigned char*, unsigned char*) {
         // SetSize is called on a closed stream, and opening it again rewinds it. The seek
         // restores position 2, which the shared checks expect.
         s.Close();
         s.SetSize(-5);
         s.Open();
         s.Seek(2, iStream::Begin);
       }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream s;
    fill(s, counting(10));
    s.Seek(2, iStream::Begin);
    int capacity = s.GetCapacity();
    kvtest::LogCapture log;
    c.run(s, src, dst);
    // The case name is also the function name in the log line, so it must match the method that
    // the lambda calls.
    EXPECT_TRUE(log.contains(std::string("framework/orvane/stream/MemoryStream function:") + c.name + " line:"));
    EXPECT_EQ(s.GetSize(), 10);
    EXPECT_EQ(s.GetCapacity(), capacity);
    EXPECT_EQ(s.GetPosition(), 2);
    EXPECT_EQ(contents(s), counting(10));
    EXPECT_EQ(dst[0], 9);
  }
}

TEST(MemoryStream, WrongStateLogsTheCheckLine) {
  MemoryStream s;
  kvtest::LogCapture log;
  // The stream was never opened, so this Close fails its check and logs.
  s.Close();
  EXPECT_TRUE(log.contains("framework/orvane/stream/MemoryStream function:Close line:"));
  s.Open();
  unsigned char b = 1;
  s.Write(&b, 1);  // opened in ReadAccess
  EXPECT_TRUE(log.contains("function:Write line:"));
}

TEST(MemoryStream, InitRawPointerWithNegativeCountAdoptsAnEmptyBlock) {
  MemoryStream s;
  kvtest::LogCapture log;
  // The negative count is logged and treated as zero, but the block still passes to the stream, so
  // the test does not free it.
  s.InitRawPointer(std::malloc(4), -3);
  EXPECT_TRUE(log.contains("function:InitRawPointer"));
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_EQ(s.GetCapacity(), 0);
  EXPECT_TRUE(s.IsOpen());
}

}  // namespace
