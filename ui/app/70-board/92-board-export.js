/* ==========================================================================
   Whiteboard export as a web page: one self-contained HTML file with the
   pictures inlined as data URLs, the free elements as drawn on the canvas,
   the connectors as SVG; no outside address. One short script of our own
   fits the frame to the browser window.
   ========================================================================== */

const EXPORT_BG = '#f6f5f2';
const EXPORT_MARGIN = 80;
const EXPORT_FONTS = '-apple-system, BlinkMacSystemFont, "Helvetica Neue", sans-serif';

// The file name for a board name: runs of characters that file systems
// refuse become one space; nothing left gives "Whiteboard".
function exportFileName(name) {
  const clean = String(name == null ? '' : name).replace(/[\\/:*?"<>|]+/g, ' ').trim();
  return (clean || 'Whiteboard') + '.html';
}

// The page's frame around the boxes: the board origin always inside, a
// margin of 80 and at least 400 × 300 of board.
function exportFrame(boxes) {
  let x0 = 0;
  let y0 = 0;
  let x1 = 400;
  let y1 = 300;
  for (const b of boxes) {
    x0 = Math.min(x0, b.x);
    y0 = Math.min(y0, b.y);
    x1 = Math.max(x1, b.x + b.w);
    y1 = Math.max(y1, b.y + b.h);
  }
  x0 -= EXPORT_MARGIN;
  y0 -= EXPORT_MARGIN;
  return { x0, y0, W: Math.ceil(x1 - x0 + EXPORT_MARGIN), H: Math.ceil(y1 - y0 + EXPORT_MARGIN) };
}

// Only data URLs of pictures ever reach the page: it stays self-contained.
const exportSrc = (s) => (typeof s === 'string' && /^data:image\/[a-z0-9.+-]+;base64,[a-z0-9+/=]*$/i.test(s) ? s : '');

// Scales the frame so the whole board fits the window, at load and at every
// change of the window's size. A script and not CSS: WebKit works out
// tan(atan2()) of lengths wrongly (a 1320 × 860 view gave -0.25 for 0.68), which
// drew the board upside down.
function exportFitScript(W, H) {
  return '(function(){var w=document.getElementById("w");'
    + `function fit(){var s=Math.min(1,innerWidth/${W},innerHeight/${H});w.style.transform="scale("+s+")";}`
    + 'fit();addEventListener("load",fit);addEventListener("resize",fit);})();';
}

function exportStyle(W, H) {
  return `*{box-sizing:border-box}html,body{margin:0;background:${EXPORT_BG};color:#111;font-family:${EXPORT_FONTS}}`
    + `body{overflow:auto}`
    + `.wrap{position:relative;width:${W}px;height:${H}px;transform-origin:0 0;`
    + 'background-image:radial-gradient(circle,rgba(0,0,0,.12) 1px,transparent 1.2px);background-size:24px 24px;background-position:-12px -12px}'
    + '.i{position:absolute;display:block;object-fit:cover;border-radius:12px;box-shadow:0 6px 22px rgba(0,0,0,.16)}'
    + '.i.f{background:#fff;box-shadow:0 0 0 1px rgba(0,0,0,.07),0 6px 22px rgba(0,0,0,.16)}'
    + '.l{position:absolute;left:0;top:0;z-index:100000;pointer-events:none;overflow:visible}'
    + '.l path,.l polyline{fill:none}.l g{stroke-linecap:round;stroke-linejoin:round}'
    + `.t{position:absolute;z-index:100001;transform:translate(-50%,-50%);font-size:14px;line-height:1.3;padding:3px 8px;border-radius:6px;background:${EXPORT_BG};white-space:pre;text-align:center}`
    + 'h1{position:fixed;left:16px;top:12px;margin:0;font-size:15px;font-weight:500;padding:9px 14px;border-radius:14px;'
    + 'background:rgba(255,255,255,.7);-webkit-backdrop-filter:blur(20px);backdrop-filter:blur(20px);box-shadow:0 2px 10px rgba(0,0,0,.08);z-index:200000}'
    + BOARD_NODE_CSS.replace(/\s*\n\s*/g, ' ');
}

// The whole page. pics: [{src, x, y, w, h, z, r, radius, frame}] in page
// positions; nodes: outer HTML of the free elements already moved; lines:
// SVG groups; labels: [{text, x, y, color}].
function boardPageHtml({ name, W, H, pics = [], nodes = [], lines = [], labels = [] }) {
  const title = esc(name);
  const img = (p) => {
    const st = [`left:${r1(p.x)}px`, `top:${r1(p.y)}px`, `width:${r1(p.w)}px`, `height:${r1(p.h)}px`, `z-index:${Math.trunc(num(p.z))}`];
    if (num(p.r)) st.push(`transform:rotate(${num(p.r)}deg)`);
    st.push(`border-radius:${r1(num(p.radius, 12))}px`);
    if (p.frame) st.push(`padding:${r1(clamp(p.w * 0.026, 4, 16))}px`);
    return `<img class="i${p.frame ? ' f' : ''}" alt="" src="${esc(exportSrc(p.src))}" style="${st.join(';')}">`;
  };
  const label = (l) => `<div class="t" style="left:${r1(l.x)}px;top:${r1(l.y)}px;color:${esc(safeHex(l.color, '#3a3a3a'))}">${esc(l.text)}</div>`;
  return '<!doctype html><html lang="en"><head><meta charset="utf-8">'
    + '<meta name="viewport" content="width=device-width,initial-scale=1">'
    + `<title>${title}</title><style>${exportStyle(W, H)}</style></head><body>`
    + `<h1>${title}</h1><div class="wrap" id="w">`
    + pics.map(img).join('') + nodes.join('')
    + `<svg class="l" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}">${lines.join('')}</svg>`
    + labels.map(label).join('')
    + `</div><script>${exportFitScript(W, H)}</script></body></html>`;
}

// Reads a picture address as a data URL; an unreadable one gives ''.
async function readDataUrl(src) {
  try {
    const res = await fetch(src);
    if (!res.ok) return '';
    const blob = await res.blob();
    return await new Promise((resolve) => {
      const r = new FileReader();
      r.onload = () => resolve(typeof r.result === 'string' ? r.result : '');
      r.onerror = () => resolve('');
      r.readAsDataURL(blob);
    });
  } catch (e) {
    return '';
  }
}

Object.assign(Board, {
  // The page of the open board, as text.
  async buildPage(name) {
    const items = this.items.slice();
    const srcs = await Promise.all(items.map((b) => readDataUrl(api.thumb(b.item || {}))));
    const f = exportFrame(this.contentBoxes());
    const pics = items.map((b, i) => {
      const box = this.boxOf(picKey(b));
      return {
        src: srcs[i], x: box.x - f.x0, y: box.y - f.y0, w: box.w, h: box.h, z: b.z, r: num(b.r),
        radius: this.radiusOf(picKey(b)), frame: this.frames.has(picKey(b)),
      };
    });
    const nodes = [];
    for (const n of this.nodes) {
      if (n.t === 'line') continue;
      const el = this.els.get(n.id);
      if (!el) continue;
      const c = el.cloneNode(true);
      c.classList.remove('selected', 'entering', 'editing', 'attach', 'typed');
      for (const x of c.querySelectorAll('[contenteditable]')) x.removeAttribute('contenteditable');
      for (const x of c.querySelectorAll('[title]')) x.removeAttribute('title');
      c.removeAttribute('data-k');
      c.style.left = r1(num(n.x) - f.x0) + 'px';
      c.style.top = r1(num(n.y) - f.y0) + 'px';
      nodes.push(c.outerHTML);
    }
    const lines = [];
    const labels = [];
    for (const n of this.lines()) {
      const g = this.lineGeom(n);
      if (!g) continue;
      const s = connectorSvg(n, g, { ox: f.x0, oy: f.y0, bg: EXPORT_BG });
      const color = safeHex(n.color, '#3a3a3a');
      lines.push(`<g style="color:${esc(color)}">${s.body}</g>`);
      if (typeof n.label === 'string' && n.label.trim()) {
        const m = geomMid(g);
        if (m && finitePt(m)) labels.push({ text: n.label, x: m.x - f.x0, y: m.y - f.y0, color });
      }
    }
    return boardPageHtml({ name, W: f.W, H: f.H, pics, nodes, lines, labels });
  },

  async exportHtml(name) {
    const card = notify({ title: 'Preparing your web page…', art: 'none', timeout: 60000 });
    let saved;
    try {
      const page = await this.buildPage(name);
      card.dismiss();
      saved = await api.call('save_text_file', { name: exportFileName(name), contents: page });
    } catch (e) {
      card.dismiss();
      console.error(e);
      showError(e, 'Couldn’t export this whiteboard', {
        cases: { access: { title: 'zelvo can’t write to that folder', line: 'Choose a different folder, or allow access in Settings.' } },
      });
      return false;
    }
    if (saved) toast('Web page saved', { sub: 'Send it to anyone. It opens in any browser.', art: 'none' });
    return !!saved;
  },
});
