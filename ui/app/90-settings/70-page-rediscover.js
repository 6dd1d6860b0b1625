/* ==========================================================================
   Settings page: Rediscover (how often older saves come back: presets, the
   custom editor with its checks, and what the plan means right now)
   ========================================================================== */

const rdLabel = (unit, n) => { const u = rdUnit(unit); return n === 1 ? u.one : u.many; };

// The plan select's label: a preset's name, else the plan spelled out.
function rdPlanLabel(plan) {
  const preset = RD_PRESETS.find((p) => samePlan(p.plan, plan));
  if (preset) return preset.label;
  if (plan.kind === 'every') return `Every ${plan.n === 1 ? '' : `${plan.n} `}${rdLabel(plan.unit, plan.n)}`;
  return 'Custom';
}

// What a typed number means for a unit: an error text, or '' when it is good.
function rdNumberProblem(text, unit) {
  const max = RD_MAX[unit];
  if (String(text).trim() === '') return 'Enter a number.';
  const n = Number(text);
  if (!Number.isFinite(n) || !Number.isInteger(n)) return 'Use a whole number.';
  if (n < 1) return 'Choose 1 or more.';
  if (n > max) return `Choose up to ${max} ${rdLabel(unit, max)}.`;
  return '';
}

const RD_WHEN = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'long', year: 'numeric' });

// The status sentence for the saves and plan given.
function rdStatus(items, plan) {
  if (!items.length) return 'Nothing to bring back yet. Add a few saves to get started.';
  const { queue, next } = rdQueue(items);
  const fresh = queue.filter((q) => !q.it.sorted && !q.it.reviewedAt).length;
  const due = queue.length - fresh;
  if (plan.kind === 'off') {
    return 'Older saves won’t come back on their own. ' + (fresh > 0
      ? `${plural(fresh, 'unsorted save')} still ${fresh === 1 ? 'waits' : 'wait'} in Rediscover.`
      : 'Unsorted saves still show up in Rediscover.');
  }
  const parts = [];
  if (fresh > 0) parts.push(`${plural(fresh, 'unsorted save')} ${fresh === 1 ? 'is' : 'are'} ready to rediscover.`);
  if (due > 0) parts.push(`${plural(due, 'save')} ${due === 1 ? 'is' : 'are'} ready to come back.`);
  if (!fresh && !due) parts.push('You’re all caught up.');
  // A date that cannot be written is left out rather than shown as nonsense.
  const d = next == null ? null : new Date(next);
  if (d && Number.isFinite(d.getTime())) parts.push(`The next saves come back on ${RD_WHEN.format(d)}.`);
  return parts.join(' ');
}

Settings.pages.rediscover = {
  async build() {
    try {
      this.rdItems = await api.call('list_items', { query: { view: 'all', sort: 'newest' } });
    } catch (err) {
      console.error(err);
      this.rdItems = [];
    }
    return setHead('Rediscover', 'Revisit your saves over time and keep only what’s still relevant, starting with unsorted ones.')
      + '<div class="set-section">'
      + setRow('Bring saves back', 'How often saves from your gallery come back to you.',
        `<button type="button" class="set-select" data-act="plan"><span></span>${setChevron()}</button>`)
      + '<div class="set-custom" hidden><span>Every</span>'
      + '<input class="set-num" type="number" inputmode="numeric" min="1" max="60" step="1" value="1" aria-label="Number">'
      + `<button type="button" class="set-select" data-act="unit"><span></span>${setChevron()}</button></div>`
      + '<div class="set-err" hidden></div>'
      + `<div class="set-note set-rd-status">${icon('info')}<span></span></div></div>`;
  },

  wire(page) {
    const st = this;
    const planBtn = $('[data-act="plan"]', page);
    const unitBtn = $('[data-act="unit"]', page);
    const editor = $('.set-custom', page);
    const num = $('.set-num', page);
    const errLine = $('.set-err', page);
    const status = $('.set-rd-status span', page);
    let errKind = '';

    const setErr = (text, kind = 'check') => {
      errLine.textContent = text;
      errLine.hidden = !text;
      errKind = text ? kind : '';
    };
    const unitNow = () => { const p = rdPlan(); return p.kind === 'every' ? p.unit : 'month'; };
    const fieldN = () => (num.value.trim() === '' ? 1 : Number(num.value));

    function draw() {
      const plan = rdPlan();
      const preset = RD_PRESETS.find((p) => samePlan(p.plan, plan));
      $('span', planBtn).textContent = rdPlanLabel(plan);
      editor.hidden = !!preset && !st.customOpen;
      if (editor.hidden) errLine.hidden = true;
      else if (errKind) errLine.hidden = false;
      if (plan.kind === 'every' && document.activeElement !== num) num.value = String(plan.n);
      const unit = unitNow();
      num.max = String(RD_MAX[unit]);
      const n = fieldN();
      $('span', unitBtn).textContent = rdLabel(unit, Number.isFinite(n) ? n : 1);
      status.textContent = rdStatus(st.rdItems, plan);
    }

    const planOptions = [
      ...RD_PRESETS.filter((p) => p.id !== 'off').map((p) => ({ value: p.id, label: p.label })),
      { value: 'custom', label: 'Custom…' },
      '-',
      { value: 'off', label: 'Never' },
    ];
    setSelect(planBtn, planOptions, () => {
      const preset = RD_PRESETS.find((p) => samePlan(p.plan, rdPlan()));
      return preset ? preset.id : 'custom';
    }, (v) => {
      if (v === 'custom') {
        st.customOpen = true;
        if (rdPlan().kind !== 'every') saveRdPlan({ kind: 'every', n: 2, unit: 'month' });
        draw();
        num.focus();
        num.select();
        return;
      }
      st.customOpen = false;
      setErr('');
      saveRdPlan(RD_PRESETS.find((p) => p.id === v).plan);
      draw();
    });

    unitBtn.addEventListener('click', () => {
      const plan = rdPlan();
      const n = fieldN();
      const units = RD_UNITS.filter((u) => u.value !== 'day' || (plan.kind === 'every' && plan.unit === 'day'));
      const cur = unitNow();
      unitBtn.classList.add('open');
      Menu.open(0, 0, units.map((u) => ({
        label: rdLabel(u.value, Number.isFinite(n) ? n : 1),
        icon: false,
        checked: u.value === cur,
        action: () => pickUnit(u.value),
      })), { anchor: unitBtn, cls: 'set-menu', onClose: () => unitBtn.classList.remove('open') });
      if (Menu.owner !== unitBtn) unitBtn.classList.remove('open');
    });

    function pickUnit(unit) {
      st.customOpen = true;
      const max = RD_MAX[unit];
      const typed = fieldN();
      const n = Number.isInteger(typed) && typed >= 1 ? typed : (rdPlan().n || 1);
      if (n > max) setErr(`Number is set to the maximum, ${max} ${rdLabel(unit, max)}.`, 'max');
      else setErr('');
      const m = Math.min(n, max);
      saveRdPlan({ kind: 'every', n: m, unit });
      num.value = String(m);
      draw();
    }

    num.addEventListener('keydown', (e) => {
      if (['e', 'E', '+', '-', '.', ','].includes(e.key)) e.preventDefault();
    });
    num.addEventListener('input', () => {
      const unit = unitNow();
      const problem = rdNumberProblem(num.value, unit);
      if (problem) {
        setErr(problem);
        return;
      }
      setErr('');
      st.customOpen = true;
      saveRdPlan({ kind: 'every', n: Number(num.value), unit });
      draw();
    });
    num.addEventListener('blur', () => {
      if (!errKind || errKind === 'max') return;
      const p = rdPlan();
      num.value = String(p.kind === 'every' ? p.n : 1);
      setErr('');
      draw();
    });

    st.customOpen = !RD_PRESETS.some((p) => samePlan(p.plan, rdPlan()));
    draw();
  },
};
