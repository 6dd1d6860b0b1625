/* ==========================================================================
   The compact header of a scrolled gallery, and the back-to-top button
   ========================================================================== */

const Compact = {
  on: false,
  circle: null,
  toTop: null,

  init() {
    const segs = $('#segments');
    const group = document.createElement('div');
    group.className = 'seg-group';
    segs.replaceWith(group);
    const circle = document.createElement('button');
    circle.type = 'button';
    circle.className = 'seg-search';
    circle.tabIndex = -1;
    circle.title = 'Search  ' + keyText('⌘K');
    circle.setAttribute('aria-label', 'Search');
    circle.innerHTML = icon('search');
    circle.addEventListener('click', openPalette);
    group.append(segs, circle);
    this.circle = circle;

    const up = document.createElement('button');
    up.type = 'button';
    up.className = 'to-top';
    up.title = 'Back to top';
    up.setAttribute('aria-label', 'Back to top');
    up.innerHTML = icon('arrowUp');
    up.addEventListener('click', () => {
      const sc = $('#view .scroller');
      if (sc) sc.scrollTo({ top: 0, behavior: 'smooth' });
    });
    $('#app').append(up);
    this.toTop = up;

    const view = $('#view');
    view.addEventListener('scroll', (e) => {
      const t = e.target;
      if (t instanceof Element && t.classList.contains('scroller')) this.update(t.scrollTop);
    }, true);
    // A new scroller that replaces the view sends no scroll event when it
    // starts at the top: the header follows its offset all the same.
    new MutationObserver(() => {
      const sc = $('#view > .scroller');
      this.update(sc ? sc.scrollTop : 0);
    }).observe(view, { childList: true });
  },

  update(scrollTop) {
    this.toTop.classList.toggle('on', scrollTop > 900);
    const sub = $('.subbar');
    const live = section() === 'library' || section() === 'collections';
    const h = sub.offsetHeight || 58;
    if (live) {
      const y = clamp(scrollTop, 0, h);
      sub.style.transform = y ? `translateY(${-y}px)` : '';
      sub.style.opacity = y ? String(1 - y / h) : '';
      sub.style.pointerEvents = y > 0.6 * h ? 'none' : '';
    } else {
      sub.style.transform = '';
      sub.style.opacity = '';
      sub.style.pointerEvents = '';
    }
    const want = live && scrollTop > h + 6;
    if (want !== this.on) this.setForm(want);
  },

  // Switches the header's form and flies the search circle from (or back to)
  // the top bar's search button.
  setForm(compact) {
    this.on = compact;
    const circle = this.circle;
    for (const a of circle.getAnimations()) a.cancel();
    const from = $('#search-pill').getBoundingClientRect();
    document.body.classList.toggle('compact', compact);
    const to = circle.getBoundingClientRect();
    if (!to.height || !from.height) return;
    const dx = from.left + from.width / 2 - (to.left + to.width / 2);
    const dy = from.top + from.height / 2 - (to.top + to.height / 2);
    const away = { transform: `translate(${dx}px, ${dy}px) scale(${from.height / to.height})`, opacity: compact ? 0.4 : 0 };
    const home = { transform: 'none', opacity: 1 };
    const ease = 'cubic-bezier(0.32, 0.72, 0, 1)';
    if (compact) circle.animate([away, home], { duration: 620, easing: ease });
    else circle.animate([home, away], { duration: 520, easing: ease, fill: 'forwards' }).finished.then((a) => a.cancel(), () => {});
  },
};

Compact.init();
