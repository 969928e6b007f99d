#!/usr/bin/env bash
# check-packaging.sh install|deb BUILD_DIR
#   install: `cmake --install` into a temporary prefix holds the program, its
#            data, a valid desktop entry, the icon, the manual and the man page.
#   deb:     `cpack -G DEB` builds a package with those files and the Qt
#            libraries among its dependencies, and lintian (when installed)
#            finds neither error nor warning in it.
set -euo pipefail
mode=$1
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
need() {
  command -v "$1" >/dev/null || { echo "SKIP: $1 missing: install $2 (scripts/deps.sh package)"; exit 77; }
}

files=(
  bin/quellmar
  bin/quellmar-cli
  share/quellmar/quellmar-defaults.ini
  share/quellmar/manual/index.html
  share/applications/quellmar.desktop
  share/icons/hicolor/scalable/apps/quellmar.svg
  share/man/man1/quellmar.1.gz
  share/man/man1/quellmar-cli.1.gz
  share/doc/quellmar/copyright
  share/doc/quellmar/changelog.gz
  lib/udev/rules.d/70-quellmar-modemmanager.rules
)

case "$mode" in
install)
  need desktop-file-validate desktop-file-utils
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  for f in "${files[@]}"; do
    [ -s "$work/prefix/$f" ] || fail "not installed: $f"
  done
  desktop-file-validate "$work/prefix/share/applications/quellmar.desktop" || fail "desktop entry invalid"
  grep -q '^Name=Quellmar$' "$work/prefix/share/applications/quellmar.desktop" || fail "no name"
  grep -q '^GenericName\[pt_BR\]=' "$work/prefix/share/applications/quellmar.desktop" || fail "no Portuguese name"
  grep -q '<svg' "$work/prefix/share/icons/hicolor/scalable/apps/quellmar.svg" || fail "icon is not SVG"
  grep -q '<title>Manual do Quellmar</title>' "$work/prefix/share/quellmar/manual/index.html" || fail "manual title"
  zgrep -q '^\.TH QUELLMAR 1' "$work/prefix/share/man/man1/quellmar.1.gz" || fail "man page header"
  zgrep -q '^\.TH QUELLMAR-CLI 1' "$work/prefix/share/man/man1/quellmar-cli.1.gz" || fail "cli man page header"
  grep -q 'ENV{ID_MM_DEVICE_IGNORE}="1"' "$work/prefix/lib/udev/rules.d/70-quellmar-modemmanager.rules" \
    || fail "udev rule does not exclude adapters from ModemManager"
  ;;
deb)
  need dpkg-shlibdeps dpkg-dev
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack"; }
  deb=$(ls "$work"/out/quellmar_*.deb) || fail "no .deb"
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for lib in libqt6widgets6 libqt6serialport6 libqt6network6 qt6-qpa-plugins libc6; do
    grep -q "$lib" <<<"$depends" || fail "dependency $lib missing"
  done
  contents=$(dpkg-deb -c "$deb")
  for f in "${files[@]}"; do
    grep -q "\./usr/$f\$" <<<"$contents" || fail "not in package: $f"
  done
  if command -v lintian >/dev/null; then
    # CI runs as root, where lintian only warns that it would rather not.
    lintian --fail-on error,warning --tag-display-limit 0 "$deb" || fail "lintian: see the tags above"
  else
    echo "lintian not run: install lintian (scripts/deps.sh package)"
  fi
  ;;
*) fail "unknown mode $mode" ;;
esac
echo "OK: $mode"
