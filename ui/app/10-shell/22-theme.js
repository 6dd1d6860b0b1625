/* ==========================================================================
   Theme: light, dark or the system's, and the theme button
   ========================================================================== */

const darkQuery = window.matchMedia('(prefers-color-scheme: dark)');

function currentTheme() {
  const t = document.documentElement.getAttribute('data-theme');
  if (t) return t;
  return darkQuery.matches ? 'dark' : 'light';
}

function setTheme(mode) {
  const root = document.documentElement;
  if (mode === 'light' || mode === 'dark') {
    root.setAttribute('data-theme', mode);
    store.set('theme', mode);
  } else {
    root.removeAttribute('data-theme');
    store.del('theme');
  }
  syncThemeIcon();
}

function syncThemeIcon() {
  const btn = $('#btn-theme');
  if (!btn) return;
  const dark = currentTheme() === 'dark';
  const label = (dark ? 'Switch to light mode' : 'Switch to dark mode') + ' (' + keyText('⌘⇧D') + ')';
  btn.innerHTML = icon(dark ? 'sun' : 'moon');
  // The tooltip may already have taken the title over into data-tip.
  if (btn.hasAttribute('data-tip')) btn.setAttribute('data-tip', label);
  else btn.title = label;
  btn.setAttribute('aria-label', label);
}

$('#btn-theme').addEventListener('click', () => {
  setTheme(currentTheme() === 'dark' ? 'light' : 'dark');
  const ico = $('#btn-theme .ico');
  if (ico) restart(ico, 'theme-in');
});

darkQuery.addEventListener('change', syncThemeIcon);
