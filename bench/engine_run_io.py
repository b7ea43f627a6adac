#!/usr/bin/env python3
# Stands in for vorn.exe in the scaling benchmark's untimed run: runs the real
# engine (VORN_REAL_ENGINE) with the same arguments and, before reaping it,
# reads its /proc/<pid>/io, then appends one line to VORN_ENGINE_RUNS_LOG:
# the script, wall, user and system time, peak resident set, and the bytes it
# wrote through the page cache (write_bytes: pages it dirtied; cancelled: of
# those, the ones removed before they reached disk).
import os
import sys
import time

engine = os.environ["VORN_REAL_ENGINE"]
start = time.monotonic()
pid = os.posix_spawn(engine, [engine] + sys.argv[1:], os.environ)
os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT)
with open(f"/proc/{pid}/io") as f:
    io = dict(line.split(": ") for line in f.read().splitlines())
_, status, usage = os.wait4(pid, 0)
with open(os.environ["VORN_ENGINE_RUNS_LOG"], "a") as log:
    log.write(
        "    %-12s %7.3f s  user %6.2f s  sys %6.2f s  peak %4d MB  wrote %6d MB (%d MB cancelled)\n"
        % (
            sys.argv[1] if len(sys.argv) > 1 else "-",
            time.monotonic() - start,
            usage.ru_utime,
            usage.ru_stime,
            usage.ru_maxrss >> 10,
            int(io["write_bytes"]) >> 20,
            int(io["cancelled_write_bytes"]) >> 20,
        )
    )
sys.exit(os.waitstatus_to_exitcode(status))
