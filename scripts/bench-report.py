#!/usr/bin/env python3
"""Runs the benchmark executables given and prints, for each benchmark family, the time of every
variant as a ratio to the family's comparison point (the variant whose name contains "baseline"),
one column per comparison point when a family has several.
A family is the benchmark name up to its first '_'. Times are CPU times, except for benchmarks that
ask for wall-clock time (UseRealTime, a name ending in "/real_time"): work that waits on the disk
is measured by the time it takes, not by the processor time it uses."""
import json
import subprocess
import sys


def measured(r):
    return r["real_time"] if r["name"].endswith("/real_time") else r["cpu_time"]


failed = False
for exe in sys.argv[1:]:
    run = subprocess.run([exe, "--benchmark_format=json"], capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stderr, file=sys.stderr)
        failed = True
        continue
    results = json.loads(run.stdout)["benchmarks"]
    families = {}
    for r in results:
        family = r["name"].split("_", 1)[0]
        families.setdefault(family, []).append(r)
    for family, rows in families.items():
        # One ratio column per comparison point, in the order the family lists them.
        bases = [r for r in rows if "baseline" in r["name"]]
        for r in rows:
            t = measured(r)
            ratio = " ".join(f"{t / measured(b):>7.2f}x" for b in bases) if bases else "-"
            print(f"{r['name']:<60} {t:12.1f} {r['time_unit']:<3} {ratio:>8}")
sys.exit(1 if failed else 0)
