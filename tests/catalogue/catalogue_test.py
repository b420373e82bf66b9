#!/usr/bin/env python3
"""cmake/catalogue.py against a small tree: the summary line, missing names and undeclared extras
that fail (named), unavailable and extra lines that pass, the engine's own names that need no line,
and the Lua check written only when the catalogue holds."""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]

CATALOGUE = '''# a comment
class Object
  retain
class Widget : Object
  new new_local .call delete show
  hide shout
  variable size
  variable __Shape__
constant Widget.Big 1
constant kKind 2
'''

PKG = '''$#include "Widget.h"
enum { kKind = 2 };
class Widget : public Object, public Shape {
  enum { Big = 1 };
  Widget();
  ~Widget();
  void show(int times = 1);
  Size size;
};
'''

# A hand-written wrapper adding two functions to the class: one by name, one from a table.
WRAPPER = '''const Field kFields[] = {
    {"shout", &Widget::shout},
};
void open(lua_State* L) {
  tolua_beginmodule(L, nullptr);
  tolua_beginmodule(L, "Widget");
  tolua_function(L, "hide", hide);  // its own
  for (size_t i = 0; i < 1; ++i) {
    lua_pushstring(L, kFields[i].name);
    lua_rawset(L, -3);
  }
  tolua_endmodule(L);
  tolua_endmodule(L);
}
'''

ENGINE_PKG = '''class Object {
  void retain();
  void notListed();
};
class Shape {
};
'''

SUMMARY = 'catalogue: classes 2/2, bases 1/1, functions 10/10, constants 2/2'

# (what, extra catalogue lines, replacements in the framework .pkg, status, lines the output holds)
CASES = [
    ('all there', '', {}, 0, [SUMMARY]),
    ('a missing function', '', {'  void show(int times = 1);\n': ''}, 1,
     ['catalogue: classes 2/2, bases 1/1, functions 9/10, constants 2/2', 'catalogue: missing Widget.show']),
    ('a missing function excused', 'unavailable Widget.show not built yet\n', {'  void show(int times = 1);\n': ''}, 0,
     ['catalogue: unavailable Widget.show (not built yet)']),
    ('a whole class excused', 'unavailable Widget not built yet\n', {'class Widget ': 'class Gadget '}, 1,
     ['catalogue: unavailable Widget (not built yet)', 'catalogue: undeclared extra Gadget']),
    ('a wrong base', '', {'public Object, public Shape': 'public Shape'}, 1, ['catalogue: missing Widget:base']),
    ('a missing constant', '', {'  enum { Big = 1 };\n': ''}, 1, ['catalogue: missing Widget.Big']),
    ('an undeclared extra', '', {'  Size size;\n': '  Size size;\n  void spin();\n'}, 1,
     ['catalogue: undeclared extra Widget.spin (', 'add "extra Widget.spin REASON"']),
    ('a declared extra', 'extra Widget.spin turns it\n', {'  Size size;\n': '  Size size;\n  void spin();\n'}, 0,
     ['catalogue: extra Widget.spin']),
    ('a bound name still marked unavailable', 'unavailable Widget.show not built yet\n', {}, 0,
     ['catalogue: Widget.show is bound now: its unavailable line can go']),
    ('a bad line', 'class\n', {}, 1, ['catalogue.txt:11: not a catalogue line: class']),
]


def run(root, catalogue_extra, replacements):
    os.makedirs(os.path.join(root, 'engine'), exist_ok=True)
    os.makedirs(os.path.join(root, 'framework'), exist_ok=True)
    pkg = PKG
    for old, new in replacements.items():
        pkg = pkg.replace(old, new)
    files = {'catalogue.txt': CATALOGUE + catalogue_extra, 'framework/widget.pkg': pkg,
             'framework/lua_widget_manual.cpp': WRAPPER, 'engine/engine.pkg': ENGINE_PKG}
    for name, text in files.items():
        with open(os.path.join(root, name), 'w') as f:
            f.write(text)
    lua = os.path.join(root, 'check.lua')
    if os.path.exists(lua):
        os.remove(lua)
    p = subprocess.run([sys.executable, CHECK, os.path.join(root, 'catalogue.txt'), lua,
                        os.path.join(root, 'stamp'), root, os.path.join(root, 'engine/engine.pkg'),
                        os.path.join(root, 'framework/widget.pkg'), os.path.join(root, 'framework/lua_widget_manual.cpp')],
                       capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr, os.path.exists(lua)


def main():
    failures = 0
    for what, extra, replacements, status, expected in CASES:
        with tempfile.TemporaryDirectory() as root:
            code, out, wrote = run(root, extra, replacements)
        problems = []
        if code != status:
            problems.append('status %d, not %d' % (code, status))
        problems += ['no line "%s"' % e for e in expected if e not in out]
        if wrote != (status == 0):
            problems.append('the Lua check was %swritten' % ('' if wrote else 'not '))
        if 'notListed' in out:
            problems.append("the engine's own name was reported")
        if problems:
            failures += 1
            print('%s: %s\n%s' % (what, '; '.join(problems), out))
    # The written check names what it looks for.
    with tempfile.TemporaryDirectory() as root:
        run(root, '', {})
        lua = open(os.path.join(root, 'check.lua')).read()
    for needle in ['{"Widget", "Object", {"new", "new_local", ".call", "delete", "show", "hide", "shout"}, {"size", "__Shape__"}}',
                   '{"Widget.Big", 1}', '{"kKind", 2}']:
        if needle not in lua:
            failures += 1
            print('the Lua check lacks %s' % needle)
    print('%d passed, %d failed' % (len(CASES) + 1 - failures, failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
