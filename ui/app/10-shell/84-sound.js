/* ==========================================================================
   Sound: the six interface sounds
   Inside the window the native side plays them; outside it, audio elements.
   ========================================================================== */

const SOUND_NAMES = ['delete', 'empty', 'add', 'keep', 'complete', 'error'];

const Sound = {
  ready: new Set(),
  els: new Map(),

  get on() {
    return store.get('sound-fx', '1') !== '0';
  },
  set on(v) {
    store.set('sound-fx', v ? '1' : '0');
  },

  play(name) {
    if (!this.on) return;
    if (this.ready.has(name)) {
      api.call('sound_play', { name }).catch(() => {});
      return;
    }
    let el = this.els.get(name);
    if (!el) {
      el = new Audio('assets/sounds/' + name + '.wav');
      this.els.set(name, el);
    }
    try {
      el.currentTime = 0;
      const p = el.play();
      if (p && p.catch) p.catch(() => {});
    } catch (e) { /* a browser may refuse to play before the first interaction */ }
  },

  async prepare() {
    if (!window.__ZELVO__) return;
    for (const name of SOUND_NAMES) {
      try {
        const res = await fetch('assets/sounds/' + name + '.wav');
        if (!res.ok) throw new Error('HTTP ' + res.status);
        const wav = Array.from(new Uint8Array(await res.arrayBuffer()));
        await api.call('sound_load', { name, wav });
        this.ready.add(name);
      } catch (e) {
        console.error('sound', name, e);
      }
    }
  },
};

setTimeout(() => Sound.prepare(), 1500);
