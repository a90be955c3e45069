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

With --phases each run also writes its transcript to a pipe read here (`--transcript -`; the
program flushes every line), and the time each line arrives splits the run: start-up (until the
main dialog is shown), the extract pass (from its first progress text to the dialog's end) and
what follows. CPU time (user + system) is given for the whole process.

    python3 bench/gui_bench.py [--runs 7] [--size 62] [--build build/release] [--phases]
"""

import argparse
import json
import os
import pty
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


def run_once(command, env, phases):
    """Runs the program; returns its exit code, stderr, wall and CPU seconds, and with phases the
    seconds after the start at which the dialog was shown, the pass began and the dialog ended."""
    # Standard input is a terminal, as for a person who starts it from a shell: without one, the
    # graphical display ends the run with a summary box that waits for OK.
    controller, terminal = pty.openpty()
    start = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdin=terminal,
                               stdout=subprocess.PIPE if phases else subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    os.close(terminal)
    marks = {}
    if phases:
        for line in process.stdout:
            now = time.perf_counter() - start
            event = json.loads(line)["event"]
            if event == "dialog" and "dialog" not in marks:
                marks["dialog"] = now
            elif event == "text" and "pass" not in marks:
                marks["pass"] = now
            elif event == "end" and "end" not in marks:
                marks["end"] = now
    stderr = process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    os.close(controller)
    return process.returncode, stderr, seconds, usage.ru_utime + usage.ru_stime, marks


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--size", type=int, default=62, help="corpus size in MiB")
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--work", default="build/bench-gui")
    parser.add_argument("--phases", action="store_true",
                        help="also time start-up and the extract pass from the transcript")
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
    cpus = {"script": [], "gui": []}
    marks = {"script": [], "gui": []}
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
                if args.phases:
                    command[1:1] = ["--transcript", "-"]
                code, stderr, seconds, cpu, run_marks = run_once(command, env, args.phases)
                if code != 1:
                    raise SystemExit(f"{ui}: exit code {code}\n" + stderr.decode(errors="replace"))
                if digest_tree(out) != expected:
                    raise SystemExit(f"{ui}: output differs from the corpus")
                if args.phases and len(run_marks) != 3:
                    raise SystemExit(f"{ui}: the transcript lacks the dialog, its progress or its end")
                walls[ui].append(seconds)
                cpus[ui].append(cpu)
                marks[ui].append(run_marks)
    finally:
        xvfb.terminate()
        shutil.rmtree(scratch, ignore_errors=True)
    script = statistics.median(walls["script"])
    gui = statistics.median(walls["gui"])
    gui_less_wait = gui - AUTO_START_SECONDS
    script_cpu = statistics.median(cpus["script"])
    gui_cpu = statistics.median(cpus["gui"])
    print("| display | median s | ratio to script | CPU s | CPU ratio |")
    print("|---|---|---|---|---|")
    print(f"| script | {script:.3f} | 1.00 | {script_cpu:.3f} | 1.00 |")
    print(f"| gui, as measured | {gui:.3f} | {gui / script:.2f} | {gui_cpu:.3f} | "
          f"{gui_cpu / script_cpu:.2f} |")
    print(f"| gui, less the 700 ms auto-start wait | {gui_less_wait:.3f} | "
          f"{gui_less_wait / script:.2f} | | |")
    if args.phases:
        print()
        print("| display | start-up ms (to the dialog) | extract pass ms | ratio to script |")
        print("|---|---|---|---|")
        passes = {}
        for ui in ("script", "gui"):
            startup = statistics.median(m["dialog"] for m in marks[ui]) * 1000
            passes[ui] = statistics.median(m["end"] - m["pass"] for m in marks[ui]) * 1000
            print(f"| {ui} | {startup:.1f} | {passes[ui]:.1f} | "
                  f"{passes[ui] / passes['script']:.2f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
