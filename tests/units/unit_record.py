#!/usr/bin/env python3
"""Reads a saved unit record field by field (little-endian, as the save format lists it) and writes
it back; prints the name, the path length and the waypoint count. Class data after the record
must be empty."""
import struct
import sys

FIXED_HEAD = [("placed", "B"), ("centre", "2f"), ("block", "2i"), ("energy", "f"), ("starving", "f"),
              ("owner", "i"), ("float_a", "f"), ("direction", "i"), ("shown", "i"), ("moving", "B"),
              ("speed", "f"), ("float_b", "f"), ("script_id", "i"), ("attacked_pending", "B")]
MIDDLE = [("formation", "2i"), ("patrol_to", "2i"), ("patrol_from", "2i")]
AFTER_PATH = [("current_step", "i"), ("move_destination", "2i"), ("sub_delta", "2f"), ("sub_left", "i"),
              ("retries", "i")]
TAIL = [("animation", "i"), ("frame", "f"), ("model", "i"), ("shattered", "B"), ("target_unit", "i"),
        ("target_building", "i"), ("followed", "i"), ("buffer_state", "i"), ("command", "i"), ("enabled", "B"),
        ("timeout", "I"), ("clear_flag", "I"), ("command_unit", "i"), ("command_building", "i"),
        ("command_resource", "i"), ("command_block", "2i"), ("target_type", "i"), ("idle", "B"),
        ("threaded", "B"), ("ranged", "B"), ("resource_kind", "i"), ("min_range", "i"), ("max_range", "i"),
        ("range_point", "2i"), ("stance", "i"), ("attacker", "i"), ("defense_block", "2i"), ("order", "i"),
        ("sight", "i"), ("drawn", "3f"), ("ai_data", "i"), ("battle", "B")]


def read(data):
    pos = 0
    fields = []

    def take(fmt):
        nonlocal pos
        value = struct.unpack_from("<" + fmt, data, pos)
        pos += struct.calcsize("<" + fmt)
        fields.append((fmt, value))
        return value

    for _, fmt in FIXED_HEAD:
        take(fmt)
    (n,) = take("i")
    name = take(f"{n}s")[0]
    for _, fmt in MIDDLE:
        take(fmt)
    (c,) = take("i")
    if c > 0:
        take(f"{c}s")
    for _, fmt in AFTER_PATH:
        take(fmt)
    (w,) = take("i")
    for _ in range(w):
        take("2i")
    for _, fmt in TAIL:
        take(fmt)
    if pos != len(data):
        raise SystemExit(f"{len(data) - pos} bytes left over")
    return fields, name.rstrip(b"\0").decode(), c, w


def write(fields):
    return b"".join(struct.pack("<" + fmt, *value) for fmt, value in fields)


if __name__ == "__main__":
    data = open(sys.argv[1], "rb").read()
    fields, name, c, w = read(data)
    open(sys.argv[2], "wb").write(write(fields))
    print(f"{name}|{c}|{w}")
