#!/usr/bin/env python3
"""Runs one command as a user would and prints what the whole process cost.

Usage: measure.py LABEL FILES -- COMMAND...

Prints one line: wall time, files per second, peak resident memory and the bytes the
process (and any child it waited for) read and wrote through system calls, per file.
The byte counts come from this process's own /proc/self/io: the kernel adds a reaped
child's counts to its parent's.
"""
import os
import resource
import subprocess
import sys
import tempfile
import time


def io_counts():
    counts = {}
    with open("/proc/self/io") as f:
        for line in f:
            key, value = line.split(":")
            counts[key.strip()] = int(value)
    return counts


def main():
    if len(sys.argv) < 5 or sys.argv[3] != "--":
        print(__doc__, file=sys.stderr)
        return 2
    label, files, command = sys.argv[1], int(sys.argv[2]), sys.argv[4:]
    # A child forked from this interpreter has the interpreter's pages (about 14 MiB)
    # counted in its peak even after the exec, so that every command seemed to need
    # them; GNU time forks from a small process and reports the command's own peak.
    peak = None
    if os.access("/usr/bin/time", os.X_OK):
        peak = tempfile.NamedTemporaryFile(prefix="measure-", suffix=".peak")
        command = ["/usr/bin/time", "-f", "%M", "-o", peak.name, *command]
    before = io_counts()
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    err = child.stderr.read().decode("utf-8", "replace")
    after = io_counts()
    read = after["rchar"] - before["rchar"]
    written = after["wchar"] - before["wchar"]
    peak_kib = usage.ru_maxrss
    if peak is not None:
        words = open(peak.name).read().split()
        if words and words[-1].isdigit():
            peak_kib = int(words[-1])
    per = max(files, 1)
    print(f"{label:<44} {wall:8.2f} s {files / wall if wall > 0 else 0:9.0f} files/s "
          f"{peak_kib / 1024:7.1f} MiB peak  read {read / per / 1024:8.1f} KiB/file  "
          f"written {written / per / 1024:8.1f} KiB/file  exit {child.returncode}")
    if child.returncode not in (0, 1):
        sys.stderr.write(err[-2000:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
