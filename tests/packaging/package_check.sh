#!/bin/sh
# Checks of the Debian package that `cpack` builds.
#
#   package_check.sh build CPACK CONFIG DIR   builds the package into DIR (afresh)
#   package_check.sh contents DIR SOURCE      what the package holds and declares
#   package_check.sh lintian DIR              lintian reports no error
#
# Exits 77 (skipped) where the Debian tools a step needs are not installed.
set -u

fail() { echo "FAIL: $*"; status=1; }
skip() { echo "$*"; exit 77; }
package_in() {
  set -- "$1"/*.deb
  [ $# = 1 ] && [ -f "$1" ] || { echo "no single .deb in the package folder: $*"; exit 1; }
  echo "$1"
}

status=0
case "${1:-}" in
build)
  [ $# = 4 ] || exit 2
  command -v dpkg-deb >/dev/null 2>&1 || skip "dpkg-deb is not installed"
  rm -rf "$4" && mkdir -p "$4" || exit 1
  "$2" --config "$3" -B "$4" >"$4/cpack.log" 2>&1 || { cat "$4/cpack.log"; exit 1; }
  package_in "$4" >/dev/null
  ;;
contents)
  [ $# = 3 ] || exit 2
  command -v dpkg-deb >/dev/null 2>&1 || skip "dpkg-deb is not installed"
  deb=$(package_in "$2") || { echo "$deb"; exit 1; }
  files=$(dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|') || exit 1
  has() { printf '%s\n' "$files" | grep -qx "$1"; }
  for f in /usr/bin/gademo /usr/bin/garesult /usr/share/doc/gademo/copyright /usr/share/doc/gademo/changelog.gz; do
    has "$f" || fail "$f is not in the package"
  done
  # Every manual page of the source, compressed, and no uncompressed one.
  for page in "$3"/man/*.1; do
    has "/usr/share/man/man1/$(basename "$page").gz" || fail "$(basename "$page") is not in the package, compressed"
  done
  printf '%s\n' "$files" | grep -q '^/usr/share/man/.*\.[0-9]$' && fail "an uncompressed manual page"

  field() { dpkg-deb -f "$deb" "$1"; }
  summary=$(field Description | head -n 1)
  [ ${#summary} -lt 80 ] || fail "description line of ${#summary} characters: $summary"
  long=$(field Description | tail -n +2 | awk 'length($0) >= 80')
  [ -z "$long" ] || fail "long description lines of 80 characters or more: $long"
  field Maintainer | grep -Eq '^[^<>]+ <[^@<> ]+@[^@<> ]+\.[a-z]+>$' || fail "maintainer: $(field Maintainer)"
  printf '%s, %s\n' "$(field Depends)" "$(field Recommends)" | grep -Eq '(^|[ ,|])parallel([ ,(|]|$)' ||
    fail "parallel is neither a dependency nor recommended"
  field Suggests | grep -q gnuplot || fail "gnuplot is not suggested: $(field Suggests)"

  # The copyright file is machine-readable; the changelog's top entry is this version.
  scratch=$(mktemp -d) || exit 1
  trap 'rm -rf "$scratch"' EXIT
  dpkg-deb -x "$deb" "$scratch" || exit 1
  head -n 1 "$scratch/usr/share/doc/gademo/copyright" |
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
    fail "the copyright file is not in the machine-readable format"
  # The architecture is the one the programs are built for (a cross build's, not the host's).
  machine=$(od -An -tu2 -j18 -N2 "$scratch/usr/bin/gademo" | tr -d ' ')
  case $machine in
  62) built_for=amd64 ;;
  183) built_for=arm64 ;;
  *) built_for=$(field Architecture) ;;  # a machine not named here: not checked
  esac
  [ "$(field Architecture)" = "$built_for" ] ||
    fail "architecture $(field Architecture) for programs built for $built_for"
  top=$(gzip -dc "$scratch/usr/share/doc/gademo/changelog.gz" | head -n 1)
  [ "$top" = "gademo ($(field Version)) unstable; urgency=medium" ] ||
    fail "the changelog's top entry is not version $(field Version): $top"
  ;;
lintian)
  [ $# = 2 ] || exit 2
  command -v lintian >/dev/null 2>&1 || skip "lintian is not installed"
  deb=$(package_in "$2") || { echo "$deb"; exit 1; }
  report=$(lintian "$deb" 2>&1)
  printf '%s\n' "$report"
  printf '%s\n' "$report" | grep -q '^E: ' && fail "lintian reports errors"
  ;;
*)
  echo "usage: $0 build|contents|lintian ..." >&2
  exit 2
  ;;
esac
exit $status
