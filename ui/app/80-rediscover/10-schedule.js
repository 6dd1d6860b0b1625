/* ==========================================================================
   Rediscover schedule: the plan (rd-plan), return dates and the deck's queue
   Pure functions over Item fields; nothing here touches the page.
   ========================================================================== */

const DAY = 86400000;

const RD_DEFAULT = { kind: 'every', n: 3, unit: 'month' };

const RD_PRESETS = [
  { id: 'm1', label: 'Every month', plan: { kind: 'every', n: 1, unit: 'month' } },
  { id: 'm3', label: 'Every 3 months', plan: { kind: 'every', n: 3, unit: 'month' } },
  { id: 'm6', label: 'Every 6 months', plan: { kind: 'every', n: 6, unit: 'month' } },
  { id: 'y1', label: 'Every year', plan: { kind: 'every', n: 1, unit: 'year' } },
  { id: 'off', label: 'Never', plan: { kind: 'off' } },
];

const RD_UNITS = [
  { value: 'day', days: 1, one: 'day', many: 'days' },
  { value: 'week', days: 7, one: 'week', many: 'weeks' },
  { value: 'month', days: 30.44, one: 'month', many: 'months' },
  { value: 'year', days: 365.25, one: 'year', many: 'years' },
];

// The longest plan the settings accept, per unit.
const RD_MAX = { day: 365, week: 52, month: 60, year: 5 };

const rdUnit = (value) => RD_UNITS.find((u) => u.value === value);

function samePlan(a, b) {
  if (!a || !b || a.kind !== b.kind) return false;
  return a.kind !== 'every' || (a.n === b.n && a.unit === b.unit);
}

// The stored plan, cleaned. A number stored as text counts as that number;
// one that is not finite is no whole number and reads as the default. The
// settings' maximum is theirs to apply when the plan is edited, not here.
function rdPlan() {
  let p;
  try {
    p = JSON.parse(store.get('rd-plan', 'null'));
  } catch (e) {
    p = null;
  }
  if (p && p.kind === 'off') return { kind: 'off' };
  if (p && p.kind === 'every' && rdUnit(p.unit)) {
    const n = typeof p.n === 'string' ? Number(p.n) : p.n;
    if (typeof n === 'number' && Number.isFinite(n) && n >= 1) return { kind: 'every', n: Math.round(n), unit: p.unit };
  }
  return { ...RD_DEFAULT };
}

function saveRdPlan(plan) {
  store.set('rd-plan', JSON.stringify(plan));
}

function rdTimes(created, now, plan) {
  if (!plan || plan.kind !== 'every') return { last: null, next: null };
  const period = plan.n * rdUnit(plan.unit).days * DAY;
  const k = Math.floor((now - created) / period);
  return {
    last: k >= 1 ? created + k * period : null,
    next: created + (k + 1) * period,
  };
}

function shuffled(list) {
  const out = list.slice();
  for (let k = out.length - 1; k > 0; k--) {
    const j = Math.floor(Math.random() * (k + 1));
    [out[k], out[j]] = [out[j], out[k]];
  }
  return out;
}

// One pass over the whole library (100,000 saves and more): rdTimes'
// arithmetic inlined, so no object is made per save.
function rdQueue(all) {
  const now = Date.now();
  const plan = rdPlan();
  const period = plan.kind === 'every' ? plan.n * rdUnit(plan.unit).days * DAY : 0;
  const fresh = [];
  const due = [];
  let next = null;
  for (const it of all) {
    if (!it.sorted && !it.reviewedAt) {
      fresh.push(it);
      continue;
    }
    if (!period) continue;
    const created = it.createdAt;
    const k = Math.floor((now - created) / period);
    const upcoming = created + (k + 1) * period;
    if (next == null || upcoming < next) next = upcoming;
    if (k >= 1 && (!it.reviewedAt || it.reviewedAt < created + k * period)) due.push(it);
  }
  due.sort((a, b) => a.createdAt - b.createdAt);
  return {
    queue: shuffled(fresh).concat(due).map((it) => ({ it })),
    next,
  };
}
