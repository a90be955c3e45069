#!/usr/bin/env python3
"""The graphical display's cost: the benchmark corpus (bench/corpus.py) extracted from one
builder image (-lh5-) with

    quorvane --ui script IMAGE -n
    quorvane --ui gui    IMAGE -n      (under Xvfb, started here on a free display)

run by run in alternating order, each into a fresh directory, the output compared with the
corpus. -n starts the extraction 700 ms after the dialog opens: on the script display's virtual
clock that wait takes no time, on the graphical display it is real, so the report gives the
graphical display's median both as measured and less those 700 ms (the extraction itself, plus
opening the display, its font and its windows).

    python3 bench/gui_bench.py [--runs 7] [--size 62] [--build build/release]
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
from extract_bench import digest_tree  # noqa: E402

AUTO_START_SECONDS = 0.7


def free_display():
    number = 90
    while Path(f"/tmp/.X{number}-lock").exists() or Path(f"/tmp/.X11-unix/X{number}").exists():
        number += 1
    return f":{number}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--size", type=int, default=62, help="corpus size in MiB")
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--work", default="build/bench-gui")
    args = parser.parse_args()
    build = Path(args.build).resolve()
    quorvane = build / "quorvane"
    builder = build / "tools" / "imagebuilder" / "quorvane-build"
    work = Path(args.work).resolve()
    corpus_dir = work / "corpus"
    image = work / "corpus-lh5.exe"
    if not image.exists():
        shutil.rmtree(work, ignore_errors=True)
        work.mkdir(parents=True)
        corpus.write(corpus_dir, args.size << 20, 1)
        subprocess.run([str(builder), "-q", "--method", "lh5", "-C", str(corpus_dir), ".",
                        "-o", str(image)], check=True)
    expected = digest_tree(corpus_dir)

    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    scratch = Path(tempfile.mkdtemp(prefix="quorvane-gui-bench-"))
    walls = {"script": [], "gui": []}
    try:
        for run in range(args.runs):
            order = ("script", "gui") if run % 2 == 0 else ("gui", "script")
            for ui in order:
                out = scratch / "out"
                shutil.rmtree(out, ignore_errors=True)
                shutil.rmtree(scratch / "drive_c", ignore_errors=True)
                out.mkdir()
                env = dict(os.environ, DISPLAY=display)
                command = [str(quorvane), "--ui", ui, "--machine", str(scratch / "drive_c"), "-C",
                           str(out), str(image), "-n"]
                start = time.perf_counter()
                result = subprocess.run(command, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
                seconds = time.perf_counter() - start
                if result.returncode != 1:
                    raise SystemExit(f"{ui}: exit code {result.returncode}\n"
                                     + result.stderr.decode(errors="replace"))
                if digest_tree(out) != expected:
                    raise SystemExit(f"{ui}: output differs from the corpus")
                walls[ui].append(seconds)
    finally:
        xvfb.terminate()
        shutil.rmtree(scratch, ignore_errors=True)
    script = statistics.median(walls["script"])
    gui = statistics.median(walls["gui"])
    gui_less_wait = gui - AUTO_START_SECONDS
    print("| display | median s | ratio to script |")
    print("|---|---|---|")
    print(f"| script | {script:.3f} | 1.00 |")
    print(f"| gui, as measured | {gui:.3f} | {gui / script:.2f} |")
    print(f"| gui, less the 700 ms auto-start wait | {gui_less_wait:.3f} | {gui_less_wait / script:.2f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
