#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs one command and prints what it cost: wall seconds, peak resident memory of its largest
process (KiB), and the bytes it wrote from /proc/PID/io (write() calls, and the bytes that went
to the storage layer, less those cancelled because their file was deleted first).
    measure.py COMMAND [ARG...]    -> "wall=S rss_kib=N wchar=B write_bytes=B"
The command's own output goes to this script's stdout and stderr."""
import os
import subprocess
import sys
import time


def io_counters():
    # A reaped child's counters are added to its parent's, so ours after the wait are the
    # command's plus this script's own small share, which the difference removes.
    values = {}
    with open("/proc/self/io") as f:
        for line in f:
            key, value = line.split(":")
            values[key] = int(value)
    return values


before = io_counters()
start = time.monotonic()
child = subprocess.Popen(sys.argv[1:])
_, status, usage = os.wait4(child.pid, 0)
wall = time.monotonic() - start
after = io_counters()
written = after["write_bytes"] - before["write_bytes"]
cancelled = after["cancelled_write_bytes"] - before["cancelled_write_bytes"]
print(f"wall={wall:.3f} rss_kib={usage.ru_maxrss} wchar={after['wchar'] - before['wchar']} "
      f"write_bytes={written - cancelled}", file=sys.stderr)
sys.exit(os.waitstatus_to_exitcode(status))
