#!/usr/bin/env python3
"""Writes the CP932 conversion tables of the web edition's iconv as a C++ source file (declared
in src/host/display/web/cp932_tables.h).

    cp932gen.py OUT.cpp

The single bytes 0x80-0xFF and every double-byte code that Python's cp932 codec decodes, each
with its code point; and for the reverse direction every code point with the bytes the codec
encodes it as (where several codes decode to one character, the encoder's choice).
"""
import sys

single = []
for byte in range(0x80, 0x100):
    try:
        single.append((byte, ord(bytes([byte]).decode("cp932"))))
    except UnicodeDecodeError:
        pass
double = []
for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
    for trail in range(0x40, 0xFD):
        try:
            text = bytes([lead, trail]).decode("cp932")
        except UnicodeDecodeError:
            continue
        if len(text) == 1:
            double.append((lead << 8 | trail, ord(text)))
reverse = {}
for code, ch in single + double:
    if ch not in reverse:
        reverse[ch] = int.from_bytes(chr(ch).encode("cp932"), "big")
with open(sys.argv[1], "w") as out:
    out.write('// Made by tools/fontgen/cp932gen.py; do not edit.\n#include "display/web/cp932_tables.h"\n\n')
    out.write("namespace host::web {\n\n")
    pairs = sorted(single + double)
    out.write(f"const CodePair CP932_DECODE[] = {{\n")
    out.write(",\n".join(f"{{0x{c:04X}, 0x{u:04X}}}" for c, u in pairs))
    out.write(f"}};\nconst size_t CP932_DECODE_COUNT = {len(pairs)};\n\n")
    back = sorted((u, c) for u, c in reverse.items())
    out.write(f"const CodePair CP932_ENCODE[] = {{\n")
    out.write(",\n".join(f"{{0x{c:04X}, 0x{u:04X}}}" for u, c in back))
    out.write(f"}};\nconst size_t CP932_ENCODE_COUNT = {len(back)};\n\n}} // namespace host::web\n")
