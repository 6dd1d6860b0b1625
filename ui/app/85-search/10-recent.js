/* ==========================================================================
   Recent: the saves viewed last, newest first, kept on this computer
   ========================================================================== */

const VIEWED_KEY = 'recent-viewed';
const VIEWED_MAX = 12;

const Recent = {
  ids() {
    try {
      const v = JSON.parse(store.get(VIEWED_KEY, '[]'));
      return Array.isArray(v) ? v : [];
    } catch (e) {
      return [];
    }
  },

  push(id) {
    const list = [id, ...this.ids().filter((x) => x !== id)].slice(0, VIEWED_MAX);
    store.set(VIEWED_KEY, JSON.stringify(list));
  },
};
