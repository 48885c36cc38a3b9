#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when a function of one of our classes is defined in more than one of the binaries the
program runs with (the program and the modules it loads), so that no class lives twice in a
running program; and when one of them loads a second Qt, as a library's Qt 5 window module
would, whose classes clash with Qt 6's in one process.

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

second_qt = []
for binary in binaries:
    libs = subprocess.run(["ldd", binary], capture_output=True, text=True, check=True).stdout
    second_qt += [f"{os.path.basename(binary)}: {line.split()[0]}" for line in libs.splitlines()
                  if re.match(r"\s*libQt5", line)]
for line in second_qt:
    print(f"a second Qt: {line}")
sys.exit(1 if twice or second_qt else 0)
