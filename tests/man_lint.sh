#!/usr/bin/env bash
# The manual pages format without a single warning: groff -ww -man -z prints nothing.
#
#   man_lint.sh PAGE...
set -u
fail=0
for page in "$@"; do
  if ! out=$(groff -ww -man -z "$page" 2>&1) || [ -n "$out" ]; then
    echo "$page:"; echo "$out"; fail=1
  fi
done
exit $fail
