/* ==========================================================================
   Settings pages: Appearance (colour scheme, app icon), Sounds, Keyboard
   shortcuts, Updates and About
   ========================================================================== */

const THEME_CARDS = [
  { mode: 'light', label: 'Light' },
  { mode: 'dark', label: 'Dark' },
  { mode: 'system', label: 'Match system' },
];

// A small 4:3 drawing of the page in one scheme.
function themeSketch(mode) {
  const face = (bg, fg) => `<rect width="80" height="60" fill="${bg}"/>`
    + `<rect x="8" y="8" width="30" height="5" rx="2.5" fill="${fg}"/>`
    + `<rect x="8" y="20" width="20" height="16" rx="3" fill="${fg}"/>`
    + `<rect x="31" y="20" width="20" height="24" rx="3" fill="${fg}"/>`
    + `<rect x="54" y="20" width="18" height="12" rx="3" fill="${fg}"/>`;
  const light = face('#f8f8f6', '#e6e6e3');
  const dark = face('#121212', '#2a2a2a');
  let body;
  if (mode === 'light') body = light;
  else if (mode === 'dark') body = dark;
  else {
    // Split on a 105° line: light on the left, dark on the right.
    body = light + '<clipPath id="set-split"><path d="M44 -1 L81 -1 L81 61 L28 61 Z"/></clipPath>'
      + `<g clip-path="url(#set-split)">${dark}</g>`;
  }
  return `<svg class="set-sketch" viewBox="0 0 80 60" aria-hidden="true">${body}</svg>`;
}

Settings.pages.appearance = {
  build() {
    const cur = document.documentElement.getAttribute('data-theme') || 'system';
    const cards = THEME_CARDS.map((c) => `<button type="button" class="set-theme${c.mode === cur ? ' on' : ''}" data-mode="${c.mode}">`
      + `${themeSketch(c.mode)}<span>${esc(c.label)}</span></button>`).join('');
    const iconNow = AppIcon.current();
    const icons = AppIcon.list.map((a) => `<button type="button" class="set-appicon${a.id === iconNow ? ' on' : ''}" data-icon="${esc(a.id)}">`
      + `<img src="${esc(AppIcon.preview(a.id))}" alt="" draggable="false"><span>${esc(a.name)}</span></button>`).join('');
    return setHead('Appearance', 'Choose how zelvo looks on your computer.')
      + '<div class="set-section">' + setRow('Color scheme', 'Pick light or dark, or let zelvo follow your computer.', '')
      + `<div class="set-themes">${cards}</div></div>`
      + '<div class="set-section">' + setRow('App icon', 'Choose how zelvo looks in the dock and the window switcher.', '')
      + `<div class="set-appicons">${icons}</div></div>`;
  },

  wire(page) {
    for (const b of $$('.set-theme', page)) {
      b.addEventListener('click', () => {
        for (const o of $$('.set-theme', page)) o.classList.toggle('on', o === b);
        const apply = () => setTheme(b.dataset.mode);
        const calm = window.matchMedia('(prefers-reduced-motion: reduce)').matches;
        if (document.startViewTransition && !calm) document.startViewTransition(apply);
        else apply();
      });
    }
    for (const b of $$('.set-appicon', page)) {
      b.addEventListener('click', () => {
        if (b.classList.contains('on')) return;
        for (const o of $$('.set-appicon', page)) o.classList.toggle('on', o === b);
        settle(AppIcon.set(b.dataset.icon));
      });
    }
  },
};

Settings.pages.sounds = {
  build() {
    const on = Sound.on;
    return setHead('Sounds', 'Soft sounds when you add, sort, or delete saves.')
      + '<div class="set-section">'
      + setRow('Play sounds', 'zelvo stays quiet if your computer’s interface sound effects are off.',
        `<button type="button" class="set-switch${on ? ' on' : ''}" role="switch" aria-label="Play sounds" aria-checked="${on}"><i></i></button>`)
      + '</div>';
  },

  wire(page) {
    const sw = $('.set-switch', page);
    const knob = $('i', sw);
    const draw = () => {
      const on = Sound.on;
      sw.classList.toggle('on', on);
      sw.setAttribute('aria-checked', String(on));
      knob.style.transform = '';
      sw.classList.remove('dragging');
    };
    const setOn = (v) => {
      if (v === Sound.on) {
        draw();
        return;
      }
      Sound.on = v;
      draw();
      if (v) Sound.play('keep');
    };
    let drag = null;
    sw.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      drag = { id: e.pointerId, x0: e.clientX, base: Sound.on ? 16 : 0, moved: false, pos: Sound.on ? 16 : 0 };
      try { sw.setPointerCapture(e.pointerId); } catch (err) { /* the pointer is gone already */ }
    });
    sw.addEventListener('pointermove', (e) => {
      if (!drag || e.pointerId !== drag.id) return;
      const dx = e.clientX - drag.x0;
      if (!drag.moved && Math.abs(dx) <= 3) return;
      drag.moved = true;
      drag.pos = clamp(drag.base + dx, 0, 16);
      sw.classList.add('dragging');
      knob.style.transform = `translateX(${drag.pos}px)`;
    });
    const end = (e) => {
      if (!drag || e.pointerId !== drag.id) return;
      const d = drag;
      drag = null;
      setOn(d.moved ? d.pos > 8 : !Sound.on);
    };
    sw.addEventListener('pointerup', end);
    sw.addEventListener('pointercancel', end);
    // The press already flipped it; the click that follows must not again.
    sw.addEventListener('click', (e) => e.preventDefault());
    sw.addEventListener('keydown', (e) => {
      if (e.key === ' ' || e.key === 'Enter') {
        e.preventDefault();
        setOn(!Sound.on);
      }
    });
  },
};

Settings.pages.shortcuts = {
  build() {
    let html = setHead('Keyboard shortcuts', 'Every shortcut in zelvo, grouped by where you use it.');
    for (const g of SHORTCUTS) {
      html += `<hr class="set-sep"><div class="set-kgroup">${esc(g.group)}</div><div class="set-keys">`;
      for (const [label, keys] of g.rows) {
        html += `<div class="set-key-row"><span>${esc(label)}</span><span class="set-caps">`
          + shortcutCaps(keys).map((k) => `<kbd class="kcap">${esc(k)}</kbd>`).join('') + '</span></div>';
      }
      html += '</div>';
    }
    return html;
  },
};

Settings.pages.updates = {
  build() {
    return setHead('Updates', 'zelvo updates only when you choose to.')
      + '<div class="set-section">'
      + setRow('Current version', 'zelvo ' + appVersion,
        `<button type="button" class="set-btn sm" data-act="check"><span>Check for updates</span>${icon('external')}</button>`)
      + '</div>';
  },
  wire(page) {
    $('[data-act="check"]', page).addEventListener('click', () => openLink('updates'));
  },
};

const PRIVACY = [
  ['Kept on your computer', 'Every save, collection, tag, and whiteboard lives in a folder on this computer.'],
  ['No tracking', 'zelvo doesn’t collect usage data or crash reports, and never shows ads.'],
  ['When zelvo goes online', 'Only when you ask. Adding a save from a link, or dragging one in from a browser, downloads it from that site.'],
];

Settings.pages.about = {
  build() {
    return '<div class="set-about"><img src="assets/logo.png" width="64" height="64" alt="" draggable="false">'
      + `<div><h2 class="set-title">zelvo</h2><div class="set-sub">Version ${esc(appVersion)}</div></div></div>`
      + '<p class="set-desc">zelvo keeps everything on your computer. There’s no server and no account, so your saves never leave it.</p>'
      + '<div class="set-section"><div class="set-label">Privacy</div><div class="set-privacy">'
      + PRIVACY.map(([t, d]) => `<div class="set-priv"><b>${esc(t)}</b><span>${esc(d)}</span></div>`).join('')
      + '</div></div>';
  },
};
