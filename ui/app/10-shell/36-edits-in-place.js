/* ==========================================================================
   Fields edited in place (a title in the breadcrumb or on a whiteboard, a
   tag being typed, a name in Settings) store what was typed as they are
   left. The window's close leaves the one being typed in, as a click
   elsewhere would, and waits for what that sends: a close by the window
   manager's key takes no focus from the page, so the field would never be
   left.
   ========================================================================== */

// The leave of each wired field.
const fieldLeaves = new WeakMap();
// What left fields have sent, until it is answered.
const leavesUnderWay = new Set();

// Wires field so that leaving it runs commit once for each time it had the
// focus. commit may answer a promise: the close waits for it.
function commitOnLeave(field, commit) {
  let editing = document.activeElement === field;
  let last = null;
  const leave = () => {
    if (!editing) return last;
    editing = false;
    let p;
    try {
      p = Promise.resolve(commit());
    } catch (err) {
      p = Promise.reject(err);
    }
    last = p;
    leavesUnderWay.add(p);
    const done = () => { leavesUnderWay.delete(p); };
    p.then(done, done);
    return p;
  };
  field.addEventListener('focus', () => { editing = true; });
  field.addEventListener('blur', leave);
  fieldLeaves.set(field, leave);
}

// Leaves field if it is a wired one being typed in; answers what leaving it
// sent (null for another field).
function leaveField(field) {
  const leave = field && fieldLeaves.get(field);
  if (!leave) return null;
  if (document.activeElement === field) field.blur();
  // A window without the focus may take it away without a blur event.
  return leave();
}

// The field being typed in is left; resolves once what every leave sent is answered.
function leaveFieldsNow() {
  leaveField(document.activeElement);
  return Promise.allSettled([...leavesUnderWay]);
}

window.addEventListener('pagehide', () => { leaveFieldsNow(); });
// Other parts of the page chain their own flush with this one; the shell
// awaits the chain before it lets the window close.
{
  const before = window.__zelvoBeforeClose;
  window.__zelvoBeforeClose = () => Promise.allSettled([leaveFieldsNow(), typeof before === 'function' ? before() : null]);
}
