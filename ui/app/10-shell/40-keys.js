/* ==========================================================================
   Keys: the page's one keyboard router (routeKey) and latinKey
   Global shortcuts first, then the cover flow, the viewer, the whiteboard or
   the grid, whichever is on screen. Components keep their own key methods
   (Viewer.onKey, Board.keydown, Coverflow.key, gridKey); only this file
   listens to the document for them.
   ========================================================================== */

// The key as a Latin keyboard names it. A Cyrillic or Greek layout gives its
// own letter in e.key for Ctrl+K, so the key's position (e.code) stands in.
// Caps Lock gives a capital without Shift; the shortcut is the same letter.
function latinKey(e) {
  const k = e.key || '';
  if (k.length === 1 && k.charCodeAt(0) < 128) return e.shiftKey ? k : k.toLowerCase();
  const m = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(e.code || '');
  if (!m) return k;
  if (m[2]) return m[2];
  return e.shiftKey ? m[1] : m[1].toLowerCase();
}

// Something that owns the keyboard above the page: a dialog, a sheet (cover
// chooser, sticker picker) or the rediscover deck. Each has its own keys.
// The deck's end screens take only Enter and Escape; the page's shortcuts
// pass them (routeKey).
function keysBlocked() {
  if (dialogUp()) return true;
  if ($('.kb-sheet-wrap:not(.out)')) return true;
  return !!Rediscover.isOpen && !Rediscover.screen;
}

const VIEW_KEYS = { 1: 'all', 2: 'collections', 3: 'boards' };

// The shortcut that works everywhere on the page for this key: what it
// does, or null.
function globalAction(e, k) {
  const lower = k.length === 1 ? k.toLowerCase() : k;
  // "/" needs Shift on many layouts (German, French): Ctrl+Shift+7 is Ctrl+/.
  if (k === '/') return () => settle(showShortcuts());
  const paste = lower === 'v' && !isTyping(e) && !Viewer.isOpen;
  if (e.shiftKey) {
    if (lower === 'n') return () => settle(createGroup('board', e));
    if (lower === 'r') return () => settle(Rediscover.open());
    if (lower === 'd') return () => $('#btn-theme').click();
    if (paste) return () => settle(pasteFromClipboard(e));
    return null;
  }
  if (k === 'k' || k === 'f') return () => Palette.open();
  if (k === 'n') return () => settle(createGroup('collection', e));
  if (k === 'o') return () => settle(importFromDialog(e));
  if (paste) return () => settle(pasteFromClipboard(e));
  if (VIEW_KEYS[k]) return () => settle(setView({ kind: VIEW_KEYS[k] }));
  return null;
}

// The keys a held key repeats: steps with the arrow and page keys, zoom,
// undo and redo. Every other key acts once per press, so one held too long
// never trashes, deletes, decides or creates one thing after another.
function repeats(e, k) {
  if (/^(Arrow|Page)|^(Home|End|Tab)$/.test(e.key)) return true;
  return isMod(e) && ['=', '+', '-', '_', '−', '0', 'z', 'Z', 'y'].includes(k);
}

// The grid's column steps: Ctrl+= gives bigger tiles (one column fewer).
function gridSizeKey(e, k) {
  if (k === '=' || k === '+') setColumns(S.cols - 1);
  else if (k === '-' || k === '_' || k === '−') setColumns(S.cols + 1);
  else return false;
  return true;
}

// Decides who gets one key press; true when someone took it.
function routeKey(e) {
  if (keysBlocked()) return false;
  const mod = isMod(e);
  const k = mod ? latinKey(e) : e.key;
  if (mod && k === ',') {
    if (!Settings.el) settle(Settings.open());
    return true;
  }
  if (Settings.el) return false;
  // The palette's field keeps its own keys; Ctrl+K only gives it the focus back.
  if (Palette.isOpen) {
    if (mod && !e.shiftKey && (k === 'k' || k === 'f')) {
      Palette.open();
      return true;
    }
    return false;
  }
  // Paste included: a drag held on the whiteboard ends before its board changes.
  if (S.view.kind === 'board' && Board.heldKey(e)) return true;
  const global = mod && globalAction(e, k);
  if (global) {
    if (!e.repeat) global();
    return true;
  }
  // Under the deck only those pass: what it covers takes no key.
  if (Rediscover.isOpen) return false;
  // A field's keys are its own, held or not.
  if (isTyping(e)) return false;
  if (e.repeat && !repeats(e, k)) return true;
  if (S.view.kind === 'collections' && !Viewer.isOpen && Menu.el.hidden && Coverflow.key(e)) return true;
  if (Viewer.isOpen) return Viewer.onKey(e);
  if (e.key === 'Escape' && !Menu.el.hidden) {
    Menu.close();
    return true;
  }
  if (S.view.kind === 'board') return !!(Board.root && Board.keydown(e));
  if (isGridView()) return gridKey(e) || (mod && !!Grid.el && gridSizeKey(e, k));
  return false;
}

document.addEventListener('keydown', (e) => {
  if (e.defaultPrevented) return;
  if (routeKey(e)) e.preventDefault();
});
