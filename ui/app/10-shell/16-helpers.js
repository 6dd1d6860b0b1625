/* ==========================================================================
   DOM and text helpers
   ========================================================================== */

const $ = (sel, root = document) => root.querySelector(sel);
const $$ = (sel, root = document) => Array.from(root.querySelectorAll(sel));

const ESC_MAP = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
function esc(v) {
  return String(v == null ? '' : v).replace(/[&<>"']/g, (c) => ESC_MAP[c]);
}

const clamp = (v, a, b) => Math.min(b, Math.max(a, v));

function plural(n, one, many) {
  return n.toLocaleString() + ' ' + (n === 1 ? one : (many || one + 's'));
}

function debounce(fn, ms) {
  let t = null;
  return (...args) => {
    clearTimeout(t);
    t = setTimeout(() => fn(...args), ms);
  };
}

function fmtBytes(n) {
  if (!n) return '0 MB';
  if (n < 1e6) return Math.max(1, Math.round(n / 1e3)) + ' KB';
  if (n < 1e9) return (n < 1e7 ? (n / 1e6).toFixed(1) : Math.round(n / 1e6)) + ' MB';
  return (n / 1e9).toFixed(1) + ' GB';
}

// One formatter for every call: making one is the costly part.
let dateFormat = null;
function fmtDate(ms) {
  const d = new Date(ms);
  if (!Number.isFinite(d.getTime())) return 'Invalid Date';
  dateFormat = dateFormat || new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short', year: 'numeric' });
  return dateFormat.format(d);
}

function isTyping(e) {
  const t = e.target;
  if (!t || !t.tagName) return false;
  return t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.tagName === 'SELECT' || !!t.isContentEditable;
}

// An action that creates, adds or places something runs once per press: a
// held key's repeats make nothing, and pressing again (a second Enter, the
// second click of a double click) while the same action still runs joins
// that run instead of starting another. key names the action.
const runningOnce = new Map();
function once(key, action, e = null) {
  const running = runningOnce.get(key);
  if (running) return running;
  if (e && e.repeat) return Promise.resolve();
  let run;
  try {
    run = Promise.resolve(action());
  } catch (err) {
    run = Promise.reject(err);
  }
  const done = run.finally(() => runningOnce.delete(key));
  runningOnce.set(key, done);
  return done;
}

// An action on a set of saves (trash, restore, delete, take out of a
// collection) is sent once for that set while it runs: pressing it again on
// the same saves (its button, the tile's menu, the Delete key) while the
// first is still answered joins that run, with its one card.
function onceForSaves(action, ids, run) {
  return once(action + ':' + [...new Set(ids || [])].map(String).sort().join('\n'), run);
}

function restart(el, cls) {
  el.classList.remove(cls);
  void el.offsetWidth;
  el.classList.add(cls);
}

// Takes an element off the screen: its exit (the class `cls`) plays for `ms`,
// then `gone` runs (by default the element leaves the page). From the moment
// it starts leaving it is inert: it takes no press, focus or key, so a click
// meant for what it uncovers lands there instead of on its fading remains.
function leave(el, cls, ms, gone = () => el.remove()) {
  el.inert = true;
  el.classList.add(cls);
  setTimeout(gone, ms);
}

// The modifier that stands for the Command key of a Mac keyboard: Ctrl on
// Linux, and the Meta (Command) key too.
const isMod = (e) => !!(e.ctrlKey || e.metaKey);

// Shortcut texts are written with Mac key symbols; this spells them out for a
// Linux keyboard ("⌘⇧D" reads "Ctrl+Shift+D", "⌘⌫" reads "Ctrl+Backspace").
const KEY_NAMES = { '⌘': 'Ctrl', '⇧': 'Shift', '⌥': 'Alt', '⌃': 'Ctrl', '⌫': 'Backspace', '↵': 'Enter' };
function keyText(keys) {
  return String(keys).split(/( {2,}|, )/).map((part) => {
    if (/^( {2,}|, )$/.test(part)) return part;
    const out = [];
    let rest = '';
    for (const ch of part) {
      if (KEY_NAMES[ch] && '⌘⇧⌥⌃'.includes(ch)) out.push(KEY_NAMES[ch]);
      else rest += KEY_NAMES[ch] || ch;
    }
    if (rest) out.push(rest.length === 1 ? rest.toUpperCase() : rest);
    return out.join('+');
  }).join('');
}

// Picture addresses that may reach `src` or a CSS url(): the web, inline
// pictures and our own picture server. Anything else gives an empty text.
function safeSrc(url) {
  const u = String(url == null ? '' : url).trim();
  return /^(https?:|data:image\/|jorva:\/\/localhost\/)/i.test(u) ? u : '';
}
