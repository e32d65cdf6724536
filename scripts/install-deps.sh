#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks need.
# Safe to run again: apt-get skips what is already there.
#   ./scripts/install-deps.sh --windows-cross   also MinGW-w64, for scripts/windows-cross-check.sh
#   ./scripts/install-deps.sh --windows-run     also MinGW-w64 and Wine, for
#                                               scripts/windows-wine-check.sh
#   ./scripts/install-deps.sh --windows-qt      also MinGW-w64 and the tools that build Qt for
#                                               Windows from source (scripts/build-qt-windows.sh)
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libsodium-dev libssl-dev libxss-dev libx11-dev
    libbenchmark-dev
    clang-format-14 clang-14 libclang-rt-14-dev llvm-14 shellcheck
    fonts-dejavu-core fonts-wine
    pci.ids
    xvfb xdotool trayer x11-utils
    locales
    python3
)
for option in "$@"; do
    case "$option" in
    --windows-cross) packages+=(g++-mingw-w64-x86-64) ;;
    # Wine 8's 64-bit loader runs the 64-bit program; xz unpacks the prebuilt Qt, openssl
    # enciphers the settings store's values as the program does.
    --windows-run) packages+=(g++-mingw-w64-x86-64 wine wine64 xz-utils openssl) ;;
    # apt-get source unpacks with dpkg-source; Qt's build runs perl scripts.
    --windows-qt) packages+=(g++-mingw-w64-x86-64 dpkg-dev perl xz-utils) ;;
    *)
        echo "install-deps.sh: unknown option $option" >&2
        exit 2
        ;;
    esac
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A locale with "," as decimal point, for the locale-independence tests.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
    "${sudo_cmd[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo_cmd[@]}" locale-gen >/dev/null
fi
