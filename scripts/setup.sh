#!/usr/bin/env bash
# Installs everything the build, the demo and the tests need on a fresh Debian 12
# machine. Safe to run again: it only installs what is missing.
set -euo pipefail

need_root() { if [ "$(id -u)" -ne 0 ]; then echo "setup.sh: run as root (apt-get)" >&2; exit 1; fi; }

pkgs=(
  build-essential cmake ninja-build pkg-config git
  googletest libgtest-dev libbenchmark-dev
  libfreeimage-dev libtiff-dev libtiff-tools
  libopenexr-dev
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 libz-mingw-w64-dev binutils-mingw-w64
  wine wine64 wine32:i386 fonts-wine
  xvfb x11-apps x11-utils xauth
  dpkg-dev ccache zip unzip
)

missing=()
for p in "${pkgs[@]}"; do
  name=${p%%:*}; arch=${p#*:}; [ "$arch" = "$p" ] && arch=""
  if [ -n "$arch" ]; then q="$name:$arch"; else q="$name"; fi
  if ! dpkg-query -W -f='${Status}' "$q" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ! [ -x /usr/bin/convert ]; then missing+=(imagemagick); fi

deb_src_ready() { grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ 2>/dev/null || grep -qs '^deb-src' /etc/apt/sources.list 2>/dev/null; }

if [ ${#missing[@]} -gt 0 ] || ! deb_src_ready; then
  need_root
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  # Source packages (FreeImage and the libraries built into it) come from the same Debian entry.
  if ! deb_src_ready; then
    src=$(ls /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n1 || true)
    if [ -n "$src" ]; then
      sed 's/^Types:.*/Types: deb-src/' "$src" > /etc/apt/sources.list.d/tolvane-src.sources
    elif [ -f /etc/apt/sources.list ]; then
      grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > /etc/apt/sources.list.d/tolvane-src.list
    fi
  fi
  # A fresh machine's daily update may hold dpkg's lock: wait for it, and
  # retry downloads that a busy mirror drops. apt-get update takes the lists'
  # lock, which the timeout does not cover: it is tried again a while.
  apt=(apt-get -q -o DPkg::Lock::Timeout=600 -o Acquire::Retries=3)
  tries=0
  until "${apt[@]}" update; do
    tries=$((tries + 1))
    [ $tries -lt 30 ] || { echo "setup.sh: apt-get update keeps failing" >&2; exit 1; }
    echo "setup.sh: apt-get update failed (lock held or mirror busy); trying again in 20 s" >&2
    sleep 20
  done
  if [ ${#missing[@]} -gt 0 ]; then
    "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
  fi
fi
echo "setup: all packages present"
