#!/usr/bin/env bash
# A start of the app that has nothing to build leaves the terminal to the app: no line of the set-up or the build.
set -euo pipefail
cd "$(dirname "$0")/../.."

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
output=$(QUORVANE_SKIP_PACKAGES=1 scripts/run --version 2>"$errors")
if [[ $output != "quorvane "* || -s $errors ]]; then
    printf 'scripts/run --version printed %q, and on standard error:\n' "$output" >&2
    cat "$errors" >&2
    exit 1
fi
