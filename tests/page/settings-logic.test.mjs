// The settings pages' pure parts in Node: the tag search and name checks,
// the rediscover editor's number checks, plan labels and status sentences.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadSections, memoryStorage } from './lib/sections.mjs';

const SECTIONS = ['bridge', 'icons', 'helpers', 'errors', 'state', 'schedule', 'settings', 'page-tags', 'page-rediscover'];
const load = (entries = {}) => loadSections(SECTIONS, { storage: memoryStorage(entries) });

describe('tag manager', () => {
  const { get } = load();
  const tags = [
    { id: 1, name: 'Print', count: 4 }, { id: 2, name: 'ui', count: 9 }, { id: 3, name: 'type', count: 1 }, { id: 4, name: 'Prints', count: 4 },
  ];
  test('a search with or without a leading # finds the same tags, in the chosen order', () => {
    const match = get('tagMatches');
    const names = (text, order) => match(tags, text, order).map((t) => t.name);
    assert.deepEqual(names('print', 'used'), ['Print', 'Prints']);
    assert.deepEqual(names('  #PRINT ', 'used'), ['Print', 'Prints']);
    assert.deepEqual(names('', 'used'), ['ui', 'Print', 'Prints', 'type']);
    assert.deepEqual(names('', 'za'), ['ui', 'type', 'Prints', 'Print']);
    // Only one # is dropped: "##ui" looks for "#ui", which no name holds.
    assert.deepEqual(names('##ui', 'used'), []);
  });
  test('new names: empty, taken in another letter case, or fine (its own name is fine)', () => {
    const problem = get('tagNameProblem');
    assert.equal(problem(tags, 2, ''), 'Tag name can’t be empty.');
    assert.equal(problem(tags, 2, 'PRINT'), 'A tag called #PRINT already exists. Choose a different name.');
    assert.equal(problem(tags, 1, 'PRINT'), '');
    assert.equal(problem(tags, 2, 'poster'), '');
  });
});

describe('rediscover editor', () => {
  test('typed numbers are checked against the unit’s maximum', () => {
    const check = load().get('rdNumberProblem');
    const CASES = [
      ['', 'month', 'Enter a number.'],
      ['  ', 'week', 'Enter a number.'],
      ['2.5', 'month', 'Use a whole number.'],
      ['0', 'month', 'Choose 1 or more.'],
      ['-3', 'day', 'Choose 1 or more.'],
      ['61', 'month', 'Choose up to 60 months.'],
      ['6', 'year', 'Choose up to 5 years.'],
      ['53', 'week', 'Choose up to 52 weeks.'],
      ['366', 'day', 'Choose up to 365 days.'],
      ['1e400', 'day', 'Use a whole number.'],
      ['60', 'month', ''],
      ['1', 'year', ''],
    ];
    for (const [text, unit, want] of CASES) assert.equal(check(text, unit), want, `${text} ${unit}`);
  });

  test('the plan select names presets, spells out other plans', () => {
    const label = load().get('rdPlanLabel');
    assert.equal(label({ kind: 'every', n: 3, unit: 'month' }), 'Every 3 months');
    assert.equal(label({ kind: 'every', n: 1, unit: 'year' }), 'Every year');
    assert.equal(label({ kind: 'off' }), 'Never');
    assert.equal(label({ kind: 'every', n: 7, unit: 'month' }), 'Every 7 months');
    assert.equal(label({ kind: 'every', n: 1, unit: 'week' }), 'Every week');
  });

  const DAY = 86400000;
  const now = Date.now();
  const save = (o) => ({ sorted: true, reviewedAt: null, createdAt: now - 10 * DAY, ...o });

  test('status sentences for the plan and the saves', () => {
    const CASES = [
      [{ kind: 'every', n: 3, unit: 'month' }, [], /^Nothing to bring back yet\. Add a few saves to get started\.$/],
      [{ kind: 'off' }, [save({ sorted: false }), save({ sorted: false }), save({ sorted: false, reviewedAt: 0 })],
        /^Older saves won’t come back on their own\. 3 unsorted saves still wait in Rediscover\.$/],
      [{ kind: 'off' }, [save({ sorted: false })], /^Older saves won’t come back on their own\. 1 unsorted save still waits in Rediscover\.$/],
      [{ kind: 'off' }, [save({})], /^Older saves won’t come back on their own\. Unsorted saves still show up in Rediscover\.$/],
      [{ kind: 'every', n: 1, unit: 'week' }, [save({ sorted: false }), save({})],
        /^1 unsorted save is ready to rediscover\. 1 save is ready to come back\. The next saves come back on \d{1,2} [A-Z][a-z]+ \d{4}\.$/],
      [{ kind: 'every', n: 1, unit: 'year' }, [save({})], /^You’re all caught up\. The next saves come back on \d{1,2} [A-Z][a-z]+ \d{4}\.$/],
    ];
    for (const [plan, items, want] of CASES) {
      const { get } = load({ 'rd-plan': JSON.stringify(plan) });
      assert.match(get('rdStatus')(items, plan), want);
    }
  });

  test('a plan stored beyond every limit never gives "Invalid Date" or NaN', () => {
    // n stored, and whether its next date can be written: past what a Date
    // holds the sentence is left out; an infinite n reads as every 3 months.
    for (const [n, dated] of [[100, true], [1e9, false], [1e300, false], ['1e400', true]]) {
      const stored = `{"kind":"every","n":${n},"unit":"year"}`;
      const { get } = load({ 'rd-plan': stored });
      const text = get('rdStatus')([save({ createdAt: now - 4000 * DAY })], get('rdPlan')());
      assert.doesNotMatch(text, /Invalid|NaN|Infinity/);
      if (dated) assert.match(text, /come back on \d{1,2} [A-Z][a-z]+ \d{4}\.$/, String(n));
      else assert.equal(text, 'You’re all caught up.', String(n));
    }
  });
});
