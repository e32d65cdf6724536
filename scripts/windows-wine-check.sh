#!/usr/bin/env bash
# The Windows program, run under Wine: builds Solvane2.exe against Qt for Windows (Release, the
# default options), deploys it in windeployqt's layout, and runs it in a fresh Wine prefix, HOME
# included, in a temporary folder, inside Xvfb with trayer as the tray; tests/e2e/wine_program.py
# checks what it does. Wine's own powrprof.dll implements none of the power-scheme functions, so
# the run puts the power-scheme double of tests/wine beside the program (never part of what a
# user installs), and its user picks a plan with that double's set_active_scheme.exe.
#   ./scripts/windows-wine-check.sh [--build-qt]
# Qt for Windows is SOLVANE_QT_WINDOWS (a folder, or a .tar.xz of one), else
# ../shared/windows/qt-6.4.2-mingw-w64-x86_64.tar.xz beside the repository, else with --build-qt
# the one that scripts/build-qt-windows.sh builds (about 6 minutes on 8 cores). Without any of
# them the check says that it skipped, and why, and ends with code 0.
#   SOLVANE_BUILD_DIR=dir   the build folder (default build-windows-wine); the run's
#                           screenshots and logs go to its run/ folder
#   SOLVANE_QT_CACHE=dir    where a Qt tarball is unpacked and Qt is built (default
#                           build-windows-qt)
set -euo pipefail
cd "$(dirname "$0")/.."

build_qt=no
for option in "$@"; do
    case "$option" in
    --build-qt) build_qt=yes ;;
    -h | --help)
        sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *)
        echo "windows-wine-check.sh: unknown option $option (try --help)" >&2
        exit 2
        ;;
    esac
done

shared_qt=../shared/windows/qt-6.4.2-mingw-w64-x86_64.tar.xz
if [ -n "${SOLVANE_QT_WINDOWS:-}" ]; then
    qt_given=$SOLVANE_QT_WINDOWS
    if [ ! -e "$qt_given" ]; then
        echo "Windows Wine check: FAILED: SOLVANE_QT_WINDOWS names $qt_given, which is not there."
        exit 1
    fi
elif [ -f "$shared_qt" ]; then
    qt_given=$shared_qt
elif [ "$build_qt" = yes ]; then
    qt_given=
else
    echo "Windows Wine check: skipped: no Qt for Windows (SOLVANE_QT_WINDOWS is not set and" \
        "$shared_qt is not there; --build-qt builds one)."
    exit 0
fi

start=$SECONDS
./scripts/install-deps.sh --windows-run
build=${SOLVANE_BUILD_DIR:-build-windows-wine}
cache=${SOLVANE_QT_CACHE:-build-windows-qt}
mkdir -p "$build" "$cache"
build=$(cd "$build" && pwd)
cache=$(cd "$cache" && pwd)
fail() {
    echo "Windows Wine check: FAILED: $*"
    exit 1
}

# Qt for Windows: a folder as it is; a tarball unpacked once into the cache, by its content.
if [ -z "$qt_given" ]; then
    SOLVANE_QT_CACHE=$cache ./scripts/build-qt-windows.sh
    qt=$cache/qt-6.4.2-mingw-w64-x86_64
elif [ -d "$qt_given" ]; then
    qt=$(cd "$qt_given" && pwd)
else
    unpacked=$cache/unpacked-$(sha256sum "$qt_given" | cut -c 1-16)
    if [ ! -f "$unpacked/.unpacked" ]; then
        rm -rf "$unpacked"
        mkdir -p "$unpacked"
        tar -xJf "$qt_given" -C "$unpacked"
        touch "$unpacked/.unpacked"
    fi
    config=$(find "$unpacked" -maxdepth 5 -path '*/lib/cmake/Qt6/Qt6Config.cmake' -print -quit)
    [ -n "$config" ] || fail "$qt_given holds no Qt (no lib/cmake/Qt6/Qt6Config.cmake)."
    qt=${config%/lib/cmake/Qt6/Qt6Config.cmake}
fi
[ -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ] || fail "$qt is no Qt (no lib/cmake/Qt6/Qt6Config.cmake)."
[ -f "$qt/bin/Qt6Core.dll" ] || fail "$qt is no Qt for Windows (no bin/Qt6Core.dll)."
echo "Windows Wine check: Qt for Windows from $qt"

# The program, as a user builds it: Release, default options.
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
cross_options=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_FIND_ROOT_PATH="$qt")
program_build=$build/program
cmake -S . -B "$program_build" "${cross_options[@]}" -DCMAKE_PREFIX_PATH="$qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log"
    fail "the configure against Qt for Windows stopped (above)."
}
qt_dir=$(sed -n 's/^Qt6_DIR:[A-Z]*=//p' "$program_build/CMakeCache.txt")
case "$qt_dir" in
"$qt"/*) ;;
*) fail "the build found Qt in $qt_dir, not in $qt." ;;
esac
ninja -C "$program_build" >"$build/build.log" 2>&1 || {
    tail -n 40 "$build/build.log"
    fail "Solvane2.exe did not build against Qt for Windows (above; all in $build/build.log)."
}
if grep -q 'warning:' "$build/build.log"; then
    grep 'warning:' "$build/build.log"
    fail "warnings in the build against Qt for Windows (above)."
fi

# windeployqt's layout: Qt's libraries beside the program, the plugins in their folders, and
# MinGW's runtime (posix threads).
deploy=$build/deploy
rm -rf "$deploy"
mkdir -p "$deploy"/{platforms,styles,imageformats,tls}
cp "$program_build/ui/Solvane2.exe" "$deploy/"
for lib in Core Gui Widgets Network Xml; do
    cp "$qt/bin/Qt6$lib.dll" "$deploy/"
done
cp "$qt/plugins/platforms/qwindows.dll" "$deploy/platforms/"
for folder in styles imageformats tls; do
    cp "$qt/plugins/$folder/"*.dll "$deploy/$folder/"
done
cp /usr/lib/gcc/x86_64-w64-mingw32/12-posix/{libstdc++-6.dll,libgcc_s_seh-1.dll} \
    /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$deploy/"
# Every library that a deployed file imports, other than Windows' own, is deployed too.
missing=$(find "$deploy" -name '*.dll' -o -name '*.exe' | while read -r file; do
    x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\tDLL Name: //p' |
        grep -E '^(Qt6|lib)' | while read -r dll; do
        [ -f "$deploy/$dll" ] || echo "$dll (imported by ${file#"$deploy"/})"
    done
done)
[ -z "$missing" ] || fail "the deployed program lacks $missing."

# The run's powrprof.dll, a project of its own.
[ -f tests/wine/CMakeLists.txt ] ||
    fail "the run's powrprof.dll (tests/wine) is not in this tree."
dll_build=$build/powrprof
if ! { cmake -S tests/wine -B "$dll_build" "${cross_options[@]}" &&
    cmake --build "$dll_build"; } >"$build/powrprof.log" 2>&1; then
    cat "$build/powrprof.log"
    fail "the run's powrprof.dll did not build (above)."
fi
for file in powrprof.dll set_active_scheme.exe; do
    [ -f "$dll_build/$file" ] || fail "the tests/wine build gave no $file."
done

# The run: the program as deployed, with the run's powrprof.dll beside it; the tool by which
# the run's user picks a power plan in a folder of its own, with a copy of that dll.
run=$build/run
rm -rf "$run"
mkdir -p "$run/tools"
cp -r "$deploy" "$run/program"
cp "$dll_build/powrprof.dll" "$run/program/"
cp "$dll_build/powrprof.dll" "$dll_build/set_active_scheme.exe" "$run/tools/"
key=$(sed -n 's/^SOLVANE_STORE_KEY_HEX:[A-Z]*=//p' "$program_build/CMakeCache.txt")
echo "Windows Wine check: built and deployed in $((SECONDS - start)) s; the run under Wine:"
if ! python3 tests/e2e/wine_program.py "$run/program" "$run" tests/wine "$key" \
    "$run/tools/set_active_scheme.exe"; then
    fail "the Windows program under Wine (above; screenshots and logs in $run)."
fi
echo "Windows Wine check: passed in $((SECONDS - start)) s (screenshots and logs in $run)."
