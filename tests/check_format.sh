#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ file differs from the style in .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
find src tests tools bench -name '*.cpp' -o -name '*.h' | sort | xargs clang-format --dry-run --Werror
