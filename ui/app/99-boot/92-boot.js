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
  try {
    await refreshMeta();
    await loadView({ fresh: true });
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
