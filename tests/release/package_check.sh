#!/usr/bin/env bash
# Builds one package with cpack, checks that it holds exactly the files of KIND.files beside this
# script, extracts it into a temporary folder and checks what it holds: the documents are those of
# the source tree, the .deb's control fields are filled and its Depends covers every shared
# library that the programs use, the rendered manuals are plain text. Last, the programs from
# the package assemble, convert and run an example, and give the same files and output as the
# programs built here.
#
#   package_check.sh deb|tgz|zip BUILDDIR CPACK VERSION SOURCEDIR KORLIN DRAVEL KORSIM [WINE_RUN]
#
# KORLIN, DRAVEL and KORSIM are the Linux programs of this build; WINE_RUN runs the .exe files of
# a .zip. Where the environment names the language server built here (KORLIN_LSP; for a .zip the
# Windows one), the package holds it too, with the files of KIND.lsp.files, and it must answer an
# editor's first request, as korsim --dap must too. The VS Code extension that cpack makes after
# the packages is left out here (the vscode.vsix tests make it).
set -u
kind=$1 build=$2 cpack=$3 version=$4 src=$5 korlin=$6 dravel=$7 korsim=$8 wine_run=${9:-}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() { echo "$*"; fail=1; }

gen=$(tr a-z A-Z <<< "$kind")
if ! "$cpack" --config "$build/CPackConfig.cmake" -G "$gen" -D CPACK_POST_BUILD_SCRIPTS= -B "$tmp/out" \
     > "$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"; echo "cpack -G $gen failed"; exit 1
fi
ext=$kind; [ "$kind" = tgz ] && ext=tar.gz
pkgs=("$tmp/out"/*."$ext")
[ ${#pkgs[@]} = 1 ] && [ -f "${pkgs[0]}" ] || { ls "$tmp/out"; echo "expected one .$ext"; exit 1; }
pkg=${pkgs[0]}
top=$(basename "$pkg" ".$ext")

# The file list, relative to the package's root (an archive's one top folder taken off).
case $kind in
  deb) dpkg-deb -c "$pkg" | awk '{ print $6 }' | sed 's#^\./##' > "$tmp/all" ;;
  tgz) tar -tzf "$pkg" > "$tmp/all" ;;
  zip) unzip -Z1 "$pkg" > "$tmp/all" ;;
esac
if [ "$kind" != deb ]; then
  grep -v "^$top/" "$tmp/all" | sed 's/^/outside the folder '"$top"': /'
  grep -qv "^$top/" "$tmp/all" && fail=1
  sed -i "s#^$top/##" "$tmp/all"
fi
grep -v '/$' "$tmp/all" | grep -v '^$' | LC_ALL=C sort > "$tmp/files"
lists=("$here/$kind.files")
[ -n "${KORLIN_LSP:-}" ] && lists+=("$here/$kind.lsp.files")
if ! diff <(cat "${lists[@]}" | LC_ALL=C sort) "$tmp/files" > "$tmp/files.diff"; then
  echo "$(basename "$pkg"): file list differs from $kind.files (< expected, > packaged):"
  cat "$tmp/files.diff"; fail=1
fi

# Extracted, as a user does.
mkdir "$tmp/x"
case $kind in
  deb) dpkg-deb -x "$pkg" "$tmp/x"; root=$tmp/x/usr ;;
  tgz) tar -xzf "$pkg" -C "$tmp/x"; root=$tmp/x/$top ;;
  zip) unzip -q "$pkg" -d "$tmp/x"; root=$tmp/x/$top ;;
esac
same() { cmp -s "$1" "$2" || bad "$(basename "$pkg"): ${1#"$root"/} is not $2"; }
if [ "$kind" = zip ]; then
  same "$root/README.md" "$src/README.md"
  same "$root/LICENSE.txt" "$src/LICENSE"
  pages=(korlin dravel korsim)
  [ -n "${KORLIN_LSP:-}" ] && pages+=(korlin-lsp)
  for page in "${pages[@]}"; do
    t=$root/$page.txt
    # Plain text with Windows line ends: no overstrike, no escape sequence, every section there.
    "$here/../golden/crlf_to_lf.sh" "$t" "$tmp/$page.txt" || bad "$page.txt: not CR LF text"
    LC_ALL=C grep -q $'[\b\e]' "$t" && bad "$page.txt holds backspaces or escape sequences"
    upper=$(tr a-z A-Z <<< "$page")
    head -n 1 "$tmp/$page.txt" | grep -q "^$upper(1) " || bad "$page.txt does not start with its title"
    while IFS= read -r sh; do
      grep -qxF "$sh" "$tmp/$page.txt" || bad "$page.txt lacks the section $sh"
    done < <(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$src/man/$page.1")
  done
  run_korlin=("$wine_run" "$root/korlin.exe") run_dravel=("$wine_run" "$root/dravel.exe")
  run_korsim=("$wine_run" "$root/korsim.exe") run_lsp=("$wine_run" "$root/korlin-lsp.exe")
else
  same "$root/share/doc/korlin/README.md" "$src/README.md"
  same "$root/share/doc/korlin/LICENSE" "$src/LICENSE"
  same "$root/share/man/man1/korlin.1" "$src/man/korlin.1"
  same "$root/share/man/man1/dravel.1" "$src/man/dravel.1"
  same "$root/share/man/man1/korsim.1" "$src/man/korsim.1"
  [ -n "${KORLIN_LSP:-}" ] && same "$root/share/man/man1/korlin-lsp.1" "$src/man/korlin-lsp.1"
  run_korlin=("$root/bin/korlin") run_dravel=("$root/bin/dravel") run_korsim=("$root/bin/korsim")
  run_lsp=("$root/bin/korlin-lsp")
fi

if [ "$kind" = deb ]; then
  field() { dpkg-deb -f "$pkg" "$1"; }
  [ "$(field Package)" = korlin ] || bad "Package: $(field Package)"
  [ "$(field Version)" = "$version" ] || bad "Version: $(field Version), expected $version"
  [ "$(field Section)" = devel ] || bad "Section: $(field Section)"
  [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || bad "Architecture: $(field Architecture)"
  [ -n "$(field Maintainer)" ] || bad "no Maintainer"
  [ "$(field Description | wc -l)" -gt 1 ] || bad "Description without its long text"
  # Every shared library of both programs comes from a package that Depends names.
  depends=$(field Depends)
  [ -n "$depends" ] || bad "no Depends"
  progs=(korlin dravel korsim)
  [ -n "${KORLIN_LSP:-}" ] && progs+=(korlin-lsp)
  for prog in "${progs[@]}"; do
    for lib in $(objdump -p "$root/bin/$prog" | awk '$1 == "NEEDED" { print $2 }'); do
      path=$(ldd "$root/bin/$prog" | awk -v l="$lib" '$1 == l { print $3; exit }')
      owner=
      for p in "$path" "/usr$path" "${path#/usr}"; do  # as dpkg knows it, with /usr or without
        owner=$(dpkg -S "$p" 2>/dev/null | head -n 1 | cut -d: -f1) && [ -n "$owner" ] && break
      done
      [ -n "$owner" ] || { bad "$prog: no package owns $lib ($path)"; continue; }
      tr ',|' '\n\n' <<< "$depends" | awk '{ print $1 }' | grep -qxF "$owner" ||
        bad "Depends ($depends) lacks $owner, for $lib of $prog"
    done
  done
fi

# The programs from the package at work on an example, beside those of this build.
for side in built packaged; do
  mkdir "$tmp/$side"; cp "$src/examples/hello.asm" "$tmp/$side/"
done
(cd "$tmp/built" && "$korlin" hello > korlin.out && "$dravel" hello.s19 > dravel.out &&
  "$korsim" hello.s19 < /dev/null > korsim.out 2> /dev/null) ||
  { echo "the programs of this build fail on hello.asm"; exit 1; }
(cd "$tmp/packaged" && "${run_korlin[@]}" hello > korlin.out && "${run_dravel[@]}" hello.s19 > dravel.out &&
  "${run_korsim[@]}" hello.s19 < /dev/null > korsim.out 2> /dev/null) ||
  bad "the packaged programs fail on hello.asm: $(cat "$tmp/packaged/korlin.out" "$tmp/packaged/dravel.out" 2>&1)"
for f in hello.lst hello.s19 hello.bin; do
  [ -s "$tmp/built/$f" ] || bad "the programs of this build wrote no $f"
  cmp -s "$tmp/built/$f" "$tmp/packaged/$f" || bad "the packaged programs wrote another $f"
done
grep -q '^Total errors=0' "$tmp/packaged/korlin.out" || bad "packaged korlin: $(cat "$tmp/packaged/korlin.out")"
grep -q '^Convert complete\.' "$tmp/packaged/dravel.out" || bad "packaged dravel: $(cat "$tmp/packaged/dravel.out")"
cmp -s "$tmp/built/korsim.out" "$tmp/packaged/korsim.out" && grep -q '^Hello, 6809!' "$tmp/packaged/korsim.out" ||
  bad "packaged korsim: $(cat -A "$tmp/packaged/korsim.out")"

# The packaged server answers initialize, and ends on exit after shutdown.
if [ -n "${KORLIN_LSP:-}" ]; then
  msg() { printf 'Content-Length: %d\r\n\r\n%s' "${#1}" "$1"; }
  { msg '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}'
    msg '{"jsonrpc":"2.0","id":2,"method":"shutdown"}'; msg '{"jsonrpc":"2.0","method":"exit"}'; } |
    timeout 30 "${run_lsp[@]}" > "$tmp/lsp.out"
  status=$?
  [ $status = 0 ] && grep -q '"serverInfo":{"name":"korlin-lsp","version":"'"$version"'"}' "$tmp/lsp.out" ||
    bad "packaged korlin-lsp: status $status, $(head -c 300 "$tmp/lsp.out")"
  # And korsim's debug adapter, built where the server is, answers initialize and ends on disconnect.
  { msg '{"seq":1,"type":"request","command":"initialize","arguments":{"adapterID":"korsim"}}'
    msg '{"seq":2,"type":"request","command":"disconnect"}'; } | timeout 30 "${run_korsim[@]}" --dap > "$tmp/dap.out"
  status=$?
  [ $status = 0 ] && grep -q '"supportsConfigurationDoneRequest":true' "$tmp/dap.out" &&
    grep -q '"command":"disconnect","request_seq":2,' "$tmp/dap.out" ||
    bad "packaged korsim --dap: status $status, $(head -c 300 "$tmp/dap.out")"
fi

[ $fail = 0 ] && echo "$(basename "$pkg"): $(stat -c %s "$pkg") bytes, $(wc -l < "$tmp/files") files, as listed; its programs assemble, convert and run hello.asm"
exit $fail
