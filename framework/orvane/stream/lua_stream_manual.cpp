// Stream wrappers for scripts that the generator cannot write safely: raw pointers come only as light
// user data (a string or typed user data would hand native code memory it must not touch), string
// buffers are the binding's own, a stream handed over with ownership leaves the script's collector,
// and StreamDataAdapter also takes the readers that observers receive as light user data.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/base/Log.h"
#include "engine/script/LuaBindingSupport.h"
#include "engine/script/LuaNumber.h"
#include "framework/orvane/stream/StreamDataAdapter.h"
#include "framework/orvane/stream/iBinaryReader.h"
#include "framework/orvane/stream/iBinaryWriter.h"
#include "framework/orvane/stream/iMemoryStream.h"
#include "framework/orvane/stream/iStreamReader.h"
#include "framework/orvane/stream/iStreamWriter.h"

namespace {

// Typed tolua++ user data of typeName (or a derived class); with acceptLight, light user data is taken
// as the object itself. nullptr for anything else.
template <typename T>
T* objectAt(lua_State* L, int index, const char* typeName, bool acceptLight) {
  if (acceptLight && lua_islightuserdata(L, index)) return static_cast<T*>(lua_touserdata(L, index));
  return kvlua::typedAt<T>(L, index, typeName);
}

void* rawPointerAt(lua_State* L, int index, const char* function) {
  if (lua_islightuserdata(L, index)) return lua_touserdata(L, index);
  engine::log("%s: the pointer argument must be light user data, got %s", function, luaL_typename(L, index));
  return nullptr;
}

int streamWrite(lua_State* L) {
  iStream* self = kvlua::selfAt<iStream>(L, "iStream", "Write");
  const void* source = rawPointerAt(L, 2, "iStream:Write");
  if (source) self->Write(source, kvlua::intAt(L, 3));
  return 0;
}

int streamRead(lua_State* L) {
  iStream* self = kvlua::selfAt<iStream>(L, "iStream", "Read");
  void* buffer = rawPointerAt(L, 2, "iStream:Read");
  lua_pushnumber(L, buffer ? self->Read(buffer, kvlua::intAt(L, 3)) : 0);
  return 1;
}

// The stream frees the block it adopts, so it gets a malloc'ed copy, never the script string's storage.
int memoryStreamInitRawPointer(lua_State* L) {
  iMemoryStream* self = kvlua::selfAt<iMemoryStream>(L, "iMemoryStream", "InitRawPointer");
  size_t length = 0;
  const char* text = lua_type(L, 2) == LUA_TSTRING ? lua_tolstring(L, 2, &length) : nullptr;
  int count = kvlua::intAt(L, 3);
  if (count < 0) count = 0;
  void* block = nullptr;
  if (count > 0) {
    block = std::malloc(static_cast<size_t>(count));
    if (!block) {
      engine::log("iMemoryStream:InitRawPointer: no memory for %d bytes", count);
      return 0;
    }
    size_t copied = length < static_cast<size_t>(count) ? length : static_cast<size_t>(count);
    if (copied > 0) std::memcpy(block, text, copied);
    std::memset(static_cast<char*>(block) + copied, 0, static_cast<size_t>(count) - copied);
  }
  self->InitRawPointer(block, count);
  return 0;
}

constexpr lua_Number kMaxStringCapacity = 65536;

unsigned long capacityAt(lua_State* L, int index) {
  lua_Number asked = lua_tonumber(L, index);
  if (!(asked >= 1)) return 1;  // NaN too
  return static_cast<unsigned long>(asked < kMaxStringCapacity ? asked : kMaxStringCapacity);
}

// The script's buffer argument only stands in for the native buffer; the text comes back as a new string.
int readText(lua_State* L, const char* name, char* (iBinaryReader::*read)(char*, unsigned long)) {
  iBinaryReader* self = kvlua::selfAt<iBinaryReader>(L, "iBinaryReader", name);
  std::vector<char> buffer(capacityAt(L, 3));
  const char* text = (self->*read)(buffer.data(), buffer.size());
  if (text)
    lua_pushstring(L, text);
  else
    lua_pushnil(L);
  return 1;
}

int readerReadString(lua_State* L) { return readText(L, "ReadString", &iBinaryReader::ReadString); }

int readerReadStringNoLen(lua_State* L) { return readText(L, "ReadStringNoLen", &iBinaryReader::ReadStringNoLen); }

int readerReadRawData(lua_State* L) {
  iBinaryReader* self = kvlua::selfAt<iBinaryReader>(L, "iBinaryReader", "ReadRawData");
  void* buffer = rawPointerAt(L, 2, "iBinaryReader:ReadRawData");
  // A negative count becomes 0, which the reader refuses with its own check (the writer likewise).
  if (buffer) self->ReadRawData(buffer, static_cast<unsigned long>(std::max(0, kvlua::intAt(L, 3))));
  return 0;
}

int writerWriteRawData(lua_State* L) {
  iBinaryWriter* self = kvlua::selfAt<iBinaryWriter>(L, "iBinaryWriter", "WriteRawData");
  const void* data = rawPointerAt(L, 2, "iBinaryWriter:WriteRawData");
  if (data) self->WriteRawData(data, static_cast<unsigned long>(std::max(0, kvlua::intAt(L, 3))));
  return 0;
}

// A reader or writer that takes ownership destroys the stream itself, so the script's collector must
// let go of it (tolua's own releaseownership), or the stream would be freed twice.
void releaseScriptOwnership(lua_State* L, int index) {
  lua_getglobal(L, "tolua");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "releaseownership");
    if (lua_isfunction(L, -1)) {
      lua_pushvalue(L, index);
      lua_call(L, 1, 0);
    } else {
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
}

// SetStream(stream or nil, take ownership); anything else but a stream leaves the object as it is.
template <typename Owner>
int ownerSetStream(lua_State* L, const char* typeName, const char* function) {
  Owner* self = kvlua::selfAt<Owner>(L, typeName, function);
  iStream* stream = nullptr;
  if (!lua_isnoneornil(L, 2)) {
    stream = objectAt<iStream>(L, 2, "iStream", false);
    if (!stream) {
      engine::log("%s:%s: the stream argument must be an iStream, got %s", typeName, function, luaL_typename(L, 2));
      return 0;
    }
  }
  bool takeOwnership = lua_toboolean(L, 3) != 0;
  if (stream && takeOwnership) releaseScriptOwnership(L, 2);
  self->SetStream(stream, takeOwnership);
  return 0;
}

int readerSetStream(lua_State* L) { return ownerSetStream<iStreamReader>(L, "iStreamReader", "SetStream"); }
int writerSetStream(lua_State* L) { return ownerSetStream<iStreamWriter>(L, "iStreamWriter", "SetStream"); }

// StreamDataAdapter: static functions, so the class table sits at index 1 and the object at 2.
iBinaryWriter* adapterWriter(lua_State* L) { return objectAt<iBinaryWriter>(L, 2, "iBinaryWriter", true); }
iBinaryReader* adapterReader(lua_State* L) { return objectAt<iBinaryReader>(L, 2, "iBinaryReader", true); }

template <typename T, void (*Write)(iBinaryWriter*, T)>
int adapterWrite(lua_State* L) {
  Write(adapterWriter(L), kvlua::numberCast<T>(lua_tonumber(L, 3)));
  return 0;
}

template <typename T, T (*Read)(iBinaryReader*)>
int adapterRead(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(Read(adapterReader(L))));
  return 1;
}

int adapterWriteStr(lua_State* L) {
  StreamDataAdapter::WriteStr(adapterWriter(L), lua_tostring(L, 3));
  return 0;
}

int adapterReadStr(lua_State* L) {
  lua_pushstring(L, StreamDataAdapter::ReadStr(adapterReader(L)));
  return 1;
}

}  // namespace

void kv_lua_stream_manual(lua_State* L) {
  using A = StreamDataAdapter;
  tolua_beginmodule(L, nullptr);
  tolua_beginmodule(L, "iStream");
  tolua_function(L, "Write", streamWrite);
  tolua_function(L, "Read", streamRead);
  tolua_endmodule(L);
  tolua_beginmodule(L, "iMemoryStream");
  tolua_function(L, "InitRawPointer", memoryStreamInitRawPointer);
  tolua_endmodule(L);
  tolua_beginmodule(L, "iStreamReader");
  tolua_function(L, "SetStream", readerSetStream);
  tolua_endmodule(L);
  tolua_beginmodule(L, "iStreamWriter");
  tolua_function(L, "SetStream", writerSetStream);
  tolua_endmodule(L);
  tolua_beginmodule(L, "iBinaryReader");
  tolua_function(L, "ReadString", readerReadString);
  tolua_function(L, "ReadStringNoLen", readerReadStringNoLen);
  tolua_function(L, "ReadRawData", readerReadRawData);
  tolua_endmodule(L);
  tolua_beginmodule(L, "iBinaryWriter");
  tolua_function(L, "WriteRawData", writerWriteRawData);
  tolua_endmodule(L);
  tolua_beginmodule(L, "StreamDataAdapter");
  tolua_function(L, "WriteChar", adapterWrite<signed char, A::WriteChar>);
  tolua_function(L, "WriteUChar", adapterWrite<unsigned char, A::WriteUChar>);
  tolua_function(L, "WriteShort", adapterWrite<short, A::WriteShort>);
  tolua_function(L, "WriteUShort", adapterWrite<unsigned short, A::WriteUShort>);
  tolua_function(L, "WriteInt", adapterWrite<int, A::WriteInt>);
  tolua_function(L, "WriteUInt", adapterWrite<unsigned int, A::WriteUInt>);
  tolua_function(L, "WriteFloat", adapterWrite<float, A::WriteFloat>);
  tolua_function(L, "WriteLLong", adapterWrite<long long, A::WriteLLong>);
  tolua_function(L, "WriteULLong", adapterWrite<unsigned long long, A::WriteULLong>);
  tolua_function(L, "WriteStr", adapterWriteStr);
  tolua_function(L, "ReadChar", adapterRead<signed char, A::ReadChar>);
  tolua_function(L, "ReadUChar", adapterRead<unsigned char, A::ReadUChar>);
  tolua_function(L, "ReadShort", adapterRead<short, A::ReadShort>);
  tolua_function(L, "ReadUShort", adapterRead<unsigned short, A::ReadUShort>);
  tolua_function(L, "ReadInt", adapterRead<int, A::ReadInt>);
  tolua_function(L, "ReadUInt", adapterRead<unsigned int, A::ReadUInt>);
  tolua_function(L, "ReadFloat", adapterRead<float, A::ReadFloat>);
  tolua_function(L, "ReadStr", adapterReadStr);
  tolua_function(L, "ReadLLong", adapterRead<long long, A::ReadLLong>);
  tolua_function(L, "ReadULLong", adapterRead<unsigned long long, A::ReadULLong>);
  tolua_endmodule(L);
  tolua_endmodule(L);
}
