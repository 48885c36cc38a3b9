#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Static analysis of src/ with cppcheck; any finding fails. Suppressed, with the reason:
# - useStlAlgorithm: short raw loops over indexed arrays read as plainly as an algorithm call;
# - missingIncludeSystem: Qt's and the standard library's headers are not analysed.
# Single findings that are wrong are suppressed where they stand, with a comment saying why.
set -euo pipefail
cd "$(dirname "$0")/.."
cppcheck --quiet --error-exitcode=1 --std=c++20 --language=c++ --inline-suppr \
  --enable=warning,style,performance,portability -I src \
  --suppress=useStlAlgorithm --suppress=missingIncludeSystem \
  --template='{file}:{line}: {severity}({id}): {message}' src
echo "cppcheck: no findings"
