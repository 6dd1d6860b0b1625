/* ==========================================================================
   Whiteboard mounting: the whiteboard element with its canvas, connector
   layers, header (back, editable name, share), undo and zoom panels and
   the toolbar; the board's name in the header
   ========================================================================== */

// Three tilted notes; their tilts are style, so the toolbar's stack can fan them.
const NOTES_STACK_ART = '<svg class="tb-notes-art" viewBox="0 0 44 44">'
  + '<rect class="n1" x="9" y="9" width="26" height="26" rx="2" fill="#c6e2ff"/>'
  + '<rect class="n2" x="9" y="9" width="26" height="26" rx="2" fill="#c9efc0"/>'
  + '<rect class="n3" x="9" y="9" width="26" height="26" rx="2" fill="#fff1a8"/></svg>';

const VIEW_TOOLS = ['select', 'hand'];

function boardSkeleton() {
  const t = (s) => esc(keyText(s));
  return '<div class="bcanvas">'
    + '<svg class="bl-layer" width="1" height="1"><defs>'
    + '<marker id="bl-head" viewBox="0 0 10 10" refX="8" refY="5" markerWidth="6" markerHeight="6" orient="auto-start-reverse">'
    + '<path d="M0 0L10 5L0 10z" fill="currentColor"/></marker><g class="bl-masks"></g></defs><g class="bl-lines"></g></svg>'
    + '<div class="blabels"></div></div>'
    + '<div class="bdrag" data-drag-region></div>'
    + '<div class="bhead bhead-left">'
    + `<button type="button" class="bback" title="All whiteboards">${icon('chevronLeft')}</button>`
    + '<div class="btitle" spellcheck="false"></div></div>'
    + `<div class="bhead bhead-right"><button type="button" class="bshare" data-act="share">${icon('share')}<span>Share</span></button></div>`
    + '<div class="bglass bhist">'
    + `<button type="button" data-act="undo" title="${t('Undo  ⌘Z')}">${icon('undo')}</button>`
    + `<button type="button" data-act="redo" title="${t('Redo  ⇧⌘Z')}">${icon('redo')}</button></div>`
    + '<div class="bglass btools">'
    + `<button type="button" class="tb-btn" data-tool="select" title="${t('Select  V')}">${icon('cursor')}</button>`
    + '<span class="tb-sep"></span>'
    + `<button type="button" class="tb-stack tb-photos" data-pop="library" title="${t('Saves  I')}">`
    + [1, 2, 3].map((n) => `<img class="p${n}" src="assets/empty-${n}.jpg" alt="" draggable="false">`).join('') + '</button>'
    + `<button type="button" class="tb-stack tb-notes" data-tool="note" data-pop="note" title="${t('Sticky notes  S')}">${NOTES_STACK_ART}</button>`
    + '<span class="tb-sep"></span>'
    + `<button type="button" class="tb-btn" data-tool="shape" data-pop="shape" title="Lines and shapes">${icon('shapes')}</button>`
    + `<button type="button" class="tb-btn" data-tool="text" title="${t('Text  T')}">${icon('text')}</button>`
    + `<button type="button" class="tb-btn" data-tool="stamp" data-pop="stamp" title="${t('Stamps  E')}">${icon('sticker')}</button></div>`
    + '<div class="bglass bzoom">'
    + `<button type="button" data-act="zoom-out" title="${t('Zoom out  ⌘−')}">${icon('minus')}</button>`
    + '<span class="bzoom-val">100%</span>'
    + `<button type="button" data-act="zoom-in" title="${t('Zoom in  ⌘+')}">${icon('plus')}</button>`
    + `<button type="button" data-act="fit" title="${t('Fit to screen  ⌘0')}">${icon('fit')}</button></div>`;
}

Object.assign(Board, {
  mount() {
    if (this.root) return;
    const view = $('#view');
    const root = document.createElement('div');
    root.className = 'board';
    this.layered = false;
    root.dataset.tool = this.tool;
    root.innerHTML = boardSkeleton();
    view.textContent = '';
    view.appendChild(root);
    document.body.classList.add('board-mode');
    this.root = root;
    this.canvas = $('.bcanvas', root);
    this.lineLayer = $('.bl-lines', root);
    this.maskDefs = $('.bl-masks', root);
    this.labelLayer = $('.blabels', root);
    this.zoomLabel = $('.bzoom-val', root);
    this.els = new Map();
    root.addEventListener('click', (e) => this.onChromeClick(e));
    this.bindTitle();
    this.bindViewport();
    this.onKeyUp = (e) => this.runHooks('keyup', e);
    window.addEventListener('keyup', this.onKeyUp);
    this.setTool('select');
    this.syncHist();
    this.runHooks('mount');
  },

  unmount() {
    if (!this.root) return;
    this.runHooks('unmount');
    window.removeEventListener('keyup', this.onKeyUp);
    this.unbindViewport();
    document.body.classList.remove('board-mode');
    this.root.remove();
    this.root = null;
    this.canvas = null;
    this.lineLayer = null;
    this.maskDefs = null;
    this.labelLayer = null;
    this.zoomLabel = null;
  },

  // Clicks on the whiteboard's own buttons. The tools' popovers and the share
  // popover belong to later sections, which hook in through `actions`.
  actions: {},
  onChromeClick(e) {
    const back = e.target.closest('.bback');
    if (back) {
      setView({ kind: 'boards' });
      return;
    }
    const btn = e.target.closest('[data-act], [data-tool], [data-pop]');
    if (!btn || !this.root.contains(btn)) return;
    const act = btn.dataset.act;
    if (act === 'undo') this.undo();
    else if (act === 'redo') this.redo();
    else if (act === 'zoom-in') this.zoomBy(1.25);
    else if (act === 'zoom-out') this.zoomBy(1 / 1.25);
    else if (act === 'fit') this.fit(true);
    else if (act && this.actions[act]) this.actions[act].call(this, btn, e);
    if (btn.dataset.tool) this.setTool(btn.dataset.tool);
    if (btn.dataset.pop && this.actions.pop) this.actions.pop.call(this, btn.dataset.pop, btn);
  },

  setTool(t) {
    // A read-only board keeps the tools that make nothing.
    if (this.readOnly && !VIEW_TOOLS.includes(t)) t = 'select';
    this.tool = t;
    if (!this.root) return;
    this.hidePorts();
    this.root.dataset.tool = t;
    for (const b of $$('.btools [data-tool]', this.root)) b.classList.toggle('on', b.dataset.tool === t);
    this.runHooks('tool', t);
  },

  /* ---- the name in the header ---- */

  summary() {
    return S.boards.find((b) => b.id === this.id) || null;
  },

  renderTitle() {
    const el = this.root && $('.btitle', this.root);
    if (!el || document.activeElement === el) return;
    const g = this.summary();
    const name = g ? g.name : S.view && S.view.kind === 'board' && S.view.id === this.id ? S.view.name || '' : '';
    if (el.textContent !== name) el.textContent = name;
  },

  bindTitle() {
    const el = $('.btitle', this.root);
    el.contentEditable = 'plaintext-only';
    el.addEventListener('focus', () => {
      const r = document.createRange();
      r.selectNodeContents(el);
      const s = window.getSelection();
      s.removeAllRanges();
      s.addRange(r);
    });
    el.addEventListener('keydown', (e) => {
      e.stopPropagation();
      if (e.key === 'Enter') {
        e.preventDefault();
        el.blur();
      } else if (e.key === 'Escape') {
        e.preventDefault();
        const g = this.summary();
        el.textContent = g ? g.name : '';
        el.blur();
      }
    });
    commitOnLeave(el, () => this.commitTitle(el));
  },

  // Ends a name being typed (the window is closing); resolves once it is stored.
  endTitle() {
    const el = this.root && $('.btitle', this.root);
    return el && document.activeElement === el ? leaveField(el) : null;
  },

  async commitTitle(el) {
    const g = this.summary();
    const id = this.id;
    const name = el.innerText.trim();
    if (!g || !name || name === g.name) {
      this.renderTitle();
      return;
    }
    try {
      await guard(api.call('rename_board', { id, name }), 'Couldn’t rename the whiteboard');
    } catch (e) {
      return;
    }
    if (S.view.kind === 'board' && S.view.id === id) S.view.name = name;
    await refreshMeta();
    const stored = S.boards.find((b) => b.id === id);
    if (stored && S.view.kind === 'board' && S.view.id === id) S.view.name = stored.name;
    this.renderTitle();
  },
});
