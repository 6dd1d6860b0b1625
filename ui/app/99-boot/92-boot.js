/* ==========================================================================
   Boot
   Components of later sections that are not part of this page yet are
   skipped: each step looks its component up by name first.
   ========================================================================== */

// A file dropped anywhere the page does not handle it must never make the web
// view navigate away from the page (and lose what is not saved yet).
window.addEventListener('dragover', (e) => e.preventDefault());
window.addEventListener('drop', (e) => e.preventDefault());

async function boot() {
  hydrateIcons();
  syncThemeIcon();
  const appIcon = AppIcon.current();
  if (appIcon !== 'default') api.call('set_app_icon', { id: appIcon, bundle: false }).catch(() => {});
  // The first view's saves are asked for alongside the counts and lists, so
  // a large library's listing does not wait for them; the view is still drawn
  // after them, from this answer when the query is still the same.
  const query = isGridView() ? currentQuery() : null;
  const listing = query ? { query, items: api.call('list_items', { query }) } : null;
  if (listing) listing.items.catch(() => {});  // a failure is reported by loadView
  try {
    await refreshMeta();
    settle(tellUnopenedLibrary());
    await loadView({ fresh: true, listing });
    sweepTrash();
  } catch (err) {
    console.error(err);
    toast('Couldn’t read this workspace', {
      sub: 'Some of its data can’t be opened. Restart zelvo and try again.',
      art: 'none',
      timeout: 10000,
    });
  }
}

boot();
