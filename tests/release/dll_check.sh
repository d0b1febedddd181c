#!/usr/bin/env bash
# The Windows programs stand alone: they load no DLL but those that every Windows has, so that
# nothing needs to lie beside them (the C++ runtime and its threads library are linked in).
#
#   dll_check.sh OBJDUMP EXE...
set -u
objdump=$1
shift
system="KERNEL32.dll msvcrt.dll"
fail=0
for exe in "$@"; do
  dlls=$("$objdump" -p "$exe" | awk '$1 == "DLL" && $2 == "Name:" { print $3 }') ||
    { echo "$exe: cannot be read"; fail=1; continue; }
  [ -n "$dlls" ] || { echo "$exe: no import table found"; fail=1; continue; }
  for dll in $dlls; do
    [[ " $system " == *" $dll "* ]] || { echo "$(basename "$exe") needs $dll, which Windows does not have"; fail=1; }
  done
  echo "$(basename "$exe"): $(echo $dlls)"
done
exit $fail
