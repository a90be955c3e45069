#!/usr/bin/env python3
"""Whole-process extraction: quorvane against Debian's other LZH extractors.

Makes the corpus (bench/corpus.py), compresses it with jlha (-lh5-, -lh6-, -lh7-, stored) and,
as a second set, with our own builder, wraps every archive into an image, and then times

    quorvane --ui script IMAGE -n      (auto-start, extracting to drive D:)
    lha x / 7zz x / bsdtar xf          on the same .lzh archive

run by run in alternating order. Each run extracts into a fresh, empty directory, and every
tool's output is compared with the corpus byte for byte (names ignoring case). Prints medians,
the ratio of each peer's median to ours (above 1: we are faster) and the peak resident memory
of each tool (GNU time, %M), as a Markdown table.

Corpus and archives are kept in the work directory and reused while size and seed match.
"""

import argparse
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import corpus  # noqa: E402
import image  # noqa: E402

REPO = Path(__file__).resolve().parent.parent
METHODS = ("lh0", "lh5", "lh6", "lh7")
JLHA_OPTIONS = {"lh0": "c0z", "lh5": "c0o5", "lh6": "c0o6", "lh7": "c0o7"}
PEERS = ("lha", "7zz", "bsdtar")


def log(text):
    print(text, file=sys.stderr, flush=True)


def run_quiet(command, cwd=None):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise SystemExit(f"failed ({result.returncode}): {' '.join(map(str, command))}\n"
                         + result.stderr.decode(errors="replace"))


def prepare(work, size_mib, seed, builder, sets, methods):
    """Corpus, archives and images under work; returns the corpus directory."""
    stamp = f"size={size_mib}MiB seed={seed}\n"
    corpus_dir = work / "corpus"
    stamp_file = work / "corpus.stamp"
    if not stamp_file.exists() or stamp_file.read_text() != stamp:
        log(f"making the corpus ({size_mib} MiB)")
        shutil.rmtree(work, ignore_errors=True)
        work.mkdir(parents=True)
        corpus.write(corpus_dir, size_mib << 20, seed)
        stamp_file.write_text(stamp)
    top = sorted(p.name for p in corpus_dir.iterdir())
    for archive_set in sets:
        for method in methods:
            lzh = work / f"{archive_set}-{method}.lzh"
            exe = work / f"{archive_set}-{method}.exe"
            if not lzh.exists():
                log(f"compressing: {lzh.name}")
                partial = lzh.with_suffix(".part")
                partial.unlink(missing_ok=True)
                if archive_set == "jlha":
                    run_quiet(["jlha", JLHA_OPTIONS[method], str(partial)] + top, cwd=corpus_dir)
                else:
                    run_quiet([str(builder), "-q", "--lzh-only", "--method", method,
                               "-C", str(corpus_dir), ".", "-o", str(partial)])
                partial.rename(lzh)
            if not exe.exists() or exe.stat().st_mtime < lzh.stat().st_mtime:
                image.wrap(builder, lzh, exe)
    return corpus_dir


def digest_tree(root):
    """Relative path (lower case) -> SHA-256 of every file under root."""
    digests = {}
    for directory, _, names in os.walk(root):
        for name in names:
            path = Path(directory) / name
            digests[str(path.relative_to(root)).lower()] = hashlib.sha256(path.read_bytes()).digest()
    return digests


def commands(tool, quorvane, exe, lzh, out, scratch):
    """The command line of one tool extracting into out, and its working directory."""
    if tool == "quorvane":
        return [str(quorvane), "--ui", "script", "--machine", str(scratch / "drive_c"),
                "-C", str(out), str(exe), "-n"], None
    if tool == "lha":
        return ["lha", "xq", str(lzh)], out
    if tool == "7zz":
        return ["7zz", "x", "-y", "-bso0", "-bsp0", f"-o{out}", str(lzh)], None
    return ["bsdtar", "xf", str(lzh), "-C", str(out)], None


def time_once(command, cwd, scratch):
    """Wall seconds and peak RSS in KiB of one run (GNU time's %M)."""
    rss_file = scratch / "rss"
    full = ["/usr/bin/time", "-f", "%M", "-o", str(rss_file)] + command
    start = time.perf_counter()
    result = subprocess.run(full, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    # quorvane ends with 1 once the extract pass has run; peers with 0.
    if result.returncode not in (0, 1):
        raise SystemExit(f"{command[0]} failed ({result.returncode}):\n"
                         + result.stderr.decode(errors="replace"))
    return seconds, int(rss_file.read_text().split()[-1])


def bench(args):
    work = Path(args.work).resolve()
    build = Path(args.build).resolve()
    quorvane = build / "quorvane"
    builder = build / "tools" / "imagebuilder" / "quorvane-build"
    for program in (quorvane, builder):
        if not program.exists():
            raise SystemExit(f"missing {program}: build first (scripts/build release)")
    corpus_dir = prepare(work, args.size, args.seed, builder, args.sets, args.methods)
    expected = digest_tree(corpus_dir)
    corpus_bytes = sum((corpus_dir / name).stat().st_size
                       for name in (str(p.relative_to(corpus_dir)) for p in corpus_dir.rglob("*"))
                       if (corpus_dir / name).is_file())

    scratch = Path(tempfile.mkdtemp(prefix="quorvane-bench-", dir=args.scratch))
    tools = ["quorvane"] + [peer for peer in PEERS if shutil.which(peer)]
    rows = []
    try:
        for archive_set in args.sets:
            for method in args.methods:
                lzh = work / f"{archive_set}-{method}.lzh"
                exe = work / f"{archive_set}-{method}.exe"
                walls = {tool: [] for tool in tools}
                rss = {tool: [] for tool in tools}
                for run in range(args.runs):
                    order = tools[run % len(tools):] + tools[:run % len(tools)]
                    for tool in order:
                        out = scratch / "out"
                        shutil.rmtree(out, ignore_errors=True)
                        shutil.rmtree(scratch / "drive_c", ignore_errors=True)
                        out.mkdir()
                        command, cwd = commands(tool, quorvane, exe, lzh, out, scratch)
                        seconds, kib = time_once(command, cwd, scratch)
                        if digest_tree(out) != expected:
                            raise SystemExit(f"{tool}: output of {lzh.name} differs from the corpus")
                        walls[tool].append(seconds)
                        rss[tool].append(kib)
                log(f"{archive_set} {method}: " + ", ".join(
                    f"{tool} {statistics.median(walls[tool]):.3f} s" for tool in tools))
                rows.append((archive_set, method, lzh.stat().st_size,
                             {t: statistics.median(walls[t]) for t in tools},
                             {t: max(rss[t]) for t in tools}))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    report(rows, tools, args, corpus_bytes)
    return 0 if all(target_met(row, tools)[0] for row in rows if row[1] in ("lh5", "lh7")) else 1


def target_met(row, tools):
    """Wall time at most 1/1.5 of the fastest peer's and peak RSS below the smallest peer's."""
    _, _, _, wall, rss = row
    peers = [t for t in tools if t != "quorvane"]
    if not peers:
        return True, True
    fast = wall["quorvane"] * 1.5 <= min(wall[p] for p in peers)
    small = rss["quorvane"] < min(rss[p] for p in peers)
    return fast and small, (fast, small)


def report(rows, tools, args, corpus_bytes):
    peers = [t for t in tools if t != "quorvane"]
    print(f"Corpus: {corpus_bytes / 1e6:.1f} MB ({args.size} MiB, seed {args.seed}); "
          f"median of {args.runs} runs; ratio = peer's median / quorvane's (above 1: quorvane "
          f"is faster); peak RSS in MiB (GNU time %M).\n")
    header = ["set", "method", "archive MB", "quorvane s"]
    for peer in peers:
        header += [f"{peer} s", f"{peer} ratio"]
    header += ["RSS " + t for t in tools] + ["target"]
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for row in rows:
        archive_set, method, size, wall, rss = row
        cells = [archive_set, f"-{method}-", f"{size / 1e6:.1f}", f"{wall['quorvane']:.3f}"]
        for peer in peers:
            cells += [f"{wall[peer]:.3f}", f"{wall[peer] / wall['quorvane']:.2f}"]
        cells += [f"{rss[t] / 1024:.1f}" for t in tools]
        _, (fast, small) = target_met(row, tools)
        cells.append(("met" if fast and small else
                      "slower" if small else "larger" if fast else "slower, larger")
                     if method in ("lh5", "lh7") else "-")
        print("| " + " | ".join(cells) + " |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", type=int, default=62, help="corpus size in MiB (default 62)")
    parser.add_argument("--seed", type=int, default=1, help="corpus seed (default 1)")
    parser.add_argument("--runs", type=int, default=5, help="runs per tool (default 5)")
    parser.add_argument("--methods", nargs="+", default=list(METHODS), choices=METHODS)
    parser.add_argument("--sets", nargs="+", default=["jlha", "builder"],
                        choices=["jlha", "builder"], help="who compresses the archives")
    parser.add_argument("--build", default=str(REPO / "build" / "release"),
                        help="build directory with quorvane and tools/imagebuilder/quorvane-build")
    parser.add_argument("--work", default=str(REPO / "build" / "bench-data"),
                        help="where corpus and archives are kept between runs")
    default_scratch = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    parser.add_argument("--scratch", default=default_scratch,
                        help="where the tools extract (default: /dev/shm when writable, so that "
                             "disk write-back does not blur the times)")
    sys.exit(bench(parser.parse_args()))


if __name__ == "__main__":
    main()
