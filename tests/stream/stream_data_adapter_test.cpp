/*
 * These tests push values through StreamDataAdapter into a MemoryStream and read them back. The
 * fixture opens the stream and writer first; a test writes, then calls rewind before it uses the
 * reader. Reads must follow the order of the writes, because the fixture shares one stream
 * position.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/orvane/stream/BinaryReaderNet.h"
#include "framework/orvane/stream/BinaryWriterNet.h"
#include "framework/orvane/stream/MemoryStream.h"
#include "framework/orvane/stream/StreamDataAdapter.h"

namespace {

class AdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stream.SetAccessMode(iStream::ReadWriteAccess);
    stream.Open();
    writer.SetStream(&stream, false);
    writer.Open();
  }
  // Moves the shared stream back to its start before the reader attaches, so reading begins at the
  // first byte written.
  void rewind() {
    stream.Seek(0, iStream::Begin);
    reader.SetStream(&stream, false);
    reader.Open();
  }
  MemoryStream stream;
  BinaryWriterNet writer;
  BinaryReaderNet reader;
};

TEST_F(AdapterTest, RoundTripsInTheObjectsByteOrder) {
  StreamDataAdapter::WriteShort(&writer, -7);
  StreamDataAdapter::WriteInt(&writer, 1);
  StreamDataAdapter::WriteFloat(&writer, 2.5f);
  StreamDataAdapter::WriteULLong(&writer, 1ULL << 40);
  StreamDataAdapter::WriteStr(&writer, "hello");
  StreamDataAdapter::WriteStr(&writer, "");
  // Text takes two bytes beyond its characters: "hello" needs 7 and an empty string 2, which makes
  // 27 in all.
  ASSERT_EQ(stream.GetSize(), 2 + 4 + 4 + 8 + 7 + 2);
  // The short fills bytes 0 and 1, the int bytes 2 to 5, so the int's lowest byte comes last.
  EXPECT_EQ(static_cast<unsigned char*>(stream.GetRawPointer())[5], 1) << "big-endian int";
  rewind();
  EXPECT_EQ(StreamDataAdapter::ReadShort(&reader), -7);
  EXPECT_EQ(StreamDataAdapter::ReadInt(&reader), 1);
  EXPECT_EQ(StreamDataAdapter::ReadFloat(&reader), 2.5f);
  EXPECT_EQ(StreamDataAdapter::ReadULLong(&reader), 1ULL << 40);
  EXPECT_STREQ(StreamDataAdapter::ReadStr(&reader), "hello");
  EXPECT_STREQ(StreamDataAdapter::ReadStr(&reader), "");
}

TEST_F(AdapterTest, LongTextIsCutTo1023Bytes) {
  std::string text(1500, 'q');
  StreamDataAdapter::WriteStr(&writer, text.c_str());
  EXPECT_EQ(stream.GetSize(), 2 + 1023);
  rewind();
  EXPECT_EQ(std::string(StreamDataAdapter::ReadStr(&reader)), std::string(1023, 'q'));
}

TEST(StreamDataAdapter, MissingObjectsAreTolerated) {
  StreamDataAdapter::WriteInt(nullptr, 5);
  StreamDataAdapter::WriteStr(nullptr, "x");
  EXPECT_EQ(StreamDataAdapter::ReadInt(nullptr), 0);
  EXPECT_EQ(StreamDataAdapter::ReadULLong(nullptr), 0u);
  EXPECT_STREQ(StreamDataAdapter::ReadStr(nullptr), "");
}

}  // namespace
