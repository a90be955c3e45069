#!/usr/bin/env python3
"""Batch mode: test speed against Debian's LZH testers, and --jobs against one process per image.

1. quorvane --test IMAGE against `lhasa t` and `7zz t` on the same archive: the corpus
   (bench/corpus.py) compressed by jlha (`jlha c0o5`, level-0 headers, -lh5-) and wrapped into an
   image (bench/image.py). Runs alternate between the tools; medians and the ratio of each
   peer's median to ours (above 1: we are faster).
2. quorvane -t|-x --jobs 8 over many small images against the same number of sequential runs
   of quorvane with one image each, started one after another as a shell loop would.

Prints Markdown tables. Data is kept under --work and reused while size and seed match.
"""

import argparse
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


def log(text):
    print(text, file=sys.stderr, flush=True)


def run_checked(command, cwd=None, codes=(0,)):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode not in codes:
        shown = " ".join(map(str, command[:6])) + (" ..." if len(command) > 6 else "")
        raise SystemExit(f"failed ({result.returncode}): {shown}\n"
                         + result.stderr.decode(errors="replace"))


def timed(command, cwd=None):
    start = time.perf_counter()
    run_checked(command, cwd)
    return time.perf_counter() - start


def prepare_large(work, size_mib, seed, builder):
    """The corpus as a jlha archive and as an image of it."""
    stamp = f"size={size_mib}MiB seed={seed}\n"
    corpus_dir = work / "corpus"
    lzh = work / "corpus-lh5.lzh"
    exe = work / "corpus-lh5.exe"
    stamp_file = work / "stamp"
    if not stamp_file.exists() or stamp_file.read_text() != stamp:
        shutil.rmtree(work, ignore_errors=True)
        work.mkdir(parents=True)
        log(f"making the corpus ({size_mib} MiB)")
        corpus.write(corpus_dir, size_mib << 20, seed)
        top = sorted(p.name for p in corpus_dir.iterdir())
        log("compressing with jlha c0o5")
        run_checked(["jlha", "c0o5", str(lzh)] + top, cwd=corpus_dir)
        image.wrap(builder, lzh, exe)
        stamp_file.write_text(stamp)
    return lzh, exe


def prepare_small(work, count, builder):
    """count small images of a few files each (about 40 KiB of content)."""
    folder = work / f"small-{count}"
    if folder.exists() and len(list(folder.glob("*.exe"))) == count:
        return sorted(folder.glob("*.exe"))
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    content = work / "small-content"
    shutil.rmtree(content, ignore_errors=True)
    corpus.write(content, 40 << 10, 7)
    log(f"writing {count} small images")
    for index in range(count):
        run_checked([str(builder), "-q", "-C", str(content), ".",
                     "-o", str(folder / f"img{index:04d}.exe")])
    return sorted(folder.glob("*.exe"))


def test_speed(args, quorvane, lzh, exe):
    tools = {
        "quorvane -t": [str(quorvane), "-t", "-q", str(exe)],
        "lhasa t": ["lhasa", "tq", str(lzh)],
        "7zz t": ["7zz", "t", "-bso0", "-bsp0", str(lzh)],
    }
    tools = {name: command for name, command in tools.items() if shutil.which(command[0])}
    walls = {name: [] for name in tools}
    for _ in range(args.runs):
        for name, command in tools.items():
            walls[name].append(timed(command))
    ours = statistics.median(walls["quorvane -t"])
    print(f"\nTest of one image ({lzh.stat().st_size / 2**20:.1f} MiB archive, "
          f"{args.size} MiB of files, median of {args.runs}):\n")
    print("| tool | median s | peer / quorvane |")
    print("|---|---|---|")
    for name in tools:
        median = statistics.median(walls[name])
        print(f"| {name} | {median:.3f} | {median / ours:.2f} |")


def jobs_speed(args, quorvane, images):
    scratch = Path(tempfile.mkdtemp(prefix="quorvane-batch-bench-"))
    try:
        rows = []
        for mode in ("-t", "-x"):
            sequential = []
            parallel = []
            for run in range(args.runs):
                out = scratch / f"seq{mode}{run}"
                start = time.perf_counter()
                for index, path in enumerate(images):
                    command = [str(quorvane), mode, "-q"]
                    if mode == "-x":
                        command += ["-o", str(out / f"{index}"), "--machine", str(scratch / "c")]
                    run_checked(command + [str(path)])
                sequential.append(time.perf_counter() - start)
                command = [str(quorvane), mode, "-q", "--jobs", str(args.jobs)]
                if mode == "-x":
                    command += ["-o", str(scratch / f"par{mode}{run}"), "--machine",
                                str(scratch / "c")]
                parallel.append(timed(command + [str(p) for p in images]))
                shutil.rmtree(out, ignore_errors=True)
                shutil.rmtree(scratch / f"par{mode}{run}", ignore_errors=True)
            rows.append((mode, statistics.median(sequential), statistics.median(parallel)))
        print(f"\n{len(images)} small images, --jobs {args.jobs} against {len(images)} "
              f"sequential runs (median of {args.runs}, {os.cpu_count()} cores):\n")
        print("| mode | sequential s | --jobs s | speed-up |")
        print("|---|---|---|---|")
        for mode, seq, par in rows:
            print(f"| {mode} | {seq:.2f} | {par:.2f} | {seq / par:.2f} |")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", type=int, default=62, help="corpus size in MiB (default 62)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--runs", type=int, default=5, help="runs per tool (default 5)")
    parser.add_argument("--images", type=int, default=200, help="small images (default 200)")
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--build", default=str(REPO / "build" / "release"))
    parser.add_argument("--work", default=str(REPO / "build" / "bench-batch"))
    parser.add_argument("--skip-test", action="store_true", help="only the --jobs comparison")
    args = parser.parse_args()
    build = Path(args.build).resolve()
    quorvane = build / "quorvane"
    builder = build / "tools" / "imagebuilder" / "quorvane-build"
    for program in (quorvane, builder):
        if not program.exists():
            raise SystemExit(f"missing {program}: build first (scripts/build release)")
    work = Path(args.work).resolve()
    if not args.skip_test:
        lzh, exe = prepare_large(work / "large", args.size, args.seed, builder)
        test_speed(args, quorvane, lzh, exe)
    jobs_speed(args, quorvane, prepare_small(work, args.images, builder))


if __name__ == "__main__":
    main()
