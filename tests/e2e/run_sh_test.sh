#!/usr/bin/env bash
# scripts/run.sh while a copy of the program runs: it names the copy and stops before it looks
# for a display or installs anything. Runs in a process namespace of its own, so that no copy
# elsewhere on the machine counts and the stand-in copies started here disturb no one. Every
# tool that run.sh would go on to use is a stub that records its call and fails.
set -euo pipefail

namespace=(unshare --user --map-root-user --pid --fork --mount-proc)
if [ "${1:-}" != --inside ]; then
    if ! "${namespace[@]}" true 2>/dev/null; then
        echo "SKIP: this machine gives no process namespace (unshare)"
        exit 0
    fi
    exec "${namespace[@]}" "$0" --inside
fi

repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/run-sh-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in sudo apt-get dpkg-query cmake ninja Xvfb xdotool trayer; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
    chmod +x "$work/bin/$tool"
done

failures=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok    $what"
    else
        echo "FAIL  $what"
        failures=$((failures + 1))
    fi
}

says() { grep -qi -- "$1" <<<"$output"; }
names_copy() { says "process $copy\b" && says "close it first"; }
goes_on() { [ "$code" -eq 1 ] && says "No X11 display" && ! says "close it first"; }

# Starts a stand-in process: `sleep` copied to the file name given, or run under a different
# first argument only. Sets copy to its id once it runs the stand-in's executable.
start_copy() {
    local file=$1 argv0=$2
    if [ -n "$argv0" ]; then
        (exec -a "$argv0" sleep 60) &
        copy=$!
        file="sleep"
    else
        cp "$(command -v sleep)" "$work/$file"
        "$work/$file" 60 &
        copy=$!
    fi
    for _ in $(seq 100); do
        [[ $(readlink "/proc/$copy/exe" 2>/dev/null) == */"$file" ]] && return
        sleep 0.05
    done
    echo "the stand-in $file did not start" >&2
    exit 1
}

# case | executable's file | first argument only | removed from disk | run.sh option | display
# | expected: the copy is refused, or run.sh goes on (here to its no-display message)
cases="\
letter case ignored, no display       | SOLVANE2     |          | no  |        |    | refused
virtual display asked for             | solvane2     |          | no  | --xvfb |    | refused
a display is there                    | Solvane2     |          | no  |        | :0 | refused
executable replaced while it runs     | Solvane2     |          | yes |        | :0 | refused
only the first argument is the name   | other        | Solvane2 | no  |        |    | goes on
the name with an extension            | Solvane2.exe |          | no  |        |    | goes on"

trim() { read -r "$1" <<<"${!1}"; }
while IFS='|' read -r label file argv0 removed option display expected; do
    for field in label file argv0 removed option display expected; do trim "$field"; done
    rm -f "$work/called"
    start_copy "$file" "$argv0"
    [ "$removed" = yes ] && rm "$work/$file"
    args=()
    [ -n "$option" ] && args=("$option")
    code=0
    output=$(env -u DISPLAY ${display:+"DISPLAY=$display"} PATH="$work/bin:$PATH" \
        SOLVANE_BUILD_DIR="$work/build" timeout 60 "$repo/scripts/run.sh" "${args[@]}" 2>&1) ||
        code=$?
    kill "$copy"
    wait "$copy" 2>/dev/null || true

    echo "      $label: exit $code"
    while IFS= read -r line; do echo "      | $line"; done <<<"$output"
    [ -e "$work/called" ] && echo "      first call: $(head -n 1 "$work/called")"
    check "$label: nothing installed, built or started" [ ! -e "$work/called" ]
    if [ "$expected" = refused ]; then
        check "$label: exits non-zero" [ "$code" -ne 0 ]
        check "$label: names the running copy and says to close it" names_copy
    else
        check "$label: not taken for a copy, goes on to the display check" goes_on
    fi
done <<<"$cases"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
