#!/usr/bin/env python3
"""Rewrites generated tolua++ wrappers so that no script mistake reaches native code unchecked.

The generator's checked mode is kept (its self and object checks, with its error wording) and
loosened where scripts rely on lax conversions: in a wrapper that raises on a mismatch (a single
form or the first overload) numbers, strings, booleans, handlers, extra arguments and the class
table of a static function are not checked, so an absent number is 0 and an absent string null.
Later overloads keep every check: they hand a mismatch to the overload before them.

An object parameter must be an object of its class; one declared with the default NULL in the
.pkg also accepts nil (and reaches native code as a null pointer). A deleted object is refused
everywhere. Lua function parameters become handler numbers, numbers are converted without
undefined casts (engine/script/LuaNumber.h), and delete goes through kvlua::destroyFromScript
(engine/script/LuaBindingSupport.h), which refuses what the script does not own.

Usage: tolua_post.py <generated.cpp> <output.cpp>. Exits 1, naming the file and the pattern, when
a pattern that must be rewritten survives, so a generator change cannot bring unsafe code back."""
import os
import re
import sys

# A raw cast of a Lua number, "((T)  tolua_tonumber(" or the enum form "((E) (int)  tolua_tonumber(".
RAW_NUMBER_CAST = r'\(\(\s*([A-Za-z_][\w:\s]*?)\s*\)\s*(?:\(int\)\s*)?tolua_tonumber\('
# The self of a wrapper, as the generator writes it.
SELF_LINE = r'(\s*)([A-Za-z_][\w:]*)\* self = \(\2\*\)\s*tolua_tousertype\(tolua_S,1,0\);'
# An object parameter without a default.
OBJECT_ARG = r'\(\((const )?([A-Za-z_][\w:]*(?: [A-Za-z_][\w:]*)*)\*\)\s*tolua_tousertype\(tolua_S,(\d+),0\)\)'
# Checks a raising wrapper drops: the lax conversions.
LAX_CHECKS = [
    r'!tolua_is(?:number|string|cppstring|boolean)\(tolua_S,\d+,\d,&tolua_err\)',
    r'!tolua_isnoobj\(tolua_S,\d+,&tolua_err\)',
    r'!tolua_isusertable\(tolua_S,1,"[^"]*",0,&tolua_err\)',
    r'!kvlua_isfunction\(tolua_S,\d+,&tolua_err\)',
]
# The self check of a method, as the generator writes it.
SELF_CHECK = r'!tolua_isusertype\(tolua_S,1,"((?:const )?)([^"]+)",0,&tolua_err\)'
# The self line of a method after the rewrite.
FAST_SELF_LINE = r'\* self = kvlua::selfOf<[\w:]+>\(tolua_S\);'
FUNCTION = re.compile(r'(static int (\w+)\s*\(lua_State\* tolua_S\)\n\{\n)(.*?)(\n\}\n)', re.S)


def registered_names(code):
    """C wrapper -> the Lua name it is registered under."""
    names = {}
    for name, fn in re.findall(r'tolua_function\(tolua_S,"([^"]+)",(\w+)\);', code):
        names.setdefault(fn, name)
    for fn, name in re.findall(r'tolua_variable\(tolua_S,"([^"]+)",(\w+),', code):
        names.setdefault(name, fn)
    return names


def lua_name(fn, body, names):
    m = re.search(r"in (?:function|accessing variable) '([^']+)'", body)
    if m:
        return m.group(1)
    return names.get(fn, fn)


def rewrite_function(fn, body, names, methods):
    name = lua_name(fn, body, names)
    collector = fn.startswith('tolua_collect_')
    accessor = re.match(r'tolua_[gs]et_', fn) is not None
    if '"#ferror in function' in body:
        for pattern in LAX_CHECKS:
            body = re.sub(pattern, '0', body)
        body = re.sub(r'\(tolua_isvaluenil\(tolua_S,\d+,&tolua_err\) \|\| 0\)', '0', body)
    if accessor:
        # Accessors are reached through a class table as well as through an object: check the type
        # ("const T" takes T too, and a value a function returned as const).
        body = re.sub(SELF_LINE, r'\1\2* self = kvlua::typedAt<\2>(tolua_S,1,"const \2");', body)
    elif collector:
        body = re.sub(SELF_LINE, r'\1\2* self = static_cast<\2*>(kvlua::collected(tolua_S,"const \2"));', body)
    else:
        # A method compares its self's metatable with its class's (an upvalue, see kvlua::method)
        # before tolua's walk by name.
        check = re.search(SELF_CHECK, body)
        if check and re.search(SELF_LINE, body):
            methods[fn] = check.group(2)
            body = re.sub(SELF_CHECK, r'!kvlua::isSelf(tolua_S,"\1\2",&tolua_err)', body)
            body = re.sub(SELF_LINE, r'\1\2* self = kvlua::selfOf<\2>(tolua_S);', body)
    body = re.sub(OBJECT_ARG, lambda m: '((%s%s*) kvlua::objectAt(tolua_S,%s,"%s","%s"))'
                  % (m.group(1) or '', m.group(2), m.group(3), m.group(2), name), body)
    if names.get(fn) == 'new':
        # What a script's new made is the script's to delete.
        body = re.sub(r'(tolua_pushusertype\(tolua_S,\(void\*\)tolua_ret,"[^"]+"\);)',
                      r'\1\n    kvlua::adopt(tolua_S,tolua_ret);', body)
    if names.get(fn) == 'delete':
        body = body.replace('Mtolua_delete(self);', 'kvlua::destroyFromScript(tolua_S,self);')
    return body


def rewrite(code):
    # Overload checks of a Lua function parameter.
    code = re.sub(
        r'\(tolua_isvaluenil\(tolua_S,(\d+),&tolua_err\) \|\| '
        r'!tolua_isusertype\(tolua_S,\1,"LUA_FUNCTION",0,&tolua_err\)\)',
        r'!kvlua_isfunction(tolua_S,\1,&tolua_err)', code)
    # The parameter itself: register the function, pass its number.
    code = re.sub(
        r'\*\(\(LUA_FUNCTION\*\)\s*tolua_tousertype\(tolua_S,(\d+),0\)\)',
        r'kvlua_ref_function(tolua_S,\1)', code)
    code = re.sub(RAW_NUMBER_CAST,
                  lambda m: '(kvlua::numberCast<%s>)(tolua_tonumber(' % m.group(1).strip(), code)
    # Checked mode always: the guards go, their contents stay (none of them nests another #if).
    code = re.sub(r'#ifndef TOLUA_RELEASE\n(.*?)#endif\n', r'\1', code, flags=re.S)
    # Plain conversions the library only forwards: call the Lua API itself (a default of 0 is what
    # lua_tonumber gives past the top anyway).
    code = re.sub(r'\btolua_tonumber\(tolua_S,(\d+),0\)', r'lua_tonumber(tolua_S,\1)', code)
    code = re.sub(r'\btolua_push(number|boolean)\(tolua_S,', r'lua_push\1(tolua_S,', code)
    names = registered_names(code)
    methods = {}
    code = FUNCTION.sub(lambda m: m.group(1) + rewrite_function(m.group(2), m.group(3), names, methods) + m.group(4),
                        code)
    code = re.sub(r'tolua_function\(tolua_S,("[^"]+"),(\w+)\);',
                  lambda m: 'kvlua::method(tolua_S,%s,%s,"%s");' % (m.group(1), m.group(2), methods[m.group(2)])
                  if m.group(2) in methods else m.group(0), code)
    # Collectors: reference-counted objects are released, others deleted.
    code = code.replace('Mtolua_delete(self);', 'kvlua::destroy(self);')
    # The module's entry point is ours (it adds hand-written wrappers), not the generator's.
    code = re.sub(r'\n#if defined\(LUA_VERSION_NUM\) && LUA_VERSION_NUM >= 501\n TOLUA_API int luaopen_\w+ '
                  r'\(lua_State\* tolua_S\) \{\n return tolua_\w+_open\(tolua_S\);\n\};\n#endif\n', '\n', code)
    return code.replace('#include "tolua++.h"',
                        '#include "tolua++.h"\n#include "engine/script/LuaBindingSupport.h"', 1)


def surviving(code):
    """The first unsafe pattern left in rewritten code, or None."""
    checks = [
        ('LUA_FUNCTION*)', r'LUA_FUNCTION\*\)'),
        ('Mtolua_delete(', r'Mtolua_delete\('),
        ('raw cast of tolua_tonumber', r'\([\w:\s<>]*\)\s*(?:to)?lua_tonumber\('),
        ('unchecked object parameter', r'tolua_tousertype\(tolua_S,(?:[2-9]|\d\d+),0\)'),
        ('TOLUA_RELEASE', r'TOLUA_RELEASE'),
    ]
    for label, pattern in checks:
        if re.search(pattern, code):
            return label
    for m in FUNCTION.finditer(code):
        fn, body = m.group(2), m.group(3)
        if re.search(FAST_SELF_LINE, body):
            if 'kvlua::isSelf(tolua_S,' not in body or 'if (!self) tolua_error(' not in body:
                return 'unchecked self (%s)' % fn
            continue
        if not re.search(SELF_LINE, body):
            continue
        if fn.startswith('tolua_collect_') or re.match(r'tolua_[gs]et_', fn):
            return 'unchecked self (%s)' % fn
        if 'tolua_isusertype(tolua_S,1,' not in body or 'if (!self) tolua_error(' not in body:
            return 'unchecked self (%s)' % fn
    return None


def main():
    src, dst = sys.argv[1], sys.argv[2]
    code = rewrite(open(src, encoding="utf-8").read())
    left = surviving(code)
    if left:
        sys.stderr.write('tolua_post.py: %s: unsafe pattern survives the rewrite: %s\n' % (src, left))
        # No output from an earlier run may stand in for the refused one.
        if os.path.exists(dst):
            os.remove(dst)
        return 1
    with open(dst, "w", encoding="utf-8") as f:
        f.write(code)
    return 0


if __name__ == '__main__':
    sys.exit(main())
