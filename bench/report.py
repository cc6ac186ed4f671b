#!/usr/bin/env python3
"""Turns bench/run.sh's rounds.tsv into the Markdown summary.

Round 0 is the warm-up pass: it is checked for failures but never timed.
"""
import argparse
import csv
import statistics
import sys

WORKLOADS = {
    "photos": "photos fit 1920x1080 → JPEG 85",
    "avif": "photos fit 1920x1080 → AVIF 85",
    "small": "small JPEGs fit 230x130 → JPEG 85",
    "webp": "PNG fit 1920x1080 → WebP 85",
    "pad": "photos pad 1080x1080 → PNG",
    "modern": "photos fit 1920x1080 → JPEG, AVIF, JPEG XL 85",
    "memory-jpeg": "one huge JPEG, fit 1920x1080 → JPEG 85",
    "memory-png": "one large PNG, fit 1920x1080 → PNG",
}
TOOLS = {
    "tolvane": "tolvane-batch",
    "tolvane-1lane": "tolvane-batch --jobs 1",
    "tolvane-1lane-1thread": "tolvane-batch --jobs 1 --threads 1",
    "vipsthumbnail": "vipsthumbnail",
    "mogrify": "mogrify",
    "vips": "vips thumbnail + gravity",
    "avif": "tolvane-batch --format avif",
    "jxl": "tolvane-batch --format jxl",
    "sharp": "sharp (Promise.all)",
    "sharp-tuned": "sharp tuned (concurrency 1, pool = cores)",
    "sharp-exact": "sharp, fastShrinkOnLoad off",
    "before": "tolvane-batch before",
    "tolvane-npm": "tolvane-batch, npm libvips",
}
# The builds of tolvane-batch, whose distance from the limit is shown.
TOLVANE_BUILDS = ("tolvane", "before", "tolvane-npm")
SHARP_WAYS = ("sharp", "sharp-tuned", "sharp-exact")
# Ceilings from the performance issues, for the full-size inputs: (what, limit).
MEMORY_LIMIT_MIB = {"photos": 400, "memory-jpeg": 250, "memory-png": 150}
SHARP_GOAL = 0.9
RATIO_LIMIT = {("photos", "vipsthumbnail"): 0.75, ("photos", "mogrify"): 0.25}
LANE_SPEEDUP = 1.6
# The slowest a written-only format may be against JPEG on the same run: (workload, tool): limit.
FORMAT_SLOWDOWN = {("modern", "avif"): 3.0}


def load(path):
    runs = {}  # (workload, tool) -> list of rows, in file order
    with open(path, newline="") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            runs.setdefault((row["workload"], row["tool"]), []).append(row)
    return runs


def summarise(rows):
    timed = [r for r in rows if r["round"] != "0"]
    failed = [r for r in rows if r["status"] != "ok"]
    secs = [float(r["seconds"]) for r in timed]
    # Older result files have no CPU times nor file counts.
    cpu = [float(r["cpu_seconds"]) for r in timed if r.get("cpu_seconds")]
    files = [int(r["files"]) for r in timed if r.get("files")]
    return {
        "median": statistics.median(secs) if secs else None,
        "cpu": statistics.median(cpu) if cpu else None,
        "files": files[-1] if files else None,
        "all": secs,
        "peak_mib": max(int(r["max_rss_kb"]) for r in timed) / 1024 if timed else None,
        "failed": failed,
        # Older result files have no sizes.
        "bytes": int(timed[-1].get("bytes") or 0) if timed else 0,
    }


def fmt_s(v):
    return "—" if v is None else f"{v:.2f}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tsv")
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--cores", type=int, default=None,
                    help="the cores the tools ran on, for the distance from the limit")
    args = ap.parse_args()
    runs = load(args.tsv)
    stats = {key: summarise(rows) for key, rows in runs.items()}
    workloads = list(dict.fromkeys(w for w, _ in runs))
    failures = []

    # The limit is the run's CPU time spread evenly over every core: wall time ÷ (CPU ÷ cores) is
    # 1 when every core was busy all along, and the number of cores when one was.
    def distance(s):
        if not args.cores or not s["median"] or not s["cpu"]:
            return "—"
        return f"{s['median'] / (s['cpu'] / args.cores):.1f}"

    print(f"Wall and CPU (user + system) seconds, medians; distance from the limit = wall ÷ "
          f"(CPU ÷ {args.cores or '?'} cores), for tolvane-batch.")
    print()
    print("| Workload | Tool | Median s | CPU s | Rounds s | Peak MiB | Output bytes "
          "| tolvane / tool | / fastest | from the limit |")
    print("| --- | --- | ---: | ---: | --- | ---: | ---: | ---: | ---: | ---: |")
    for w in workloads:
        if w.startswith("memory-"):
            continue
        base = stats.get((w, "tolvane"))
        peers = [s for (w2, _), s in stats.items() if w2 == w and s["median"] and not s["failed"]]
        fastest = min((s["median"] for s in peers), default=None)
        for (w2, tool), s in stats.items():
            if w2 != w:
                continue
            ratio = "—"
            if tool != "tolvane" and base and base["median"] and s["median"]:
                ratio = f"{base['median'] / s['median']:.2f}"
            to_fastest = f"{s['median'] / fastest:.2f}" if fastest and s["median"] else "—"
            flag = " (FAILED)" if s["failed"] else ""
            limit = distance(s) if tool in TOLVANE_BUILDS or tool.startswith("tolvane-") else ""
            print(
                f"| {WORKLOADS.get(w, w)} | {TOOLS.get(tool, tool)}{flag} | {fmt_s(s['median'])} "
                f"| {fmt_s(s['cpu'])} | {' '.join(f'{x:.2f}' for x in s['all'])} "
                f"| {s['peak_mib']:.0f} | {s['bytes']:,} | {ratio} | {to_fastest} | {limit} |"
            )
            failures += s["failed"]

    against_sharp = [w for w in workloads if not w.startswith("memory-")
                     and any((w, t) in stats for t in SHARP_WAYS)]
    if against_sharp:
        print()
        print(f"Against the fastest of sharp's ways (median time / its; goal at most {SHARP_GOAL}; "
              "bytes / its):")
        print()
        print("| Workload | fastest sharp | its s | tolvane-batch | before | npm libvips "
              "| bytes now | bytes npm libvips |")
        print("| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: |")
        for w in against_sharp:
            ways = [(t, stats[(w, t)]) for t in SHARP_WAYS
                    if (w, t) in stats and stats[(w, t)]["median"] and not stats[(w, t)]["failed"]]
            if not ways:
                continue
            best_tool, peer = min(ways, key=lambda way: way[1]["median"])
            cells = []
            for tool in ("tolvane", "before", "tolvane-npm"):
                s = stats.get((w, tool))
                ok = s and s["median"] and peer["median"]
                cells.append(f"{s['median'] / peer['median']:.2f}" if ok else "—")
            for tool in ("tolvane", "tolvane-npm"):
                s = stats.get((w, tool))
                ok = s and s["bytes"] and peer["bytes"]
                cells.append(f"{s['bytes'] / peer['bytes']:.3f}" if ok else "—")
            print(f"| {WORKLOADS.get(w, w)} | {TOOLS.get(best_tool, best_tool)} "
                  f"| {fmt_s(peer['median'])} | {' | '.join(cells)} |")

    # The two libraries side by side: what each image cost in CPU, whatever the cores did.
    builds = [t for t in TOLVANE_BUILDS if any((w, t) in stats for w in workloads)]
    if len(builds) > 1 and any(stats[k]["cpu"] for k in stats):
        print()
        print("CPU milliseconds per image (median round), tolvane-batch's builds side by side:")
        print()
        print("| Workload | " + " | ".join(TOOLS[t] for t in builds) + " |")
        print("| --- |" + " ---: |" * len(builds))
        for w in workloads:
            cells = []
            for t in builds:
                s = stats.get((w, t))
                ok = s and s["cpu"] and s["files"]
                cells.append(f"{1000 * s['cpu'] / s['files']:.1f}" if ok else "—")
            print(f"| {WORKLOADS.get(w, w)} | {' | '.join(cells)} |")

    sized = [(w, t, s) for (w, t), s in stats.items() if w == "modern" and s["bytes"]]
    if sized:
        print()
        print("Output sizes, same photos and quality:")
        print()
        for w, tool, s in sized:
            print(f"- {TOOLS.get(tool, tool)}: {s['bytes']:,} bytes")
    one_file = [w for w in workloads if w.startswith("memory-")]
    if one_file:
        print()
        print("Memory, tolvane-batch on one file:")
        print()
    for w in one_file:
        s = stats[(w, "tolvane")]
        flag = " (FAILED)" if s["failed"] else ""
        print(
            f"- {WORKLOADS.get(w, w)}: peak {s['peak_mib']:.0f} MiB, "
            f"median {fmt_s(s['median'])} s{flag}"
        )
        failures += s["failed"]

    if not args.quick:
        print()
        print("Targets (full-size inputs, this machine):")
        print()

        def verdict(ok):
            return "met" if ok else "MISSED"

        for (w, tool), limit in RATIO_LIMIT.items():
            a, b = stats.get((w, "tolvane")), stats.get((w, tool))
            if a and b and a["median"] and b["median"]:
                r = a["median"] / b["median"]
                print(f"- {w}: tolvane / {tool} = {r:.2f}, at most {limit}: {verdict(r <= limit)}")
        one = stats.get(("photos", "tolvane-1lane"))
        many = stats.get(("photos", "tolvane"))
        if one and many and one["median"] and many["median"]:
            r = one["median"] / many["median"]
            print(f"- photos: one lane / all lanes = {r:.2f}, at least {LANE_SPEEDUP}: "
                  f"{verdict(r >= LANE_SPEEDUP)}")
        # A lane of the parallel run converts with one thread; a lone lane lets libvips use
        # every core for its own pipeline. Both baselines are shown, the target is judged on
        # the lone lane as a user would run it.
        one_thread = stats.get(("photos", "tolvane-1lane-1thread"))
        if one_thread and many and one_thread["median"] and many["median"]:
            r = one_thread["median"] / many["median"]
            print(f"- photos: one lane of one thread / all lanes = {r:.2f} (lane scaling alone)")
        for (w, tool), limit in FORMAT_SLOWDOWN.items():
            a, b = stats.get((w, "tolvane")), stats.get((w, tool))
            if a and b and a["median"] and b["median"]:
                r = b["median"] / a["median"]
                print(f"- {w}: {tool} / JPEG = {r:.2f}, at most {limit}: {verdict(r <= limit)}")
        for w, limit in MEMORY_LIMIT_MIB.items():
            s = stats.get((w, "tolvane"))
            if s and s["peak_mib"] is not None:
                print(f"- {w}: tolvane peak {s['peak_mib']:.0f} MiB, under {limit}: "
                      f"{verdict(s['peak_mib'] < limit)}")

    if failures:
        print()
        print("Failed runs (their times are not comparable):")
        print()
        for r in failures:
            print(f"- {r['workload']} / {r['tool']} round {r['round']}: {r['status']}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
