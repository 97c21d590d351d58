#!/usr/bin/env bash
# The packages in dist/ (made by ./run package) as a user gets them: lintian on the .deb; the
# .deb unpacked into a scratch root, its program run from there (--version, its man page
# rendered, the sample game converted and compared byte for byte with the build's own
# program); `cmake --install` with a GNU prefix and DESTDIR; the zip's contents, and its
# command-line program run under Wine by tests/windows/cli.sh; the package builds holding no test
# program; and a second `./run package` of the same source in another folder, later and with
# another umask, giving the same bytes. Every program run is bounded.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
out=$root/build/package-test
# The program the installed one is compared with: the full build's under ./run test, the
# package build's own (unstripped) after ./run package alone.
cli=$root/build/default/cli/vurovaz
[[ -x $cli ]] || cli=$root/build/package/deb/cli/vurovaz
export VUROVAZ_CLI=$cli

say() { printf '\n== %s\n' "$*"; }
fail() { printf '\nFAIL: %s\n' "$*" >&2; exit 1; }
bounded() { timeout 120 "$@" </dev/null; }

version=$(sed -n 's/^project(vurovaz VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ -n $version ]] || fail "no version in CMakeLists.txt's project()"
deb=dist/vurovaz_${version}_$(dpkg --print-architecture).deb
zip=dist/vurovaz-${version}-windows-x64.zip
for artefact in "$deb" "$zip"; do
  [[ -f $artefact ]] || fail "$artefact is missing; run ./run package first"
  (cd dist && sha256sum -c --quiet "$(basename "$artefact").sha256") || fail "$artefact does not match its checksum"
done
rm -rf "$out"
mkdir -p "$out"

say "lintian $deb"
bounded lintian --tag-display-limit 0 --fail-on error "$deb" || fail "lintian reports errors"

say "the package's control fields and files"
fields=$(dpkg-deb -f "$deb" Package Version Architecture Section Maintainer Depends Description)
echo "$fields"
for field in "Package: vurovaz" "Version: $version" "Section: utils" "Maintainer: " "Depends: .*libc6" \
  "Depends: .*zlib1g" "Description: "; do
  grep -q "^$field" <<<"$fields" || fail "the control file lacks \"$field\""
done
expected_files="./usr/bin/vurovaz
./usr/share/bash-completion/completions/vurovaz
./usr/share/doc/vurovaz/LICENSE
./usr/share/doc/vurovaz/README.md
./usr/share/doc/vurovaz/changelog.gz
./usr/share/doc/vurovaz/copyright
./usr/share/fish/vendor_completions.d/vurovaz.fish
./usr/share/man/man1/vurovaz.1.gz
./usr/share/zsh/vendor-completions/_vurovaz"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[[ $files == "$expected_files" ]] || fail "the package holds other files:"$'\n'"$files"

say "the installed program, from a scratch root"
scratch=$out/root
dpkg -x "$deb" "$scratch"
installed=$scratch/usr/bin/vurovaz
[[ $(bounded "$installed" --version) == "vurovaz $version "* ]] || fail "the installed program's --version"
page=$out/vurovaz.txt
zcat "$scratch/usr/share/man/man1/vurovaz.1.gz" | timeout 120 groff -man -Tutf8 -P-cbou -ww 2>"$out/groff.log" >"$page" ||
  fail "the man page does not render"
[[ ! -s $out/groff.log ]] || fail "groff warns about the man page: $(cat "$out/groff.log")"
grep -q "vurovaz $version" "$page" || fail "the rendered man page does not carry the version"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS "EXIT STATUS" ENVIRONMENT FILES EXAMPLE; do
  grep -q "^$section" "$page" || fail "the man page has no $section section"
done
bounded "$installed" make-sample "$out/game" >/dev/null
for mode in 160x160-4bpp 320x320-8bpp; do
  mkdir -p "$out/installed-$mode" "$out/built-$mode"
  bounded "$installed" convert --game "$out/game" --out "$out/installed-$mode" --mode "$mode" >/dev/null 2>&1 ||
    fail "the installed program's conversion ($mode)"
  bounded "$cli" convert --game "$out/game" --out "$out/built-$mode" --mode "$mode" >/dev/null 2>&1 ||
    fail "the built program's conversion ($mode)"
  for database in qlrimg.pdb qlrscn.pdb; do
    cmp "$out/built-$mode/$database" "$out/installed-$mode/$database" ||
      fail "the installed program's $database ($mode) differs"
  done
  echo "same databases from the installed program ($mode)"
done

say "cmake --install with a GNU prefix and DESTDIR"
DESTDIR=$out/destdir bounded cmake --install build/package/deb --prefix /opt/vurovaz >/dev/null
for file in bin/vurovaz share/man/man1/vurovaz.1 share/doc/vurovaz/README.md share/doc/vurovaz/LICENSE \
  share/bash-completion/completions/vurovaz share/zsh/vendor-completions/_vurovaz \
  share/fish/vendor_completions.d/vurovaz.fish; do
  [[ -f $out/destdir/opt/vurovaz/$file ]] || fail "cmake --install did not put $file under DESTDIR/prefix"
done
[[ -x $out/destdir/opt/vurovaz/bin/vurovaz ]] || fail "the installed program is not executable"

say "the Windows zip"
top=vurovaz-${version}-windows-x64
listing=$(cmake -E tar tf "$zip" | grep -v '/$' | sort)
expected_listing="$top/LICENSE.txt
$top/README.txt
$top/vurovaz-cli.exe
$top/vurovaz.exe"
[[ $listing == "$expected_listing" ]] || fail "the zip holds other files:"$'\n'"$listing"
mkdir -p "$out/zip"
(cd "$out/zip" && cmake -E tar xf "$root/$zip")
grep -q $'\r$' "$out/zip/$top/README.txt" || fail "README.txt lacks Windows line ends"
grep -q 'DataDirectory' "$out/zip/$top/README.txt" || fail "README.txt does not name the registry value"
tests/windows/cli.sh "$out/zip/$top/vurovaz-cli.exe"

say "the package builds hold the shipped programs and nothing else"
programs=$(cd build/package && find deb mingw -path '*/CMakeFiles' -prune -o -type f \( -perm -u+x -o -name '*.exe' \) \
  -print | sort)
expected_programs="deb/cli/vurovaz
mingw/app/vurovaz.exe
mingw/cli/vurovaz-cli.exe"
[[ $programs == "$expected_programs" ]] || fail "the package builds made other programs:"$'\n'"$programs"
[[ ! -e build/package/deb/tests && ! -e build/package/mingw/tests ]] || fail "a package build configured the tests"
echo "$programs"

# manifest ARTEFACT: a line for each member, and each member of a member, with its header fields
# and its hash, so that two artefacts' first differing line names the member that differs.
manifest() {
  local artefact=$1 scratch member
  scratch=$(mktemp -d -p "$out")
  case $artefact in
    *.deb)
      ar tv "$artefact"
      for member in $(ar t "$artefact"); do echo "$member $(ar p "$artefact" "$member" | sha256sum)"; done
      dpkg-deb --ctrl-tarfile "$artefact" | tar -tv --full-time --numeric-owner
      dpkg-deb --fsys-tarfile "$artefact" | tar -tv --full-time --numeric-owner
      dpkg-deb -e "$artefact" "$scratch/DEBIAN"
      dpkg-deb -x "$artefact" "$scratch"
      ;;
    *.zip)
      zipinfo -l -T "$artefact" | grep '^[-dl]'
      (cd "$scratch" && unzip -q "$artefact")
      ;;
  esac
  (cd "$scratch" && find . -type f | sort | xargs -r sha256sum)
  [[ $artefact != *.zip ]] || zipinfo -v "$artefact" | grep -v "$artefact"
  rm -rf "$scratch"
}

say "a second ./run package of this source: in another folder, later, with umask 077"
second=$out/second
mkdir -p "$second"
if [[ $(git rev-parse --show-toplevel 2>/dev/null) == "$root" && -z $(git status --porcelain) ]]; then
  commit=$(git rev-parse HEAD)
  (umask 077 && git clone -q --no-hardlinks --no-checkout "$root" "$second/src" &&
    git -C "$second/src" checkout -q --detach "$commit")
  echo "a fresh clone of $commit"
else
  # Changes not yet committed: a copy of the tree as it is, with the first build's time.
  SOURCE_DATE_EPOCH=$(packaging/source-date-epoch.sh)
  export SOURCE_DATE_EPOCH
  (umask 077 && mkdir -p "$second/src" &&
    tar -c --exclude=./.git --exclude=./build --exclude=./dist --exclude=./out . | tar -x -C "$second/src")
  echo "the tree has changes not committed: a copy of it, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
fi
# Under another host name too, where this may make a namespace of its own (root).
rebuild=(./run package)
if unshare -u true 2>/dev/null; then
  rebuild=(unshare -u sh -c 'hostname vurovaz-rebuild && exec ./run package')
  echo "under the host name vurovaz-rebuild"
fi
(umask 077 && cd "$second/src" && timeout 3600 "${rebuild[@]}" </dev/null >"$second/package.log" 2>&1) ||
  fail "the second ./run package failed: $(tail -n 20 "$second/package.log")"
first_files=$(cd dist && ls)
second_files=$(cd "$second/src/dist" && ls)
[[ $first_files == "$second_files" ]] || fail "the second build made other files:"$'\n'"$second_files"
for file in $first_files; do
  if cmp -s "dist/$file" "$second/src/dist/$file"; then
    echo "identical: $file"
    continue
  fi
  if command -v diffoscope >/dev/null; then
    timeout 600 diffoscope "dist/$file" "$second/src/dist/$file" | head -n 60 || true
  else
    diff <(manifest "$root/dist/$file") <(manifest "$second/src/dist/$file") | head -n 20 || true
    cmp "dist/$file" "$second/src/dist/$file" || true
  fi
  fail "$file differs between the two builds (or dist/ is of an older commit: run ./run package again)"
done

echo
echo "Package tests passed: $deb, $zip"
