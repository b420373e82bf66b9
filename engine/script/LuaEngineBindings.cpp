#include "engine/script/LuaEngineBindings.h"

extern "C" {
#include <lauxlib.h>
}
#include <tolua++.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/director/Touch.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/ShaderCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "engine/textures/TextureCache.h"
#include "engine/script/LuaBindingSupport.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptHandler.h"

TOLUA_API int tolua_Engine_open(lua_State* L);

namespace engine {
namespace {

// The engine's callbacks are copyable functions; they share the handler, which goes with the last copy
// (the scheduler entry once it ends, the layer's touch handler once it is replaced or the layer goes).
std::shared_ptr<ScriptHandler> sharedHandler(lua_State* L, int index) {
  return std::make_shared<ScriptHandler>(L, index);
}

// Scheduler:scheduleScriptFunc(fn, interval, paused) -> entry id; fn(dt) runs on the engine thread.
int scheduleScriptFunc(lua_State* L) {
  auto* self = kvlua::selfAt<Scheduler>(L, "Scheduler", "scheduleScriptFunc");
  if (!lua_isfunction(L, 2)) return kvlua::argumentError(L, 2, "function", "scheduleScriptFunc");
  float interval = kvlua::numberCast<float>(luaL_optnumber(L, 3, 0));
  bool paused = lua_toboolean(L, 4) != 0;
  auto handler = sharedHandler(L, 2);
  unsigned int id = self->scheduleScriptFunc(
      [handler](float dt) {
        if (LuaEngine* lua = handler->engine()) lua->executeSchedule(handler->get(), dt);
      },
      interval, paused);
  lua_pushnumber(L, id);
  return 1;
}

// FileUtils:getSearchPaths() -> a table of strings.
int getSearchPaths(lua_State* L) {
  auto* self = kvlua::selfAt<FileUtils>(L, "FileUtils", "getSearchPaths");
  std::vector<std::string> paths = self->getSearchPaths();
  lua_createtable(L, static_cast<int>(paths.size()), 0);
  for (size_t i = 0; i < paths.size(); ++i) {
    lua_pushlstring(L, paths[i].data(), paths[i].size());
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

// Layer:registerScriptTouchHandler(fn): fn(code, x, y) with code 0 began, 1 moved, 2 ended,
// 3 cancelled and the touch in design points; a true answer at began claims the touch.
int registerScriptTouchHandler(lua_State* L) {
  auto* self = kvlua::selfAt<Layer>(L, "Layer", "registerScriptTouchHandler");
  if (!lua_isfunction(L, 2)) return kvlua::argumentError(L, 2, "function", "registerScriptTouchHandler");
  auto handler = sharedHandler(L, 2);
  self->registerScriptTouchHandler([handler](int event, Touch* touch) {
    LuaEngine* lua = handler->engine();
    if (!lua) return 0;
    const Point& at = touch->getLocation();
    return lua->getLuaStack()->callHandler(handler->get(), [&](LuaStack& s) {
      s.pushInt(event);
      s.pushFloat(at.x);
      s.pushFloat(at.y);
      return 3;
    });
  });
  return 0;
}

// TextureCache:addImageAsync(path, fn): fn(texture or nil) on a later frame.
int addImageAsync(lua_State* L) {
  const char* function = "TextureCache:addImageAsync";
  TextureCache* self = kvlua::selfAt<TextureCache>(L, "TextureCache", function);
  if (lua_type(L, 2) != LUA_TSTRING || !lua_isfunction(L, 3)) {
    return luaL_error(L, "invalid arguments in function '%s' (path, fn expected)", function);
  }
  // Freed when the load is delivered, cancelled or dropped by a purge.
  auto handler = sharedHandler(L, 3);
  self->addImageAsync(lua_tostring(L, 2), [handler](Texture2D* texture) {
    LuaEngine* engine = handler->engine();
    if (!engine) return;
    engine->getLuaStack()->callHandler(handler->get(), [texture](LuaStack& s) {
      s.pushObject(texture, "Texture2D");
      return 1;
    });
  });
  return 0;
}

// TextureCache:cancelImageAsync(path)
int cancelImageAsync(lua_State* L) {
  const char* function = "TextureCache:cancelImageAsync";
  TextureCache* self = kvlua::selfAt<TextureCache>(L, "TextureCache", function);
  if (lua_type(L, 2) != LUA_TSTRING) return luaL_error(L, "invalid arguments in function '%s' (path expected)", function);
  self->cancelImageAsync(lua_tostring(L, 2));
  return 0;
}

// Object:retain(): one more reference held by the script.
int objectRetain(lua_State* L) {
  auto* self = kvlua::selfAt<Object>(L, "Object", "retain");
  self->retain();
  kvlua::addScriptReference(L, self);
  return 0;
}

// The self of release or autorelease, once one of the references the script holds on it (its new or
// a retain) is taken back; a Lua error when the script holds none.
Object* referenceGivenBack(lua_State* L, const char* function) {
  auto* self = kvlua::selfAt<Object>(L, "Object", function);
  if (!kvlua::takeScriptReference(L, self)) {
    luaL_error(L, "error in function '%s'.\n     the script holds no reference to this %s (retain it first)", function,
               tolua_typename(L, 1));
  }
  return self;
}

// Object:release(); the user data reads as null once the object is gone.
int objectRelease(lua_State* L) {
  Object* self = referenceGivenBack(L, "release");
  const bool last = self->retainCount() == 1;
  self->release();
  if (last) kvlua::forgetUserdata(L, 1);
  return 0;
}

// Object:autorelease() -> the object: the reference goes to the pool.
int objectAutorelease(lua_State* L) {
  referenceGivenBack(L, "autorelease")->autorelease();
  lua_settop(L, 1);
  return 1;
}

// GLProgram:setUniformLocationWith<N>iv / <N>fv / Matrix4fv(location, values, count): values is a
// table of at least count * components numbers; count defaults to as many as the table holds.
int uniformArray(lua_State* L, const char* function, int components, bool integers) {
  GLProgram* self = kvlua::selfAt<GLProgram>(L, "GLProgram", function);
  if (!lua_isnumber(L, 2) || !lua_istable(L, 3)) return luaL_error(L, "%s(location, values[, count])", function);
  const GLint location = kvlua::numberCast<GLint>(lua_tonumber(L, 2));
  const int numbers = static_cast<int>(lua_objlen(L, 3));
  const int count =
      lua_isnoneornil(L, 4) ? std::max(1, numbers / components) : kvlua::intAt(L, 4);
  if (count < 1 || count > numbers / components)
    return luaL_error(L, "%s: %d values of %d numbers needed, the table holds %d numbers", function, count, components,
                      numbers);
  // All checked before anything is allocated, so an error leaves nothing behind.
  for (int i = 1; i <= count * components; ++i) {
    lua_rawgeti(L, 3, i);
    if (!lua_isnumber(L, -1)) return luaL_error(L, "%s: value %d is not a number", function, i);
    lua_pop(L, 1);
  }
  std::vector<GLfloat> floats;
  std::vector<GLint> ints;
  for (int i = 1; i <= count * components; ++i) {
    lua_rawgeti(L, 3, i);
    if (integers) {
      ints.push_back(kvlua::numberCast<GLint>(lua_tonumber(L, -1)));
    } else {
      floats.push_back(kvlua::numberCast<GLfloat>(lua_tonumber(L, -1)));
    }
    lua_pop(L, 1);
  }
  switch (integers ? -components : components) {
    case -2: self->setUniformLocationWith2iv(location, ints.data(), count); break;
    case -3: self->setUniformLocationWith3iv(location, ints.data(), count); break;
    case -4: self->setUniformLocationWith4iv(location, ints.data(), count); break;
    case 2: self->setUniformLocationWith2fv(location, floats.data(), count); break;
    case 3: self->setUniformLocationWith3fv(location, floats.data(), count); break;
    case 4: self->setUniformLocationWith4fv(location, floats.data(), count); break;
    default: self->setUniformLocationWithMatrix4fv(location, floats.data(), count); break;
  }
  return 0;
}

int setUniform2iv(lua_State* L) { return uniformArray(L, "GLProgram:setUniformLocationWith2iv", 2, true); }
int setUniform3iv(lua_State* L) { return uniformArray(L, "GLProgram:setUniformLocationWith3iv", 3, true); }
int setUniform4iv(lua_State* L) { return uniformArray(L, "GLProgram:setUniformLocationWith4iv", 4, true); }
int setUniform2fv(lua_State* L) { return uniformArray(L, "GLProgram:setUniformLocationWith2fv", 2, false); }
int setUniform3fv(lua_State* L) { return uniformArray(L, "GLProgram:setUniformLocationWith3fv", 3, false); }
int setUniform4fv(lua_State* L) { return uniformArray(L, "GLProgram:setUniformLocationWith4fv", 4, false); }
int setUniformMatrix4fv(lua_State* L) {
  return uniformArray(L, "GLProgram:setUniformLocationWithMatrix4fv", 16, false);
}

// GLProgram:setUniformsForBuiltins(): the director's projection and current model-view.
int setUniformsForBuiltins(lua_State* L) {
  GLProgram* self = kvlua::selfAt<GLProgram>(L, "GLProgram", "GLProgram:setUniformsForBuiltins");
  Director* director = Director::getInstance();
  self->setUniformsForBuiltins(director->getProjectionMatrix(), director->getModelViewStack().top());
  return 0;
}

// ShaderCache:purgeSharedShaderCache(): user data of the purged cache reads as null afterwards.
int purgeSharedShaderCache(lua_State* L) {
  ShaderCache::purgeSharedShaderCache();
  kvlua::forgetShared(L, "ShaderCache");
  return 0;
}

// DrawNode:drawPolygon(points, count, fill, borderWidth, border) and
// DrawNode:drawPolygonWithArray(points, fill, borderWidth, border): points is a Lua array of Point
// (the first count of them) -> true when drawn.
int drawPolygonFrom(lua_State* L, const char* function, bool counted) {
  auto* self = kvlua::selfAt<DrawNode>(L, "DrawNode", function);
  if (!lua_istable(L, 2)) return kvlua::argumentError(L, 2, "table of Point", function);
  const int length = static_cast<int>(lua_objlen(L, 2));
  int count = length;
  if (counted) {
    if (!lua_isnumber(L, 3)) return kvlua::argumentError(L, 3, "number", function);
    count = kvlua::intAt(L, 3);
    if (count < 0 || count > length)
      return luaL_error(L, "error in function '%s'.\n     count %d for a table of %d points", function, count, length);
  }
  const int at = counted ? 4 : 3;
  const auto* fill = kvlua::typedAt<Color4F>(L, at, "const Color4F");
  if (!fill) return kvlua::argumentError(L, at, "Color4F", function);
  if (!lua_isnumber(L, at + 1)) return kvlua::argumentError(L, at + 1, "number", function);
  const auto* border = kvlua::typedAt<Color4F>(L, at + 2, "const Color4F");
  if (!border) return kvlua::argumentError(L, at + 2, "Color4F", function);
  std::vector<Point> points;
  points.reserve(static_cast<size_t>(count));
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, 2, i);
    const auto* p = kvlua::typedAt<Point>(L, lua_gettop(L), "const Point");
    lua_pop(L, 1);
    if (!p) return luaL_error(L, "error in function '%s'.\n     point %d is not a Point", function, i);
    points.push_back(*p);
  }
  const float width = kvlua::numberCast<float>(lua_tonumber(L, at + 1));
  lua_pushboolean(L, self->drawPolygon(points.data(), static_cast<unsigned int>(count), *fill, width, *border));
  return 1;
}

int drawPolygon(lua_State* L) { return drawPolygonFrom(L, "drawPolygon", true); }
int drawPolygonWithArray(lua_State* L) { return drawPolygonFrom(L, "drawPolygonWithArray", false); }

void addFunction(lua_State* L, const char* cls, const char* name, lua_CFunction fn) {
  tolua_beginmodule(L, nullptr);
  tolua_beginmodule(L, cls);
  tolua_function(L, name, fn);
  tolua_endmodule(L);
  tolua_endmodule(L);
}

}  // namespace

void openEngineBindings(lua_State* L) {
  tolua_Engine_open(L);
  addFunction(L, "Object", "retain", objectRetain);
  addFunction(L, "Object", "release", objectRelease);
  addFunction(L, "Object", "autorelease", objectAutorelease);
  addFunction(L, "Scheduler", "scheduleScriptFunc", scheduleScriptFunc);
  addFunction(L, "FileUtils", "getSearchPaths", getSearchPaths);
  addFunction(L, "Layer", "registerScriptTouchHandler", registerScriptTouchHandler);
  addFunction(L, "TextureCache", "addImageAsync", addImageAsync);
  addFunction(L, "TextureCache", "cancelImageAsync", cancelImageAsync);
  addFunction(L, "ShaderCache", "purgeSharedShaderCache", purgeSharedShaderCache);
  addFunction(L, "DrawNode", "drawPolygon", drawPolygon);
  addFunction(L, "DrawNode", "drawPolygonWithArray", drawPolygonWithArray);
  const struct {
    const char* name;
    lua_CFunction fn;
  } programFunctions[] = {
      {"setUniformLocationWith2iv", setUniform2iv},
      {"setUniformLocationWith3iv", setUniform3iv},
      {"setUniformLocationWith4iv", setUniform4iv},
      {"setUniformLocationWith2fv", setUniform2fv},
      {"setUniformLocationWith3fv", setUniform3fv},
      {"setUniformLocationWith4fv", setUniform4fv},
      {"setUniformLocationWithMatrix4fv", setUniformMatrix4fv},
      {"setUniformsForBuiltins", setUniformsForBuiltins},
  };
  for (const auto& f : programFunctions) addFunction(L, "GLProgram", f.name, f.fn);
}

}  // namespace engine
