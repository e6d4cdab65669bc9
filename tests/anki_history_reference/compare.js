// The imported history against the reference peer: the rows of the package are filtered as the
// package's own program filters them before it computes memory states (reading them afresh
// here, not through the importer), run through the reference, and every answer's state must be
// the one our replay of the review log gives: intervals, due times, answer and lapse counts
// exactly, stability and difficulty within 1e-6 relative; and no answer more or less.
//
// usage: node compare.js ANKI_HISTORY_STATES INSTALL_DIR   (INSTALL_DIR holds node_modules/ts-fsrs)
'use strict';
const { execFileSync } = require('child_process');
const path = require('path');

const [statesProgram, installDir] = process.argv.slice(2);
const reference = require(path.join(path.resolve(installDir), 'node_modules', 'ts-fsrs'));
const scheduler = reference.fsrs({ enable_short_term: false, enable_fuzz: false });
const MAXIMUM_INTERVAL = 36500, DAY = 86400000;

const rows = new Map(), words = new Map(), ours = [];
for (const line of execFileSync(statesProgram, { maxBuffer: 1 << 28 }).toString().trimEnd().split('\n')) {
  const f = line.split('\t');
  if (f[0] === 'row') {
    const [cid, time, ease, type, factor] = f.slice(1).map(Number);
    if (!rows.has(cid)) rows.set(cid, []);
    rows.get(cid).push({ time, ease, type, factor });
  } else if (f[0] === 'card') {
    words.set(Number(f[1]), `${f[2]}\t${f[3]}`);
  } else {
    ours.push({ word: `${f[1]}\t${f[2]}`, time: Number(f[3]), stability: Number(f[4]),
                difficulty: Number(f[5]), interval: Number(f[6]), due: Number(f[7]),
                reps: Number(f[8]), lapses: Number(f[9]) });
  }
}

// What counts: from after the last reset (a manual row with no ease factor), the rows with a
// grade that are learning, review, relearning or filtered.
const expected = [];
let skipped = 0;
for (const [cid, list] of rows) {
  list.sort((a, b) => a.time - b.time);
  let from = 0;
  list.forEach((r, i) => { if (r.type === 4 && r.factor === 0) from = i + 1; });
  skipped += from;
  let card = null;
  for (const r of list.slice(from)) {
    if (r.ease < 1 || r.ease > 4 || r.type > 3) { skipped++; continue; }
    card = scheduler.next(card ?? reference.createEmptyCard(new Date(r.time)), new Date(r.time), r.ease).card;
    let interval = card.scheduled_days, due = card.due.getTime();
    if (interval > MAXIMUM_INTERVAL) { interval = MAXIMUM_INTERVAL; due = r.time + MAXIMUM_INTERVAL * DAY; }
    expected.push({ word: words.get(cid), time: r.time, stability: card.stability, difficulty: card.difficulty,
                    interval, due, reps: card.reps, lapses: card.lapses });
  }
}

const key = (a) => `${a.word}\t${a.time}`;
const mine = new Map(ours.map((a) => [key(a), a]));
const faults = [];
let worst = 0;
for (const e of expected) {
  const m = mine.get(key(e));
  if (!m) { faults.push(`missing from the log: ${JSON.stringify(e)}`); continue; }
  mine.delete(key(e));
  const rel = (x, y) => (x === y ? 0 : Math.abs(x - y) / Math.max(Math.abs(y), 1e-300));
  const err = Math.max(rel(m.stability, e.stability), rel(m.difficulty, e.difficulty));
  worst = Math.max(worst, err);
  if (!(err <= 1e-6) || m.interval !== e.interval || m.due !== e.due || m.reps !== e.reps || m.lapses !== e.lapses)
    faults.push(`differs: ours ${JSON.stringify(m)}, reference ${JSON.stringify(e)}`);
}
for (const m of mine.values()) faults.push(`in the log, not in the reference: ${JSON.stringify(m)}`);
console.log(`compared ${expected.length} answers of ${words.size} cards (${skipped} rows not counted); ` +
            `largest relative difference ${worst.toExponential(2)}`);
if (expected.length === 0) faults.push('no answer compared');
if (faults.length > 0) {
  console.error(`${faults.length} faults; the first:`);
  for (const f of faults.slice(0, 10)) console.error(f);
  process.exit(1);
}
