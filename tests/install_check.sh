#!/usr/bin/env bash
# cmake --install puts the three programs, their manual pages, the README and the licence under a
# fresh prefix: the programs are the ones built and run from there, the other files those of the
# source.
#
#   install_check.sh CMAKE BUILDDIR BINDIR MANDIR KORLIN DRAVEL KORSIM SOURCEDIR
set -u
cmake=$1 build=$2 bindir=$3 mandir=$4 korlin=$5 dravel=$6 korsim=$7 src=$8
prefix=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$prefix" "$log"' EXIT

"$cmake" --install "$build" --prefix "$prefix" > "$log" 2>&1 || { cat "$log"; exit 1; }
fail=0
for prog in korlin dravel korsim; do
  f=$prefix/$bindir/$prog
  built=$korlin; [ $prog = dravel ] && built=$dravel; [ $prog = korsim ] && built=$korsim
  if [ ! -x "$f" ]; then echo "missing or not executable: $f"; fail=1; continue; fi
  cmp -s "$f" "$built" || { echo "$f is not the program built"; fail=1; }
done
for page in korlin.1 dravel.1 korsim.1; do
  f=$prefix/$mandir/man1/$page
  if [ ! -f "$f" ]; then echo "missing: $f"; fail=1; continue; fi
  cmp -s "$f" "$src/man/$page" || { echo "$f differs from man/$page"; fail=1; }
done
for doc in README.md LICENSE; do
  f=$prefix/share/doc/korlin/$doc
  if [ ! -f "$f" ]; then echo "missing: $f"; fail=1; continue; fi
  cmp -s "$f" "$src/$doc" || { echo "$f differs from $doc"; fail=1; }
done
[ $fail = 0 ] || { (cd "$prefix" && find . | sort); exit 1; }

# The installed programs run from the prefix.
out=$(cd "$prefix" && "$prefix/$bindir/korlin"); status=$?
[ $status = 1 ] && grep -q '^USAGE:korlin ' <<< "$out" || { echo "installed korlin: status $status"; echo "$out"; exit 1; }
out=$(cd "$prefix" && "$prefix/$bindir/dravel"); status=$?
[ $status = 1 ] && grep -q '^Usage:tupsi ' <<< "$out" || { echo "installed dravel: status $status"; echo "$out"; exit 1; }
out=$(cd "$prefix" && "$prefix/$bindir/korsim" 2>&1); status=$?
[ $status = 1 ] && grep -q '^Usage: korsim ' <<< "$out" || { echo "installed korsim: status $status"; echo "$out"; exit 1; }
echo "installed into a temporary prefix: $bindir/korlin $bindir/dravel $bindir/korsim $mandir/man1/korlin.1 $mandir/man1/dravel.1 $mandir/man1/korsim.1 share/doc/korlin/README.md share/doc/korlin/LICENSE"
