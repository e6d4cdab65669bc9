// Runs random answer histories through the reference peer and through our scheduler
// (schedule_states) and compares every answer's state: intervals, due times, answer and lapse
// counts exactly; stability, difficulty and retrievability within 1e-6 relative.
//
// usage: node compare.js SCHEDULE_STATES INSTALL_DIR   (INSTALL_DIR holds node_modules/ts-fsrs)
//
// The reference counts days as UTC calendar dates. A word whose learning day starts at another
// hour of another zone is compared by giving the reference every time moved by the day's offset,
// so that each answer's UTC date is its learning day, and moving its due time back.
'use strict';
const { execFileSync } = require('child_process');
const path = require('path');

const [statesProgram, installDir] = process.argv.slice(2);
const reference = require(path.join(path.resolve(installDir), 'node_modules', 'ts-fsrs'));
const scheduler = reference.fsrs({ enable_short_term: false, enable_fuzz: false });
const DAY = 86400000, HOUR = 3600000;
const MAXIMUM_INTERVAL = 36500;
const TOLERANCE = 1e-6;

// A small seeded generator, so that every run compares the same histories.
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Zones (hours east of UTC, some with half hours) and the hours a learning day may start at.
const ZONES = [-10, -8, -5, -3.5, 0, 1, 2, 5.5, 8, 9, 9.5, 12, 14];
const START_HOURS = [0, 3, 4, 6];

function makeHistories() {
  const answers = [];
  for (const seed of [20261225, 7, 424242]) {
    const random = generator(seed);
    const pick = (list) => list[Math.floor(random() * list.length)];
    for (let n = 0; n < 100; n++) {
      const word = `w${seed}-${n}`;
      // Half the words on UTC days from midnight, the others from a start hour in some zone.
      const dayOffsetMs = n % 2 === 0 ? 0 : Math.round((pick(ZONES) - pick(START_HOURS)) * HOUR);
      let time = Date.UTC(2020, 0, 1) + Math.floor(random() * 10 * 365 * DAY);
      const count = 1 + Math.floor(random() * 20);
      for (let i = 0; i < count; i++) {
        const roll = random();
        const grade = roll < 0.2 ? 1 : roll < 0.35 ? 2 : roll < 0.85 ? 3 : 4;
        // Recall probed from just before the answer to 500 days after it.
        const probe = time - DAY + Math.floor(random() * 501 * DAY);
        answers.push({ word, dayOffsetMs, time, grade, probe });
        const gap = random();
        if (gap < 0.3) time += Math.floor(random() * 6 * HOUR);   // again the same day, mostly
        else if (gap < 0.45) time += Math.floor(random() * 2 * DAY);
        else time += Math.floor(random() * 401) * DAY + Math.floor(random() * DAY);
      }
    }
  }
  return answers;
}

function relativeError(ours, theirs) {
  if (ours === theirs) return 0;
  return Math.abs(ours - theirs) / Math.max(Math.abs(theirs), 1e-300);
}

const answers = makeHistories();
const input = answers.map((a) => [a.word, a.dayOffsetMs, a.time, a.grade, a.probe].join('\t')).join('\n') + '\n';
const ours = execFileSync(statesProgram, { input, maxBuffer: 1 << 28 }).toString().trimEnd().split('\n');
if (ours.length !== answers.length) {
  console.error(`schedule_states printed ${ours.length} lines for ${answers.length} answers`);
  process.exit(1);
}

const cards = new Map();
const worst = { stability: 0, difficulty: 0, retrievability: 0 };
const faults = [];
let sameDay = 0, capped = 0;
answers.forEach((a, i) => {
  const shift = a.dayOffsetMs;
  const previous = cards.get(a.word) ?? reference.createEmptyCard(new Date(a.time + shift));
  if (previous.reps > 0 &&
      Math.floor((a.time + shift) / DAY) === Math.floor(previous.last_review.getTime() / DAY)) sameDay++;
  const card = scheduler.next(previous, new Date(a.time + shift), a.grade).card;
  cards.set(a.word, card);
  const theirs = {
    interval: card.scheduled_days,
    due: card.due.getTime() - shift,
    reps: card.reps,
    lapses: card.lapses,
  };
  // The reference lets chaining carry Good and Easy past the maximum once Hard reaches it; ours
  // stops at the maximum.
  if (theirs.interval > MAXIMUM_INTERVAL) {
    capped++;
    theirs.interval = MAXIMUM_INTERVAL;
    theirs.due = a.time + MAXIMUM_INTERVAL * DAY;
  }
  const f = ours[i].split('\t');
  const mine = { word: f[0], time: Number(f[1]), stability: Number(f[2]), difficulty: Number(f[3]),
                 interval: Number(f[4]), due: Number(f[5]), reps: Number(f[6]), lapses: Number(f[7]),
                 retrievability: Number(f[8]) };
  const recall = scheduler.get_retrievability(card, new Date(a.probe + shift), false);
  const errors = {
    stability: relativeError(mine.stability, card.stability),
    difficulty: relativeError(mine.difficulty, card.difficulty),
    retrievability: relativeError(mine.retrievability, recall),
  };
  for (const k of Object.keys(worst)) worst[k] = Math.max(worst[k], errors[k]);
  const exact = mine.word === a.word && mine.time === a.time && mine.interval === theirs.interval &&
                mine.due === theirs.due && mine.reps === theirs.reps && mine.lapses === theirs.lapses;
  if (!exact || Object.values(errors).some((e) => !(e <= TOLERANCE))) {
    faults.push(`answer ${i} (${a.word}, ${new Date(a.time).toISOString()}, grade ${a.grade}, day offset ` +
                `${a.dayOffsetMs} ms): ours ${JSON.stringify(mine)}, reference ` +
                `${JSON.stringify({ ...theirs, stability: card.stability, difficulty: card.difficulty,
                                    retrievability: recall })}`);
  }
});

const words = new Set(answers.map((a) => a.word)).size;
console.log(`compared ${words} histories, ${answers.length} answers (${sameDay} on the same learning day ` +
            `as the one before), ${capped} intervals held at the maximum`);
console.log(`largest relative difference: stability ${worst.stability.toExponential(2)}, difficulty ` +
            `${worst.difficulty.toExponential(2)}, retrievability ${worst.retrievability.toExponential(2)}`);
if (faults.length > 0) {
  console.error(`${faults.length} answers differ; the first:`);
  for (const f of faults.slice(0, 10)) console.error(f);
  process.exit(1);
}
