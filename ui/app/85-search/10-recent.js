/* ==========================================================================
   Recent: the saves viewed last, newest first, kept on this computer for
   each workspace
   ========================================================================== */

const VIEWED_MAX = 12;

const Recent = {
  kept: workspaceStore('recent-viewed'),
  ids() {
    try {
      const v = JSON.parse(this.kept.get('[]'));
      return Array.isArray(v) ? v : [];
    } catch (e) {
      return [];
    }
  },

  push(id) {
    const list = [id, ...this.ids().filter((x) => x !== id)].slice(0, VIEWED_MAX);
    this.kept.set(JSON.stringify(list));
  },
};
