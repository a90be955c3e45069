#!/usr/bin/env python3
"""Writes the CP932 conversion tables of the web edition's iconv as a C++ header.

    cp932gen.py OUT.h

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
    out.write("// Made by tools/fontgen/cp932gen.py; do not edit.\n#pragma once\n#include <cstdint>\n")
    out.write("struct CodePair { uint16_t code; uint16_t unicode; };\n")
    pairs = sorted(single + double)
    out.write(f"constexpr CodePair CP932_DECODE[{len(pairs)}] = {{\n")
    out.write(",\n".join(f"{{0x{c:04X}, 0x{u:04X}}}" for c, u in pairs))
    out.write("};\n")
    back = sorted((u, c) for u, c in reverse.items())
    out.write(f"constexpr CodePair CP932_ENCODE[{len(back)}] = {{\n")
    out.write(",\n".join(f"{{0x{c:04X}, 0x{u:04X}}}" for u, c in back))
    out.write("};\n")
