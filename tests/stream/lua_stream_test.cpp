// The stream classes as scripts see them: raw pointers only as light user data, blocks and string
// buffers of the binding's own, ownership handed to readers and writers, and StreamDataAdapter on the
// light user data readers that observers receive.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include "framework/orvane/script/KvScriptManager.h"
#include "framework/orvane/stream/BinaryReaderNet.h"
#include "framework/orvane/stream/BinaryWriterNet.h"
#include "framework/orvane/stream/MemoryStream.h"
#include "tests/support/Bindings.h"
#include "tests/support/LuaFixture.h"

namespace {

// Defines two Lua helpers on top of the shared fixture. bytesOf rewinds the stream and reads it
// through to the end, so a test that cares about the position must look at it before calling
// bytesOf.
class StreamScripts : public kvtest::LuaFixture {
 protected:
  void SetUp() override {
    kvtest::openBindings({kvlua_open_orvane_stream_lua});
    KvScriptManager::shareScriptManager();
    LuaFixture::SetUp();
    // bytesOf(stream): the stream's bytes in hex; rw(): an open read-write stream.
    run("function bytesOf(s)\n"
        "  s:Seek(0, iStream.Begin)\n"
        "  local r = BinaryReader:new_local(); r:SetStream(s, false); r:Open()\n"
        "  local t = {}\n"
        "  for i = 1, s:GetSize() do t[#t + 1] = string.format('%02x', r:ReadUChar()) end\n"
        "  r:Close()\n"
        "  return table.concat(t, ' ')\n"
        "end\n"
        "function rw()\n"
        "  local s = MemoryStream:new_local(); s:SetAccessMode(iStream.ReadWriteAccess); s:Open(); return s\n"
        "end");
  }
};

TEST_F(StreamScripts, ClassConstants) {
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {
      {"ReadAccess", "0"}, {"WriteAccess", "1"}, {"AppendAccess", "2"}, {"ReadWriteAccess", "3"},
      {"Random", "0"},     {"Sequential", "1"},  {"Begin", "0"},        {"Current", "1"},
      {"End", "2"},
  };
  // eval returns values as text, so the expected numbers are strings. Each group counts from 0 on
  // its own, so 1 is WriteAccess, Sequential or Current depending on the argument it is passed to.
  for (const Case& c : cases) EXPECT_EQ(eval(std::string("iStream.") + c.name), c.value) << c.name;
}

TEST_F(StreamScripts, RawPointersAreLightUserDataOnly) {
  // Strings, numbers, nil and stream objects are all refused as pointers, and only the result of
  // GetRawPointer gets through. Sizes and positions are saved right after the refused calls,
  // before an accepted call changes them.
  run("src = MemoryStream:new_local(); src:InitRawPointer('hello', 5)\n"
      "dst = rw()\n"
      "dst:Write('hello', 5); dst:Write(src, 5); dst:Write(5, 5)\n"
      "refusedWrites = dst:GetSize()\n"
      "dst:Write(src:GetRawPointer(), 5)\n"
      "dst:Seek(0, iStream.Begin)\n"
      "refusedRead = dst:Read('xxxxx', 5) .. '@' .. dst:GetPosition()\n"
      "buf = MemoryStream:new_local(); buf:InitRawPointer('', 8)\n"
      "readCount = dst:Read(buf:GetRawPointer(), 8)\n"
      "w = BinaryWriter:new_local(); w:SetStream(dst, false); w:Open()\n"
      "w:WriteRawData('abc', 3); w:WriteRawData(src, 3)\n"
      "afterRefusedRaw = dst:GetSize()\n"
      "w:WriteRawData(src:GetRawPointer(), 2)\n"
      "w:Close()\n"
      "dst:Seek(0, iStream.Begin)\n"
      "r = BinaryReader:new_local(); r:SetStream(dst, false); r:Open()\n"
      "r:ReadRawData('zzz', 3); r:ReadRawData(nil, 3)\n"
      "afterRefusedRead = dst:GetPosition()\n"
      "r:ReadRawData(buf:GetRawPointer(), 7)\n"
      "r:Close()");
  EXPECT_EQ(eval("refusedWrites"), "0");
  EXPECT_EQ(eval("refusedRead"), "0@0");
  // Eight bytes were asked for, but dst holds only the five of "hello".
  EXPECT_EQ(eval("readCount"), "5");
  EXPECT_EQ(eval("afterRefusedRaw"), "5");
  // Five bytes came from the accepted Write and two more, "he", from the accepted WriteRawData.
  EXPECT_EQ(eval("bytesOf(dst)"), "68 65 6c 6c 6f 68 65");
  EXPECT_EQ(eval("afterRefusedRead"), "0");
  // Only seven of the block's eight bytes were read into, so the last one keeps its zero.
  EXPECT_EQ(eval("bytesOf(buf)"), "68 65 6c 6c 6f 68 65 00");
  int refusals = 0;
  for (const std::string& line : log_.texts())
    if (line.find("must be light user data") != std::string::npos) ++refusals;
  // Three refusals come from Write, one from Read, two from WriteRawData and two from ReadRawData,
  // where nil counts as well.
  EXPECT_EQ(refusals, 8) << "one line per refused pointer";
}

// The count sets the size of the block, not the length of the text. Short text is padded with
// zeros, long text is cut, and a zero inside the text is kept. A negative count gives an empty but
// open stream, and 2.9 is cut to 2.
TEST_F(StreamScripts, InitRawPointerCopiesIntoABlockOfItsOwn) {
  struct Case {
    const char* text;
    const char* count;
    const char* bytes;
  } cases[] = {
      {"'abc'", "5", "61 62 63 00 00"},
      {"'abcdef'", "3", "61 62 63"},
      {"'a\\0b'", "3", "61 00 62"},
      {"'abc'", "-2", ""},
      {"'abc'", "0", ""},
      {"nil", "2", "00 00"},
      {"'abc'", "2.9", "61 62"},
  };
  for (const Case& c : cases) {
    run(std::string("s = MemoryStream:new_local(); s:InitRawPointer(") + c.text + ", " + c.count + ")");
    // The position is checked before bytesOf is called, because that helper moves it.
    EXPECT_EQ(eval("s:IsOpen() and s:GetPosition() == 0"), "true") << c.text << ", " << c.count;
    EXPECT_EQ(eval("bytesOf(s)"), c.bytes) << c.text << ", " << c.count;
  }
  // Writing into the adopted block leaves the script's string alone; collecting the stream frees
  // the block, which the sanitizer build would report if it were the string's storage.
  run("text = 'abcd'; s = MemoryStream:new_local(); s:InitRawPointer(text, 4)\n"
      "s:Close(); s:SetAccessMode(iStream.ReadWriteAccess); s:Open()\n"
      "local w = BinaryWriter:new_local(); w:SetStream(s, false); w:Open(); w:WriteUChar(122); w:Close()\n"
      "after = bytesOf(s); s = nil; collectgarbage('collect')");
  // The byte 122 is 7a, which replaces the 61 of 'a' in the stream's own block.
  EXPECT_EQ(eval("after"), "7a 62 63 64");
  EXPECT_EQ(eval("text"), "abcd");
}

TEST_F(StreamScripts, ReadStringClampsItsCapacity) {
  // Each case reads from a fresh Net stream holding WriteString('0123456789') and then 'zz'.
  struct Case {
    const char* capacity;
    const char* result;
  } cases[] = {
      {"1024", "0123456789|zz"}, {"4", "012|34"},     {"1", "|01"},
      {"0", "|01"},              {"-7", "|01"},       {"0/0", "|01"},
      {"1e12", "0123456789|zz"}, {"nil", "|01"},
  };
  // The result shows what the first read returned, then the next two characters left in the
  // stream. With capacity 4 that is "012", then "34". Zero, negative, NaN and nil capacities act
  // like 1: the result is empty, yet the length prefix is consumed, so "01" follows. The C++
  // reader, by contrast, refuses a zero capacity and consumes nothing.
  for (const Case& c : cases) {
    run(std::string("local s = rw()\n"
                    "local w = BinaryWriterNet:new_local(); w:SetStream(s, false); w:Open()\n"
                    "w:WriteString('0123456789'); w:WriteStringNoLen('zz'); w:Close()\n"
                    "s:Seek(0, iStream.Begin)\n"
                    "local r = BinaryReaderNet:new_local(); r:SetStream(s, false); r:Open()\n"
                    "local first = r:ReadString('', ") +
        c.capacity +
        ")\n"
        "result = tostring(first) .. '|' .. r:ReadStringNoLen('', 3)\n"
        "r:Close()");
    EXPECT_EQ(eval("result"), c.result) << "capacity " << c.capacity;
  }
  run("s = rw(); w = BinaryWriter:new_local(); w:SetStream(s, false); w:Open(); w:WriteString(''); w:Close()\n"
      "s:Seek(0, iStream.Begin); r = BinaryReader:new_local(); r:SetStream(s, false); r:Open()");
  // A stored zero length gives nil, unlike a capacity of 1, which gives an empty string.
  EXPECT_EQ(eval("r:ReadString('', 16)"), "nil") << "an empty string reads as nil";
}

// A stream handed over with ownership is destroyed by its new owner only; the sanitizer build
// reports a second free by the collector.
TEST_F(StreamScripts, OwnershipPassesToTheReaderOrWriter) {
  // `written` is taken before the second SetStream, which destroys the first stream. The reader's
  // stream goes when nil replaces it, and the string argument is refused, so the reader ends with
  // none. Leaving the block makes the reader and writer unreachable, so the collector can finalize
  // them along with what they still own.
  run("do\n"
      "  local w = BinaryWriterNet:new_local()\n"
      "  local s = rw(); w:SetStream(s, true); w:Open(); w:WriteInt(1)\n"
      "  written = s:GetSize()\n"
      "  w:SetStream(rw(), true)\n"
      "  local r = BinaryReader:new_local(); r:SetStream(MemoryStream(), true); r:SetStream(nil, false)\n"
      "  r:SetStream('not a stream', true)\n"
      "  hasStream = tostring(r:HasStream())\n"
      "end\n"
      "collectgarbage('collect'); collectgarbage('collect')");
  EXPECT_EQ(eval("written"), "4");
  EXPECT_EQ(eval("hasStream"), "false");
  EXPECT_TRUE(log_.contains("the stream argument must be an iStream"));
}

TEST_F(StreamScripts, AdapterReadsTheReadersObserversReceive) {
  MemoryStream stream;
  stream.SetAccessMode(iStream::ReadWriteAccess);
  stream.Open();
  BinaryReaderNet reader;
  reader.SetStream(&stream, false);
  // The writer is the script's; the reader reaches the script as a handler argument would.
  lua_pushlightuserdata(L(), &reader);
  lua_setglobal(L(), "lightReader");
  lua_pushlightuserdata(L(), &stream);
  lua_setglobal(L(), "lightStream");
  run("local s = tolua.cast(lightStream, 'MemoryStream')\n"
      "local w = BinaryWriterNet:new_local(); w:SetStream(s, false); w:Open()\n"
      "StreamDataAdapter:WriteShort(w, -2); StreamDataAdapter:WriteInt(w, 70000)\n"
      "StreamDataAdapter:WriteUInt(w, 4294967295); StreamDataAdapter:WriteFloat(w, 1.5)\n"
      "StreamDataAdapter:WriteLLong(w, -5); StreamDataAdapter:WriteUChar(w, 300)\n"
      "StreamDataAdapter:WriteStr(w, 'hello'); StreamDataAdapter:WriteStr(w, '')\n"
      "StreamDataAdapter:WriteStr(w, string.rep('q', 1500))\n"
      "StreamDataAdapter:WriteInt(nil, 1); StreamDataAdapter:WriteInt('x', 1)\n"
      "w:Close()\n"
      "written = s:GetSize()");
  // The terms follow the order of the writes. "hello" takes 2 + 5 bytes, the empty string only its
  // length, and the 1500 characters are cut to 1023 plus a length. The calls with nil and 'x' as
  // writer add nothing.
  EXPECT_EQ(eval("written"), std::to_string(2 + 4 + 4 + 4 + 8 + 1 + 7 + 2 + 2 + 1023));
  // The script's writer moved the position of this same stream to its end, so it has to be rewound
  // before the reader starts.
  stream.Seek(0, iStream::Begin);
  ASSERT_TRUE(reader.Open());
  run("local A, r = StreamDataAdapter, lightReader\n"
      "got = table.concat({A:ReadShort(r), A:ReadInt(r), A:ReadUInt(r), A:ReadFloat(r), A:ReadLLong(r),\n"
      "                    A:ReadUChar(r), A:ReadStr(r), '[' .. A:ReadStr(r) .. ']', #A:ReadStr(r)}, ' ')\n"
      "missing = A:ReadInt(nil) .. '/' .. A:ReadStr(nil) .. '/' .. A:ReadULLong(42)");
  // 300 does not fit in a byte and wraps to 300 - 256 = 44. The adapter gives an empty string
  // where the reader binding gives nil, so the script can concatenate it directly.
  EXPECT_EQ(eval("got"), "-2 70000 4294967295 1.5 -5 44 hello [] 1023");
  // Without a usable reader, numbers read as 0 and strings as empty, and no Lua error is raised.
  EXPECT_EQ(eval("missing"), "0//0");
  EXPECT_TRUE(reader.Eof());
}

}  // namespace
