"""The benchmark corpus: a repeatable mix of generated text, program-like binaries, CSV tables
and random bytes, laid out as 8.3 names in four folders so that every extractor writes the same
paths.

The mix by size: 40% text, 25% programs, 25% CSV, 10% random. Within a kind, file sizes are drawn
log-uniformly between 4 KiB and 4 MiB, so there are many small members and a few large ones.
Everything is derived from one seed: the same size and seed give the same bytes.
"""

import math
import random
from pathlib import Path

KINDS = (
    # folder, name stem, extension, share of the total
    ("TEXT", "DOC", "TXT", 0.40),
    ("PROGRAMS", "PROG", "EXE", 0.25),
    ("DATA", "TABLE", "CSV", 0.25),
    ("RANDOM", "NOISE", "BIN", 0.10),
)

MIN_FILE = 4 << 10
MAX_FILE = 4 << 20

COMMON_WORDS = (
    "the of and to in is that it was for on are as with his they at be this from have or by one "
    "had not but what all were when we there can an your which their said if do will each about "
    "how up out them then she many some so these would other into has more her two like him see "
    "time could no make than first been its who now people my made over did down only way find "
    "use may water long little very after words called just where most know get through back"
).split()
SYLLABLES = "ka ri to mu sen dar lo vin que est ar ion ter al ble ment pro con de sta ex or".split()


def _vocabulary(rng):
    """Common words first (most frequent), then made-up words, with Zipf-like weights."""
    words = list(COMMON_WORDS)
    seen = set(words)
    while len(words) < 6000:
        word = "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(1, 4)))
        if word not in seen:
            seen.add(word)
            words.append(word)
    weights = [1.0 / (rank + 1) for rank in range(len(words))]
    return words, weights


def _text(rng, size, vocabulary):
    words, weights = vocabulary
    count = size // 5 + 64
    chosen = rng.choices(words, weights, k=count)
    separators = rng.choices([" ", ", ", ". ", ".\n", "\n\n"], [80, 8, 7, 4, 1], k=count)
    out = "".join(w + s for w, s in zip(chosen, separators)).encode("ascii")
    while len(out) < size:
        out += out[: size - len(out)]
    return out[:size]


def _function_pool(rng):
    """Machine-code-like routines: prologue, a body of instruction patterns with varying
    operands, epilogue. Files are built from these, as real programs repeat idioms."""
    templates = [
        b"\x55\x8b\xec", b"\x83\xec", b"\x8b\x46", b"\x89\x46", b"\xff\x76", b"\xe8", b"\x9a",
        b"\x83\xc4", b"\x0b\xc0\x74", b"\x75", b"\xeb", b"\x50", b"\x56\x57", b"\x5f\x5e",
        b"\x8b\xe5\x5d\xc3", b"\xb8", b"\x3d", b"\xc7\x46", b"\x26\x8b\x07", b"\x1e\x07",
    ]
    pool = []
    for _ in range(1500):
        body = bytearray(b"\x55\x8b\xec\x83\xec" + bytes([rng.randrange(2, 64, 2)]))
        for _ in range(rng.randint(10, 220)):
            body += rng.choice(templates)
            body += rng.randbytes(rng.choice((0, 1, 1, 2, 2, 4)))
        body += b"\x8b\xe5\x5d\xcb"
        pool.append(bytes(body))
    return pool


def _program(rng, size, pool, vocabulary):
    out = bytearray(b"MZ" + bytes(62))
    words = vocabulary[0]
    while len(out) < size:
        kind = rng.random()
        if kind < 0.80:
            out += rng.choice(pool)
        elif kind < 0.90:  # a string table
            for _ in range(rng.randint(4, 40)):
                out += " ".join(rng.choices(words[:400], k=rng.randint(1, 6))).encode() + b"\0"
        elif kind < 0.97:  # a relocation-like table of ascending offsets
            base = rng.randrange(1 << 16)
            for _ in range(rng.randint(16, 256)):
                base = (base + rng.randint(2, 90)) & 0xFFFF
                out += base.to_bytes(2, "little") + b"\x00\x00"
        else:  # alignment padding
            out += bytes(rng.randint(16, 512))
    return bytes(out[:size])


def _csv(rng, size):
    cities = ["Osaka", "Lyon", "Porto", "Quito", "Perth", "Oslo", "Cork", "Kyoto", "Turin"]
    items = ["bolt", "gear", "valve", "hinge", "spring", "washer", "bracket", "sensor"]
    lines = ["id,date,city,item,quantity,unit_price,total,status\n"]
    length = len(lines[0])
    row = 0
    day = 0
    while length < size:
        row += 1
        day += rng.random() < 0.02
        quantity = rng.randint(1, 500)
        price = rng.randint(5, 99999) / 100
        line = (
            f"{row},2024-{1 + day // 28 % 12:02d}-{1 + day % 28:02d},{rng.choice(cities)},"
            f"{rng.choice(items)},{quantity},{price:.2f},{quantity * price:.2f},"
            f"{'ok' if rng.random() < 0.9 else 'late'}\n"
        )
        lines.append(line)
        length += len(line)
    return "".join(lines).encode("ascii")[:size]


def _sizes(rng, budget):
    """File sizes that add up to budget."""
    sizes = []
    left = budget
    while left > 0:
        size = int(math.exp(rng.uniform(math.log(MIN_FILE), math.log(MAX_FILE))))
        size = min(size, left)
        sizes.append(size)
        left -= size
    return sizes


def files(total_size, seed=1):
    """The corpus as (relative path, bytes) pairs."""
    rng = random.Random(seed)
    vocabulary = _vocabulary(rng)
    pool = _function_pool(rng)
    makers = {
        "TXT": lambda size: _text(rng, size, vocabulary),
        "EXE": lambda size: _program(rng, size, pool, vocabulary),
        "CSV": lambda size: _csv(rng, size),
        "BIN": lambda size: rng.randbytes(size),
    }
    result = []
    for folder, stem, extension, share in KINDS:
        for index, size in enumerate(_sizes(rng, int(total_size * share)), start=1):
            name = f"{folder}/{stem}{index:0{8 - len(stem)}d}.{extension}"
            result.append((name, makers[extension](size)))
    return result


def write(directory, total_size, seed=1):
    """Writes the corpus under directory (which must be empty or missing)."""
    directory = Path(directory)
    for name, data in files(total_size, seed):
        path = directory / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
