#!/usr/bin/env bash
# Builds the engine's copy of Box2D: Debian's source package box2d 2.4.1-3
# (from a deb-src entry this script adds), edited by Tools/edit-box2d.py,
# compiled as a static library with the project's floating-point flags and
# installed outside the tree into KAVIO_BOX2D_ROOT (default /opt/kavio/box2d:
# include/box2d, lib/libbox2d.a), where the build looks for it.
# Non-interactive and idempotent: a stamp records the package version and the
# edit script's and this script's hashes, and a matching build is kept.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
version="2.4.1-3"
root="${KAVIO_BOX2D_ROOT:-/opt/kavio/box2d}"
stamp_text="box2d $version $(cat "$here/edit-box2d.py" "$here/build-box2d.sh" | sha256sum | cut -d' ' -f1)"

if [ -f "$root/kavio-box2d.stamp" ] && [ "$(cat "$root/kavio-box2d.stamp")" = "$stamp_text" ] &&
   [ -f "$root/lib/libbox2d.a" ]; then
  echo "install-deps: box2d $version present in $root"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Debian's source packages of the release the machine runs.
sources=/etc/apt/sources.list.d/kavio-deb-src.sources
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
entry="Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
if [ ! -f "$sources" ] || [ "$(cat "$sources")" != "$entry" ]; then
  echo "$entry" | $SUDO tee "$sources" >/dev/null
  $SUDO apt-get update -q </dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
# apt's download user cannot write into a private temporary folder.
chmod 755 "$work"
if ! apt-get source -q "box2d=$version" </dev/null; then
  $SUDO apt-get update -q </dev/null
  apt-get source -q "box2d=$version" </dev/null
fi
src="$work/box2d-2.4.1"
python3 "$here/edit-box2d.py" "$src"

cmake -S "$src" -B "$work/build" -G Ninja -Wno-dev \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="-ffp-contract=off -fno-fast-math" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
  -DBUILD_SHARED_LIBS=OFF -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF \
  -DCMAKE_INSTALL_PREFIX="$root" -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_INSTALL_INCLUDEDIR=include </dev/null
ninja -C "$work/build" </dev/null
$SUDO rm -rf "$root"
$SUDO cmake --install "$work/build" </dev/null
echo "$stamp_text" | $SUDO tee "$root/kavio-box2d.stamp" >/dev/null
echo "install-deps: box2d $version built into $root"
