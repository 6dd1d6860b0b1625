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
// The deck's end screens take only Enter and Escape; the rest comes here.
function keysBlocked() {
  if (!$('#modal').hidden) return true;
  if ($('.kb-sheet-wrap:not(.out)')) return true;
  return !!Rediscover.isOpen && !Rediscover.screen;
}

const VIEW_KEYS = { 1: 'all', 2: 'collections', 3: 'boards' };

// The shortcuts that work everywhere on the page; true when taken.
function globalKey(e, k) {
  const lower = k.length === 1 ? k.toLowerCase() : k;
  // "/" needs Shift on many layouts (German, French): Ctrl+Shift+7 is Ctrl+/.
  if (k === '/') {
    settle(showShortcuts());
    return true;
  }
  if (e.shiftKey) {
    if (lower === 'n') settle(createGroup('board', e));
    else if (lower === 'r') settle(Rediscover.open());
    else if (lower === 'd') $('#btn-theme').click();
    else if (lower === 'v' && !isTyping(e) && !Viewer.isOpen) settle(pasteFromClipboard(e));
    else return false;
    return true;
  }
  if (k === 'k' || k === 'f') Palette.open();
  else if (k === 'n') settle(createGroup('collection', e));
  else if (k === 'o') settle(importFromDialog(e));
  else if (lower === 'v' && !isTyping(e) && !Viewer.isOpen) settle(pasteFromClipboard(e));
  else if (VIEW_KEYS[k]) settle(setView({ kind: VIEW_KEYS[k] }));
  else return false;
  return true;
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
  if (mod && globalKey(e, k)) return true;
  if (isTyping(e)) return false;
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
