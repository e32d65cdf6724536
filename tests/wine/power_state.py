#!/usr/bin/env python3
"""Reads back the power schemes that the Wine run's powrprof.dll keeps in a prefix.

    power_state.py PREFIX     prints them as JSON:
    {"active": GUID, "schemes": [{"guid", "name", "description", "values": {"SUBGROUP/SETTING": [ac, dc]}}]}

GUIDs are lower case without braces. None (null) when the prefix has no schemes yet or the
file is not in the form that powrprof.dll writes.
"""
import json
import os
import sys

STATE = os.path.join("drive_c", "ProgramData", "Solvane2 power schemes", "schemes.txt")


def _text(hex_utf16):
    return bytes.fromhex(hex_utf16).decode("utf-16-le")


def parse(text):
    state = {"active": None, "applied": {}, "schemes": []}
    for line in text.splitlines():
        words = line.split(" ")
        if not words[0]:
            continue
        key = words[0]
        if key == "active":
            state["active"] = words[1]
        elif key == "scheme":
            state["schemes"].append({"guid": words[1], "name": "", "description": "",
                                     "values": {}})
        elif key in ("name", "description"):
            state["schemes"][-1][key] = _text(words[1] if len(words) > 1 else "")
        elif key in ("value", "applied"):
            target = state["applied"] if key == "applied" else state["schemes"][-1]["values"]
            target[words[1] + "/" + words[2]] = [int(words[3]), int(words[4])]
        else:
            raise ValueError("unknown line: " + line)
    if state["active"] is None:
        raise ValueError("no active scheme")
    return state


def read_state(prefix):
    try:
        with open(os.path.join(prefix, STATE), encoding="ascii") as f:
            return parse(f.read())
    except (OSError, ValueError, IndexError, UnicodeError):
        return None


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: power_state.py PREFIX")
    print(json.dumps(read_state(sys.argv[1]), indent=1))
