#!/usr/bin/env python3
"""Checks the script catalogue (framework/orvane/script/catalogue.txt) against the bindings.

The names a binding registers come from the .pkg files (classes, bases, functions, constructors as
new/new_local/.call, destructors as delete, variables, cast variables of second bases, enum
constants) and from the hand-written wrappers (tolua_beginmodule/tolua_function pairs,
addFunction(L, "Class", "name", ...), a table of {"name", ...} entries registered in a loop, through
addFunction or as TABLE[i].name inside a class's module, and kvlua::registerSharedOnly, which
registers new/new_local/.call/delete in their refusing form).

A catalogue name that nothing registers and no `unavailable` line excuses is missing; a name that a
LuaFramework part (a binding outside engine/) registers beyond the catalogue without an `extra` line
is undeclared. Either fails the check, named. The engine's own binding (engine/) registers many more
names than the catalogue lists; those are the engine's and not extras.

A recorded base holds when it is on the class's chain of bases (a class between them still casts).
Writes a Lua script that checks the same names in a live script state (tables, bases, functions up
the metatable chain, .get variables, constant values); it prints one line per failure, then
"catalogue: live N classes, N constants, N failures", and exits 1 after a failure.

Usage: catalogue.py CATALOGUE OUT_LUA STAMP ROOT FILE... (FILE: .pkg and hand-written wrapper
sources; those under ROOT/engine/ are the engine's own). Exits 1 when a name is missing or undeclared.
"""
import os
import re
import sys


class Catalogue:
    def __init__(self):
        self.classes = {}  # name -> {'base': str|None, 'functions': [..], 'variables': [..]}
        self.order = []
        self.constants = []  # (name, value); "Class.NAME" inside a class table
        self.unavailable = {}  # name -> reason
        self.extra = {}  # name -> reason


def read_catalogue(path):
    cat = Catalogue()
    current = None
    errors = []
    for number, raw in enumerate(open(path, encoding='utf-8'), 1):
        line = raw.split('#', 1)[0].rstrip()
        if not line.strip():
            continue
        where = '%s:%d' % (path, number)
        words = line.split()
        if line[0].isspace():
            if current is None:
                errors.append('%s: an entry outside a class' % where)
            elif words[0] == 'variable' and len(words) == 2:
                cat.classes[current]['variables'].append(words[1])
            else:
                cat.classes[current]['functions'].extend(words)
            continue
        current = None
        if words[0] == 'class' and (len(words) == 2 or (len(words) == 4 and words[2] == ':')):
            current = words[1]
            if current in cat.classes:
                errors.append('%s: class %s twice' % (where, current))
            cat.classes[current] = {'base': words[3] if len(words) == 4 else None, 'functions': [], 'variables': []}
            cat.order.append(current)
        elif words[0] == 'constant' and len(words) == 3 and re.fullmatch(r'-?\d+', words[2]):
            cat.constants.append((words[1], int(words[2])))
        elif words[0] in ('unavailable', 'extra') and len(words) >= 3:
            getattr(cat, words[0])[words[1]] = ' '.join(words[2:])
        else:
            errors.append('%s: not a catalogue line: %s' % (where, line.strip()))
    return cat, errors


class Bound:
    """What the bindings register: classes with base, functions and variables; constants."""

    def __init__(self):
        self.classes = {}  # name -> {'base', 'functions': set, 'variables': set, 'framework': bool}
        self.constants = set()
        self.framework_names = {}  # name -> file, for the undeclared-extra check

    def cls(self, name):
        return self.classes.setdefault(name, {'base': None, 'functions': set(), 'variables': set()})

    def add(self, cls, kind, name, source, framework):
        self.cls(cls)[kind].add(name)
        if framework:
            self.framework_names.setdefault('%s.%s' % (cls, name), source)


def strip_comments(text):
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    return re.sub(r'//[^\n]*', '', text)


def enum_names(body):
    names = []
    for item in body.split(','):
        m = re.match(r'\s*([A-Za-z_]\w*)', item)
        if m:
            names.append(m.group(1))
    return names


def read_pkg(path, bound, framework):
    text = strip_comments(open(path, encoding='utf-8').read())
    text = '\n'.join(l for l in text.split('\n') if not l.lstrip().startswith('$'))
    pos = 0
    block = re.compile(r'\b(class|struct)\s+(\w+)\s*(?::\s*([^{]*))?\{|\benum\s*\w*\s*\{([^}]*)\}\s*;', re.S)
    while True:
        m = block.search(text, pos)
        if not m:
            return
        if m.group(4) is not None:
            for name in enum_names(m.group(4)):
                bound.constants.add(name)
                if framework:
                    bound.framework_names.setdefault(name, path)
            pos = m.end()
            continue
        name = m.group(2)
        depth, i = 1, m.end()
        while depth:
            depth += {'{': 1, '}': -1}.get(text[i], 0)
            i += 1
        body = text[m.end():i - 1]
        pos = i
        entry = bound.cls(name)
        if framework:
            bound.framework_names.setdefault(name, path)
        bases = [b.strip().split()[-1] for b in (m.group(3) or '').split(',') if b.strip()]
        if bases:
            entry['base'] = bases[0]
        for extra_base in bases[1:]:
            bound.add(name, 'variables', '__%s__' % extra_base, path, framework)
        for inner in re.finditer(r'\benum\s*\w*\s*\{([^}]*)\}\s*;', body):
            for constant in enum_names(inner.group(1)):
                bound.constants.add('%s.%s' % (name, constant))
                if framework:
                    bound.framework_names.setdefault('%s.%s' % (name, constant), path)
        body = re.sub(r'\benum\s*\w*\s*\{[^}]*\}\s*;', '', body)
        for statement in body.split(';'):
            statement = ' '.join(statement.split())
            if not statement:
                continue
            if '(' in statement:
                head = statement.split('(', 1)[0]
                found = re.search(r'@\s*(\w+)\s*$', head) or re.search(r'(~?\w+)\s*$', head)
                if not found:  # an operator: tolua++ registers it as a metamethod, not a name
                    continue
                fn = found.group(1)
                if fn == name:
                    for ctor in ('new', 'new_local', '.call'):
                        bound.add(name, 'functions', ctor, path, framework)
                elif fn == '~' + name:
                    bound.add(name, 'functions', 'delete', path, framework)
                else:
                    bound.add(name, 'functions', fn, path, framework)
            else:
                var = re.search(r'(\w+)\s*(?:\[[^\]]*\])?\s*$', statement)
                if var:
                    bound.add(name, 'variables', var.group(1), path, framework)


def string_tables(text):
    """Arrays of {"name", ...} entries: array name -> the names."""
    tables = {}
    for m in re.finditer(r'(\w+)\[\]\s*=\s*\{', text):
        depth, i = 1, m.end()
        while depth and i < len(text):
            depth += {'{': 1, '}': -1}.get(text[i], 0)
            i += 1
        tables[m.group(1)] = re.findall(r'\{\s*"([\w.]+)"\s*,', text[m.end():i])
    return tables


def read_wrapper(path, bound, framework):
    text = strip_comments(open(path, encoding='utf-8').read())
    modules = []
    tables = string_tables(text)
    # for (const auto& f : TABLE) addFunction(L, "Class", f.name, f.fn);
    for m in re.finditer(r'for\s*\(\s*const auto&\s*(\w+)\s*:\s*(\w+)\s*\)\s*addFunction\(L,\s*"(\w+)",\s*\1\.name', text):
        for name in tables.get(m.group(2), []):
            bound.add(m.group(3), 'functions', name, path, framework)
    # TABLE[i].name pushed inside a class's module registers every name of the table there.
    call = re.compile(r'tolua_beginmodule\(L,\s*(nullptr|NULL|"(\w+)")\)|tolua_endmodule\(L\)|'
                      r'tolua_function\(L,\s*"([\w.]+)"|addFunction\(L,\s*"(\w+)",\s*"(\w+)"|'
                      r'registerSharedOnly\(L,\s*"(\w+)"|(\w+)\[\w+\]\.name')
    for m in call.finditer(text):
        if m.group(1):
            modules.append(m.group(2))
        elif m.group(0).startswith('tolua_endmodule'):
            if modules:
                modules.pop()
        elif m.group(3):
            if modules and modules[-1]:
                bound.add(modules[-1], 'functions', m.group(3), path, framework)
        elif m.group(4):
            bound.add(m.group(4), 'functions', m.group(5), path, framework)
        elif m.group(6):
            for fn in ('new', 'new_local', '.call', 'delete'):
                bound.add(m.group(6), 'functions', fn, path, framework)
        elif m.group(7) in tables and modules and modules[-1]:
            for name in tables[m.group(7)]:
                bound.add(modules[-1], 'functions', name, path, framework)


def derives(bound, cls, base):
    """Whether base is on cls's chain of bases (a class between them still casts to it)."""
    seen = set()
    cls = bound.classes[cls]['base']
    while cls and cls not in seen:
        if cls == base:
            return True
        seen.add(cls)
        cls = bound.classes.get(cls, {}).get('base')
    return False


def has(bound, cls, kind, name):
    seen = set()
    while cls and cls in bound.classes and cls not in seen:
        seen.add(cls)
        if name in bound.classes[cls][kind]:
            return True
        cls = bound.classes[cls]['base']
    return False


def lua_string(text):
    return '"%s"' % text.replace('\\', '\\\\').replace('"', '\\"')


def write_lua(cat, path):
    out = ['-- Generated by cmake/catalogue.py from catalogue.txt: the catalogue checked in a live state.',
           'local failures = 0',
           'local function fail(text) failures = failures + 1; print("catalogue: live " .. text) end',
           'local function find(t, key, field)',
           '  local seen = {}',
           '  while type(t) == "table" and not seen[t] do',
           '    seen[t] = true',
           '    local v = field and rawget(t, field) or t',
           '    if type(v) == "table" and rawget(v, key) ~= nil then return true end',
           '    t = getmetatable(t)',
           '  end',
           '  return false',
           'end',
           'local classes = {']
    skip = cat.unavailable
    for name in cat.order:
        if name in skip:
            continue
        c = cat.classes[name]
        base = c['base'] if c['base'] and '%s:base' % name not in skip else None
        fns = [f for f in c['functions'] if '%s.%s' % (name, f) not in skip]
        vs = [v for v in c['variables'] if '%s.%s' % (name, v) not in skip]
        out.append('  {%s, %s, {%s}, {%s}},' % (lua_string(name), lua_string(base) if base else 'nil',
                                               ', '.join(lua_string(f) for f in fns),
                                               ', '.join(lua_string(v) for v in vs)))
    out.append('}')
    out.append('local constants = {')
    for name, value in cat.constants:
        if name not in skip:
            out.append('  {%s, %d},' % (lua_string(name), value))
    out += ['}',
            'for _, c in ipairs(classes) do',
            '  local name, base, functions, variables = c[1], c[2], c[3], c[4]',
            '  local t = rawget(_G, name)',
            '  if type(t) ~= "table" then',
            '    fail("no class " .. name)',
            '  else',
            '    if base then',
            '      local b, want, steps = getmetatable(t), rawget(_G, base), 0',
            '      while b and b ~= want and steps < 32 do b, steps = getmetatable(b), steps + 1 end',
            '      if not want or b ~= want then fail("base of " .. name .. " is not " .. base) end',
            '    end',
            '    for _, f in ipairs(functions) do',
            '      if not find(t, f) then fail("no function " .. name .. "." .. f) end',
            '    end',
            '    for _, v in ipairs(variables) do',
            '      if not find(t, v, ".get") then fail("no variable " .. name .. "." .. v) end',
            '    end',
            '  end',
            'end',
            'for _, c in ipairs(constants) do',
            '  local owner, key = string.match(c[1], "^(%w+)%.(.+)$")',
            '  local v',
            '  if owner then v = type(rawget(_G, owner)) == "table" and rawget(_G, owner)[key] or nil',
            '  else v = rawget(_G, c[1]) end',
            '  if v ~= c[2] then fail("constant " .. c[1] .. " is " .. tostring(v) .. ", not " .. c[2]) end',
            'end',
            'print(string.format("catalogue: live %d classes, %d constants, %d failures", #classes, #constants, failures))',
            'os.exit(failures == 0 and 0 or 1)',
            '']
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out))
    os.replace(tmp, path)


def check(cat, bound):
    """The catalogue lines to print and whether the check passes."""
    lines, failed = [], False
    counts = {'classes': [0, 0], 'bases': [0, 0], 'functions': [0, 0], 'constants': [0, 0]}
    missing, unavailable, bound_now = [], [], []

    def tally(kind, name, present):
        counts[kind][1] += 1
        if name in cat.unavailable:
            unavailable.append(name)
            if present:
                bound_now.append(name)
        elif present:
            counts[kind][0] += 1
        else:
            missing.append(name)

    for name in cat.order:
        c = cat.classes[name]
        present = name in bound.classes
        tally('classes', name, present)
        excused = name in cat.unavailable
        if c['base']:
            key = '%s:base' % name
            ok = present and derives(bound, name, c['base'])
            if excused:
                counts['bases'][1] += 1
            else:
                tally('bases', key, ok)
        members = [(f, 'functions') for f in c['functions']] + [(v, 'variables') for v in c['variables']]
        for member, kind in members:
            if excused:
                counts['functions'][1] += 1
            else:
                tally('functions', '%s.%s' % (name, member), has(bound, name, kind, member))
    for name, _ in cat.constants:
        tally('constants', name, name in bound.constants)

    lines.append('catalogue: classes %d/%d, bases %d/%d, functions %d/%d, constants %d/%d' % tuple(
        n for kind in ('classes', 'bases', 'functions', 'constants') for n in counts[kind]))
    for name in missing:
        lines.append('catalogue: missing %s' % name)
        failed = True
    for name in sorted(set(unavailable)):
        lines.append('catalogue: unavailable %s (%s)' % (name, cat.unavailable[name]))
    for name in sorted(cat.extra):
        lines.append('catalogue: extra %s' % name)
    # Names a LuaFramework part registers beyond the catalogue.
    listed = set(cat.classes)
    for cname, c in cat.classes.items():
        listed.update('%s.%s' % (cname, f) for f in c['functions'] + c['variables'])
    listed.update(name for name, _ in cat.constants)
    for name, source in sorted(bound.framework_names.items()):
        cls, _, member = name.partition('.')
        if name in listed or name in cat.extra:
            continue
        # A member of a class outside the catalogue goes with its class; one its base registers
        # already is no new name.
        if member and (cls not in cat.classes or has(bound, cat.classes[cls]['base'], 'functions', member)):
            continue
        lines.append('catalogue: undeclared extra %s (%s): add "extra %s REASON" or drop it' % (name, source, name))
        failed = True
    for name in sorted(set(bound_now)):
        lines.append('catalogue: %s is bound now: its unavailable line can go' % name)
    return lines, failed


def main(argv):
    if len(argv) < 5:
        sys.stderr.write(__doc__)
        return 2
    catalogue, out_lua, stamp, root = argv[1:5]
    cat, errors = read_catalogue(catalogue)
    for e in errors:
        print('catalogue: %s' % e)
    bound = Bound()
    engine_dir = os.path.join(os.path.abspath(root), 'engine') + os.sep
    for path in argv[5:]:
        framework = not os.path.abspath(path).startswith(engine_dir)
        (read_pkg if path.endswith('.pkg') else read_wrapper)(path, bound, framework)
    lines, failed = check(cat, bound)
    print('\n'.join(lines))
    if errors or failed:
        return 1
    write_lua(cat, out_lua)
    with open(stamp, 'w', encoding='utf-8') as f:
        f.write(lines[0] + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
