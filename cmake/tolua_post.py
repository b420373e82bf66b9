#!/usr/bin/env python3
"""Rewrites generated tolua++ wrappers: Lua function parameters become handler numbers, numbers
from scripts are converted without undefined casts (see engine/script/LuaNumber.h), and delete
releases reference-counted objects (see engine/script/LuaBindingSupport.h)."""
import re
import sys

src, dst = sys.argv[1], sys.argv[2]
code = open(src, encoding="utf-8").read()

# Overload checks of a Lua function parameter.
code = re.sub(
    r'\(tolua_isvaluenil\(tolua_S,(\d+),&tolua_err\) \|\| '
    r'!tolua_isusertype\(tolua_S,\1,"LUA_FUNCTION",0,&tolua_err\)\)',
    r'!kvlua_isfunction(tolua_S,\1,&tolua_err)', code)
# The parameter itself: register the function, pass its number.
code = re.sub(
    r'\*\(\(LUA_FUNCTION\*\)\s*tolua_tousertype\(tolua_S,(\d+),0\)\)',
    r'kvlua_ref_function(tolua_S,\1)', code)
# "((T)  tolua_tonumber(" and the enum form "((E) (int)  tolua_tonumber(": the same parentheses stay open.
code = re.sub(
    r'\(\(\s*([A-Za-z_][\w:\s]*?)\s*\)\s*(?:\(int\)\s*)?tolua_tonumber\(',
    lambda m: '(kvlua::numberCast<%s>)(tolua_tonumber(' % m.group(1).strip(), code)

# delete and the collectors: reference-counted objects are released, others deleted; a script's
# delete also takes the object off the collection list, so no collector follows it.
code = re.sub(
    r'(static int tolua_\w+_delete\d+\(lua_State\* tolua_S\)\n\{.*?\n\}\n)',
    lambda m: m.group(1).replace('Mtolua_delete(self);', 'kvlua::destroyFromScript(tolua_S,self);'),
    code, flags=re.S)
code = code.replace('Mtolua_delete(self);', 'kvlua::destroy(self);')

# The module's entry point is ours (it adds hand-written wrappers), not the generator's.
code = re.sub(r'\n#if defined\(LUA_VERSION_NUM\) && LUA_VERSION_NUM >= 501\n TOLUA_API int luaopen_\w+ \(lua_State\* tolua_S\) \{\n return tolua_\w+_open\(tolua_S\);\n\};\n#endif\n',
              '\n', code)
code = code.replace('#include "tolua++.h"', '#include "tolua++.h"\n#include "engine/script/LuaBindingSupport.h"', 1)
with open(dst, "w", encoding="utf-8") as f:
    f.write(code)
