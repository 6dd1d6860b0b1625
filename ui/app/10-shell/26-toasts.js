/* ==========================================================================
   Toasts and notification cards: notify, toast
   ========================================================================== */

const NOTE_ART = {
  folder: '<svg class="art-folder" viewBox="0 0 40 34.3" width="40" height="34.3" aria-hidden="true">'
    + '<defs><linearGradient id="na-fold" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#8d8d92"/><stop offset="1" stop-color="#55555a"/></linearGradient></defs>'
    + '<path d="M3 2.5h11.5l3.5 3.8H37a3 3 0 0 1 3 3V31a3 3 0 0 1-3 3H3a3 3 0 0 1-3-3V5.5a3 3 0 0 1 3-3Z" fill="#2a2a2d"/>'
    + '<rect x="4.5" y="8" width="31" height="17" rx="1.5" fill="#f4f4f2"/>'
    + '<path d="M0 14.5a3 3 0 0 1 3-3h34a3 3 0 0 1 3 3V31a3 3 0 0 1-3 3H3a3 3 0 0 1-3-3Z" fill="url(#na-fold)"/></svg>',
  plane: '<svg class="art-plane" viewBox="0 0 40 31.5" width="40" height="31.5" aria-hidden="true">'
    + '<path d="M1 14.5 39 1 30 30.5l-10-8.2Z" fill="#c9c9cc"/>'
    + '<path d="M39 1 15 18.8l5 3.5Z" fill="#9d9da2"/>'
    + '<path d="M15 18.8 17 30l3-7.7Z" fill="#7d7d82"/>'
    + '<path d="M1 14.5 15 18.8 39 1Z" fill="#e2e2e4"/></svg>',
};

function sheetArt(label) {
  const w = label.length > 5 ? 30 : 26;
  return '<svg class="art-sheet" viewBox="0 0 36 40" width="36" height="40" aria-hidden="true">'
    + '<path d="M4 1h20l11 11v25a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V3a2 2 0 0 1 2-2Z" fill="#fbfbfa" stroke="#d5d5d2"/>'
    + '<path d="M24 1v9a2 2 0 0 0 2 2h9Z" fill="#e3e3e0"/>'
    + `<rect x="${(36 - w) / 2}" y="22" width="${w}" height="10" rx="2.5" fill="#1c1c1e"/>`
    + `<text x="18" y="29.2" text-anchor="middle" font-size="6.2" font-weight="700" fill="#fff">${esc(label)}</text></svg>`;
}

function noteTime(made, o) {
  if (o.progress != null) return o.percent ? Math.round(o.progress * 100) + '%' : '';
  const s = (Date.now() - made) / 1000;
  return s < 45 ? 'just now' : Math.round(s / 60) + 'm ago';
}

function noteTile(o) {
  const tile = document.createElement('div');
  tile.className = 'note-tile';
  const thumbs = (o.thumbs || []).slice(0, 2);
  if (thumbs.length) {
    if (thumbs.length === 2) tile.classList.add('stack');
    // Drawn bottom first, so the first address ends up on top.
    for (const url of thumbs.slice().reverse()) {
      const img = document.createElement('img');
      img.alt = '';
      img.draggable = false;
      img.src = safeSrc(url);
      tile.append(img);
    }
  } else if (o.art && !o.error) {
    tile.classList.add('art');
    if (o.art === 'binFull' || o.art === 'binEmpty') {
      const img = document.createElement('img');
      img.alt = '';
      img.draggable = false;
      img.className = o.art === 'binFull' ? 'art-bin-full' : 'art-bin-empty';
      img.src = o.art === 'binFull' ? 'assets/bin-full.png' : 'assets/bin-empty.png';
      tile.append(img);
    } else if (o.art.startsWith('sheet:')) {
      tile.innerHTML = sheetArt(o.art.slice(6));
    } else {
      tile.innerHTML = NOTE_ART[o.art] || '';
    }
  } else {
    tile.classList.add('glyph');
    tile.innerHTML = icon(o.error ? 'info' : (o.glyph || 'check'));
  }
  return tile;
}

// A card's buttons act on the workspace open when it was made: the count of
// switches tells whether that one is still open.
let workspaceGen = 0;
const workspaceCards = new Set();

// Another workspace is open: cards with buttons for the one left close, and
// a card made before keeps no buttons. Cards that only tell stay.
function leaveWorkspaceCards() {
  workspaceGen++;
  for (const card of [...workspaceCards]) card.leave();
}

function notify(opts) {
  const made = Date.now();
  const gen = workspaceGen;
  const stale = () => gen !== workspaceGen;
  const o = { timeout: 4200, progress: null, percent: false, ...opts };
  const el = document.createElement('div');
  el.className = 'note';
  el.setAttribute('role', o.error ? 'alert' : 'status');
  let timer = null;
  let last = 0;
  let hovered = false;
  let gone = false;

  // The card's parts, made once and kept: an update (progress comes every
  // few ms) changes text and bar in place, so a press and its release land on
  // the same button. Only what changed kind is made again.
  const body = document.createElement('div');
  body.className = 'note-body';
  const head = document.createElement('div');
  head.className = 'note-head';
  const title = document.createElement('b');
  title.className = 'note-title';
  const time = document.createElement('span');
  time.className = 'note-time';
  head.append(title, time);
  const x = document.createElement('button');
  x.type = 'button';
  x.className = 'note-x';
  x.setAttribute('aria-label', 'Close');
  x.innerHTML = icon('x');
  x.addEventListener('click', dismiss);
  let tile = null;
  let tileKey = null;
  let sub = null;
  let bar = null;
  let row = null;
  let rowFor = null;

  // Puts `want` into `box` in that order; nodes already there are not moved.
  function arrange(box, want) {
    for (const n of [...box.children]) if (!want.includes(n)) n.remove();
    let at = box.firstChild;
    for (const n of want) {
      if (n === at) at = at.nextSibling;
      else box.insertBefore(n, at);
    }
  }

  function draw() {
    const plain = o.art === 'none' && !(o.thumbs && o.thumbs.length);
    el.classList.toggle('plain', plain);
    el.classList.toggle('error', !!o.error);
    const key = JSON.stringify([plain, o.thumbs || [], o.art || '', !!o.error, o.glyph || '']);
    if (key !== tileKey) {
      tileKey = key;
      tile = plain ? null : noteTile(o);
    }
    title.textContent = o.title == null ? '' : String(o.title);
    time.textContent = noteTime(made, o);
    if (o.sub) {
      if (!sub) {
        sub = document.createElement('div');
        sub.className = 'note-sub';
      }
      sub.textContent = String(o.sub);
    } else sub = null;
    if (o.progress != null) {
      if (!bar) {
        bar = document.createElement('div');
        bar.className = 'note-bar';
        bar.append(document.createElement('i'));
      }
      bar.firstElementChild.style.width = clamp(Number(o.progress) || 0, 0, 1) * 100 + '%';
    } else bar = null;
    const actions = stale() ? null : o.actions;
    if (rowFor !== actions) {
      rowFor = actions;
      row = null;
      if (actions && actions.length) {
        row = document.createElement('div');
        row.className = 'note-actions';
        for (const a of actions) {
          const b = document.createElement('button');
          b.type = 'button';
          b.className = 'note-btn' + (a.primary ? ' primary' : '');
          b.textContent = a.label;
          // The action is told whether its workspace is still open, so what
          // it says when it ends is not said about another one.
          b.addEventListener('click', () => {
            if (!stale()) a.fn(() => !stale());
            dismiss();
          });
          row.append(b);
        }
      }
    }
    arrange(body, [head, sub, bar, row].filter(Boolean));
    arrange(el, [tile, body, x].filter(Boolean));
  }

  function start(ms) {
    clearTimeout(timer);
    timer = null;
    last = ms;
    if (ms > 0 && !hovered) timer = setTimeout(dismiss, ms);
  }

  function dismiss() {
    if (gone) return;
    gone = true;
    workspaceCards.delete(handle);
    clearTimeout(timer);
    el.style.height = el.offsetHeight + 'px';
    leave(el, 'out', 320);
  }

  const handle = {
    el,
    update(fields) {
      Object.assign(o, fields);
      draw();
      if ('timeout' in fields) start(o.timeout);
      return handle;
    },
    dismiss,
    leave() {
      workspaceCards.delete(handle);
      if (row) dismiss();
    },
  };
  workspaceCards.add(handle);

  el.addEventListener('mouseenter', () => {
    hovered = true;
    clearTimeout(timer);
    timer = null;
  });
  el.addEventListener('mouseleave', () => {
    hovered = false;
    if (last > 0 && !gone) start(Math.max(1800, last / 2));
  });

  if (o.error) Sound.play('error');
  draw();
  $('#toasts').prepend(el);
  start(o.timeout);
  return handle;
}

function toast(message, { action, error = false, timeout = 3800, sub, glyph, art } = {}) {
  return notify({
    title: message,
    sub,
    glyph,
    art,
    error,
    timeout,
    actions: action ? [{ label: action.label, fn: action.fn, primary: true }] : undefined,
  }).dismiss;
}
