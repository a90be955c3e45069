"""Wraps a plain .lzh archive into a program image.

An image is the program part (MZ header, the configuration block at offset 512, the DOS stub and
the Windows program) followed by the archive at archiveOffset. The program part is taken from an
image our builder writes for a one-byte file, cut at its archiveOffset; the archive is appended
there unchanged, and the block's flags are cleared (no check word, no auto-start: the benchmark
passes "-n").
"""

import struct
import subprocess
import tempfile
from pathlib import Path

CONFIG_OFFSET = 512
FLAGS_OFFSET = CONFIG_OFFSET + 279


def program_part(builder):
    with tempfile.TemporaryDirectory() as directory:
        directory = Path(directory)
        (directory / "X").write_bytes(b"x")
        image = directory / "X.EXE"
        subprocess.run([str(builder), "-q", "--method", "lh0", "-C", str(directory), "X",
                        "-o", str(image)], check=True)
        data = bytearray(image.read_bytes())
    (archive_offset,) = struct.unpack_from("<I", data, CONFIG_OFFSET)
    if not CONFIG_OFFSET < archive_offset <= len(data):
        raise ValueError(f"implausible archiveOffset {archive_offset}")
    part = data[:archive_offset]
    part[FLAGS_OFFSET] = 0
    return bytes(part)


def wrap(builder, lzh, exe):
    """Writes exe: the program part, then the bytes of lzh."""
    Path(exe).write_bytes(program_part(builder) + Path(lzh).read_bytes())
