/* ==========================================================================
   Sheet frame: openSheet, shared by the cover chooser and the sticker picker
   openSheet({ title, cls, label, onEscape, onClose }) → { wrap, sheet, close }
   The caller appends its content to `sheet` after the head. Escape is taken
   before any other key handler; `onEscape` may claim it (return true) to do
   something else first. Keys are left alone while a dialog is open above.
   ========================================================================== */

function openSheet({ title, cls = '', label = title, onEscape = null, onClose = null } = {}) {
  const wrap = document.createElement('div');
  wrap.className = 'kb-sheet-wrap';
  const sheet = document.createElement('div');
  sheet.className = 'kb-sheet' + (cls ? ' ' + cls : '');
  sheet.setAttribute('role', 'dialog');
  sheet.setAttribute('aria-label', label == null ? '' : String(label));
  const head = document.createElement('div');
  head.className = 'kb-head';
  const h = document.createElement('h2');
  h.textContent = title == null ? '' : String(title);
  const x = document.createElement('button');
  x.type = 'button';
  x.className = 'kb-close';
  x.setAttribute('aria-label', 'Close');
  x.innerHTML = icon('x');
  head.append(h, x);
  sheet.append(head);
  wrap.append(sheet);

  let closed = false;
  const onKey = (e) => {
    if (e.key !== 'Escape' || dialogUp()) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (onEscape && onEscape(e)) return;
    close();
  };
  function close() {
    if (closed) return;
    closed = true;
    window.removeEventListener('keydown', onKey, true);
    leave(wrap, 'out', 200);
    if (onClose) onClose();
  }
  window.addEventListener('keydown', onKey, true);
  wrap.addEventListener('pointerdown', (e) => { if (e.target === wrap) close(); });
  x.addEventListener('click', close);
  document.body.append(wrap);
  overlayOpened();
  return { wrap, sheet, close, get closed() { return closed; } };
}
