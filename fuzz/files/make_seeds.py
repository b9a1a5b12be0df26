#!/usr/bin/env python3
"""Writes the seed corpora of the files fuzzers (run from this folder)."""
import math
import struct

BLOCK = 64


def key(pos, in_block, length):
    length &= 0xFFFFFFFF
    length_term = (length * 29 + (length >> 8) * 7) & 0xFF
    k = ((pos * 73 + 41) if in_block else (pos * 131 + 17)) ^ length_term
    return k & 0xFF


def scramble(data):
    out = bytearray(data)
    n, i = len(data), 0
    while n - i > BLOCK:
        for p in range(BLOCK):
            out[i + p] = (out[i + p] + key(p, True, n)) & 0xFF
        i += BLOCK
    c = 1
    while i < n:
        out[i] = (out[i] + key(c, False, n)) & 0xFF
        i, c = i + 1, c + 1
    return bytes(out)


def record(kind, shots, sep):
    balls = 16 if kind == 1 else 22
    total, values = 0, []
    for s in range(shots):
        for b in range(balls):
            x, y = 40 + b * 31.25 + s * 0.5, 35 + (b % 7) * 50.75
            total = math.trunc(total + x + y)
            values += [f"{x:.2f}".replace(".", sep), f"{y:.2f}".replace(".", sep)]
        ints = [100 + s, 200 + s, s % 96, 490, 485, 1 if kind == 1 else 5701231]
        total += sum(ints)
        values += [str(v) for v in ints]
    text = f"{total}\r\nJonas\r\nPetras\r\n{2 if kind == 1 else 0}\r\n{kind}\r\n"
    text += "Game: pool-8\r\nJonas - Petras\r\n-----------------------------\r\n#####\r\n"
    text += "".join(v + " " for v in values) + "\r\n"
    return text.encode("cp1257")


for name, (kind, shots, sep) in {"pool_dot": (1, 3, "."), "snooker_comma": (2, 2, ",")}.items():
    plain = record(kind, shots, sep)
    open(f"seeds/files_record_reader_fuzz/{name}_plain", "wb").write(b"\x00" + plain)
    open(f"seeds/files_record_reader_fuzz/{name}_scrambled", "wb").write(b"\x01" + scramble(plain))
open("seeds/files_record_reader_fuzz/no_separator", "wb").write(b"\x00" + b"1\r\nA\r\nB\r\n0\r\n1\r\nstats\r\n")

settings = bytearray(848)
for off, val in [(0, 1), (92, 1), (140, 12), (808, 1), (816, 120), (844, 56789)]:
    settings[off:off + 4] = struct.pack("<i", val)
settings[200:205] = b"Jonas"
open("seeds/files_settings_loader_fuzz/valid", "wb").write(bytes(settings))
open("seeds/files_settings_loader_fuzz/short", "wb").write(bytes(settings[:100]))
