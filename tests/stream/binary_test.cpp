/*
 * These tests pin the exact bytes that the binary writers produce and the readers accept, in the
 * plain order (low byte first) and the Net order (high byte first). Each helper builds a
 * MemoryStream from a byte list, attaches a reader or writer without giving it ownership, and
 * opens it in stream or mapped mode. Stream mode goes through the stream's own position and can
 * grow it, while mapped mode walks the memory block from offset zero and cannot. The later tests
 * cover string limits, short data, open and close rules, and who destroys the stream. Failed
 * checks are observed through the log lines they leave.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/orvane/stream/BinaryReaderNet.h"
#include "framework/orvane/stream/BinaryWriterNet.h"
#include "framework/orvane/stream/MemoryStream.h"
#include "tests/support/LogCapture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The stream is returned closed, so a reader or writer attached to it has to open it in the mode
// it needs. An empty vector may have a null data pointer, so nothing is written in that case.
std::unique_ptr<MemoryStream> streamOf(const Bytes& bytes) {
  auto s = std::make_unique<MemoryStream>();
  s->SetAccessMode(iStream::ReadWriteAccess);
  s->Open();
  if (!bytes.empty()) s->Write(bytes.data(), static_cast<int>(bytes.size()));
  s->Close();
  return s;
}

// The bytes are copied out, so the result stays valid after the stream is gone. A size of zero
// returns early and never touches the raw pointer.
Bytes contents(MemoryStream& s) {
  if (s.GetSize() == 0) return {};
  auto* p = static_cast<unsigned char*>(s.GetRawPointer());
  return Bytes(p, p + s.GetSize());
}

// Writes with a fresh writer in stream mode, or in mapped mode over a zeroed stream of `room` bytes.
Bytes written(bool net, bool mapped, size_t room, const std::function<void(iBinaryWriter&)>& write) {
  // A mapped writer cannot grow its block, so the room must exist before it opens. In stream mode
  // `room` is ignored and the stream starts empty, which makes its final size the number of bytes
  // written.
  auto s = streamOf(Bytes(mapped ? room : 0, 0));
  // The writer only borrows the stream. Being declared after it, the writer is destroyed first and
  // never outlives what it points to.
  std::unique_ptr<BinaryWriter> w(net ? new BinaryWriterNet : new BinaryWriter);
  w->SetStream(s.get(), false);
  w->SetMemoryMappingEnabled(mapped);
  EXPECT_TRUE(w->Open());
  write(*w);
  w->Close();
  return contents(*s);
}

// Members are destroyed in reverse order, so the reader goes before the stream it borrows.
// Swapping the two fields would leave the reader with a dangling pointer during destruction.
struct Reading {
  std::unique_ptr<MemoryStream> stream;
  std::unique_ptr<BinaryReader> reader;
};

Reading readerOver(const Bytes& bytes, bool net, bool mapped) {
  Reading r{streamOf(bytes), std::unique_ptr<BinaryReader>(net ? new BinaryReaderNet : new BinaryReader)};
  // The reader keeps a raw pointer to the heap object. Moving the Reading moves only the
  // unique_ptr, so that pointer stays valid in the caller.
  r.reader->SetStream(r.stream.get(), false);
  r.reader->SetMemoryMappingEnabled(mapped);
  EXPECT_TRUE(r.reader->Open());
  return r;
}

// One value with its encoding in both byte orders. `plain` has the low byte first and `net` the
// high byte first, so 0x1234 is 34 12 and 12 34. Single bytes and raw data are the same in both.
struct ScalarCase {
  const char* name;
  std::function<void(iBinaryWriter&)> write;
  std::function<void(iBinaryReader&)> readBack;  // expects the value written
  Bytes plain, net;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Strings carry a two-byte length in the writer's byte order: "abc" starts with 3 0
// or 0 3. The form without a length writes bare characters, except that an empty string becomes
// two zero bytes, which is why that case reads back a ushort.
const std::vector<ScalarCase>& scalarCases() {
  static const std::vector<ScalarCase> cases = {
      {"int 1", [](iBinaryWriter& w) { w.WriteInt(1); }, [](iBinaryReader& r) { EXPECT_EQ(r.ReadInt(), 1); },
       {1, 0, 0, 0}, {0, 0, 0, 1}},
      {"int -2", [](iBinaryWriter& w) { w.WriteInt(-2); }, [](iBinaryReader& r) { EXPECT_EQ(r.ReadInt(), -2); },
       {0xFE, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFE}},
      {"ushort 0x1234", [](iBinaryWriter& w) { w.WriteUShort(0x1234); },
       [](iBinaryReader& r) { EXPECT_EQ(r.ReadUShort(), 0x1234); }, {0x34, 0x12}, {0x12, 0x34}},
      {"short -2", [](iBinaryWriter& w) { w.WriteShort(-2); }, [](iBinaryReader& r) { EXPECT_EQ(r.ReadShort(), -2); },
       {0xFE, 0xFF}, {0xFF, 0xFE}},
      {"uint", [](iBinaryWriter& w) { w.WriteUInt(0xA1B2C3D4u); },
       [](iBinaryReader& r) { EXPECT_EQ(r.ReadUInt(), 0xA1B2C3D4u); }, {0xD4, 0xC3, 0xB2, 0xA1},
       {0xA1, 0xB2, 0xC3, 0xD4}},
      {"float 1.0", [](iBinaryWriter& w) { w.WriteFloat(1.0f); },
       [](iBinaryReader& r) { EXPECT_EQ(r.ReadFloat(), 1.0f); }, {0, 0, 0x80, 0x3F}, {0x3F, 0x80, 0, 0}},
      {"double 1.0", [](iBinaryWriter& w) { w.WriteDouble(1.0); },
       [](iBinaryReader& r) { EXPECT_EQ(r.ReadDouble(), 1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
       {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {"llong", [](iBinaryWriter& w) { w.WriteLLong(0x0102030405060708LL); },
       [](iBinaryReader& r) { EXPECT_EQ(r.ReadLLong(), 0x0102030405060708LL); }, {8, 7, 6, 5, 4, 3, 2, 1},
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"ullong", [](iBinaryWriter& w) { w.WriteULLong(0xF1F2F3F4F5F6F7F8ULL); },
       [](iBinaryReader& r) { EXPECT_EQ(r.ReadULLong(), 0xF1F2F3F4F5F6F7F8ULL); },
       {0xF8, 0xF7, 0xF6, 0xF5, 0xF4, 0xF3, 0xF2, 0xF1}, {0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8}},
      {"char", [](iBinaryWriter& w) { w.WriteChar(-3); }, [](iBinaryReader& r) { EXPECT_EQ(r.ReadChar(), -3); },
       {0xFD}, {0xFD}},
      {"uchar", [](iBinaryWriter& w) { w.WriteUChar(200); }, [](iBinaryReader& r) { EXPECT_EQ(r.ReadUChar(), 200); },
       {200}, {200}},
      {"bool", [](iBinaryWriter& w) { w.WriteBool(true); }, [](iBinaryReader& r) { EXPECT_TRUE(r.ReadBool()); }, {1},
       {1}},
      {"string abc", [](iBinaryWriter& w) { w.WriteString("abc"); },
       [](iBinaryReader& r) {
         char buf[8];
         EXPECT_STREQ(r.ReadString(buf, sizeof buf), "abc");
       },
       {3, 0, 'a', 'b', 'c'}, {0, 3, 'a', 'b', 'c'}},
      {"string no len abc", [](iBinaryWriter& w) { w.WriteStringNoLen("abc"); },
       [](iBinaryReader& r) {
         // Neither a length nor a terminator is stored, so this read ends only because the data
         // does. Anything written after the string would be taken as part of it.
         char buf[8];
         EXPECT_STREQ(r.ReadStringNoLen(buf, sizeof buf), "abc");
       },
       {'a', 'b', 'c'}, {'a', 'b', 'c'}},
      {"empty string no len", [](iBinaryWriter& w) { w.WriteStringNoLen(""); },
       [](iBinaryReader& r) { EXPECT_EQ(r.ReadUShort(), 0); }, {0, 0}, {0, 0}},
      {"raw", [](iBinaryWriter& w) { w.WriteRawData("\x01\x02\x03", 3); },
       [](iBinaryReader& r) {
         unsigned char buf[3] = {};
         r.ReadRawData(buf, 3);
         EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{1, 2, 3}));
       },
       {1, 2, 3}, {1, 2, 3}},
  };
  return cases;
}

TEST(Binary, EncodingIsByteExactInBothOrdersAndModes) {
  for (const ScalarCase& c : scalarCases()) {
    for (bool net : {false, true}) {
      const Bytes& expected = net ? c.net : c.plain;
      for (bool mapped : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (net ? " net" : " plain") + (mapped ? " mapped" : " stream"));
        // The mapped stream gets exactly the expected number of bytes, so the comparison covers
        // the whole block.
        EXPECT_EQ(written(net, mapped, expected.size(), c.write), expected);
        // The reader gets the table's bytes and not the writer's output. A matching mistake on
        // both sides would otherwise cancel out and pass.
        Reading r = readerOver(expected, net, mapped);
        c.readBack(*r.reader);
        // Reaching the end shows that the read consumed the whole encoding and not just enough to
        // get the value right.
        EXPECT_TRUE(r.reader->Eof());
      }
    }
  }
}

// The same two bytes give 65534 unsigned and 65534 - 65536 = -2 signed. Each view needs a fresh
// reader because the first read uses up both bytes.
TEST(Binary, NetReaderSignedAndUnsignedViewsOfFFFE) {
  for (bool mapped : {false, true}) {
    Reading a = readerOver({0xFF, 0xFE}, true, mapped);
    EXPECT_EQ(a.reader->ReadShort(), -2);
    Reading b = readerOver({0xFF, 0xFE}, true, mapped);
    EXPECT_EQ(b.reader->ReadUShort(), 65534);
  }
}

TEST(Binary, NetFloatsKeepTheirExactBitPatterns) {
  // Signalling NaNs change if a swapped pattern ever travels as a float value.
  const uint32_t floatBits[] = {0x7F800001u, 0xFFBFFFFFu, 0x00000001u, 0x80000000u};
  // The patterns are two signalling NaNs of opposite sign, the smallest denormal and negative
  // zero. Ordinary values would survive a careless conversion and prove nothing.
  for (uint32_t bits : floatBits) {
    float f;
    std::memcpy(&f, &bits, 4);
    Bytes b = written(true, false, 0, [f](iBinaryWriter& w) { w.WriteFloat(f); });
    // Each shift moves one byte to the bottom and the cast keeps only that byte, so 0x7F800001 is
    // expected as 7F 80 00 01.
    EXPECT_EQ(b, (Bytes{uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)}));
    Reading r = readerOver(b, true, false);
    float back = r.reader->ReadFloat();
    uint32_t backBits;
    std::memcpy(&backBits, &back, 4);
    // The comparison is on integers because a NaN never equals itself, and negative zero would
    // equal positive zero as a float.
    EXPECT_EQ(backBits, bits);
  }
  const uint64_t doubleBits = 0x7FF0000000000001ULL;
  double d;
  std::memcpy(&d, &doubleBits, 8);
  Bytes b = written(true, false, 0, [d](iBinaryWriter& w) { w.WriteDouble(d); });
  // The double is written in stream mode but read in mapped mode, so the mapped path is also held
  // to exact bits.
  Reading r = readerOver(b, true, true);
  double back = r.reader->ReadDouble();
  uint64_t backBits;
  std::memcpy(&backBits, &back, 8);
  EXPECT_EQ(backBits, doubleBits);
}

TEST(Binary, StringsAreCutTo1023Bytes) {
  // Both lengths exceed the 1023-byte limit, but only 70000 also exceeds what a 16-bit length can
  // hold. That separates the silent cut from the logged one.
  for (size_t length : {2000u, 70000u}) {
    std::string text(length, 'x');
    kvtest::LogCapture log;
    Bytes b = written(true, false, 0, [&](iBinaryWriter& w) { w.WriteString(text.c_str()); });
    // The size is the two-byte length plus the text kept. The length bytes are 03 FF, and 3 * 256
    // + 255 = 1023.
    ASSERT_EQ(b.size(), 2u + 1023u);
    EXPECT_EQ(b[0], 0x03);
    EXPECT_EQ(b[1], 0xFF);
    // Only text past the 16-bit range is a caller mistake worth a line.
    EXPECT_EQ(log.contains("BinaryWriter function:TextLength"), length > 65535);
    Reading r = readerOver(b, true, false);
    // 1024 bytes are just enough for 1023 characters and the terminator, so one read takes the
    // whole string and reaches the end.
    char buf[1024];
    EXPECT_EQ(std::strlen(r.reader->ReadString(buf, sizeof buf)), 1023u);
    EXPECT_TRUE(r.reader->Eof());
  }
}

TEST(Binary, ReadStringWithSmallCapacityLeavesTheRestUnread) {
  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped" : "stream");
    Bytes b = written(true, false, 0, [](iBinaryWriter& w) {
      w.WriteString("0123456789");
      w.WriteUChar(0x5A);
    });
    Reading r = readerOver(b, true, mapped);
    char buf[4];
    // A capacity of 4 leaves room for three characters and the terminator. The length prefix is
    // already consumed, so the other 10 - 3 = 7 characters must be read before the next value can
    // be.
    EXPECT_STREQ(r.reader->ReadString(buf, sizeof buf), "012");
    // The zeroed eighth byte terminates the text, since the raw read fills only seven.
    char rest[8] = {};
    r.reader->ReadRawData(rest, 7);
    EXPECT_STREQ(rest, "3456789");
    EXPECT_EQ(r.reader->ReadUChar(), 0x5A);
  }
}

TEST(Binary, EmptyStringAndZeroCapacityGiveNoString) {
  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped" : "stream");
    Bytes b = written(false, false, 0, [](iBinaryWriter& w) {
      w.WriteString(nullptr);
      w.WriteString("");
      w.WriteString("hi");
    });
    // A null pointer and an empty string are both written as a bare zero length, so a reader
    // cannot tell them apart.
    EXPECT_EQ(b, (Bytes{0, 0, 0, 0, 2, 0, 'h', 'i'}));
    Reading r = readerOver(b, false, mapped);
    char buf[8] = "keep";
    // A zero length gives a null result and leaves the buffer alone, but its two-byte prefix is
    // consumed. The second call therefore meets the next empty string.
    EXPECT_EQ(r.reader->ReadString(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(r.reader->ReadString(buf, sizeof buf), nullptr);
    kvtest::LogCapture log;
    // A zero capacity is refused before the length is read, so the cursor stays in front of "hi"
    // for the last read.
    EXPECT_EQ(r.reader->ReadString(buf, 0), nullptr);
    EXPECT_TRUE(log.contains("framework/orvane/stream/BinaryReader function:ReadString"));
    EXPECT_EQ(r.reader->ReadStringNoLen(buf, 0), nullptr);
    EXPECT_STREQ(r.reader->ReadString(buf, sizeof buf), "hi") << "a refused read consumes nothing";
  }
}

TEST(Binary, ReadStringNoLenStopsAtZeroDifferentlyPerMode) {
  Reading s = readerOver({'a', 'b', 0, 'c'}, false, false);
  char buf[16];
  EXPECT_STREQ(s.reader->ReadStringNoLen(buf, sizeof buf), "ab");
  EXPECT_EQ(s.stream->GetPosition(), 3) << "stream mode consumes the zero";
  EXPECT_EQ(s.reader->ReadUChar(), 'c');

  Reading m = readerOver({'a', 'b', 0, 'c'}, false, true);
  EXPECT_STREQ(m.reader->ReadStringNoLen(buf, sizeof buf), "ab");
  // Code that reads on after a mapped read has to take the zero itself, whereas in stream mode the
  // next read already gets 'c'.
  EXPECT_EQ(m.reader->ReadUChar(), 0) << "mapped mode leaves the cursor on the zero";

  for (bool mapped : {false, true}) {
    Reading t = readerOver({'x', 'y', 'z'}, false, mapped);
    EXPECT_STREQ(t.reader->ReadStringNoLen(buf, sizeof buf), "xyz") << "data ending without a zero keeps its last byte";
    Reading c = readerOver({'x', 'y', 'z'}, false, mapped);
    // A capacity of 3 holds two characters and the terminator, so 'z' is left out even though no
    // zero was met.
    EXPECT_STREQ(c.reader->ReadStringNoLen(buf, 3), "xy");
  }
}

TEST(Binary, TypedReadPastTheEndGivesZeroAndConsumesNothing) {
  for (bool net : {false, true}) {
    for (bool mapped : {false, true}) {
      SCOPED_TRACE(std::string(net ? "net" : "plain") + (mapped ? " mapped" : " stream"));
      // Three bytes are too few for an int or a double but enough for a ushort and a uchar. As the
      // failed reads do not move the cursor, the ushort still starts at 0x11.
      Reading r = readerOver({0x11, 0x22, 0x33}, net, mapped);
      kvtest::LogCapture log;
      EXPECT_EQ(r.reader->ReadInt(), 0);
      EXPECT_EQ(r.reader->ReadDouble(), 0.0);
      EXPECT_TRUE(log.contains("framework/orvane/stream/BinaryReader function:ReadBytes"));
      EXPECT_EQ(r.reader->ReadUShort(), net ? 0x1122 : 0x2211);
      EXPECT_EQ(r.reader->ReadUChar(), 0x33);
      EXPECT_TRUE(r.reader->Eof());
      // A zero at the end looks just like a stored zero, so a caller has to ask Eof to tell them
      // apart.
      EXPECT_EQ(r.reader->ReadUChar(), 0);
    }
  }
}

TEST(Binary, ReadBoolTakesAnyNonZeroByte) {
  // The byte 2 separates a test for non-zero from a comparison with 1.
  Reading r = readerOver({2, 0}, false, false);
  EXPECT_TRUE(r.reader->ReadBool());
  EXPECT_FALSE(r.reader->ReadBool());
}

TEST(Binary, MappedModeWorksOnTheBlockFromOffsetZero) {
  auto s = streamOf({1, 0, 0, 0, 2, 0, 0, 0});
  s->SetAccessMode(iStream::ReadWriteAccess);
  s->Open();
  // The stream stands at the second int, so reading 1 and not 2 shows that the mapped reader
  // ignores this position.
  s->Seek(4, iStream::Begin);
  BinaryReader reader;
  reader.SetStream(s.get(), false);
  reader.SetMemoryMappingEnabled(true);
  ASSERT_TRUE(reader.Open());
  EXPECT_TRUE(s->IsMapped());
  EXPECT_EQ(reader.ReadInt(), 1);
  EXPECT_EQ(s->GetPosition(), 4) << "the stream's own position does not move";
  reader.Close();
  EXPECT_TRUE(s->IsOpen()) << "an attached reader leaves the stream open";
  s->Unmap();

  // A mapped writer overwrites but never grows.
  BinaryWriter writer;
  writer.SetStream(s.get(), false);
  writer.SetMemoryMappingEnabled(true);
  ASSERT_TRUE(writer.Open());
  writer.WriteInt(7);
  writer.WriteInt(8);
  // Two ints have filled the eight bytes, so the third has no room. It is logged and dropped, and
  // the block keeps 7 and 8.
  kvtest::LogCapture log;
  writer.WriteInt(9);
  EXPECT_TRUE(log.contains("framework/orvane/stream/BinaryWriter function:WriteBytes"));
  writer.Close();
  s->Unmap();
  EXPECT_EQ(contents(*s), (Bytes{7, 0, 0, 0, 8, 0, 0, 0}));
}

TEST(Binary, ReaderOpensAndClosesAClosedStreamButLeavesAnOpenOne) {
  auto s = streamOf({1, 2, 3});
  // The mode is set to something other than ReadAccess, so the value checked below can only come
  // from the reader's Open.
  s->SetAccessMode(iStream::WriteAccess);
  {
    BinaryReader r;
    r.SetStream(s.get(), false);
    ASSERT_TRUE(r.Open());
    EXPECT_TRUE(s->IsOpen());
    EXPECT_EQ(s->GetAccessMode(), iStream::ReadAccess);
    EXPECT_EQ(r.ReadUChar(), 1);
    r.Close();
    EXPECT_FALSE(s->IsOpen());
  }
  s->SetAccessMode(iStream::ReadWriteAccess);
  s->Open();
  {
    BinaryReader r;
    r.SetStream(s.get(), false);
    // There is no Close here: the reader is destroyed while open, and the stream must still keep
    // its open state and its mode.
    ASSERT_TRUE(r.Open());
  }
  EXPECT_TRUE(s->IsOpen());
  EXPECT_EQ(s->GetAccessMode(), iStream::ReadWriteAccess);
}

TEST(Binary, WriterThenReaderOnOneReadWriteStream) {
  MemoryStream s;
  s.SetAccessMode(iStream::ReadWriteAccess);
  s.Open();
  {
    BinaryWriterNet w;
    w.SetStream(&s, false);
    w.Open();
    w.WriteUShort(1001);
    w.WriteString("name");
  }
  // Reader and writer share the stream's position, which stands at the end after the writes.
  // Without this seek the reader would find no data.
  s.Seek(0, iStream::Begin);
  BinaryReaderNet r;
  r.SetStream(&s, false);
  r.Open();
  EXPECT_EQ(r.ReadUShort(), 1001);
  char buf[16];
  EXPECT_STREQ(r.ReadString(buf, sizeof buf), "name");
}

// Values inside the data overwrite in place and leave the size alone; the one that crosses the end
// grows the stream; bytes around them are kept.
TEST(Binary, StreamModeWritesInsideTheDataKeepTheSizeAndTheOneCrossingTheEndGrows) {
  auto s = streamOf({1, 2, 3, 4, 5, 6, 7, 8});
  s->SetAccessMode(iStream::ReadWriteAccess);
  s->Open();
  s->Seek(2, iStream::Begin);
  BinaryWriterNet w;
  w.SetStream(s.get(), false);
  ASSERT_TRUE(w.Open());
  w.WriteUShort(0xABCD);
  EXPECT_EQ(s->GetSize(), 8);
  EXPECT_EQ(s->GetPosition(), 4);
  // This value fills offsets 4 and 5. The int then covers 6 to 9, so two of its bytes overwrite
  // old data and two extend the size from 8 to 10.
  w.WriteUShort(0x1122);
  w.WriteInt(0x33445566);
  EXPECT_EQ(contents(*s), (Bytes{1, 2, 0xAB, 0xCD, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
  EXPECT_EQ(s->GetPosition(), 10);
}

// A stream opened for writing only: a reader's values still go through Read, which logs its check.
TEST(Binary, StreamModeReadsOnAWriteOnlyStreamGoThroughItsChecks) {
  auto s = streamOf({0, 0, 0, 7});
  s->SetAccessMode(iStream::WriteAccess);
  s->Open();
  BinaryReaderNet r;
  r.SetStream(s.get(), false);
  kvtest::LogCapture log;
  r.Open();
  // The check only reports the wrong mode and does not stop the copy, so the value still arrives.
  EXPECT_EQ(r.ReadInt(), 7);
  EXPECT_TRUE(log.contains("framework/orvane/stream/MemoryStream function:Read"));
}

TEST(Binary, OpeningOnAnAppendStreamFailsItsModeCheck) {
  MemoryStream s;
  s.SetAccessMode(iStream::AppendAccess);
  s.Open();
  kvtest::LogCapture log;
  BinaryWriter w;
  w.SetStream(&s, false);
  w.Open();
  // The expected line names BinaryWriter's Open, so the check is the writer's own and not the
  // stream's.
  EXPECT_TRUE(log.contains("framework/orvane/stream/BinaryWriter function:Open"));
}

// Counts destructions so ownership can be seen.
class TrackedStream : public MemoryStream {
 public:
  // The counter is borrowed and must outlive the stream, because the destructor writes to it.
  explicit TrackedStream(int* destroyed) : destroyed_(destroyed) {}
  ~TrackedStream() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

TEST(Binary, OwnedStreamsAreDestroyedWhenReplacedOrWithTheReader) {
  int destroyed = 0;
  {
    BinaryReader r;
    r.SetStream(new TrackedStream(&destroyed), true);
    // Setting the same pointer again must not delete the old stream first, or the reader would be
    // left holding freed memory.
    r.SetStream(r.GetStream(), true);
    EXPECT_EQ(destroyed, 0) << "setting the same stream again keeps it";
    r.SetStream(new TrackedStream(&destroyed), true);
    EXPECT_EQ(destroyed, 1);
    // The reader is destroyed while open, and it must still destroy the stream it owns, which
    // brings the count to 2.
    r.Open();
  }
  EXPECT_EQ(destroyed, 2);
  // This stream lives on the stack, so a writer that deleted it would be wrong. It is destroyed
  // only when the test ends, after the last check of the count.
  TrackedStream kept(&destroyed);
  {
    BinaryWriter w;
    w.SetStream(&kept, false);
  }
  EXPECT_EQ(destroyed, 2);
}

TEST(Binary, OpeningWithoutAStreamOrTwiceFails) {
  kvtest::LogCapture log;
  MemoryStream s;
  BinaryReader r;
  EXPECT_FALSE(r.Open());
  r.SetStream(&s, false);
  EXPECT_TRUE(r.Open());
  EXPECT_FALSE(r.Open());
  // There is one line for opening without a stream and one for opening twice. The successful Open
  // between them logs nothing.
  EXPECT_EQ(log.lines().size(), 2u);
}

}  // namespace
