#!/usr/bin/env bash
# Builds the artwork generator and redraws every image under resources/images.
# The fonts are loaded from fonts-wine by file path, so the pixels do not depend on fontconfig.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${ARTWORK_BUILD_DIR:-$(mktemp -d)}
cmake -S "$here/generator" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
QT_QPA_PLATFORM=offscreen "$build/sv_artwork" "$here/images" /usr/share/wine/fonts
