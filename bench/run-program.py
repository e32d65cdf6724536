#!/usr/bin/env python3
"""Start-up time, resident memory and CPU of the built Solvane2 next to a bare Qt 6 widget with a
one-second timer (the floor), both under one Xvfb with trayer as the system tray.
    bench/run-program.py [build dir] [seconds]      (default: build, 60)
Reported, never a gate; do not run it on a sanitizer build."""

import os
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
helper = os.path.join(build, "tests/e2e/sv_x11")
programs = {
    "floor": ([os.path.join(build, "bench/bench_bare_widget")], "Solvane bench floor", 0.0),
    # The start-up routine waits 2000 ms on purpose; that wait is taken off.
    "Solvane2": ([os.path.join(build, "ui/Solvane2")], "Solvane 2", 2000.0),
}
children = []
STARTS = 5


def spawn(args, **kwargs):
    child = subprocess.Popen(args, **kwargs)
    children.append(child)
    return child


def cpu_ms(pid):
    # Nanoseconds on the CPU, summed over the process's threads.
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
            total += int(f.read().split()[0])
    return total / 1e6


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def private_dirty_kb(pid):
    # Memory of this process alone: what the shared Qt code pages in RSS do not tell.
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Private_Dirty:"):
                return int(line.split()[1])
    return 0


def start(name, env):
    args, title, wait_ms = programs[name]
    watcher = subprocess.Popen([helper, "wait-map", title, "30"], stdout=subprocess.PIPE,
                               text=True, env=env)
    if watcher.stdout.readline().strip() != "ready":
        raise RuntimeError("sv_x11 wait-map did not start")
    started = time.monotonic() * 1000.0
    process = spawn(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped = watcher.stdout.readline().strip()
    watcher.wait()
    if mapped == "timeout" or not mapped:
        raise RuntimeError("%s showed no window" % name)
    return process, float(mapped) - started - wait_ms


def main():
    home = tempfile.mkdtemp(prefix="solvane-bench-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config",
               XDG_DATA_HOME=home + "/data", XDG_CACHE_HOME=home + "/cache",
               QT_QPA_PLATFORM="xcb")
    read_end, write_end = os.pipe()
    spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten",
           "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        env["DISPLAY"] = ":" + pipe.readline().strip()
    spawn(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width",
           "120", "--height", "24"], env=env, stdout=subprocess.DEVNULL,
          stderr=subprocess.DEVNULL)
    subprocess.run(["xdotool", "search", "--sync", "--class", "trayer"], env=env,
                   stdout=subprocess.DEVNULL, timeout=20)
    # No community server: the start-up upload fails at once and silently.
    subprocess.run([helper, "set-server", "127.0.0.1", "9"], env=env, check=True)

    # Start-up: the median of a few starts, each program alone on the display.
    medians = {}
    for name in programs:
        times = []
        for _ in range(STARTS):
            process, startup = start(name, env)
            times.append(startup)
            process.terminate()
            process.wait(timeout=30)
        medians[name] = sorted(times)[len(times) // 2]
        print("%-9s start-up to window shown: median %7.1f ms of %s" % (
            name, medians[name], ", ".join("%.0f" % t for t in times)), flush=True)

    started = {name: start(name, env) for name in programs}
    time.sleep(2.0)
    first = {name: cpu_ms(p.pid) for name, (p, _) in started.items()}
    time.sleep(seconds)
    for name, (process, startup) in started.items():
        cpu = (cpu_ms(process.pid) - first[name]) / seconds
        print("%-9s resident %7.1f MB (private dirty %5.1f MB)   CPU %5.2f ms per second over"
              " %.0f s" % (name, rss_kb(process.pid) / 1024.0,
                          private_dirty_kb(process.pid) / 1024.0, cpu, seconds))
        started[name] = (process, medians[name], rss_kb(process.pid) / 1024.0, cpu)
    floor, program = started["floor"], started["Solvane2"]
    print("Solvane2 against the floor: resident %+.1f MB (goal: at most +8 MB); CPU %.2f ms/s,"
          " %+.2f ms/s over the floor (goal: at most 2 ms/s); start-up less the 2000 ms wait"
          " %.1f ms, the floor's %.1f ms (goal: under 300 ms)"
          % (program[2] - floor[2], program[3], program[3] - floor[3], program[1], floor[1]))


try:
    main()
finally:
    for child in reversed(children):
        if child.poll() is None:
            child.terminate()
            try:
                child.wait(timeout=10)
            except subprocess.TimeoutExpired:
                child.kill()
