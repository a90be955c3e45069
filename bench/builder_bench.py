#!/usr/bin/env python3
"""The image builder against jlha: time, peak memory and archive size.

Two inputs: the benchmark corpus (bench/corpus.py, the same files the extraction benchmark
uses) and one large text file of the corpus's text kind. Each is packed into a plain level-0
archive by

    jlha c0o5 / c0o7                         (one thread)
    quorvane-build --lzh-only --method lhN   with -j 1 on one core, and with -j N on N cores

each run pinned to its cores with taskset, jlha on the same cores, runs alternating. Prints the
medians, the ratios against jlha measured in the same run (ours / jlha: below 1 we are faster or
smaller) and the peak resident memory of each process (GNU time, %M), as a Markdown table.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import corpus  # noqa: E402

REPO = Path(__file__).resolve().parent.parent


def log(text):
    print(text, file=sys.stderr, flush=True)


def prepare(work, size_mib, text_mib, seed):
    """The corpus directory and the large text file under work (kept while size and seed match)."""
    stamp = f"size={size_mib}MiB text={text_mib}MiB seed={seed}\n"
    stamp_file = work / "builder.stamp"
    corpus_dir = work / "corpus"
    text_dir = work / "text"
    if not stamp_file.exists() or stamp_file.read_text() != stamp:
        log(f"making the corpus ({size_mib} MiB) and the text file ({text_mib} MiB)")
        subprocess.run(["rm", "-rf", str(corpus_dir), str(text_dir)], check=True)
        corpus.write(corpus_dir, size_mib << 20, seed)
        text_dir.mkdir(parents=True)
        rng = corpus.random.Random(seed)
        (text_dir / "BIG.TXT").write_bytes(
            corpus._text(rng, text_mib << 20, corpus._vocabulary(rng)))
        stamp_file.write_text(stamp)
    return corpus_dir, text_dir


def measure(command, cwd, output):
    """Wall seconds and peak RSS in MiB of one run."""
    if output.exists():
        output.unlink()
    with tempfile.NamedTemporaryFile("r") as rss:
        start = time.monotonic()
        result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss.name] + command, cwd=cwd,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        seconds = time.monotonic() - start
        if result.returncode != 0:
            raise SystemExit(f"failed ({result.returncode}): {' '.join(command)}\n"
                             + result.stderr.decode(errors="replace"))
        kib = int(rss.read().split()[-1])
    return seconds, kib / 1024


def cpu_list(cores):
    available = sorted(os.sched_getaffinity(0))
    if cores > len(available):
        raise SystemExit(f"--cores {cores}: only {len(available)} cores available")
    return ",".join(map(str, available[:cores]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", type=int, default=62, help="corpus size in MiB (default 62)")
    parser.add_argument("--text", type=int, default=50, help="text file size in MiB (default 50)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--runs", type=int, default=3, help="runs per tool (default 3)")
    parser.add_argument("--methods", nargs="+", default=["lh5", "lh7"],
                        choices=["lh5", "lh6", "lh7"])
    parser.add_argument("--cores", nargs="+", type=int, default=[1, 4],
                        help="core counts to run the builder on (default 1 4)")
    parser.add_argument("--builder", default=str(REPO / "build/release/tools/imagebuilder/"
                                                 "quorvane-build"))
    parser.add_argument("--no-jobs", action="store_true",
                        help="give the builder no -j (for a build from before the option)")
    parser.add_argument("--work", default=str(REPO / "build" / "bench-data"))
    args = parser.parse_args()

    work = Path(args.work).resolve()
    work.mkdir(parents=True, exist_ok=True)
    corpus_dir, text_dir = prepare(work, args.size, args.text, args.seed)
    builder = str(Path(args.builder).resolve())
    out_j = work / "builder-jlha.lzh"
    out_q = work / "builder-ours.lzh"

    print("| input | method | cores | jlha s | ours s | time ours / jlha | jlha bytes | ours bytes "
          "| size ours / jlha | RSS jlha MiB | RSS ours MiB |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for label, directory in (("corpus", corpus_dir), ("text", text_dir)):
        top = sorted(p.name for p in directory.iterdir())
        for method in args.methods:
            for cores in args.cores:
                pin = ["taskset", "-c", cpu_list(cores)]
                jlha = pin + ["jlha", "c0o" + method[-1], str(out_j)] + top
                jobs = [] if args.no_jobs else ["-j", str(cores)]
                ours = pin + [builder, "-q", "--lzh-only", "--method", method] + jobs + [
                    "-o", str(out_q)] + top
                times = {"jlha": [], "ours": []}
                rss = {"jlha": 0.0, "ours": 0.0}
                for run in range(args.runs):
                    order = (("jlha", jlha, out_j), ("ours", ours, out_q))
                    for name, command, output in order if run % 2 == 0 else reversed(order):
                        seconds, mib = measure(command, directory, output)
                        times[name].append(seconds)
                        rss[name] = max(rss[name], mib)
                tj = statistics.median(times["jlha"])
                tq = statistics.median(times["ours"])
                sj = out_j.stat().st_size
                sq = out_q.stat().st_size
                print(f"| {label} | -{method}- | {cores} | {tj:.2f} | {tq:.2f} | {tq / tj:.2f} "
                      f"| {sj:,} | {sq:,} | {sq / sj:.4f} | {rss['jlha']:.1f} | {rss['ours']:.1f} |",
                      flush=True)


if __name__ == "__main__":
    main()
