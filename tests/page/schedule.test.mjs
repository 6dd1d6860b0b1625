// The rediscover schedule in Node: reading the stored plan, return dates and
// the order of the deck, over the worked cases.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadSections, memoryStorage } from './lib/sections.mjs';

const DAY = 86400000;
const NOW = Date.UTC(2031, 0, 1);

function schedule(stored) {
  const storage = memoryStorage(stored === undefined ? {} : { 'rd-plan': stored });
  const s = loadSections(['bridge', 'helpers', 'schedule'], { storage });
  s.get(`Date.now = () => ${NOW}`);
  return { ...s, storage };
}

const plain = (v) => JSON.parse(JSON.stringify(v));

describe('rdPlan reads the stored plan', () => {
  const CASES = [
    ['nothing stored', undefined, { kind: 'every', n: 3, unit: 'month' }],
    ['text that does not parse', '{every', { kind: 'every', n: 3, unit: 'month' }],
    ['off', '{"kind":"off","n":4}', { kind: 'off' }],
    ['every 2.6 weeks rounds to 3', '{"kind":"every","n":2.6,"unit":"week"}', { kind: 'every', n: 3, unit: 'week' }],
    ['n of 0', '{"kind":"every","n":0,"unit":"week"}', { kind: 'every', n: 3, unit: 'month' }],
    ['an unknown unit', '{"kind":"every","n":2,"unit":"fortnight"}', { kind: 'every', n: 3, unit: 'month' }],
    ['an unknown kind', '{"kind":"sometimes"}', { kind: 'every', n: 3, unit: 'month' }],
    ['null n', '{"kind":"every","n":null,"unit":"day"}', { kind: 'every', n: 3, unit: 'month' }],
    // A stored number too large for a double parses as Infinity.
    ['an infinite n', '{"kind":"every","n":1e999,"unit":"day"}', { kind: 'every', n: 3, unit: 'month' }],
    // The settings' maximum is not applied in reading.
    ['a huge n stays', '{"kind":"every","n":1e300,"unit":"month"}', { kind: 'every', n: 1e300, unit: 'month' }],
    ['400 days stay', '{"kind":"every","n":400,"unit":"day"}', { kind: 'every', n: 400, unit: 'day' }],
    ['9 years stay', '{"kind":"every","n":9,"unit":"year"}', { kind: 'every', n: 9, unit: 'year' }],
    ['52 weeks stay', '{"kind":"every","n":52,"unit":"week"}', { kind: 'every', n: 52, unit: 'week' }],
    // A number written as text counts as that number.
    ['n of "4"', '{"kind":"every","n":"4","unit":"week"}', { kind: 'every', n: 4, unit: 'week' }],
    ['n of "2.6"', '{"kind":"every","n":"2.6","unit":"day"}', { kind: 'every', n: 3, unit: 'day' }],
    ['n of "70"', '{"kind":"every","n":"70","unit":"month"}', { kind: 'every', n: 70, unit: 'month' }],
    ['n of "0"', '{"kind":"every","n":"0","unit":"week"}', { kind: 'every', n: 3, unit: 'month' }],
    ['n of ""', '{"kind":"every","n":"","unit":"week"}', { kind: 'every', n: 3, unit: 'month' }],
    ['n of "two"', '{"kind":"every","n":"two","unit":"week"}', { kind: 'every', n: 3, unit: 'month' }],
    ['n of "1e999"', '{"kind":"every","n":"1e999","unit":"week"}', { kind: 'every', n: 3, unit: 'month' }],
    ['n of true', '{"kind":"every","n":true,"unit":"week"}', { kind: 'every', n: 3, unit: 'month' }],
  ];
  for (const [name, stored, want] of CASES) {
    test(name, () => assert.deepEqual(plain(schedule(stored).get('rdPlan()')), want));
  }

  test('the default is a fresh copy each time', () => {
    const { get } = schedule();
    get('rdPlan().n = 99');
    assert.equal(get('rdPlan().n'), 3);
    assert.equal(get('RD_DEFAULT.n'), 3);
  });

  test('saveRdPlan stores JSON that rdPlan reads back; samePlan compares', () => {
    const { get, storage } = schedule();
    get('saveRdPlan({ kind: "every", n: 2, unit: "week" })');
    assert.equal(storage.dump()['rd-plan'], '{"kind":"every","n":2,"unit":"week"}');
    assert.equal(get('samePlan(rdPlan(), { kind: "every", n: 2, unit: "week" })'), true);
    assert.equal(get('samePlan(rdPlan(), { kind: "every", n: 2, unit: "day" })'), false);
    assert.equal(get('samePlan({ kind: "off" }, { kind: "off", n: 3 })'), true);
    assert.equal(get('samePlan({ kind: "off" }, RD_DEFAULT)'), false);
  });

  test('presets and units in their order', () => {
    const { get } = schedule();
    assert.deepEqual(plain(get('RD_PRESETS.map((p) => p.id + ":" + p.label)')),
      ['m1:Every month', 'm3:Every 3 months', 'm6:Every 6 months', 'y1:Every year', 'off:Never']);
    assert.deepEqual(plain(get('RD_UNITS.map((u) => u.value + ":" + u.days)')), ['day:1', 'week:7', 'month:30.44', 'year:365.25']);
  });
});

describe('rdTimes', () => {
  const { get } = schedule();
  const times = (created, plan) => plain(get(`rdTimes(${created}, ${NOW}, ${JSON.stringify(plan)})`));
  const P3M = 3 * 30.44 * DAY;
  const CASES = [
    ['off has no dates', NOW - 1000 * DAY, { kind: 'off' }, { last: null, next: null }],
    ['first period: no last', NOW - 90 * DAY, { kind: 'every', n: 3, unit: 'month' }, { last: null, next: NOW - 90 * DAY + P3M }],
    ['second period', NOW - 100 * DAY, { kind: 'every', n: 3, unit: 'month' }, { last: NOW - 100 * DAY + P3M, next: NOW - 100 * DAY + 2 * P3M }],
    ['every day, ten and a half days in', NOW - 10.5 * DAY, { kind: 'every', n: 1, unit: 'day' }, { last: NOW - 0.5 * DAY, next: NOW + 0.5 * DAY }],
    ['a year is 365.25 days', NOW - 366 * DAY, { kind: 'every', n: 1, unit: 'year' }, { last: NOW - 0.75 * DAY, next: NOW + 364.5 * DAY }],
  ];
  for (const [name, created, plan, want] of CASES) {
    test(name, () => {
      const got = times(created, plan);
      for (const k of ['last', 'next']) {
        if (want[k] === null) assert.equal(got[k], null, k);
        else assert.ok(Math.abs(got[k] - want[k]) < 1, `${k}: ${got[k]} vs ${want[k]}`);
      }
    });
  }

  test('the largest plan the settings accept in every unit gives a date that can be shown', () => {
    const max = { day: 365, week: 52, month: 60, year: 5 };
    for (const unit of ['day', 'week', 'month', 'year']) {
      const s = schedule(JSON.stringify({ kind: 'every', n: max[unit], unit }));
      assert.equal(s.get(`RD_MAX.${unit}`), max[unit]);
      const next = s.get(`rdTimes(${NOW - DAY}, ${NOW}, rdPlan()).next`);
      assert.ok(Number.isFinite(next), unit);
      assert.notEqual(new Date(next).toString(), 'Invalid Date');
    }
  });
});

describe('rdQueue', () => {
  const item = (id, daysAgo, extra = {}) => ({ id, sorted: true, createdAt: NOW - daysAgo * DAY, reviewedAt: null, ...extra });
  const run = (stored, items, random = 0) => {
    const s = schedule(stored);
    s.get(`Math.random = () => ${random}`);
    s.ctx.ITEMS = items;
    const r = s.get('rdQueue(ITEMS)');
    return { ids: Array.from(r.queue, (e) => e.it.id), next: r.next };
  };

  test('default plan: a sorted save 100 days old is due, one 90 days old is not', () => {
    const r = run(undefined, [item('a', 90), item('b', 100)]);
    assert.deepEqual(r.ids, ['b']);
    // the earliest coming date of the two: 'a' comes back 91.32 days after it was added
    assert.ok(Math.abs(r.next - (NOW - 90 * DAY + 3 * 30.44 * DAY)) < 1);
  });

  test('a save reviewed after its latest return date waits for the next one', () => {
    const reviewedAfter = NOW - 100 * DAY + 3 * 30.44 * DAY + DAY;
    const reviewedBefore = NOW - 100 * DAY + 3 * 30.44 * DAY - DAY;
    const r = run(undefined, [item('after', 100, { reviewedAt: reviewedAfter }), item('before', 100, { reviewedAt: reviewedBefore })]);
    assert.deepEqual(r.ids, ['before']);
  });

  test('fresh saves (unsorted, never reviewed, reviewedAt 0 included) come first, shuffled; then due oldest first', () => {
    const items = [
      item('due-new', 200),
      item('f1', 1, { sorted: false }),
      item('due-old', 400),
      item('f2', 2, { sorted: false, reviewedAt: 0 }),
      item('reviewed-unsorted', 5, { sorted: false, reviewedAt: NOW - DAY }),
    ];
    // random 0: Fisher–Yates with j = 0 each step turns [f1, f2] into [f2, f1]
    const r = run(undefined, items, 0);
    assert.deepEqual(r.ids, ['f2', 'f1', 'due-old', 'due-new']);
    const r2 = run(undefined, items, 0.99);
    assert.deepEqual(r2.ids, ['f1', 'f2', 'due-old', 'due-new']);
  });

  test('two due saves added at the same millisecond keep the order given', () => {
    const r = run(undefined, [item('z', 300), item('y', 300), item('x', 500)]);
    assert.deepEqual(r.ids, ['x', 'z', 'y']);
  });

  test('under off only fresh saves come and there is no next date', () => {
    const r = run('{"kind":"off"}', [item('old', 900), item('fresh', 3, { sorted: false })]);
    assert.deepEqual(r.ids, ['fresh']);
    assert.equal(r.next, null);
  });

  test('over a mixed library and every unit, the queue and its date agree with rdTimes save by save', () => {
    const items = [];
    for (let i = 0; i < 400; i++) {
      const created = NOW - i * 3.7 * DAY;
      const reviewedAt = i % 4 === 0 ? null : i % 4 === 1 ? 0 : created + (i % 97) * 2.9 * DAY;
      items.push({ id: 's' + i, createdAt: created, sorted: i % 3 !== 0, reviewedAt });
    }
    for (const plan of ['{"kind":"every","n":5,"unit":"day"}', '{"kind":"every","n":2,"unit":"week"}', undefined,
      '{"kind":"every","n":1,"unit":"year"}', '{"kind":"off"}']) {
      const s = schedule(plan);
      s.ctx.ITEMS = items;
      const want = s.get(`(() => {
        const p = rdPlan(), due = [], fresh = []; let next = null;
        for (const it of ITEMS) {
          if (!it.sorted && !it.reviewedAt) { fresh.push(it.id); continue; }
          const t = rdTimes(it.createdAt, Date.now(), p);
          if (t.next != null && (next == null || t.next < next)) next = t.next;
          if (t.last != null && (!it.reviewedAt || it.reviewedAt < t.last)) due.push(it);
        }
        due.sort((a, b) => a.createdAt - b.createdAt);
        return { fresh: fresh.sort(), due: due.map((it) => it.id), next };
      })()`);
      const r = s.get('rdQueue(ITEMS)');
      const ids = Array.from(r.queue, (e) => e.it.id);
      const nFresh = want.fresh.length;
      assert.deepEqual(ids.slice(0, nFresh).sort(), plain(want.fresh), String(plan));
      assert.deepEqual(ids.slice(nFresh), plain(want.due), String(plan));
      assert.equal(r.next, want.next, String(plan));
      if (plan !== '{"kind":"off"}') assert.ok(want.due.length > 0 && want.due.length < 400 - nFresh, String(plan));
    }
  });

  test('an empty library gives an empty queue and no date', () => {
    const r = run(undefined, []);
    assert.deepEqual(r.ids, []);
    assert.equal(r.next, null);
  });
});
