#!/usr/bin/env python3
"""Measures the program's own figures: start-up, input latency, loading, peak memory.

usage: bench/figures.py [PATH/TO/tavelko]   (default build/tavelko; run ./run.sh or build first)

Start-up is from exec to the first frame presented, headless and in an SDL window under Xvfb.
Input is from the key's arrival to the frame presented for it, on question and answer pages.
Loading is the wall time of a load of a 9999-line book on the real clock, against ticks x 10 ms.
Memory is the peak resident size of a run that loads that book. Times come from --trace, which
writes the platform's monotonic microseconds of each input and each frame presented.
"""
import os, shutil, statistics, subprocess, sys, tempfile, time

EXE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build/tavelko')


def make_book(folder, lines=9999):
    with open(os.path.join(folder, 'big.txt'), 'wb') as f:
        for i in range(lines):
            f.write(('word%d,答え%d,説明%d: 単語の説明文です。\n' % (i, i, i)).encode('cp932'))


def read_trace(path):
    events = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2:
                events.append((int(parts[0]), parts[1], parts[2:]))
    return events


def run(folder, script, extra=(), with_rss=False):
    """Runs a headless script; returns the exec time, the trace (and the peak RSS in KiB)."""
    d = tempfile.mkdtemp()
    sp, tp = os.path.join(d, 's'), os.path.join(d, 't')
    with open(sp, 'w') as f:
        f.write(script)
    t0 = time.monotonic_ns() // 1000
    p = subprocess.Popen([EXE, '--headless', '--dir', folder, '--script', sp, '--trace', tp, *extra],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        sys.exit('tavelko failed: %s' % p.stderr.read().decode(errors='replace'))
    events = read_trace(tp)
    shutil.rmtree(d)
    return (t0, events, usage.ru_maxrss) if with_rss else (t0, events)


def first_frame(t0, events):
    for t, kind, _ in events:
        if kind == 'frame':
            return (t - t0) / 1000.0
    return None


def startup_headless(folder, n=20):
    return statistics.median(first_frame(*run(folder, 'wait\n')) for _ in range(n))


def startup_sdl(folder, n=10):
    with Xvfb() as x:
        if x is None:
            return None
        env = dict(os.environ, DISPLAY=x.display)
        results = []
        for _ in range(n):
            d = tempfile.mkdtemp()
            tp = os.path.join(d, 't')
            t0 = time.monotonic_ns() // 1000
            p = subprocess.Popen([EXE, '--dir', folder, '--trace', tp], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.time() + 10
            ms = None
            while time.time() < deadline and ms is None:
                time.sleep(0.002)
                if os.path.exists(tp):
                    ms = first_frame(t0, read_trace(tp))
            p.kill()
            p.wait()
            shutil.rmtree(d)
            if ms is not None:
                results.append(ms)
    return statistics.median(results) if results else None


class Xvfb:
    """A private X server for the window measurements; None when Xvfb is missing."""

    def __enter__(self):
        if not shutil.which('Xvfb'):
            return None
        self.display = ':%d' % (90 + os.getpid() % 50)
        self.proc = subprocess.Popen(['Xvfb', self.display, '-screen', '0', '1024x768x24',
                                      '-nolisten', 'tcp', '-noreset'],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        return self

    def __exit__(self, *exc):
        if getattr(self, 'proc', None):
            self.proc.kill()
            self.proc.wait()


def sdl_input_latency(presses=1000):
    """Key presses sent to the real window with xdotool; key arrival to frame presented."""
    if not (shutil.which('Xvfb') and shutil.which('xdotool')):
        return None
    folder = tempfile.mkdtemp(prefix='tavelko-sdl-')
    make_book(folder, lines=presses // 2 + 10)
    with Xvfb() as x:
        env = dict(os.environ, DISPLAY=x.display)
        tp = os.path.join(folder, 'trace')
        p = subprocess.Popen([EXE, '--dir', folder, '--trace', tp], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            def key(*names):
                subprocess.run(['xdotool', 'search', '--sync', '--name', 'Tavelko', 'windowfocus',
                                '--sync', 'key', '--delay', '30', *names], env=env, check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)
            key('F2', 'Down', 'Return', 'Return', 'F1', 'F1')
            time.sleep(3)  # the load
            for i in range(0, presses, 100):
                key(*(['F1', 'Left'] * 50))
            time.sleep(0.5)
        finally:
            p.kill()
            p.wait()
        lat, pending = [], None
        for t, kind, rest in read_trace(tp):
            if kind == 'input' and rest and rest[0] in ('F1', 'LEFT'):
                pending = t
            elif kind == 'frame' and pending is not None:
                lat.append((t - pending) / 1000.0)
                pending = None
    shutil.rmtree(folder)
    lat = lat[-presses:]
    return (statistics.median(lat), max(lat), len(lat)) if lat else None


def input_latency(folder, presses=1000):
    # Select the big book, load it, then alternate ENTER (answer) and LEFT (next question).
    script = 'wait\nF2\nDOWN\nRETURN\nRETURN\nF1\nF1\nwait\n' + 'F1\nLEFT\n' * (presses // 2)
    _, events = run(folder, script)
    lat, pending = [], None
    for t, kind, rest in events:
        if kind == 'input' and rest and rest[0] in ('F1', 'LEFT'):
            pending = t
        elif kind == 'frame' and pending is not None:
            lat.append((t - pending) / 1000.0)
            pending = None
    lat = lat[-presses:]
    return statistics.median(lat), max(lat), len(lat)


def load_time(folder):
    size = os.path.getsize(os.path.join(folder, 'big.txt'))
    lines = 9999
    ticks = 1 + 1 + 1 + (size + 1023) // 1024 + 1 + 1 + lines // 10 + 1 + 1
    script = 'wait\nF2\nDOWN\nRETURN\nRETURN\nF1\nF1\nwait\n'
    _, events, peak_kib = run(folder, script, ['--real-clock'], with_rss=True)
    inputs = [t for t, k, r in events if k == 'input']
    frames = [t for t, k, r in events if k == 'frame']
    start = inputs[-1]           # the ENTER that starts the load
    end = frames[-1]             # the question page after it
    wall = (end - start) / 1000.0
    return wall, ticks, ticks * 10.0, peak_kib


def main():
    if not os.access(EXE, os.X_OK):
        sys.exit('no program at %s: build it first (./run.sh or cmake --build build)' % EXE)
    folder = tempfile.mkdtemp(prefix='tavelko-figures-')
    try:
        make_book(folder)
        print('machine: %s, %d cores' % (os.uname().machine, os.cpu_count()))
        print('start-up, headless: %.1f ms (median of 20)' % startup_headless(folder))
        sdl = startup_sdl(folder)
        print('start-up, SDL window under Xvfb: %s' % ('%.1f ms (median of 10)' % sdl if sdl else 'not measured (no Xvfb)'))
        med, worst, n = input_latency(folder)
        print('input, key to frame, headless: median %.2f ms, worst %.2f ms (%d presses)' % (med, worst, n))
        sdl_input = sdl_input_latency()
        if sdl_input:
            print('input, key to frame, SDL window under Xvfb: median %.2f ms, worst %.2f ms (%d presses)' % sdl_input)
        wall, ticks, formula, peak = load_time(folder)
        print('load of 9999 lines: %.0f ms wall, %d ticks x 10 ms = %.0f ms (%.1f %%)' %
              (wall, ticks, formula, 100.0 * wall / formula))
        print('peak resident size: %.1f MiB' % (peak / 1024.0))
    finally:
        shutil.rmtree(folder)


if __name__ == '__main__':
    main()
