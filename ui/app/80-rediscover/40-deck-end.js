/* ==========================================================================
   Rediscover deck: the summary of a pass, the empty screen and the
   caught-up screen
   ========================================================================== */

const RD_GONE = 'zelvo couldn’t remove the files from your computer. Close any app that’s using them, then try again.';

function rdWhen(ms) {
  return new Date(ms).toLocaleDateString('en-GB', { day: 'numeric', month: 'long' });
}

Object.assign(Rediscover, {
  // Replaces the deck (or an earlier screen) with an end screen.
  endScreen(kind, html) {
    this.closePicker();
    this.screen = kind;
    for (const old of $$('.rd-deck, .rd-end', this.el)) old.remove();
    this.cards = new Map();
    $('.rd-count', this.el).hidden = true;
    const end = document.createElement('div');
    end.className = 'rd-end rd-' + kind;
    end.innerHTML = html;
    this.el.append(end);
    return end;
  },

  // The decisions of one kind whose command has not failed.
  done(act) {
    return this.log.filter((e) => e.act === act && !e.failed);
  },

  summary(complete) {
    if (!this.el) return;
    const piles = RD_ACTS.map((a) => ({ ...a, list: this.done(a.act) })).filter((p) => p.list.length);
    const trashed = this.done('trash');
    if (complete) Sound.play('complete');
    const title = complete ? 'Rediscover complete' : 'Good progress';
    const line = complete ? 'Nice, you went through all your saves.'
      : `You went through ${this.log.length} of ${plural(this.items.length, 'save')}.`;
    const pileHtml = piles.map((p, k) => {
      const last = p.list.slice(-3);
      const thumbs = last.map((e, j) => {
        const fan = (j - (last.length - 1) / 2) * 7;
        return `<img alt="" draggable="false" src="${esc(safeSrc(api.thumb(e.it)))}" style="transform: rotate(${fan}deg)">`;
      }).join('');
      return `<div class="rd-pile" data-act="${p.act}" style="animation-delay:${120 + 90 * k}ms">`
        + `<div class="rd-pile-pics">${thumbs}<b class="rd-badge">${p.list.length.toLocaleString()}</b></div>`
        + `<div class="rd-pile-label">${icon(p.icon)}<span class="rd-pile-name">${p.label}</span></div></div>`;
    }).join('');
    const buttons = (trashed.length ? `<button type="button" class="rd-btn danger" data-do="empty">Empty Trash (${trashed.length})</button>` : '')
      + (complete ? '' : '<button type="button" class="rd-btn" data-do="more">Keep going</button>')
      + '<button type="button" class="rd-btn primary" data-do="done">Done</button>';
    const end = this.endScreen('summary', `<h2>${title}</h2><p>${esc(line)}</p><div class="rd-piles">${pileHtml}</div>`
      + `<div class="rd-buttons">${buttons}</div>`);
    end.addEventListener('click', (e) => {
      const b = e.target.closest('[data-do]');
      if (!b) return;
      if (b.dataset.do === 'done') this.close();
      else if (b.dataset.do === 'more') this.buildDeck();
      // Pressed again while it asks or deletes: no second question, nor a
      // second deletion of the same saves.
      else if (b.dataset.do === 'empty') settle(once('deck-empty-trash', () => this.emptyTrashed(b)));
    });
  },

  // A decision that failed after the summary was drawn leaves its numbers.
  // A Trashed pile already deleted forever stays as it is.
  recount() {
    if (!this.el || this.screen !== 'summary') return;
    const empty = $('[data-do="empty"]', this.el);
    for (const pile of $$('.rd-pile', this.el)) {
      if (pile.dataset.act === 'trash' && !empty) continue;
      const n = this.done(pile.dataset.act).length;
      if (n) $('.rd-badge', pile).textContent = n.toLocaleString();
      else pile.remove();
    }
    const n = this.done('trash').length;
    if (empty && n) empty.textContent = `Empty Trash (${n})`;
    else if (empty) empty.remove();
  },

  async emptyTrashed(btn) {
    // Deletions must not race the trash calls they follow, and only saves
    // that did go to the Trash are deleted.
    const asked = this.log.filter((e) => e.act === 'trash');
    await Promise.allSettled(asked.flatMap((e) => e.calls));
    const trashed = asked.filter((e) => !e.failed);
    const n = trashed.length;
    if (!n) return;
    const ok = await askConfirm({
      title: `Delete ${plural(n, 'save')} forever?`,
      message: (n === 1 ? 'It’ll' : 'They’ll') + ' be removed from your computer and can’t be recovered.',
      confirm: 'Delete forever',
    });
    if (!ok || !this.el) return;
    const el = this.el;
    let deleted;
    try {
      const ids = trashed.map((e) => e.it.id);
      deleted = deletedCount(await guard(api.call('delete_forever', { ids }), `Couldn’t delete ${plural(n, 'save')}`, { sub: RD_GONE }), ids);
    } catch (err) {
      return;
    }
    Sound.play('empty');
    notify({ title: 'Deleted forever', sub: plural(deleted, 'save'), art: 'binEmpty' });
    if (this.el !== el) return;
    // The deleted saves leave the deck, and the place in it moves back by
    // those before it: Undo after "Keep going" then returns to the save
    // decided before them.
    const gone = new Set(trashed.map((e) => e.it.id));
    this.log = this.log.filter((e) => !gone.has(e.it.id));
    this.i -= this.items.slice(0, this.i).filter((it) => gone.has(it.id)).length;
    this.items = this.items.filter((it) => !gone.has(it.id));
    btn.remove();
    const label = this.el && $('.rd-pile[data-act="trash"] .rd-pile-name', this.el);
    if (label) label.textContent = 'Deleted';
  },

  showEmpty() {
    const end = this.endScreen('empty', '<h2>Nothing to rediscover yet</h2>'
      + '<p>Add a few saves and we’ll bring them back later, when it’s a good time to see them again.</p>'
      + `<div class="rd-buttons"><button type="button" class="rd-btn primary" data-do="add">${icon('plus')}<span>Add saves</span></button></div>`);
    $('[data-do="add"]', end).addEventListener('click', () => {
      this.close();
      settle(importFromDialog());
    });
  },

  showCaughtUp(next, total) {
    // A date past what a Date can hold (a plan of millions of years) is not written.
    const line = next != null && Number.isFinite(new Date(next).getTime())
      ? `Add new saves, or come back later. Your older saves return over time, the next on ${rdWhen(next)}.`
      : 'Add new saves, or come back later. Your older saves return over time.';
    const end = this.endScreen('caught-up', `<h2>All caught up</h2><p>${esc(line)}</p><div class="rd-buttons">`
      + (next != null ? `<button type="button" class="rd-btn" data-do="all">${icon('compass')}<span>Go through all ${esc(plural(total, 'save'))}</span></button>` : '')
      + '<button type="button" class="rd-btn primary" data-do="done">Done</button></div>');
    end.addEventListener('click', (e) => {
      const b = e.target.closest('[data-do]');
      if (!b) return;
      if (b.dataset.do === 'done') this.close();
      else settle(this.open(true));
    });
  },
});
