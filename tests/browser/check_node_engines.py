#!/usr/bin/env python3
"""Every npm package of package-lock.json runs on the Node.js that
scripts/setup.sh installs on a fresh Debian 12 machine (Debian's nodejs,
taken only when the machine has no Node.js of its own). A package whose
"engines" leave that version out (playwright-core 1.62 and later want 20)
would install with a warning and then refuse to run the browser test.
Usage: check_node_engines.py PACKAGE-LOCK.json"""
import json
import re
import sys

DEBIAN_12_NODE = (18, 20, 4)  # nodejs 18.20.4+dfsg-1~deb12u3


def version(text):
    parts = [int(p) for p in re.findall(r"\d+", text)[:3]]
    wildcards = 3 - len(parts)
    return tuple(parts + [0] * wildcards), len(parts)


def comparator_holds(comparator, have):
    match = re.fullmatch(r"(>=|<=|>|<|=|\^|~)?v?([\dxX*.]*)", comparator)
    if not match:
        raise ValueError("cannot read the engines comparator " + repr(comparator))
    op, text = match.group(1) or "", match.group(2).rstrip(".xX*")
    if not text:
        return True  # "*", "x" or nothing: any version
    want, given = version(text)
    if op == ">=":
        return have >= want
    if op == ">":
        return have > want
    if op == "<=":
        return have <= want
    if op == "<":
        return have < want
    # "^", "~", "=" and a bare version: at or above, below the next step of
    # the first fixed part (caret), of the minor (tilde or a full bare
    # version's patch), or of the last part given.
    if op == "^":
        fixed = next((i for i, p in enumerate(want) if p != 0), given - 1)
    elif op == "~":
        fixed = 1 if given >= 2 else 0
    else:
        fixed = given - 1
    upper = list(want[: fixed + 1])
    upper[-1] += 1
    upper = tuple(upper + [0] * (3 - len(upper)))
    return want <= have < upper


def upper_of(text):
    """The upper end of a hyphen range: a partial version takes all of it."""
    want, given = version(text.rstrip(".xX*"))
    if given == 3:
        return "<=" + text
    upper = list(want[:given])
    upper[-1] += 1
    return "<" + ".".join(map(str, upper + [0] * (3 - given)))


def range_holds(text, have):
    text = re.sub(r"(>=|<=|>|<|=|\^|~)\s+", r"\1", text.strip())
    for alternative in text.split("||"):
        hyphen = re.fullmatch(r"\s*(\S+)\s+-\s+(\S+)\s*", alternative)
        comparators = [">=" + hyphen.group(1), upper_of(hyphen.group(2))] if hyphen else alternative.split()
        if all(comparator_holds(c, have) for c in comparators):
            return True
    return False


def main():
    with open(sys.argv[1], encoding="utf-8") as file:
        lock = json.load(file)
    refused = []
    for name, package in sorted(lock.get("packages", {}).items()):
        wanted = (package.get("engines") or {}).get("node")
        if isinstance(wanted, str) and not range_holds(wanted, DEBIAN_12_NODE):
            refused.append("%s %s wants node %s" % (name or "(the project)", package.get("version", ""), wanted))
    have = ".".join(map(str, DEBIAN_12_NODE))
    for line in refused:
        print("%s: Debian 12's node %s is left out" % (line, have))
    print("%d passed, %d failed" % (0 if refused else 1, 1 if refused else 0))
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
