"""Wraps a plain .lzh archive into a program image.

An image is the program part (MZ header, the configuration block at offset 512, the DOS stub and
the Windows program) followed by the archive at archiveOffset. The program part is taken from an
image our builder writes for a one-byte file, cut at its archiveOffset; the archive is appended
there unchanged, and the block's flags are cleared (no check word, no auto-start: the benchmark
passes "-n").
"""

import re
import struct
import subprocess
import tempfile
from pathlib import Path

FORMAT_HEADER = Path(__file__).resolve().parent.parent / "src" / "format" / "image_format.h"


def format_constants(header=FORMAT_HEADER):
    """The integer constants of the image format header, by name: the header is the one home of
    the format, so the numbers are read from it rather than written out again here."""
    pattern = re.compile(r"^\s*constexpr\s+[\w:]+\s+(\w+)\s*=\s*(0[xX][0-9A-Fa-f]+|\d+)\s*;",
                         re.MULTILINE)
    return {name: int(value, 0) for name, value in pattern.findall(Path(header).read_text())}


_FORMAT = format_constants()
CONFIG_OFFSET = _FORMAT["CONFIG_OFFSET"]
ARCHIVE_OFFSET_FIELD = CONFIG_OFFSET + _FORMAT["CFG_ARCHIVE_OFFSET"]
FLAGS_OFFSET = CONFIG_OFFSET + _FORMAT["CFG_FLAGS"]


def program_part(builder):
    with tempfile.TemporaryDirectory() as directory:
        directory = Path(directory)
        (directory / "X").write_bytes(b"x")
        image = directory / "X.EXE"
        subprocess.run([str(builder), "-q", "--method", "lh0", "-C", str(directory), "X",
                        "-o", str(image)], check=True)
        data = bytearray(image.read_bytes())
    (archive_offset,) = struct.unpack_from("<I", data, ARCHIVE_OFFSET_FIELD)
    if not CONFIG_OFFSET < archive_offset <= len(data):
        raise ValueError(f"implausible archiveOffset {archive_offset}")
    part = data[:archive_offset]
    part[FLAGS_OFFSET] = 0
    return bytes(part)


def wrap(builder, lzh, exe):
    """Writes exe: the program part, then the bytes of lzh."""
    Path(exe).write_bytes(program_part(builder) + Path(lzh).read_bytes())
