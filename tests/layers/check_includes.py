#!/usr/bin/env python3
"""The plugin's layers, checked by its includes and its shared variables.

Includes: a file includes headers of its own layer and of the layers below, never of one above.

    plugin/                      entry points, start-up, the hook dispatchers: wire all below
    game/  online/  ui/          the subsystems
    replay/  commands/           Replay With Text; the command table and the settings commands
    core/                        game access, printing and the debug log, windows, patch engine
    state/                       the words every layer reads: the settings, the match state
    platform/                    the operating-system seam (win32/ and standin/)

A lower layer that must tell a higher one offers a hook, which plugin/ sets at start-up.

Shared variables: a variable that a header declares `extern` has one owner, the file that
defines it. Only the owner assigns it as a whole (=, a compound assignment, ++, --, or an
atomic's store, exchange or fetch_*); the others read it, or change it through the owner's
functions. A record's fields are its subsystem's to fill and are not counted. An `extern` of a
variable defined in another folder fails too.
Usage: check_includes.py SOURCE_DIR
"""
import pathlib
import re
import sys

LAYERS = {
    "platform": 0,
    "state": 1,
    "core": 2,
    "replay": 3,
    "commands": 3,
    "game": 4,
    "online": 4,
    "ui": 4,
    "plugin": 5,
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# `extern TYPE NAME;` or `extern TYPE NAME[SIZE];`, not `extern "C"` nor a function.
EXTERN = re.compile(r'^\s*extern\s+(?!"C")[^;()]*?\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)*;', re.M)
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)


def layer_of(path):
    return LAYERS.get(path.split("/", 1)[0])


def folder_of(path):
    return path.rsplit("/", 1)[0]


def sources(root):
    for folder in LAYERS:
        for source in sorted((root / folder).rglob("*")):
            if source.suffix in (".cpp", ".h", ".in"):
                yield source.relative_to(root).as_posix(), source.read_text(encoding="utf-8")


def include_failures(files):
    failures = []
    for name, text in files.items():
        own = layer_of(name)
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            other = layer_of(match.group(1))
            if other is not None and other > own:
                failures.append(f"{name}:{number}: includes {match.group(1)}, a layer above it")
    return failures


def defines(code, variable):
    # A definition starts a line with its type: `TYPE NAME = ...;`, `TYPE NAME{...};`, `TYPE NAME;`.
    return re.search(r'^(?!extern\b)[A-Za-z_][\w:<>, *&]*?[\s*&]' + variable + r'\s*(?:\[[^\]]*\]\s*)*[={;]',
                     code, re.M) is not None


def assigns(code, variable):
    # The whole variable (or an element of it), not a field of it nor a member of something else.
    name = r'(?<![\w.>:])' + variable + r'\b'
    return re.search(name + r'\s*(?:\[[^\]]*\]\s*)*(?:=(?!=)|[-+*/%|&^]=|<<=|>>=|\+\+|--)'
                     r'|(?:\+\+|--)\s*' + variable + r'\b(?!\s*(?:\.|->))'
                     r'|' + name + r'\s*\.\s*(?:store|exchange|fetch_\w+)\s*\(', code) is not None


def variable_failures(files):
    code = {name: COMMENT.sub("", text) for name, text in files.items()}
    declared = {}  # variable -> the files that declare it extern
    for name, text in code.items():
        for match in EXTERN.finditer(text):
            declared.setdefault(match.group(1), []).append(name)
    failures = []
    for variable, declarers in sorted(declared.items()):
        owners = [name for name, text in code.items() if name.endswith(".cpp") and defines(text, variable)]
        if len(owners) != 1:
            continue  # defined outside the plugin's folders (a test's, a build's), or not a variable
        owner = owners[0]
        for declarer in declarers:
            if folder_of(declarer) != folder_of(owner):
                failures.append(f"{declarer}: declares {variable}, which {owner} defines, in another folder")
        for name, text in code.items():
            if name != owner and assigns(text, variable):
                failures.append(f"{name}: assigns {variable}, which {owner} owns")
    return failures


def main():
    files = dict(sources(pathlib.Path(sys.argv[1])))
    failures = include_failures(files) + variable_failures(files)
    for failure in failures:
        print(failure)
    print(f"{len(failures)} problem(s)" if failures else "layers hold")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
