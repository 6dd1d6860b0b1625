/* ==========================================================================
   Dialogs: showModal, askText, askConfirm, pickGroup
   Every text handed in is plain text; it is escaped or set as textContent.
   ========================================================================== */

const NAME_MAX = 60;

/* ---- the second click of a double click ----
   People double-click pictures and buttons out of habit. The first click
   opens an overlay (a dialog, a menu, the viewer); the second press belongs
   to that opening and goes to no one: not as a press outside the overlay
   (which would close it), not as a click on what opened under the pointer,
   not as a move of the focus away from the overlay's field. The same holds
   when the first click picks an entry of a popover or menu that closes with
   it: the second press would land on what lay under it. A double click that
   opens or closes nothing is left alone (the viewer's own double click zooms). */

// As a desktop counts a double click: the second press this soon after the
// first and this near it. Where the system gives the press its own count
// (WebKitGTK does, from the pointerdown on), that count decides instead: the
// desktop's double-click time may be shorter, and a press it counts as a
// first click is one.
const DOUBLE_CLICK_MS = 500;
const DOUBLE_CLICK_PX = 6;
// t, x, y: the last first press. openedBefore: whether the first press
// before it opened an overlay, for a press the timing took for a first one
// that the system counts as a second.
const press = { t: -Infinity, x: 0, y: 0, second: false, opened: false, openedBefore: false, swallow: false };

// Overlays call this as they open, and as a click on one of their entries
// closes them. The keys down now are held over it too.
function overlayOpened() {
  press.opened = true;
  keysHeldAtOpen();
}
const overlayPicked = overlayOpened;

// True while the pointer's last press is the second of a double click whose
// first press opened an overlay.
const pressOpenedOverlay = () => press.second && press.opened;

function onPressStart(e) {
  if (e.button !== 0) {
    // Another button starts nothing and ends any double click.
    Object.assign(press, { t: -Infinity, second: false, opened: false, swallow: false });
    return;
  }
  if (e.type === 'pointerdown') {
    const near = e.detail ? e.detail >= 2 : (e.timeStamp - press.t < DOUBLE_CLICK_MS
      && Math.abs(e.clientX - press.x) <= DOUBLE_CLICK_PX && Math.abs(e.clientY - press.y) <= DOUBLE_CLICK_PX);
    if (near) {
      Object.assign(press, { t: -Infinity, second: true });
    } else {
      Object.assign(press, { t: e.timeStamp, x: e.clientX, y: e.clientY, second: false, opened: false, openedBefore: press.opened });
    }
  } else if (e.detail >= 2 && !press.second) {
    // The system counted a double click where the pointer's timing did not
    // (a slow machine handled the second press late): what the first press
    // opened counts.
    Object.assign(press, { t: -Infinity, second: true, opened: press.opened || press.openedBefore });
  } else if (e.detail === 1 && press.second) {
    // The system counts a first click where the timing guessed a second (two
    // single clicks in quick succession): the click goes where it was aimed.
    Object.assign(press, { t: e.timeStamp, x: e.clientX, y: e.clientY, second: false, opened: false });
  }
  press.swallow = pressOpenedOverlay();
  // A pointerdown is only stopped, not cancelled: cancelling it would keep
  // back the mousedown whose count can still say it was a first click.
  if (press.swallow) {
    if (e.type === 'pointerdown') e.stopImmediatePropagation();
    else swallow(e);
  }
}

function swallow(e) {
  e.preventDefault();
  e.stopImmediatePropagation();
}

// Ahead of every other listener: the window's capture phase.
window.addEventListener('pointerdown', onPressStart, true);
window.addEventListener('mousedown', onPressStart, true);
for (const type of ['pointerup', 'mouseup']) {
  window.addEventListener(type, (e) => { if (press.swallow) swallow(e); }, true);
}
// An overlay that opened after the second press began (its opening waited
// for an answer) still keeps that press's click, however long the press was
// held: the next press starts afresh. A click of the keyboard or of a script
// (no count) is never the pointer's.
for (const type of ['click', 'dblclick']) {
  window.addEventListener(type, (e) => {
    if (pressOpenedOverlay() && e.detail) swallow(e);
  }, true);
}

let dialogSeq = 0;
// The close of the dialog on screen: a dialog that replaces it settles it
// first (as cancelled), so no listener of a card no longer shown stays.
let closeShown = null;

function showModal(html, setup) {
  const host = $('#modal');
  if (closeShown) closeShown(null);
  const n = ++dialogSeq;
  host.textContent = '';
  host.classList.remove('closing');
  host.inert = false;
  const card = document.createElement('div');
  card.className = 'dialog';
  card.setAttribute('role', 'dialog');
  card.setAttribute('aria-modal', 'true');
  card.innerHTML = '<button type="button" class="dialog-x" aria-label="Close">' + icon('x') + '</button>' + html;
  host.append(card);
  host.hidden = false;
  overlayOpened();
  restart(host, 'opening');

  return new Promise((resolve) => {
    let done = false;
    const onKey = (e) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopImmediatePropagation();
      close(null);
    };
    const onPress = (e) => {
      if (e.target === host) close(null);
    };
    function close(value) {
      if (done) return;
      done = true;
      if (closeShown === close) closeShown = null;
      // A double click that closes it (its backdrop, a button) ends here too.
      overlayPicked();
      window.removeEventListener('keydown', onKey, true);
      host.removeEventListener('pointerdown', onPress);
      card.classList.add('out');
      leave(host, 'closing', 180, () => {
        if (dialogSeq !== n) return;
        host.hidden = true;
        host.classList.remove('closing');
        host.textContent = '';
      });
      resolve(value);
    }
    closeShown = close;
    window.addEventListener('keydown', onKey, true);
    host.addEventListener('pointerdown', onPress);
    card.querySelector('.dialog-x').addEventListener('click', () => close(null));
    if (setup) setup(card, close);
  });
}

// True while a dialog is up: one on its way out (its fade still running)
// keeps no key from what it uncovers.
function dialogUp() {
  const host = $('#modal');
  return !host.hidden && !host.inert;
}

// The dialog on screen, if any, goes as cancelled.
function closeDialog() {
  if (closeShown) closeShown(null);
}

const dialogHead = (title, message) =>
  `<h2 class="dialog-title">${esc(title)}</h2>` + (message ? `<p class="dialog-msg">${esc(message)}</p>` : '');

function askText({ title, message, value = '', placeholder = '', confirm = 'Save', max, note } = {}) {
  const noteText = note || (max ? 'Up to ' + max + ' characters' : '');
  return showModal(
    dialogHead(title, message)
      + `<input class="dialog-field" type="text" spellcheck="false" autocomplete="off" placeholder="${esc(placeholder)}"`
      + (max ? ` maxlength="${Number(max)}"` : '') + '>'
      + (noteText ? `<div class="dialog-note">${esc(noteText)}</div>` : '')
      + '<div class="dialog-foot"><button type="button" class="dialog-btn cancel">Cancel</button>'
      + `<button type="button" class="dialog-btn primary">${esc(confirm)}</button></div>`,
    (card, close) => {
      const field = $('.dialog-field', card);
      field.value = value == null ? '' : String(value);
      const submit = () => {
        const v = field.value.trim();
        if (!v) {
          field.focus();
          return;
        }
        close(v);
      };
      $('.dialog-btn.primary', card).addEventListener('click', submit);
      $('.dialog-btn.cancel', card).addEventListener('click', () => close(null));
      field.addEventListener('keydown', (e) => {
        if (e.key === 'Enter' && !e.isComposing) {
          e.preventDefault();
          submit();
        }
      });
      // At once: keys typed as the dialog appears are its own, however late
      // the page's timers run.
      field.focus({ preventScroll: true });
      field.select();
    },
  );
}

function askConfirm({ title, message, confirm = 'Delete', danger = true } = {}) {
  return showModal(
    dialogHead(title, message)
      + '<div class="dialog-foot"><button type="button" class="dialog-btn cancel">Cancel</button>'
      + `<button type="button" class="dialog-btn ${danger ? 'danger' : 'primary'} confirm">${esc(confirm)}</button></div>`,
    (card, close) => {
      const ok = $('.dialog-btn.confirm', card);
      ok.addEventListener('click', () => close(true));
      $('.dialog-btn.cancel', card).addEventListener('click', () => close(false));
      // Return confirms from anywhere except another button: a focused Cancel
      // or close button answers Return with its own click.
      card.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter' || e.isComposing) return;
        const f = document.activeElement;
        if (f && f.tagName === 'BUTTON' && f !== ok) return;
        e.preventDefault();
        close(true);
      });
      ok.focus({ preventScroll: true });
    },
  );
}

// The list under a picker's search field: the rows for the typed text, one
// marked row moved with the arrow keys, Return or a click choosing it.
// `fill(button, row)` draws a row's content.
function pickerList(field, list, { rowsFor, fill, empty, choose }) {
  let rows = [];
  let mark = 0;
  const paint = () => {
    list.textContent = '';
    if (!rows.length) {
      const note = document.createElement('div');
      note.className = 'pick-empty';
      note.textContent = empty;
      list.append(note);
      return;
    }
    rows.forEach((row, i) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'pick-row' + (i === mark ? ' marked' : '') + (row.create ? ' create' : '');
      b.setAttribute('role', 'option');
      fill(b, row);
      b.addEventListener('click', (e) => choose(row, e));
      list.append(b);
    });
  };
  const refresh = () => {
    rows = rowsFor(field.value);
    mark = 0;
    paint();
  };
  field.addEventListener('input', refresh);
  field.addEventListener('keydown', (e) => {
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      mark = clamp(mark + (e.key === 'ArrowDown' ? 1 : -1), 0, Math.max(0, rows.length - 1));
      paint();
      const m = $('.pick-row.marked', list);
      if (m) m.scrollIntoView({ block: 'nearest' });
    } else if (e.key === 'Enter' && !e.isComposing) {
      e.preventDefault();
      choose(rows[mark], e);
    }
  });
  refresh();
  field.focus({ preventScroll: true });
}

// A picker row's small cover: the picture when there is one, else empty.
function pickCover(file) {
  const cover = document.createElement('span');
  cover.className = 'pick-cover';
  if (file) {
    const img = document.createElement('img');
    img.alt = '';
    img.draggable = false;
    img.src = safeSrc(api.cover(file));
    cover.append(img);
  }
  return cover;
}

// The rows with the first that `named` says has the very name typed moved to
// the front, where a list to pick from marks it: "art" typed means #art, not
// an #artwork used more lately. The rest keep their order.
function exactFirst(rows, named) {
  const i = rows.findIndex(named);
  return i > 0 ? [rows[i], ...rows.slice(0, i), ...rows.slice(i + 1)] : rows;
}

// The rows of a group picker for the typed text, in the order of `groups`:
// those whose name or path holds it, each with its label (the one the text
// names in full first), then a row that creates a top-level group of that
// name when there is none.
function pickRows(groups, text) {
  const q = String(text).trim();
  const lq = q.toLowerCase();
  const labels = groupLabels(groups);
  const rows = exactFirst(groups
    .filter((g) => labelMatches(labels.get(g.id), lq))
    .map((g) => ({ group: g, label: labels.get(g.id) })), (r) => labelNamed(r.label, lq));
  if (newTopName(groups, q)) rows.push({ create: q });
  return rows;
}

function pickGroup(kind) {
  const board = kind === 'board';
  const noun = board ? 'whiteboard' : 'collection';
  const groups = board ? S.boards.slice() : ColHistory.sort(S.collections);
  return showModal(
    dialogHead(board ? 'Add to whiteboard' : 'Add to collection')
      + `<input class="dialog-field" type="text" spellcheck="false" autocomplete="off" maxlength="${NAME_MAX}"`
      + ` placeholder="${board ? 'Search whiteboards' : 'Search collections'}">`
      + '<div class="pick-list" role="listbox"></div>',
    (card, close) => {
      const field = $('.dialog-field', card);
      const list = $('.pick-list', card);
      const choose = (row, e) => once('pick-group', async () => {
        if (!row) return;
        if (row.group) {
          close(row.group.id);
          return;
        }
        try {
          const id = await guard(
            api.call(board ? 'create_board' : 'create_collection', { name: row.create }),
            board ? 'Couldn’t create the whiteboard' : 'Couldn’t create the collection',
            { sub: SAVE_FAIL },
          );
          close(id);
        } catch (err) {
          /* the error card is shown; the dialog stays open */
        }
      }, e);

      pickerList(field, list, {
        rowsFor: (text) => pickRows(groups, text),
        empty: 'Type a name to create your first ' + noun + '.',
        choose,
        fill: (b, row) => {
          if (row.create) {
            b.innerHTML = '<span class="pick-cover plus">' + icon('plus') + '</span>';
            const name = document.createElement('span');
            name.className = 'pick-name';
            name.textContent = 'Create “' + row.create + '”';
            b.append(name);
            return;
          }
          const g = row.group;
          const name = document.createElement('span');
          name.className = 'pick-name';
          name.innerHTML = groupLabelHtml(row.label);
          const count = document.createElement('span');
          count.className = 'pick-count';
          count.textContent = String(g.count == null ? '' : g.count);
          b.append(pickCover(g.cover || (g.covers && g.covers[0])), name, count);
        },
      });
    },
  );
}
