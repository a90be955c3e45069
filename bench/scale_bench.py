#!/usr/bin/env python3
"""Extraction at scale: many members, against bsdtar, lhasa and 7zz in one alternating run.

Workloads (archives made by jlha, each wrapped into an image as bench/extract_bench.py does):

    folder-lh0-N / folder-lh5-N   N files of 100 bytes in one folder, N = 1000 2000 4000 8000 32000
    tree-lh5                      10,000 text files of 1-2 KB in 100 folders
    real-lh5 / real-lh7           files taken from /usr/share and /usr/lib (fixed seed), stored
                                  under 8.3 names in folders of at most 100

Every tool extracts into a fresh directory; outputs are compared with the input. Prints the
median wall time of each tool, the ratio quorvane / peer (below 1: quorvane is faster), peak RSS
(GNU time %M) and, for the one-folder sets, the growth exponent of a least-squares fit of
log(time) on log(N) and time(8000) / time(1000).
"""

import argparse
import math
import os
import random
import shutil
import statistics
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import extract_bench  # noqa: E402
import image  # noqa: E402

REPO = Path(__file__).resolve().parent.parent
JLHA = {"lh0": "c0z", "lh5": "c0o5", "lh7": "c0o7"}
FOLDER_COUNTS = (1000, 2000, 4000, 8000, 32000)
TOOLS = ("quorvane", "quorvane-x", "bsdtar", "lhasa", "7zz")


def write_folder(root, count):
    folder = root / "FILES"
    folder.mkdir(parents=True)
    for i in range(count):
        (folder / f"F{i:05d}.TXT").write_bytes(bytes([65 + i % 26]) * 100)


def write_tree(root, seed=1):
    rng = random.Random(seed)
    words = "the of and to in is that it was for on are as with his they at be this".split()
    for d in range(100):
        folder = root / f"DIR{d:03d}"
        folder.mkdir(parents=True)
        for f in range(100):
            size = rng.randint(1024, 2048)
            text = " ".join(rng.choice(words) for _ in range(size // 3)).encode()[:size]
            (folder / f"T{f:04d}.TXT").write_bytes(text)


def write_real(root, seed=1, limit_bytes=60 << 20):
    """Regular files from /usr/share and /usr/lib, picked with a fixed seed, under 8.3 names."""
    candidates = []
    for top in ("/usr/share", "/usr/lib"):
        for directory, dirs, names in os.walk(top):
            dirs.sort()
            for name in sorted(names):
                path = Path(directory) / name
                try:
                    if path.is_file() and not path.is_symlink() and 0 < path.stat().st_size < 8 << 20:
                        candidates.append(path)
                except OSError:
                    pass
    rng = random.Random(seed)
    rng.shuffle(candidates)
    total = 0
    for index, path in enumerate(candidates):
        try:
            data = path.read_bytes()
        except OSError:
            continue
        if total + len(data) > limit_bytes:
            break
        folder = root / f"R{index // 100:03d}"
        folder.mkdir(parents=True, exist_ok=True)
        extension = "".join(c for c in path.suffix[1:4].upper() if c.isalnum()) or "DAT"
        (folder / f"F{index % 100:05d}.{extension}").write_bytes(data)
        total += len(data)


def archive(work, name, method, writer):
    """The .lzh and .exe of a workload under work (made once)."""
    lzh = work / f"{name}.lzh"
    exe = work / f"{name}.exe"
    source = work / f"{name}.src"
    if not lzh.exists():
        shutil.rmtree(source, ignore_errors=True)
        writer(source)
        top = sorted(p.name for p in source.iterdir())
        extract_bench.log(f"compressing {name}")
        extract_bench.run_quiet(["jlha", JLHA[method], str(lzh.with_suffix(".part"))] + top,
                                cwd=source)
        lzh.with_suffix(".part").rename(lzh)
    if not exe.exists():
        image.wrap(builder_path(), lzh, exe)
    return lzh, exe, source


def builder_path():
    return Path(ARGS.build).resolve() / "tools" / "imagebuilder" / "quorvane-build"


def command(tool, exe, lzh, out, scratch):
    if tool == "quorvane":
        return [str(Path(ARGS.build).resolve() / "quorvane"), "--ui", "script", "--machine",
                str(scratch / "drive_c"), "-C", str(out), str(exe), "-n"], None
    if tool == "quorvane-x":
        return [str(Path(ARGS.build).resolve() / "quorvane"), "-x", "-q", "--here", "--machine",
                str(scratch / "drive_c"), "-o", str(out), str(exe)], None
    if tool == "lhasa":
        return ["lhasa", "xq", str(lzh)], out
    return extract_bench.commands(tool, None, exe, lzh, out, scratch)


def measure(name, lzh, exe, source, scratch, runs):
    expected = extract_bench.digest_tree(source)
    tools = [t for t in TOOLS if t.startswith("quorvane") or shutil.which(t)]
    walls = {t: [] for t in tools}
    rss = {t: [] for t in tools}
    for run in range(runs):
        for tool in tools[run % len(tools):] + tools[:run % len(tools)]:
            out = scratch / "out"
            shutil.rmtree(out, ignore_errors=True)
            shutil.rmtree(scratch / "drive_c", ignore_errors=True)
            out.mkdir()
            cmd, cwd = command(tool, exe, lzh, out, scratch)
            seconds, kib = extract_bench.time_once(cmd, cwd, scratch)
            if extract_bench.digest_tree(out) != expected:
                if tool == "quorvane":
                    raise SystemExit(f"{tool}: output of {name} differs from its input")
                extract_bench.log(f"warning: {tool}: output of {name} differs from its input")
            walls[tool].append(seconds)
            rss[tool].append(kib)
    row = {t: (statistics.median(walls[t]), max(rss[t]) / 1024) for t in tools}
    extract_bench.log(name + ": " + ", ".join(f"{t} {row[t][0]:.3f} s" for t in tools))
    return row


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sets", nargs="+", default=["folder", "tree", "real"],
                        choices=["folder", "tree", "real"])
    parser.add_argument("--build", default=str(REPO / "build" / "release"))
    parser.add_argument("--work", default=str(REPO / "build" / "bench-scale"))
    parser.add_argument("--scratch",
                        default="/dev/shm" if os.access("/dev/shm", os.W_OK) else None)
    ARGS = parser.parse_args()
    work = Path(ARGS.work).resolve()
    work.mkdir(parents=True, exist_ok=True)
    workloads = []
    if "folder" in ARGS.sets:
        for method in ("lh0", "lh5"):
            for count in FOLDER_COUNTS:
                workloads.append((f"folder-{method}-{count}", method,
                                  lambda root, c=count: write_folder(root, c)))
    if "tree" in ARGS.sets:
        workloads.append(("tree-lh5", "lh5", write_tree))
    if "real" in ARGS.sets:
        for method in ("lh5", "lh7"):
            workloads.append((f"real-{method}", method, write_real))
    scratch = Path(tempfile.mkdtemp(prefix="quorvane-scale-", dir=ARGS.scratch))
    rows = {}
    try:
        for name, method, writer in workloads:
            lzh, exe, source = archive(work, name, method, writer)
            rows[name] = measure(name, lzh, exe, source, scratch, ARGS.runs)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    peers = [t for t in TOOLS if t != "quorvane" and any(t in r for r in rows.values())]
    others = [t for t in peers if t != "quorvane-x"]
    batch = "quorvane-x" in peers
    print(f"Median of {ARGS.runs} runs; ratio = quorvane's time / the peer's (below 1: quorvane "
          "is faster); peak RSS in MiB (GNU time %M).\n")
    header = ["workload", "quorvane s"] + [f"{p} s" for p in peers] + \
             [f"/ {p}" for p in peers] + ([f"-x / {p}" for p in others] if batch else []) + \
             ["RSS " + t for t in ("quorvane",) + tuple(peers)]
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for name, row in rows.items():
        q = row["quorvane"][0]
        cells = [name, f"{q:.3f}"] + [f"{row[p][0]:.3f}" for p in peers]
        cells += [f"{q / row[p][0]:.2f}" for p in peers]
        if batch:
            cells += [f"{row['quorvane-x'][0] / row[p][0]:.2f}" for p in others]
        cells += [f"{row[t][1]:.1f}" for t in ("quorvane",) + tuple(peers)]
        print("| " + " | ".join(cells) + " |")
    for method in ("lh0", "lh5"):
        points = [(c, rows[f"folder-{method}-{c}"]["quorvane"][0]) for c in FOLDER_COUNTS
                  if f"folder-{method}-{c}" in rows]
        if len(points) >= 2:
            xs = [math.log(c) for c, _ in points]
            ys = [math.log(t) for _, t in points]
            mx, my = statistics.mean(xs), statistics.mean(ys)
            slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / \
                sum((x - mx) ** 2 for x in xs)
            print(f"\nfolder -{method}-: time grows as N^{slope:.2f}; "
                  f"time({points[-1][0]}) / time({points[0][0]}) = "
                  f"{points[-1][1] / points[0][1]:.1f}")


if __name__ == "__main__":
    main()
