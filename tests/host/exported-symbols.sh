#!/usr/bin/env bash
# Checks that a plug-in binary exports exactly the given entry points and nothing else: names a
# host's process shares between modules must not include our classes or the C++ library's code.
# Usage: exported-symbols.sh BINARY NAME...
set -euo pipefail
binary=$1
shift

actual=$(nm -D --defined-only "$binary" | awk '{print $NF}' | sort)
expected=$(printf '%s\n' "$@" | sort)

if [[ "$actual" != "$expected" ]]; then
    echo "$(basename "$binary") exports $(grep -c . <<<"$actual") symbols; expected only: $*" >&2
    diff <(echo "$expected") <(echo "$actual") | grep '^>' | head -20 >&2 || true
    exit 1
fi
echo "$(basename "$binary") exports only: $*"
