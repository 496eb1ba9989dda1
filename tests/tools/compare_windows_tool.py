#!/usr/bin/env python3
"""velkor-rwt.exe (under Wine) against the native velkor-rwt on the same replays: every
command, its exit status, its standard output and error and the files it writes.

    compare_windows_tool.py NATIVE_RWT RUNNER... WINDOWS_RWT

The Windows tool writes CR LF on the console, as Windows programs do: its standard output and
error must be the native tool's with every LF written CR LF, except where the command writes a
file's bytes to standard output (-o -), which must be the same bytes. Files it writes must be
byte for byte the native tool's.
"""
import os
import shutil
import subprocess
import sys
import tempfile

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")

CHAT = (b"12\tAlice: gl hf\n"
        b"460\tBob: caf\xe9 \x01colour\n"
        b"9000\t" + b"long " * 60 + b"\n"
        b"86000\tAlice: gg\n")


def make_replays(native, folder):
    """The replays both tools read, made with the native tool."""
    plain = os.path.join(folder, "plain.rep")
    shutil.copyfile(os.path.join(FIXTURES, "public-replay-korean-names.rep"), plain)
    shutil.copyfile(os.path.join(FIXTURES, "public-replay-1-21.rep"), os.path.join(folder, "newer.rep"))
    with open(os.path.join(folder, "chat.txt"), "wb") as f:
        f.write(CHAT)
    good = os.path.join(folder, "good.rep")
    shutil.copyfile(plain, good)
    subprocess.run([native, "embed", "good.rep", "--lines", "chat.txt"], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)
    data = open(good, "rb").read()
    at = data.rindex(b"gg")
    open(os.path.join(folder, "edited.rep"), "wb").write(data[:at] + b"GG" + data[at + 2:])
    open(os.path.join(folder, "damaged.rep"), "wb").write(data[:len(data) - 7])
    open(os.path.join(folder, "garbage.rep"), "wb").write(bytes(range(256)) * 3)
    shutil.copyfile(good, os.path.join(folder, "strip-me.rep"))
    shutil.copyfile(plain, os.path.join(folder, "embed-me.rep"))
    cup = os.path.join(folder, "cup", "round 2")
    os.makedirs(cup)
    for name in ("good.rep", "edited.rep", "plain.rep", "newer.rep", "garbage.rep"):
        shutil.copyfile(os.path.join(folder, name), os.path.join(cup, name))
    shutil.copyfile(os.path.join(folder, "good.rep"), os.path.join(folder, "cup", "a, b game.rep"))  # no quotes: Windows names take none


# (arguments, files the command writes, whether standard output carries a file's bytes)
CASES = [
    (["show", "good.rep"], [], False),
    (["show", "good.rep", "--json"], [], False),
    (["show", "good.rep", "--all"], [], False),
    (["show", "edited.rep"], [], False),
    (["show", "plain.rep"], [], False),
    (["show", "damaged.rep"], [], False),
    (["show", "garbage.rep"], [], False),
    (["show", "missing.rep"], [], False),
    (["show", "newer.rep"], [], False),
    (["show", "newer.rep", "--json"], [], False),
    (["show", "plain.rep", "--codepage", "1251"], [], False),
    (["verify", "newer.rep", "garbage.rep", "--json"], [], False),
    (["verify", "good.rep", "edited.rep", "plain.rep", "damaged.rep", "missing.rep"], [], False),
    (["verify", "good.rep"], [], False),
    (["list", "cup", "missing.rep"], [], False),
    (["list", "--json", "cup"], [], False),
    (["list", "--csv", "cup", "damaged.rep"], [], True),  # CR LF records, as they are
    (["export", "good.rep"], ["good.rep.txt"], False),
    (["export", "good.rep"], ["good.rep.txt"], False),  # never overwritten
    (["export", "good.rep", "-o", "-"], [], True),
    (["export", "plain.rep"], [], False),
    (["picture", "good.rep"], ["good.rep.svg"], False),
    (["picture", "edited.rep", "-o", "-"], [], True),
    (["strip", "strip-me.rep"], ["strip-me.rep"], False),
    (["embed", "embed-me.rep", "--lines", "chat.txt"], ["embed-me.rep"], False),
    (["show", "--help"], [], False),
    (["frobnicate"], [], False),
    ([], [], False),
]


def run(command, folder):
    done = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, timeout=120)
    return done.returncode, done.stdout, done.stderr


def console(text):
    """The native tool's console text as a Windows program writes it."""
    return text.replace(b"\n", b"\r\n")


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    native = os.path.abspath(sys.argv[1])
    windows = [os.path.abspath(a) if os.path.exists(a) else a for a in sys.argv[2:]]
    passed = failed = 0
    with tempfile.TemporaryDirectory(prefix="velkor-rwt-windows-") as top:
        native_dir, windows_dir = os.path.join(top, "native"), os.path.join(top, "windows")
        os.mkdir(native_dir)
        make_replays(native, native_dir)
        shutil.copytree(native_dir, windows_dir)
        for arguments, written, raw in CASES:
            want = run([native] + arguments, native_dir)
            got = run(windows + arguments, windows_dir)
            problems = []
            if got[0] != want[0]:
                problems.append("exit status %d, native %d" % (got[0], want[0]))
            if got[1] != (want[1] if raw else console(want[1])):
                problems.append("standard output %r\n  native %r" % (got[1][:400], want[1][:400]))
            if got[2] != console(want[2]):
                problems.append("standard error %r\n  native %r" % (got[2][:400], want[2][:400]))
            for name in written:
                mine, theirs = os.path.join(windows_dir, name), os.path.join(native_dir, name)
                if os.path.exists(mine) != os.path.exists(theirs) or (
                        os.path.exists(mine) and open(mine, "rb").read() != open(theirs, "rb").read()):
                    problems.append("%s differs from the native tool's" % name)
            label = "velkor-rwt " + " ".join(arguments)
            if problems:
                failed += 1
                print("FAIL %s\n  %s" % (label, "\n  ".join(problems)))
            else:
                passed += 1
                print("PASS %s" % label)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
