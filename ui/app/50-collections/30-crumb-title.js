/* ==========================================================================
   Renaming in place: wireCrumbTitle
   The breadcrumb's title of an open collection, whiteboard or tag is edited
   where it stands; leaving it renames.
   ========================================================================== */

function wireCrumbTitle() {
  const el = $('#tabs .crumb-cur');
  if (!el || el.dataset.wired) return;
  el.dataset.wired = '1';
  const at = { kind: S.view.kind, id: S.view.id };
  const putBack = () => { el.textContent = S.view.name == null ? '' : String(S.view.name); };

  el.addEventListener('focus', () => {
    const range = document.createRange();
    range.selectNodeContents(el);
    const sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
  });
  el.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.isComposing) return;
    if (e.key === 'Enter') {
      e.preventDefault();
      el.blur();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      putBack();
      el.blur();
    }
  });
  if (at.kind === 'tag') {
    const box = el.closest('.crumb-box');
    if (box) {
      box.addEventListener('mousedown', (e) => {
        if (el.contains(e.target)) return;
        e.preventDefault();
        e.stopPropagation();
        el.focus();
      });
    }
  }
  el.addEventListener('blur', () => window.getSelection().removeAllRanges());
  // The tabs held back while it was being typed in are drawn once it is settled.
  commitOnLeave(el, () => commitCrumbTitle(el, at, putBack).finally(() => {
    if (document.activeElement !== el) renderChrome();
  }));
}

async function commitCrumbTitle(el, at, putBack) {
  const v = S.view;
  let name = el.textContent.trim();
  if (at.kind === 'tag') name = name.replace(/^#+/, '').trim();
  if (!name) {
    putBack();
    return;
  }
  if (at.kind === 'tag') {
    if (v.kind !== 'tag' || name === v.name) {
      putBack();
      return;
    }
    const old = v.name;
    const tag = S.tags.find((t) => t.name === old);
    if (!tag) return;
    if (S.tags.some((t) => t !== tag && t.name.toLowerCase() === name.toLowerCase())) {
      putBack();
      toast(`A tag called #${name} already exists`, { sub: 'Choose a different name.', art: 'none' });
      return;
    }
    await guard(api.call('rename_tag', { id: tag.id, name }), 'Couldn’t rename the tag');
    if (S.view.kind === 'tag' && S.view.name === old) S.view.name = name;
    await refreshMeta();
    return;
  }
  if (name === v.name || v.kind !== at.kind || v.id !== at.id) return;
  const board = at.kind === 'board';
  await guard(api.call(board ? 'rename_board' : 'rename_collection', { id: at.id, name }),
    board ? 'Couldn’t rename the whiteboard' : 'Couldn’t rename the collection');
  const open = () => S.view.kind === at.kind && S.view.id === at.id;
  if (open()) S.view.name = name;
  await refreshMeta();
  // Show the name the database kept (trimmed, at most 60 characters).
  if (open()) {
    S.view.name = storedGroupName(at.kind, at.id, name);
    renderChrome();
  }
}
