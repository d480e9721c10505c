#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, when they are missing.
set -euo pipefail
# fonts-wqy-microhei: the Chinese texts of the interface and of the button images.
# iproute2: the network namespace with a slowed loopback of the link tests.
# xvfb: the tests whose windows need a real window system (tst_links).
# libsqlite3-dev: SQLite itself, which the models read on and the benchmarks' plain references use.
pkgs=(build-essential cmake pkg-config qtbase5-dev libqt5sql5-sqlite libqt5serialport5-dev
      libbenchmark-dev libsqlite3-dev fonts-dejavu-core fonts-wqy-microhei fontconfig iproute2 xvfb)
if [ "${VELMORA_FUZZ:-0}" = 1 ]; then pkgs+=(clang libclang-rt-14-dev); fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
