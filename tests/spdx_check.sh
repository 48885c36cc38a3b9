#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tools/spdx on a small tree with every kind of file it knows, then --check on the repository.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
spdx=$root/tools/spdx
line='SPDX-License-Identifier: GPL-3.0-or-later'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work"/{src/shell,tests,tools,bench,data}
printf '#pragma once\n' >"$work/src/shell/a.h"
printf '// %s\n#include "a.h"\n' "$line" >"$work/src/shell/a.cpp"
printf '#!/usr/bin/env bash\necho hi\n' >"$work/tools/run"
chmod +x "$work/tools/run"
printf 'import os\n' >"$work/tests/helper.py"
printf 'add_subdirectory(shell)\n' >"$work/src/CMakeLists.txt"
printf '{"not": "source"}\n' >"$work/bench/table.json"
printf '#pragma once\n' >"$work/data/outside.h"

if "$spdx" --check "$work" >"$work/out"; then fail "--check passed a tree lacking the line"; fi
sort "$work/out" >"$work/got"
printf 'no licence line: %s\n' src/CMakeLists.txt src/shell/a.h tests/helper.py tools/run |
  sort >"$work/want"
diff -u "$work/want" "$work/got" || fail "--check named the wrong files"

"$spdx" --add "$work" >/dev/null
[ "$(head -n 1 "$work/src/shell/a.h")" = "// $line" ] || fail "C++ header: $(head -n 1 "$work/src/shell/a.h")"
[ "$(sed -n 2p "$work/src/shell/a.cpp")" = '#include "a.h"' ] || fail "a file that had it was changed"
[ "$(head -n 1 "$work/tools/run")" = '#!/usr/bin/env bash' ] || fail "the shebang moved"
[ "$(sed -n 2p "$work/tools/run")" = "# $line" ] || fail "script: $(sed -n 2p "$work/tools/run")"
[ -x "$work/tools/run" ] || fail "the script lost its execute bit"
[ "$(head -n 1 "$work/tests/helper.py")" = "# $line" ] || fail "Python file"
[ "$(head -n 1 "$work/src/CMakeLists.txt")" = "# $line" ] || fail "CMake file"
[ "$(cat "$work/bench/table.json")" = '{"not": "source"}' ] || fail "a data file was changed"
[ "$(cat "$work/data/outside.h")" = '#pragma once' ] || fail "a file outside the folders was changed"
sums=$(find "$work" -type f ! -name out ! -name got ! -name want -exec md5sum {} + | sort)
"$spdx" --add "$work" >/dev/null
[ "$sums" = "$(find "$work" -type f ! -name out ! -name got ! -name want -exec md5sum {} + | sort)" ] ||
  fail "a second --add changed files"
"$spdx" --check "$work" >/dev/null || fail "--check fails after --add"
echo "tools/spdx works on a small tree"

"$spdx" --check "$root" || fail "source files without the licence line (tools/spdx --add)"
echo "every source file has its licence line"
