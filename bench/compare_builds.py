#!/usr/bin/env python3
"""Before and after: two quorvane programs extracting the same images, alternating run by run.

    bench/compare_builds.py BEFORE AFTER IMAGE... [--runs N]

Prints each image's median wall time for both programs and the ratio before/after (above 1:
AFTER is faster). Each run extracts into a fresh directory; the two outputs are compared with
each other so that a faster program that extracts something else is noticed.
"""

import argparse
import hashlib
import os
import shutil
import statistics
import subprocess
import tempfile
import time
from pathlib import Path


def digest_tree(root):
    digests = {}
    for directory, _, names in os.walk(root):
        for name in names:
            path = Path(directory) / name
            digests[str(path.relative_to(root))] = hashlib.sha256(path.read_bytes()).digest()
    return digests


def run(program, image, scratch):
    out = scratch / "out"
    shutil.rmtree(out, ignore_errors=True)
    shutil.rmtree(scratch / "drive_c", ignore_errors=True)
    out.mkdir()
    command = [str(program), "--ui", "script", "--machine", str(scratch / "drive_c"), "-C",
               str(out), str(image), "-n"]
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if result.returncode not in (0, 1):
        raise SystemExit(f"{program} failed on {image}: {result.stderr.decode(errors='replace')}")
    return seconds, digest_tree(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("images", nargs="+")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    base = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    scratch = Path(tempfile.mkdtemp(prefix="quorvane-compare-", dir=base))
    try:
        for image in args.images:
            times = {"before": [], "after": []}
            outputs = {}
            for index in range(args.runs):
                order = ("before", "after") if index % 2 == 0 else ("after", "before")
                for which in order:
                    seconds, digests = run(getattr(args, which), image, scratch)
                    times[which].append(seconds)
                    outputs[which] = digests
            if outputs["before"] != outputs["after"]:
                raise SystemExit(f"{image}: the two programs extract different files")
            before = statistics.median(times["before"])
            after = statistics.median(times["after"])
            print(f"{Path(image).name}: before {before:.3f} s, after {after:.3f} s, "
                  f"ratio {before / after:.2f}", flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
