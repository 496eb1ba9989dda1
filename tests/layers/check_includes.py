#!/usr/bin/env python3
"""The plugin's layers, checked by its includes: a file includes headers of its own layer and of
the layers below, never of one above.

    plugin/                      entry points, start-up, the hook dispatchers: wire all below
    game/  online/  ui/          the subsystems
    replay/  commands/           Replay With Text; settings and the chat commands
    core/                        game access, printing and the debug log, windows, patch engine
    platform/                    the operating-system seam (win32/ and standin/)

A lower layer that must tell a higher one offers a hook, which plugin/ sets at start-up.
CROSSINGS lists the includes that still reach upwards; a new one fails this check.
Usage: check_includes.py SOURCE_DIR
"""
import pathlib
import re
import sys

LAYERS = {
    "platform": 0,
    "core": 1,
    "replay": 2,
    "commands": 2,
    "game": 3,
    "online": 3,
    "ui": 3,
    "plugin": 4,
}

# (file, included header): upward includes that remain, each a shared state or service that
# sits in a higher folder than some of its readers.
CROSSINGS = {
    # The settings words live beside the commands that change them.
    ("core/game_window.cpp", "commands/settings.h"),
    ("core/overlay.cpp", "commands/settings.h"),
    # The chat box editor and the game window browse the recorded chat lines.
    ("core/chat_box_editor.cpp", "replay/rwt_playback.h"),
    ("core/chat_box_editor.cpp", "replay/text_store.h"),
    ("core/game_window.cpp", "replay/rwt_playback.h"),
    # Replay and commands read the match state (in a game, in a replay).
    ("replay/external_open.cpp", "game/match_state.h"),
    ("replay/rwt_playback.cpp", "game/match_state.h"),
    ("commands/game_action_handlers.cpp", "game/match_state.h"),
    ("commands/setting_handlers.cpp", "game/match_state.h"),
    # Chat commands that act on a subsystem.
    ("commands/action_handlers.cpp", "game/first_person.h"),
    ("commands/action_handlers.cpp", "online/im_bridge.h"),
    ("commands/game_action_handlers.cpp", "game/action_analysis.h"),
    ("commands/command_table_init.cpp", "online/ladder_switch.h"),
    ("commands/setting_handlers.cpp", "online/ladder_switch.h"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    return LAYERS.get(path.split("/", 1)[0])


def main():
    root = pathlib.Path(sys.argv[1])
    failures = []
    seen = set()
    for folder in LAYERS:
        for source in sorted((root / folder).rglob("*")):
            if source.suffix not in (".cpp", ".h", ".in"):
                continue
            name = source.relative_to(root).as_posix()
            own = layer_of(name)
            for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = match.group(1)
                other = layer_of(header)
                if other is None or other <= own:
                    continue
                if (name, header) in CROSSINGS:
                    seen.add((name, header))
                    continue
                failures.append(f"{name}:{number}: includes {header}, a layer above it")
    for name, header in sorted(CROSSINGS - seen):
        failures.append(f"{name}: no longer includes {header}: take it off CROSSINGS")
    for failure in failures:
        print(failure)
    print(f"{len(failures)} problem(s)" if failures else "layers hold")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
