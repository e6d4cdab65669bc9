#!/usr/bin/env python3
"""Measures the program's figures, each beside its floor measured in the same run, as ratios.

usage: bench/figures.py [PATH/TO/tavelko] [--quick]   (default build/tavelko; build it first)

  start-up    exec to the first frame in an SDL window under a private Xvfb, against a bare SDL
              program (bench/bare_window.c, built here) that opens the same window and presents
              one frame; runs alternate. Headless start-up is shown too.
  key         the program's own part of a key in the window: from the key's arrival to its frame
              shown, over presses sent with xdotool; the floor is one full-frame present of the
              bare program on the same server.
  ticks       lateness of the 10 ms load timer in the window over a load of about 60 s (10 s
              with --quick), against a headless run on the real clock loading the same book at
              the same time, which sleeps to each deadline. Lateness is past the millisecond
              each tick was due at (the trace gives it); drift is how much later a tick comes
              per tick over the load.
  large       a key's frame, headless, with every limit at its maximum, against the same pages
              at the default limits.
  load, memory  a load of a 9999-line book on the real clock against its ticks x 10 ms, and the
              peak resident size of that run.

Times come from --trace, the platform's real monotonic microseconds of each input, frame and
timer tick. The machine is busy with other work at times: every figure is measured side by side
with its floor, and the ratios are what to compare between runs. The last lines are a Markdown
table of the figures, with the date and the machine.
"""
import os, platform, shutil, statistics, subprocess, sys, tempfile, time

ARGS = [a for a in sys.argv[1:] if not a.startswith('--')]
QUICK = '--quick' in sys.argv[1:]
EXE = os.path.abspath(ARGS[0] if ARGS else 'build/tavelko')
HERE = os.path.dirname(os.path.abspath(__file__))

# The program's runs get a runtime folder of their own, so that its single-instance lock is
# neither another running drill's (which would end a measured start at once) nor slowed by the
# user's other locks.
RUNTIME = tempfile.mkdtemp(prefix='tavelko-figures-run-')
ENV = dict(os.environ, XDG_RUNTIME_DIR=RUNTIME)

KEY_PRESSES = 300 if QUICK else 1000
STARTS = 8 if QUICK else 20
TICK_SECONDS = 10 if QUICK else 60


# ---------------------------------------------------------------------------------------------
# helpers

def percentile(values, p):
    v = sorted(values)
    return v[min(len(v) - 1, int(len(v) * p / 100.0))] if v else float('nan')


def make_book(folder, lines=9999, name='big.txt', pad=0):
    with open(os.path.join(folder, name), 'wb') as f:
        for i in range(lines):
            text = 'word%d,答え%d,説明%d: 単語の説明文です。' % (i, i, i) + 'x' * pad + '\n'
            f.write(text.encode('cp932'))


def read_trace(path):
    events = []
    try:
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2:
                    events.append((int(parts[0]), parts[1], parts[2:]))
    except FileNotFoundError:
        pass
    return events


def now_us():
    return time.monotonic_ns() // 1000


def key_latencies(events, keys=('F1', 'LEFT')):
    """From each key's arrival to the next frame presented, in ms."""
    lat, pending = [], None
    for t, kind, rest in events:
        if kind == 'input' and rest and rest[0] in keys:
            pending = t
        elif kind == 'frame' and pending is not None:
            lat.append((t - pending) / 1000.0)
            pending = None
    return lat


def tick_lateness(events):
    """Lateness of each tick (ms) past the first microsecond of the millisecond it was due at,
    the drift (how much later a tick comes per tick over the run, in microseconds: the slope of
    a straight line through the lateness) and the count of deadlines that were passed over
    (a tick later than its period)."""
    ticks = [(t, int(rest[1])) for t, kind, rest in events if kind == 'tick' and len(rest) >= 2]
    if len(ticks) < 10:
        return None
    late = [max(0, t - due * 1000) / 1000.0 for t, due in ticks]
    n = len(late)
    mean_k, mean_l = (n - 1) / 2.0, sum(late) / n
    var = sum((k - mean_k) ** 2 for k in range(n))
    slope = sum((k - mean_k) * (l - mean_l) for k, l in enumerate(late)) / var * 1000.0
    skipped = sum(1 for l in late if l >= 10.0)
    return late, slope, skipped, n


def run_headless(folder, script, extra=(), with_rss=False):
    """Runs a headless script; returns the exec time, the trace (and the peak RSS in KiB)."""
    d = tempfile.mkdtemp()
    sp, tp = os.path.join(d, 's'), os.path.join(d, 't')
    with open(sp, 'w') as f:
        f.write(script)
    t0 = now_us()
    p = subprocess.Popen([EXE, '--headless', '--dir', folder, '--script', sp, '--trace', tp, *extra],
                         env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit('tavelko failed: %s' % p.stderr.read().decode(errors='replace'))
    events = read_trace(tp)
    shutil.rmtree(d)
    return (t0, events, usage.ru_maxrss) if with_rss else (t0, events)


def first_frame_ms(t0, events):
    for t, kind, _ in events:
        if kind == 'frame':
            return (t - t0) / 1000.0
    return None


class Xvfb:
    """A private X server on a free display number; None when Xvfb is missing."""

    def __enter__(self):
        if not shutil.which('Xvfb'):
            return None
        for n in range(90 + os.getpid() % 300, 1000):
            if not os.path.exists('/tmp/.X%d-lock' % n) and not os.path.exists('/tmp/.X11-unix/X%d' % n):
                break
        self.display = ':%d' % n
        self.proc = subprocess.Popen(['Xvfb', self.display, '-screen', '0', '1024x768x24',
                                      '-nolisten', 'tcp', '-noreset'],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists('/tmp/.X11-unix/X%d' % n):
                break
            time.sleep(0.02)
        time.sleep(0.2)
        self.env = dict(ENV, DISPLAY=self.display)
        self.env.pop('WAYLAND_DISPLAY', None)
        return self

    def __exit__(self, *exc):
        if getattr(self, 'proc', None):
            self.proc.kill()
            self.proc.wait()


def build_bare(workdir):
    """The bare SDL program, compiled from bench/bare_window.c; None without a C compiler."""
    cc = shutil.which('cc') or shutil.which('gcc') or shutil.which('clang')
    if not cc or not shutil.which('pkg-config'):
        return None
    flags = subprocess.run(['pkg-config', '--cflags', '--libs', 'sdl2'], capture_output=True,
                           text=True)
    if flags.returncode != 0:
        return None
    out = os.path.join(workdir, 'bare_window')
    r = subprocess.run([cc, '-O2', os.path.join(HERE, 'bare_window.c'), '-o', out,
                        *flags.stdout.split()], capture_output=True, text=True)
    return out if r.returncode == 0 else None


# ---------------------------------------------------------------------------------------------
# figures

def startup_window(x, bare, folder):
    """Medians of exec to first frame, the program and the bare program alternating."""
    prog, floor = [], []
    for _ in range(STARTS):
        t0 = now_us()
        out = subprocess.run([bare], env=x.env, capture_output=True, text=True)
        if out.returncode == 0 and out.stdout.split():
            floor.append((int(out.stdout.split()[0]) - t0) / 1000.0)
        d = tempfile.mkdtemp()
        tp = os.path.join(d, 't')
        t0 = now_us()
        p = subprocess.Popen([EXE, '--dir', folder, '--trace', tp], env=x.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 10
        ms = None
        while time.time() < deadline and ms is None:
            time.sleep(0.005)
            ms = first_frame_ms(t0, read_trace(tp))
        p.kill()
        p.wait()
        shutil.rmtree(d)
        if ms is not None:
            prog.append(ms)
    return statistics.median(prog), statistics.median(floor)


def present_floor(x, bare, n=500):
    out = subprocess.run([bare, str(n)], env=x.env, capture_output=True, text=True)
    times = [int(v) / 1000.0 for v in out.stdout.split()[1:]]
    return statistics.median(times), percentile(times, 99)


def xkeys(x, *names, delay=30):
    subprocess.run(['xdotool', 'search', '--sync', '--name', 'Tavelko', 'windowfocus', '--sync',
                    'key', '--delay', str(delay), *names], env=x.env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def start_window_program(x, folder, trace):
    p = subprocess.Popen([EXE, '--dir', folder, '--trace', trace], env=x.env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 10
    while time.time() < deadline and first_frame_ms(0, read_trace(trace)) is None:
        time.sleep(0.02)
    return p


def wait_for_question(trace, after, timeout):
    """Until the load timer has stopped ticking (the load is over), or timeout seconds."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        ticks = [t for t, k, _ in read_trace(trace) if k == 'tick' and t >= after]
        if ticks and now_us() - ticks[-1] > 300000:  # no tick for 0.3 s: the timer was killed
            return True
        time.sleep(0.1)
    return False


def key_work_window(x):
    folder = tempfile.mkdtemp(prefix='tavelko-keys-')
    make_book(folder, lines=KEY_PRESSES // 2 + 10)
    tp = os.path.join(folder, 'trace')
    p = start_window_program(x, folder, tp)
    try:
        xkeys(x, 'F2', 'Down', 'Return', 'Return', 'F1', 'F1')
        wait_for_question(tp, 0, 10)
        for _ in range(0, KEY_PRESSES, 100):
            xkeys(x, *(['F1', 'Left'] * 50))
        time.sleep(0.3)
    finally:
        p.kill()
        p.wait()
    lat = key_latencies(read_trace(tp))[-KEY_PRESSES:]
    shutil.rmtree(folder)
    return statistics.median(lat), percentile(lat, 99), max(lat), len(lat)


LOAD_SCRIPT = 'wait\nF2\nDOWN\nRETURN\nRETURN\nF1\nF1\nwait\n'


def ticks_window(x):
    """The window's load and a headless real-clock load of the same book at the same time."""
    # 1024 bytes a tick and ten lines a tick: lines of 520 bytes make 6000 ticks of 9999 lines.
    lines = 9999
    pad = max(0, int((TICK_SECONDS * 100 - 1 - lines / 10) * 1024 / lines) - 45)
    win_folder = tempfile.mkdtemp(prefix='tavelko-ticks-')
    make_book(win_folder, lines=lines, pad=pad)
    floor_folder = tempfile.mkdtemp(prefix='tavelko-ticks-floor-')
    shutil.copy(os.path.join(win_folder, 'big.txt'), floor_folder)
    tp = os.path.join(win_folder, 'trace')
    p = start_window_program(x, win_folder, tp)
    try:
        xkeys(x, 'F2', 'Down', 'Return', 'Return', 'F1')
        t_enter = now_us()
        xkeys(x, 'F1')
        _, floor_events = run_headless(floor_folder, LOAD_SCRIPT, ['--real-clock'])
        wait_for_question(tp, t_enter, TICK_SECONDS * 3)
    finally:
        p.kill()
        p.wait()
    win = tick_lateness(read_trace(tp))
    floor = tick_lateness(floor_events)
    shutil.rmtree(win_folder)
    shutil.rmtree(floor_folder)
    return win, floor


def large_limits():
    """A key's frame at every limit's maximum and at the defaults, alternating."""
    results = {}
    script = LOAD_SCRIPT + 'F1\nLEFT\n' * 150
    for _ in range(3):
        for kind, ini in (('max', 'bcount=9\nbnlen=64\nqlen=1048576\nalen=1048576\nmcount=9999\n'
                                  'llen=2097152\n'),
                          ('default', 'bcount=9\nbnlen=64\nqlen=10240\nalen=10240\nmcount=9999\n'
                                      'llen=10240\n')):
            folder = tempfile.mkdtemp(prefix='tavelko-limits-')
            make_book(folder, lines=200, name='short.txt')
            with open(os.path.join(folder, 'tavelko.ini'), 'w') as f:
                f.write(ini)
            _, events = run_headless(folder, script, ['--ticks', '1'])
            results.setdefault(kind, []).extend(key_latencies(events)[-300:])
            shutil.rmtree(folder)
    return ((statistics.median(results['max']), percentile(results['max'], 99)),
            (statistics.median(results['default']), percentile(results['default'], 99)))


def load_time(folder):
    size = os.path.getsize(os.path.join(folder, 'big.txt'))
    lines = 9999
    ticks = 1 + 1 + 1 + (size + 1023) // 1024 + 1 + 1 + lines // 10 + 1 + 1
    _, events, peak_kib = run_headless(folder, LOAD_SCRIPT, ['--real-clock'], with_rss=True)
    inputs = [t for t, k, r in events if k == 'input']
    frames = [t for t, k, r in events if k == 'frame']
    wall = (frames[-1] - inputs[-1]) / 1000.0  # from the ENTER that starts it to the question
    return wall, ticks, ticks * 10.0, peak_kib


# ---------------------------------------------------------------------------------------------
# report

def machine():
    model = platform.processor() or platform.machine()
    try:
        with open('/proc/cpuinfo') as f:
            for line in f:
                if line.startswith('model name'):
                    model = line.split(':', 1)[1].strip()
                    break
    except OSError:
        pass
    system = platform.system()
    try:
        with open('/etc/os-release') as f:
            info = dict(l.rstrip('\n').split('=', 1) for l in f if '=' in l)
            system = info.get('PRETTY_NAME', system).strip('"')
    except OSError:
        pass
    return '%s, %s, %d cores, %s' % (platform.machine(), model, os.cpu_count(), system)


def main():
    if not os.access(EXE, os.X_OK):
        sys.exit('no program at %s: build it first (./run.sh or cmake --build build)' % EXE)
    work = tempfile.mkdtemp(prefix='tavelko-figures-')
    rows = []  # (figure, program, floor, ratio, goal, met)

    def row(figure, value, floor, ratio, goal, met):
        rows.append((figure, value, floor, ratio, goal, met))
        print('%s: %s; floor %s; ratio %s; goal %s: %s' %
              (figure, value, floor, ratio, goal, 'met' if met else 'NOT met'), flush=True)

    try:
        folder = os.path.join(work, 'books')
        os.mkdir(folder)
        make_book(folder)
        print('date: %s' % time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime()))
        print('machine: %s' % machine(), flush=True)
        headless = statistics.median(first_frame_ms(*run_headless(folder, 'wait\n'))
                                     for _ in range(STARTS))
        print('start-up, headless: %.1f ms (median of %d)' % (headless, STARTS), flush=True)

        bare = build_bare(work)
        have_window = bare and shutil.which('Xvfb') and shutil.which('xdotool')
        if not have_window:
            print('window figures: not measured (needs Xvfb, xdotool, a C compiler and SDL)')
        else:
            with Xvfb() as x:
                prog, floor = startup_window(x, bare, folder)
                row('start-up, exec to first frame, SDL window', '%.1f ms' % prog,
                    '%.1f ms (bare SDL program)' % floor, '%.2f' % (prog / floor),
                    '≤ 0.8 and < 35 ms', prog / floor <= 0.8 and prog < 35)

                pmed, pp99 = present_floor(x, bare)
                med, p99, worst, n = key_work_window(x)
                row('key, arrival to frame shown, SDL window (%d presses)' % n,
                    'median %.2f ms, p99 %.2f ms, worst %.2f ms' % (med, p99, worst),
                    'full-frame present median %.2f ms, p99 %.2f ms' % (pmed, pp99),
                    '%.1f, %.1f' % (med / pmed, p99 / pp99),
                    'median < 0.5 ms, p99 < 1.5 ms', med < 0.5 and p99 < 1.5)

                win, hfloor = ticks_window(x)
                if win and hfloor:
                    late, drift, skipped, n = win
                    flate, fdrift, fskipped, fn = hfloor
                    w99, f99 = percentile(late, 99), percentile(flate, 99)
                    row('10 ms load tick lateness, SDL window (%d ticks)' % n,
                        'p99 %.2f ms, max %.2f ms, drift %+.3f µs a tick, %d passed over' %
                        (w99, max(late), drift, skipped),
                        'headless real clock: p99 %.2f ms, max %.2f ms, drift %+.3f µs a tick' %
                        (f99, max(flate), fdrift),
                        '%.1f' % (w99 / f99 if f99 > 0 else float('inf')),
                        'p99 < 0.5 ms, no drift',
                        w99 < 0.5 and abs(drift) < 0.1 and skipped == 0)
                else:
                    print('ticks: not measured (the load did not run)')

        (mmed, mp99), (dmed, dp99) = large_limits()
        row('a key\'s frame at the largest limits, headless', 'median %.2f ms, p99 %.2f ms' %
            (mmed, mp99), 'default limits: median %.2f ms, p99 %.2f ms' % (dmed, dp99),
            '%.1f' % (mmed / dmed), '< 1 ms', mp99 < 1.0)

        wall, ticks, formula, peak = load_time(folder)
        print('load of 9999 lines, real clock: %.0f ms wall, %d ticks x 10 ms = %.0f ms (%.1f %%)' %
              (wall, ticks, formula, 100.0 * wall / formula))
        print('peak resident size: %.1f MiB' % (peak / 1024.0))

        print()
        print('| figure | measured | floor, same run | ratio | goal |')
        print('|---|---|---|---|---|')
        for figure, value, floor, ratio, goal, met in rows:
            print('| %s | %s | %s | %s | %s%s |' % (figure, value, floor, ratio, goal,
                                                    '' if met else ' (not met)'))
        print('| start-up, exec to first frame, headless | %.1f ms | | | |' % headless)
        print('| load of 9999 lines, real clock | %.0f ms for %d ticks × 10 ms (%.1f %%) | | | |' %
              (wall, ticks, 100.0 * wall / formula))
        print('| peak resident size after that load | %.1f MiB | | | |' % (peak / 1024.0))
    finally:
        shutil.rmtree(work)
        shutil.rmtree(RUNTIME, ignore_errors=True)


if __name__ == '__main__':
    main()
