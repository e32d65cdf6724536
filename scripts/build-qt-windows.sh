#!/usr/bin/env bash
# Builds Qt 6.4.2's qtbase for 64-bit Windows (MinGW-w64, posix threads) from Debian 12's qt6-base
# source package, with Debian's own Qt 6.4.2 as the host Qt (moc, rcc, uic): Core, Gui, Widgets,
# Network (Schannel TLS) and Xml as shared libraries, with the Windows platform plugin.
#   ./scripts/build-qt-windows.sh
#   SOLVANE_QT_CACHE=dir   the cache folder (default build-windows-qt)
# The result is <cache>/qt-6.4.2-mingw-w64-x86_64, a Qt for Windows that
# scripts/windows-wine-check.sh takes (SOLVANE_QT_WINDOWS). A finished build is kept, and a
# second run only says where it is. About 6 minutes on 8 cores.
# The source comes through apt-get with a deb-src entry of the machine's own deb entries, kept in
# an apt configuration inside the cache: the machine's own apt configuration is not changed.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

cache=${SOLVANE_QT_CACHE:-build-windows-qt}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
prefix=$cache/qt-6.4.2-mingw-w64-x86_64
done_stamp=$prefix/.built-from
if [ -f "$done_stamp" ]; then
    echo "Qt for Windows: already built in $prefix ($(cat "$done_stamp"))."
    exit 0
fi

./scripts/install-deps.sh --windows-qt

# deb-src twins of the machine's deb entries, in both formats apt reads: deb822 stanzas
# (*.sources) and one-line entries (sources.list, *.list). Stanzas of another type are dropped.
apt_dir=$cache/apt
rm -rf "$apt_dir/sources.list.d"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/archives/partial"
: >"$apt_dir/sources.list"
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -n -E 's/^[[:space:]]*deb(-src)?([[:space:]])/deb-src\2/p' "$file" >>"$apt_dir/sources.list"
done
for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk '
        function flush() { if (keep) printf "%s\n", stanza; stanza = ""; keep = 0 }
        /^[[:space:]]*$/ { flush(); next }
        /^Types:/ {
            keep = $0 ~ /[[:space:]]deb([[:space:]]|$)/ || $0 ~ /[[:space:]]deb-src([[:space:]]|$)/
            $0 = "Types: deb-src"
        }
        { stanza = stanza $0 "\n" }
        END { flush() }
    ' "$file" >"$apt_dir/sources.list.d/$(basename "$file")"
done
if ! grep -q -h -E '^(deb-src|Types: deb-src)' "$apt_dir/sources.list" "$apt_dir"/sources.list.d/*; then
    echo "Qt for Windows: FAILED: no deb entry in /etc/apt/sources.list or /etc/apt/sources.list.d/"
    echo "to take a deb-src entry from."
    exit 1
fi
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::Archives=$apt_dir/archives"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "Debug::NoLocking=1"
    -o "APT::Sandbox::User=root")
apt-get "${apt_options[@]}" -q update

# The 6.4.2 source, whatever Debian revision the archive has now.
version=$(apt-cache "${apt_options[@]}" showsrc qt6-base | sed -n 's/^Version: //p' |
    grep -E '^6\.4\.2\+' | sort -V | tail -n 1 || true)
if [ -z "$version" ]; then
    echo "Qt for Windows: FAILED: the archive has no qt6-base 6.4.2 source package."
    exit 1
fi
src_parent=$cache/source-$version
if [ ! -f "$src_parent/.unpacked" ]; then
    rm -rf "$src_parent"
    mkdir -p "$src_parent"
    (cd "$src_parent" && apt-get "${apt_options[@]}" -q source "qt6-base=$version")
    touch "$src_parent/.unpacked"
fi
src=$(find "$src_parent" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' -print -quit)

# The options and the three configure facts of qtbase 6.4.2 for MinGW: OpenGL off takes the
# dynamic GL switches too, or the windows plugin fails to compile; Debian's +dfsg source lacks
# the wintab headers, so no tablet events; Direct2D stays on, or Gui leaves out the DirectWrite
# font database that qwindows.dll calls.
build=$cache/build
cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_vulkan=OFF -DFEATURE_openssl=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_testlib=OFF -DFEATURE_icu=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_doubleconversion=OFF -DQT_FEATURE_schannel=ON \
    -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_opengl_dynamic=OFF -DFEATURE_dynamicgl=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=ON
cmake --build "$build" --parallel "$(nproc)"
cmake --install "$build"
for file in bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Network.dll bin/Qt6Xml.dll \
    plugins/platforms/qwindows.dll; do
    if [ ! -f "$prefix/$file" ]; then
        echo "Qt for Windows: FAILED: the build installed no $file."
        exit 1
    fi
done
echo "qt6-base $version" >"$done_stamp"
# The build tree and the source take 1.5 GB; the installed Qt is all that is used.
rm -rf "$build" "$src_parent"
echo "Qt for Windows: built in $prefix (qt6-base $version)."
