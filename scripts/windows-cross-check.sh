#!/usr/bin/env bash
# The Windows build, checked from Linux: configures the project for Windows with MinGW-w64
# (cmake/mingw-w64-x86_64.cmake), with Debian's Qt 6 headers standing in for Qt for Windows
# (cmake/QtHeadersForWindows.cmake), and builds every target of the default Windows configure.
# It fails on any compile error or warning, and on any symbol left unresolved at the final link
# other than Qt's own: Qt for Windows is not here, so that link cannot complete.
# This is a compile-and-resolve check, not a Windows run.
#   SOLVANE_BUILD_DIR=dir   overrides the build folder (default build-windows-cross)
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh --windows-cross

build=${SOLVANE_BUILD_DIR:-build-windows-cross}
indent() { while IFS= read -r line; do echo "  $line"; done; }
qt_cmake_dir=$(dirname "$(find /usr/lib -path '*/cmake/Qt6/Qt6Config.cmake' -print -quit)")

mkdir -p "$build"
echo "Windows cross check: compiles and resolves the Windows build; it does not run it."
# -Werror: warnings count as errors in the project's own code (Qt's headers are system headers).
# --no-demangle: the linker names unresolved symbols mangled, so c++filt reads them exactly.
cmake -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PROJECT_TOP_LEVEL_INCLUDES="$PWD/cmake/QtHeadersForWindows.cmake" \
    -DQt6_DIR="$qt_cmake_dir" -DQT_HOST_PATH=/usr \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS=-Werror -DCMAKE_EXE_LINKER_FLAGS=-Wl,--no-demangle >"$build/configure.log" 2>&1 ||
    {
        cat "$build/configure.log"
        echo "Windows cross check: FAILED: the Windows configure stopped (above)."
        exit 1
    }

# -k 0: one library that fails to compile would otherwise hide the errors of the others.
log=$build/build.log
ninja -C "$build" -k 0 >"$log" 2>&1 || true

# Every failed step other than the final link of a program is a compile error.
failed=$(sed -n 's/^FAILED: \(.*[^ ]\) *$/\1/p' "$log")
compile_failed=$(grep -v '\.exe$' <<<"$failed" || true)
if [ -n "$compile_failed" ]; then
    echo "Windows cross check: FAILED: these steps did not compile for Windows:"
    indent <<<"$compile_failed"
    echo "The first error, where it was included from, and the first errors, each once (the"
    echo "whole build's output is in $log):"
    grep -m 1 -B 12 -E ': (fatal )?error: ' "$log" | grep -E 'included from |^ +from ' | indent
    grep -E ': (fatal )?error: ' "$log" | awk '!seen[$0]++ && n++ < 20' | indent
    exit 1
fi
if grep -q 'warning:' "$log"; then
    grep 'warning:' "$log"
    echo "Windows cross check: FAILED: warnings in the Windows build (above)."
    exit 1
fi
if ! grep -qx 'ui/Solvane2.exe' <<<"$failed" && [ ! -f "$build/ui/Solvane2.exe" ]; then
    cat "$log"
    echo "Windows cross check: FAILED: the final link of Solvane2.exe did not run."
    exit 1
fi

# Qt 6 for MinGW is built with the posix thread model, and the program and Qt load one
# libstdc++-6.dll: the program must be compiled with the same model.
compiler=$(ninja -C "$build" -t commands ui/Solvane2.exe | grep -m 1 -E -- ' -c [^ ]*/SvApplication\.cpp' |
    cut -d ' ' -f 1)
if ! "$compiler" -v 2>&1 | grep -qx 'Thread model: posix'; then
    echo "Windows cross check: FAILED: the build's compiler $compiler does not have the posix thread"
    echo "model (cmake/mingw-w64-x86_64.cmake: x86_64-w64-mingw32-g++-posix)."
    exit 1
fi

# A Windows GUI program (no console window beside the tray), whose manifest, resource 1 of type
# RT_MANIFEST (24), asks for administrator rights.
link_command=$(ninja -C "$build" -t commands ui/Solvane2.exe | tail -n 1)
if ! grep -q -- ' -mwindows ' <<<"$link_command"; then
    echo "$link_command"
    echo "Windows cross check: FAILED: Solvane2.exe is linked as a console program (no -mwindows):"
    echo "its add_executable lacks WIN32."
    exit 1
fi
manifest_found=no
while read -r res; do
    if x86_64-w64-mingw32-windres -J coff -O rc -i "$build/$res" |
        awk '/^1 24 / { m = 1 } m && /level=""requireAdministrator""/ { found = 1 } END { exit !found }'; then
        manifest_found=yes
    fi
done < <(grep -o -E '[^ ]+\.res' <<<"$link_command")
if [ "$manifest_found" != yes ]; then
    echo "$link_command"
    echo "Windows cross check: FAILED: Solvane2.exe carries no manifest (resource 1, type 24) with"
    echo "requestedExecutionLevel requireAdministrator."
    exit 1
fi

# The single-instance test looks for the module name compiled into the start-up: it must be the
# file name of the program linked here, or on Windows a second copy starts beside the first.
# The name is read from the generated header that the start-up's object was compiled with, and
# must be a string of that object.
app_object=$(ninja -C "$build" -t targets all | sed -n 's/^\([^:]*\/SvApplication\.cpp\.obj\): .*/\1/p')
config_header=$(ninja -C "$build" -t deps "$app_object" | sed -n 's/^ *\([^ ]*\/SvBuildConfig\.h\)$/\1/p')
case "$config_header" in
/*) ;;
?*) config_header=$build/$config_header ;;
*)
    echo "Windows cross check: FAILED: no SvBuildConfig.h among the headers that the object of"
    echo "ui/SvApplication.cpp (${app_object:-not found}) was compiled with."
    exit 1
    ;;
esac
compiled_name=$(sed -n 's/^#define SV_MODULE_NAME "\(.*\)"$/\1/p' "$config_header")
linked_name=$(grep -o -E -- ' -o [^ ]+' <<<"$link_command" | sed 's/^ -o //; s/.*\///')
object_strings=$(x86_64-w64-mingw32-strings -a "$build/$app_object")
if [ -z "$compiled_name" ] || ! grep -qxF -- "$compiled_name" <<<"$object_strings"; then
    echo "Windows cross check: FAILED: $app_object does not hold the module name of"
    echo "$config_header (SV_MODULE_NAME: \"$compiled_name\")."
    exit 1
fi
if [ "$compiled_name" != "$linked_name" ]; then
    echo "Windows cross check: FAILED: the single-instance test looks for \"$compiled_name\""
    echo "(SV_MODULE_NAME in $config_header),"
    echo "but the program links as \"$linked_name\": on Windows a second copy would start."
    exit 1
fi

# The linker's complaints other than unresolved symbols (a missing library, say) fail too.
other_link_errors=$(grep -E '(^|/)x86_64-w64-mingw32-ld: ' "$log" |
    grep -v -E 'undefined reference to |more undefined references to |: in function `' || true)
if [ -n "$other_link_errors" ]; then
    echo "$other_link_errors"
    echo "Windows cross check: FAILED: the final link failed for another reason than Qt (above)."
    exit 1
fi

# Qt's own symbols: members of its classes and namespaces (Q...::, Qt::, QtPrivate::, with their
# vtables, type information and thunks), its q.../qt_... functions and the operators on its
# types. A Windows call, a C library function or one of ours is anything else.
unresolved=$(grep -o -E "(undefined reference to|more undefined references to) .[^' ]+'" "$log" |
    sed -E "s/^.* to .//; s/'\$//; s/^__imp_//" | sort -u)
demangled=$(c++filt <<<"$unresolved")
qt_class='Q[A-Za-z0-9_]*(<.*>)?'
qt_pattern="^(((non-virtual |virtual )?thunk to )?$qt_class::"
qt_pattern+="|(vtable|typeinfo|typeinfo name) for $qt_class(::.*)?\$"
qt_pattern+="|q[A-Za-z0-9_]*\\(|qt_[A-Za-z0-9_]*\$|operator[^(]*\\((const )?Q)"
not_qt=$(grep -v -E "$qt_pattern" <<<"$demangled" || true)
qt_count=$(grep -c -E "$qt_pattern" <<<"$demangled" || true)
if [ -n "$not_qt" ]; then
    echo "Windows cross check: FAILED: symbols left unresolved at the link of Solvane2.exe that are"
    echo "not Qt's (a Windows library missing from Solvane::platform, or code of ours not built):"
    indent <<<"$not_qt"
    exit 1
fi
echo "Windows cross check: passed. Every target compiled for Windows without a warning; the"
echo "single-instance test looks for \"$compiled_name\", the program's own file name; at the link of"
echo "Solvane2.exe only Qt's own symbols stay unresolved ($qt_count), as Qt for Windows is not here."
echo "Nothing was run on Windows."
