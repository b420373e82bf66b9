#!/usr/bin/env python3
"""The wrapper post-pass refuses generated code in which a pattern it must rewrite survives, and
passes a wrapper it can make safe."""
import os
import subprocess
import sys
import tempfile

POST = sys.argv[1]

SAFE = '''#include "tolua++.h"
static int tolua_T_Foo_get00(lua_State* tolua_S)
{
 tolua_Error tolua_err;
 if (
     !tolua_isusertype(tolua_S,1,"Foo",0,&tolua_err) ||
     !tolua_isusertype(tolua_S,2,"Bar",0,&tolua_err) ||
     !tolua_isnumber(tolua_S,3,0,&tolua_err) ||
     !tolua_isnoobj(tolua_S,4,&tolua_err)
 )
  goto tolua_lerror;
 else
 {
  Foo* self = (Foo*)  tolua_tousertype(tolua_S,1,0);
  Bar* b = ((Bar*)  tolua_tousertype(tolua_S,2,0));
  int n = ((int)  tolua_tonumber(tolua_S,3,0));
  if (!self) tolua_error(tolua_S,"invalid 'self' in function 'get'", NULL);
  {
   self->get(b,n);
  }
 }
 return 0;
 tolua_lerror:
 tolua_error(tolua_S,"#ferror in function 'get'.",&tolua_err);
 return 0;
}
static void tolua_T_open(lua_State* tolua_S)
{
 tolua_function(tolua_S,"get",tolua_T_Foo_get00);
}
'''

# Each input carries one pattern the post-pass cannot rewrite; the refusal names it.
UNSAFE = [
    ('LUA_FUNCTION*)', SAFE.replace('int n = ((int)  tolua_tonumber(tolua_S,3,0));',
                                    'int n = *(LUA_FUNCTION*) tolua_tousertype(tolua_S,3,0);')),
    ('Mtolua_delete(', SAFE.replace('self->get(b,n);', 'Mtolua_delete(b);')),
    ('raw cast of tolua_tonumber', SAFE.replace('((int)  tolua_tonumber(tolua_S,3,0))', '(int)tolua_tonumber(tolua_S,3,0)')),
    ('unchecked object parameter', SAFE.replace('((Bar*)  tolua_tousertype(tolua_S,2,0))', '(Bar*)tolua_tousertype(tolua_S,2,0)')),
    ('unchecked self', SAFE.replace('!tolua_isusertype(tolua_S,1,"Foo",0,&tolua_err) ||', '')),
    ('unchecked self', SAFE.replace('''  if (!self) tolua_error(tolua_S,"invalid 'self' in function 'get'", NULL);\n''', '')),
    ('unchecked self', SAFE.replace('!tolua_isusertype(tolua_S,1,"Foo",0,&tolua_err) ||', '')
     .replace('(Foo*)  tolua_tousertype(tolua_S,1,0)', 'kvlua::selfOf<Foo>(tolua_S)')),
    ('TOLUA_RELEASE', SAFE.replace(' tolua_Error tolua_err;\n', '#ifdef TOLUA_RELEASE\n#endif\n tolua_Error tolua_err;\n')),
]


def run(code):
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, 'in.cpp'), os.path.join(tmp, 'out.cpp')
        with open(src, 'w') as f:
            f.write(code)
        with open(dst, 'w') as f:  # an earlier run's output, which a refusal must not leave standing
            f.write('stale')
        r = subprocess.run([sys.executable, POST, src, dst], capture_output=True, text=True)
        out = open(dst).read() if os.path.exists(dst) else None
        return r.returncode, r.stderr, out, src


failures = []
status, err, out, _ = run(SAFE)
# The method checks its self against its class's metatable (an upvalue given at registration) first.
EXPECTED = ['kvlua::objectAt(tolua_S,2,"Bar","get")', '0 ||', '!kvlua::isSelf(tolua_S,"Foo",&tolua_err)',
            'Foo* self = kvlua::selfOf<Foo>(tolua_S);', 'kvlua::method(tolua_S,"get",tolua_T_Foo_get00,"Foo");']
if status != 0 or out is None or any(e not in out for e in EXPECTED):
    failures.append('the safe wrapper was not rewritten as expected: %s' % err)
for pattern, code in UNSAFE:
    status, err, out, src = run(code)
    if status == 0 or out is not None or pattern not in err or src not in err:
        failures.append('%s: not refused (status %d, %r)' % (pattern, status, err))
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
