/* ==========================================================================
   Held keys: the keys down, and the repeats nothing may act on
   People hold a key a little long; the system repeats it after about half
   a second. A repeat is no new press. An overlay (a dialog, a menu, a
   picker, the palette, the viewer, the settings window) acts only on keys
   pressed after it appeared: a key already down as it opens gives it
   nothing until it comes up, nor the browser's own click of a focused
   button (Enter clicks on its keypress, Space on its keyup). Enter commits
   a field or presses a button, so its repeats go nowhere but into text of
   several lines; Space on a button, switch or option presses it, so its
   repeats go nowhere there either (in a field it types). Which other keys
   repeat is the key router's choice.
   ========================================================================== */

// The keys down, by their place on the keyboard: true for a key that was
// already down when the newest overlay opened.
const keysDown = new Map();
const keyPlace = (e) => e.code || e.key;

// overlayOpened calls this: the keys down now belong to what opened it.
function keysHeldAtOpen() {
  for (const k of keysDown.keys()) keysDown.set(k, true);
}

const takesLines = (t) => !!t && (t.tagName === 'TEXTAREA' || !!t.isContentEditable);

// What Space presses, as a click would.
const PRESSED_BY_SPACE = 'button, a[href], summary, input[type=checkbox], input[type=radio], input[type=button], '
  + 'input[type=submit], input[type=reset], [role=button], [role=switch], [role=checkbox], [role=radio], '
  + '[role=menuitem], [role=menuitemcheckbox], [role=menuitemradio], [role=option], [role=tab]';
const presses = (e) => (e.key === 'Enter' && !takesLines(e.target))
  || (e.key === ' ' && !!e.target.matches && e.target.matches(PRESSED_BY_SPACE));

// True for a key event no listener and no default action may have.
const heldOver = (e) => !!keysDown.get(keyPlace(e)) || (e.repeat && presses(e));

// Ahead of every other listener: the window's capture phase.
window.addEventListener('keydown', (e) => {
  const k = keyPlace(e);
  if (!e.repeat) keysDown.set(k, false);
  // Repeats of a press the page never saw: it began in another window.
  else if (!keysDown.has(k)) keysDown.set(k, true);
  if (heldOver(e)) swallow(e);
}, true);
window.addEventListener('keypress', (e) => { if (heldOver(e)) swallow(e); }, true);
window.addEventListener('keyup', (e) => {
  const k = keyPlace(e);
  if (keysDown.get(k)) e.preventDefault();
  keysDown.delete(k);
}, true);
// Keys that come up in another window are never seen here.
window.addEventListener('blur', () => keysDown.clear());
