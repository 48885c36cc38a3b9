#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when a function of one of our classes is defined in more than one of the binaries the
program runs with (the program and the modules it loads), so that no class lives twice in a
running program.

    one_copy.py SOURCE_DIR PROGRAM MODULE...
"""
import os
import re
import subprocess
import sys

source, binaries = sys.argv[1], sys.argv[2:]
ours = set()
for root, _, files in os.walk(os.path.join(source, "src")):
    for name in files:
        if name.endswith(".h"):
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                ours.update(re.findall(r"^\s*(?:class|struct)\s+(\w+)\b[^;]*$", f.read(), re.M))

where = {}
for binary in binaries:
    out = subprocess.run(["nm", "-C", "--defined-only", binary], capture_output=True, text=True,
                         check=True).stdout
    for line in out.splitlines():
        parts = line.split(" ", 2)
        # Inline functions (weak, "W") are emitted wherever they are used and merged by the
        # loader; a second copy of a class is its out-of-line code defined again.
        if len(parts) != 3 or parts[1] not in "Tt":
            continue
        symbol = parts[2]
        scope = re.findall(r"(\w+)::", symbol.split("(")[0])
        if any(s in ours for s in scope) and not symbol.startswith(("std::", "Q")):
            where.setdefault(symbol, set()).add(os.path.basename(binary))

twice = {s: b for s, b in where.items() if len(b) > 1}
for symbol, held in sorted(twice.items())[:40]:
    print(f"{symbol}: {', '.join(sorted(held))}")
print(f"{len(binaries)} binaries, {len(twice)} functions of our classes in more than one")
sys.exit(1 if twice else 0)
