/* ==========================================================================
   Settings page: Workspaces (list, create, open, rename in place, delete)
   ========================================================================== */

Settings.pages.general = {
  build() {
    const labels = nameLabels(S.libraries);
    const rows = S.libraries.map((l) => {
      const cur = !!l.current;
      return `<div class="set-lib${cur ? ' current' : ''}" data-id="${esc(l.id)}">${libStack(l)}`
        + '<div class="set-lib-text"><div class="set-lib-name">'
        + `<span class="set-lib-label">${groupLabelHtml(labels.get(l.id))}</span>${cur ? '<span class="set-badge">Current</span>' : ''}</div>`
        + `<div class="set-sub">${esc(plural(l.count || 0, 'save'))}</div></div>`
        + `<div class="set-row-end"><button type="button" class="set-icon-btn" data-act="rename" title="Rename">${icon('edit')}</button>`
        + (cur ? '' : `<button type="button" class="set-icon-btn" data-act="delete" title="Delete workspace">${icon('trash')}</button>`
          + '<button type="button" class="set-btn sm" data-act="open">Open</button>')
        + '</div></div>';
    }).join('');
    return setHead('Workspaces', 'Each workspace keeps its own gallery, collections, and whiteboards.')
      + `<div class="set-section"><div class="set-libs">${rows}</div>`
      + `<div><button type="button" class="set-btn" data-act="create">${icon('plus')}<span>Create workspace</span></button></div></div>`;
  },

  wire(page) {
    const libOf = (el) => S.libraries.find((l) => String(l.id) === el.closest('.set-lib').dataset.id);
    $('[data-act="create"]', page).addEventListener('click', () => settle(this.changeLib(createLibrary)));
    for (const b of $$('[data-act="open"]', page)) {
      b.addEventListener('click', () => { const l = libOf(b); if (l) settle(this.changeLib(() => switchLibrary(l))); });
    }
    for (const b of $$('[data-act="delete"]', page)) {
      b.addEventListener('click', () => { const l = libOf(b); if (l) settle(this.deleteLib(l)); });
    }
    for (const b of $$('[data-act="rename"]', page)) {
      b.addEventListener('click', () => { const l = libOf(b); if (l) this.renameLib(b.closest('.set-lib'), l); });
    }
  },
};

Object.assign(Settings, {
  // Opening or creating a workspace from here.
  async changeLib(change) {
    await change();
    await this.refreshLibs();
  },

  // After a change: the shared lists, then the workspace list and the page.
  async refreshLibs() {
    await refreshMeta();
    if (!this.el) return;
    S.libraries = await api.call('list_libraries');
    if (this.showing('general')) this.go('general');
    else if (this.el) this.drawHead();
  },

  // Pressed again while it asks or deletes: joins that run.
  deleteLib(lib) {
    return once('delete workspace ' + lib.id, () => this.deleteLibNow(lib));
  },

  async deleteLibNow(lib) {
    const ok = await askConfirm({
      title: `Delete “${lib.name}”?`,
      message: `Its ${plural(lib.count || 0, 'save')}, collections, and whiteboards will be moved to the Trash on your computer.`,
      confirm: 'Delete workspace',
    });
    if (ok !== true) return;
    await guard(api.call('delete_library', { id: lib.id }), 'Couldn’t delete the workspace');
    Sound.play('delete');
    toast(`Moved “${lib.name}” to Trash`, { art: 'binFull' });
    await this.refreshLibs();
  },

  renameLib(row, lib) {
    const label = $('.set-lib-label', row);
    if (!label) return;
    const field = document.createElement('input');
    field.type = 'text';
    field.className = 'set-rename';
    field.spellcheck = false;
    field.autocomplete = 'off';
    field.value = lib.name;
    label.replaceWith(field);
    field.focus();
    field.select();
    let done = false;
    const restore = () => {
      if (field.isConnected) field.replaceWith(label);
    };
    const finish = (commit) => {
      if (done) return null;
      done = true;
      // A field that is done is no longer typed in: redraws held for it go on.
      if (document.activeElement === field) field.blur();
      const v = field.value.trim();
      if (!commit || !v || v === lib.name) {
        restore();
        return null;
      }
      // The refresh is part of the change, so a redraw held back for a field
      // typed in meanwhile waits for it and shows the new name.
      const title = 'Couldn’t rename the workspace';
      return this.track(guard(api.call('rename_library', { id: lib.id, name: v }), title, { cases: nameTakenCase(title, v) })
        .then(() => this.refreshLibs(), (err) => { restore(); throw err; }));
    };
    field.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' && !e.isComposing) {
        e.preventDefault();
        settle(finish(true));
      } else if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        finish(false);
      }
    });
    commitOnLeave(field, () => finish(true));
  },
});
