#!/usr/bin/env python3
"""Runs the WPT CSS reftests through htmlpaint and holds the results to the committed lists.

    wpt_css_check.py --htmlpaint PATH [--data DIR] [--runner PATH] [--jobs N] [--timeout S]
                     [--sample N] [--expected TSV] [--differences TSV] [--results TSV] [--update]

The shared runner (wpt-reftest beside the data) renders each test and its reference with htmlpaint
and compares them; a render that crashes or hangs is a failure with its reason and the run goes on.
The check fails when a test of the expected list (the tests that pass) fails, or when a test of the
differences list (where the engine's CSS departs from CSS on purpose) passes, so both lists stay
true. With --sample N only every Nth test of the manifest runs (the same ones each time), and the
lists are held only for those. Failing tests on neither list are listed as not yet explained. With --update the expected
list is rewritten from the run (every passing test not listed as a difference). Exit codes: 0 the
lists hold, 1 they do not, 77 the test data is absent (the check is skipped).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

SKIP = 77


def read_list(path):
    """First column of a tab-separated list; '#' lines and blank lines are comments."""
    rows = {}
    if not path or not os.path.exists(path):
        return rows
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            cols = line.split("\t")
            rows[cols[0]] = cols[1] if len(cols) > 1 else ""
    return rows


def read_results(path):
    results = {}
    with open(path, encoding="utf-8") as f:
        next(f, None)  # header
        for line in f:
            cols = line.rstrip("\n").split("\t")
            if len(cols) >= 2:
                results[cols[0]] = (cols[1], cols[4] if len(cols) > 4 else "")
    return results


def ere_literal(text):
    """The text as an awk regular expression that matches it alone (brackets, not backslashes,
    since awk -v reads backslashes as escapes)."""
    return re.sub(r"([.^$*+?()\[\]{}|\\])", r"[\1]", text)


def folder_of(test):
    parts = test.split("/")
    return "/".join(parts[1:3]) if len(parts) > 3 and parts[1] == "CSS2" else "/".join(parts[1:2])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    shared = os.path.join(os.path.dirname(root), "shared")
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--htmlpaint", required=True)
    ap.add_argument("--data", default=os.path.join(shared, "data", "wpt-css"))
    ap.add_argument("--runner", default=None, help="wpt-reftest (default: tools/ beside the data's parent)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--timeout", type=int, default=60)
    ap.add_argument("--sample", type=int, default=1, help="run every Nth test of the manifest")
    ap.add_argument("--expected", default=os.path.join(root, "tests", "data", "wpt-css-expected.tsv"))
    ap.add_argument("--differences", default=os.path.join(root, "tests", "data", "wpt-css-differences.tsv"))
    ap.add_argument("--results", default=None, help="keep the runner's results here")
    ap.add_argument("--update", action="store_true", help="rewrite the expected list from this run")
    args = ap.parse_args()

    runner = args.runner or os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(args.data))), "tools", "wpt-reftest")
    if not os.path.exists(os.path.join(args.data, "tests.tsv")) or not os.path.exists(runner):
        print(f"wpt_css_check: no test data at {args.data} or no runner at {runner}; skipped")
        return SKIP
    if not os.access(args.htmlpaint, os.X_OK):
        print(f"wpt_css_check: {args.htmlpaint} is not an executable", file=sys.stderr)
        return 1

    expected = read_list(args.expected)
    differences = read_list(args.differences)
    both = sorted(set(expected) & set(differences))
    if both:
        for t in both:
            print(f"LISTED TWICE {t}: a test is either expected to pass or a difference")
        return 1

    if args.sample < 1 or (args.update and args.sample != 1):
        print("wpt_css_check: --sample takes N >= 1, and --update needs the whole suite", file=sys.stderr)
        return 2
    with open(os.path.join(args.data, "tests.tsv"), encoding="utf-8") as f:
        manifest = [line.split("\t")[0] for line in f.read().splitlines()[1:] if line.strip()]
    chosen = set(manifest[::args.sample])
    unknown = sorted(t for t in list(expected) + list(differences) if t not in set(manifest))
    if unknown:
        for t in unknown:
            print(f"UNKNOWN {t}: not a test of the suite")
        return 1
    expected = {t: r for t, r in expected.items() if t in chosen}
    differences = {t: r for t, r in differences.items() if t in chosen}

    with tempfile.TemporaryDirectory() as tmp:
        results_path = args.results or os.path.join(tmp, "run.tsv")
        render = f"{args.htmlpaint} {{w}}x{{h}} {{out}} {{in}}"
        cmd = [runner, "--render", render, "--jobs", str(args.jobs), "--timeout", str(args.timeout),
               "--data", args.data, "--out", results_path]
        if args.sample > 1:
            cmd += ["--only", "^(" + "|".join(ere_literal(t) for t in sorted(chosen)) + ")$"]
        run = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if not os.path.exists(results_path):
            print(run.stdout + run.stderr, file=sys.stderr)
            print("wpt_css_check: the runner wrote no results", file=sys.stderr)
            return 1
        results = read_results(results_path)
        sys.stderr.write(run.stderr)

    faults = []
    for t in sorted(expected):
        state, note = results.get(t, ("MISSING", "not in the run"))
        if state != "PASS":
            faults.append(f"REGRESSED {t}: {note or state}")
    for t in sorted(differences):
        state, _ = results.get(t, ("MISSING", ""))
        if state == "PASS":
            faults.append(f"DIFFERENCE PASSES {t}: take it off the differences list")
        elif state == "MISSING":
            faults.append(f"UNKNOWN DIFFERENCE {t}: not a test of the suite")
    unexplained = [t for t, (s, _) in sorted(results.items()) if s != "PASS" and t not in differences]
    new_passes = [t for t, (s, _) in sorted(results.items()) if s == "PASS" and t not in expected and t not in differences]

    by_folder = {}
    for t, (s, _) in results.items():
        p, n = by_folder.get(folder_of(t), (0, 0))
        by_folder[folder_of(t)] = (p + (s == "PASS"), n + 1)
    for folder in sorted(by_folder):
        p, n = by_folder[folder]
        print(f"{folder}\t{p}/{n}\t{100.0 * p / n:.0f}%")
    passed = sum(1 for s, _ in results.values() if s == "PASS")
    print(f"{passed} of {len(results)} pass; {len(differences)} listed differences; "
          f"{len(unexplained)} failures not yet explained")
    for t in new_passes:
        print(f"NEWLY PASSING {t}")

    if args.update:
        keep = sorted(t for t, (s, _) in results.items() if s == "PASS" and t not in differences)
        with open(args.expected, "w", encoding="utf-8") as f:
            f.write("# WPT CSS reftests that pass with htmlpaint (tools/wpt_css_check.py --update rewrites it).\n")
            for t in keep:
                f.write(t + "\n")
        print(f"wrote {len(keep)} tests to {args.expected}")
        faults = [f for f in faults if f.startswith("DIFFERENCE") or f.startswith("UNKNOWN")]

    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
