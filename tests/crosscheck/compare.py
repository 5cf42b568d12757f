#!/usr/bin/python3
"""The cross-check between Tessmark.so and Tessmark.dll.

Runs the cross-check host of each build (tessmark_crosscheck, one line per
case: NAME, the README row the case is known to differ by or "-", the answer)
and compares the answers case by case. It fails when the builds differ in a
case that names no difference, when a case that names one gets the same
answer from both, or when a named difference has no row in the README's table
"Differences on Windows". Without --windows it checks the table of cases and
the README rows alone.

  compare.py --readme README.md --linux HOST MODULE [--windows COMMAND...]
  compare.py ... --report      also print every case that differs, both answers

Exit status: 0 as expected, 1 a mismatch, 77 the Linux host is missing (the
test is then skipped).
"""

import argparse
import os
import subprocess
import sys

SKIPPED = 77


def run_host(command):
    """The host's answers: a list of (name, difference, answer)."""
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    if done.returncode != 0:
        sys.exit("compare.py: %s exited with %d\n%s"
                 % (" ".join(command), done.returncode, done.stderr.decode(errors="replace")))
    cases = []
    for line in done.stdout.decode("ascii").splitlines():
        name, difference, answer = line.split("\t", 2)
        cases.append((name, None if difference == "-" else difference, answer))
    return cases


def readme_rows(path):
    """The "What" cells of the README's table of differences on Windows."""
    with open(path, encoding="utf-8") as readme:
        text = readme.read()
    start = text.find("#### Differences on Windows")
    if start < 0:
        sys.exit("compare.py: %s has no section \"Differences on Windows\"" % path)
    end = text.find("\n## ", start)
    section = text[start:end if end >= 0 else len(text)]
    rows = set()
    for line in section.splitlines():
        if line.startswith("| ") and " | " in line:
            rows.add(line[2:line.index(" | ")])
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--readme", required=True)
    parser.add_argument("--report", action="store_true")
    parser.add_argument("--linux", nargs=2, metavar=("HOST", "MODULE"), required=True)
    parser.add_argument("--windows", nargs=argparse.REMAINDER, metavar="COMMAND")
    options = parser.parse_args()

    host = options.linux[0]
    if not os.access(host, os.X_OK):
        print("compare.py: no Linux cross-check host at %s (build the dev preset's "
              "tessmark_crosscheck first; scripts/test --windows does)" % host)
        return SKIPPED
    linux = run_host(options.linux)
    problems = []

    names = [name for name, _, _ in linux]
    for name in sorted({name for name in names if names.count(name) > 1}):
        problems.append("%s: the name is taken twice" % name)
    rows = readme_rows(options.readme)
    for difference in sorted({difference for _, difference, _ in linux if difference}):
        if difference not in rows:
            problems.append("no README row \"%s\"" % difference)

    if options.windows:
        windows = run_host(options.windows)
        if [name for name, _, _ in windows] != names:
            problems.append("the two hosts ran different tables of cases")
        else:
            differing = {}
            for (name, difference, linux_answer), (_, _, windows_answer) in zip(linux, windows):
                differs = linux_answer != windows_answer
                if differs:
                    differing.setdefault(difference or "(named by no row)", []).append(name)
                if differs and options.report:
                    print("%s  [%s]\n  Linux:   %s\n  Windows: %s"
                          % (name, difference or "-", linux_answer, windows_answer))
                if differs and not difference:
                    problems.append("%s: the builds differ, and the case names no README row\n"
                                    "  Linux:   %s\n  Windows: %s"
                                    % (name, linux_answer, windows_answer))
                elif difference and not differs:
                    problems.append("%s: named as \"%s\", but both builds answer %s"
                                    % (name, difference, linux_answer))
            print("%d cases, %d differ:" % (len(linux), sum(map(len, differing.values()))))
            for difference, cases in sorted(differing.items()):
                print("  %3d  %s" % (len(cases), difference))
    else:
        print("%d cases, %d named as differing on Windows"
              % (len(linux), sum(1 for _, difference, _ in linux if difference)))

    for problem in problems:
        print("compare.py: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
