#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs one command and prints what it cost: wall seconds, peak resident memory of its largest
process (KiB), the bytes it wrote from /proc/PID/io (write() calls, and the bytes that went to
the storage layer, less those cancelled because their file was deleted first), the longest
stretch and the total time in which its processes kept fewer than two cores busy, and, with
--disk DIR, the bytes the disk holding DIR took in (dirty pages flushed before and after).
    measure.py [--disk DIR] COMMAND [ARG...]
        -> "wall=S rss_kib=N wchar=B write_bytes=B low_cpu_longest=S low_cpu_total=S
            [disk_bytes=B]"
The command's own output goes to this script's stdout and stderr."""
import os
import subprocess
import sys
import threading
import time

SAMPLE_SECONDS = 0.05
TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def io_counters():
    # A reaped child's counters are added to its parent's, so ours after the wait are the
    # command's plus this script's own small share, which the difference removes.
    values = {}
    with open("/proc/self/io") as f:
        for line in f:
            key, value = line.split(":")
            values[key] = int(value)
    return values


def tree_cpu_ticks(root):
    """CPU ticks of root and its living descendants: each one's own (its finished threads
    included) and those of the children it has reaped."""
    children, ticks = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        pid = int(entry)
        children.setdefault(int(fields[1]), []).append(pid)
        ticks[pid] = int(fields[11]) + int(fields[12]) + int(fields[13]) + int(fields[14])
    total, waiting = 0, [root]
    while waiting:
        pid = waiting.pop()
        total += ticks.get(pid, 0)
        waiting.extend(children.get(pid, []))
    return total


class CpuSampler(threading.Thread):
    """Samples the command's CPU time; an interval whose busy cores stay under two counts as
    a low stretch, and adjacent low intervals make one stretch."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.done = pid, threading.Event()
        self.longest = self.total = 0.0

    def run(self):
        last_time, last_ticks, stretch = time.monotonic(), tree_cpu_ticks(self.pid), 0.0
        while not self.done.wait(SAMPLE_SECONDS):
            now, ticks = time.monotonic(), tree_cpu_ticks(self.pid)
            interval = now - last_time
            # A child reaped by a process outside the tree takes its ticks along: unknown.
            busy = max(ticks - last_ticks, 0) / TICKS_PER_SECOND / interval
            if busy < 2 and ticks >= last_ticks:
                stretch += interval
                self.total += interval
                self.longest = max(self.longest, stretch)
            else:
                stretch = 0.0
            last_time, last_ticks = now, ticks


def sectors_written(folder):
    """Sectors of 512 bytes written to the whole disk that holds folder, from /proc/diskstats."""
    device = os.stat(folder).st_dev
    name = os.path.basename(os.path.realpath(f"/sys/dev/block/{os.major(device)}:{os.minor(device)}"))
    if os.path.exists(f"/sys/class/block/{name}/partition"):
        name = os.path.basename(os.path.dirname(os.path.realpath(f"/sys/class/block/{name}")))
    with open("/proc/diskstats") as f:
        for line in f:
            fields = line.split()
            if fields[2] == name:
                return int(fields[9])
    raise SystemExit(f"measure.py: no disk statistics for {folder} ({name})")


arguments = sys.argv[1:]
disk_folder = None
if arguments[:1] == ["--disk"]:
    disk_folder, arguments = arguments[1], arguments[2:]
if disk_folder:
    os.sync()
    disk_before = sectors_written(disk_folder)
before = io_counters()
start = time.monotonic()
child = subprocess.Popen(arguments)
sampler = CpuSampler(child.pid)
sampler.start()
_, status, usage = os.wait4(child.pid, 0)
wall = time.monotonic() - start
sampler.done.set()
sampler.join()
after = io_counters()
written = after["write_bytes"] - before["write_bytes"]
cancelled = after["cancelled_write_bytes"] - before["cancelled_write_bytes"]
line = (f"wall={wall:.3f} rss_kib={usage.ru_maxrss} wchar={after['wchar'] - before['wchar']} "
        f"write_bytes={written - cancelled} low_cpu_longest={sampler.longest:.3f} "
        f"low_cpu_total={sampler.total:.3f}")
if disk_folder:
    os.sync()
    line += f" disk_bytes={(sectors_written(disk_folder) - disk_before) * 512}"
print(line, file=sys.stderr)
sys.exit(os.waitstatus_to_exitcode(status))
