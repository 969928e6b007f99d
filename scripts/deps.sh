#!/usr/bin/env bash
# Installs the Debian packages Quellmar needs, only those missing.
# Usage: scripts/deps.sh [build|look|fuzz|package]...  (build is always included)
set -euo pipefail

packages=(cmake g++ make qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite libqt6svg6 qt6-translations-l10n fonts-dejavu-core)
for extra in "$@"; do
  case "$extra" in
    look) packages+=(xvfb xauth xdotool imagemagick xdg-utils) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    package) packages+=(desktop-file-utils dpkg-dev lintian) ;;
    build) ;;
    *) echo "deps.sh: unknown group '$extra'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
