/* ==========================================================================
   Link on the clipboard: ClipOffer offers a copied web link for saving
   check() runs on every focus of the window and once after start; show()
   draws the card; hide() lets it go. Everything from the web is text; the
   only pictures shown are http(s) links and the pictures the native preview
   fetched itself (base64 data:image URLs), and only while the window has focus.
   ========================================================================== */

const CLIP_FIRST_CHECK_MS = 1200;
const CLIP_HIDE_MS = 20000;
const CLIP_OUT_MS = 260;

const WEB_PICTURE = /^(?:https?:\/\/|data:image\/[a-z0-9.+-]+;base64,)/i;
const webPicture = (url) => (typeof url === 'string' && WEB_PICTURE.test(url.trim()) ? url.trim() : '');

// The card's own preview when the link preview cannot be had.
function clipFallback(link) {
  const host = new URL(link).hostname.replace(/^www\./i, '');
  return { title: linkName(link), site: host, image: null, icon: null };
}

const ClipOffer = {
  el: null,
  busy: false,
  timer: null,

  async check() {
    if (this.busy || this.el) return;
    if (Rediscover.isOpen) return;
    // Nothing is read or fetched for a window in the background.
    if (!document.hasFocus()) return;
    this.busy = true;
    try {
      const link = await api.call('clipboard_link');
      if (!link || link === store.get('clip-offered', null)) return;
      let preview = null;
      try {
        preview = await api.call('link_preview', { url: link });
      } catch (e) {
        preview = null;
      }
      // The deck opened while the preview was fetched: no card over it, and
      // the link, not seen, is offered at the next check.
      if (Rediscover.isOpen) return;
      store.set('clip-offered', link);
      this.show(link, preview || clipFallback(link));
    } catch (e) {
      /* no clipboard, or a link without a host: no card */
    } finally {
      this.busy = false;
    }
  },

  show(link, preview) {
    const p = preview || {};
    const card = document.createElement('div');
    card.className = 'clip-offer';
    card.setAttribute('role', 'dialog');
    card.setAttribute('aria-label', 'Save this link?');
    card.innerHTML = `<div class="co-head">${icon('link')}<span>Save this link?</span></div>`
      + '<div class="co-sub">You copied a link that isn’t in your gallery yet.</div>'
      + '<div class="co-body"><div class="co-thumb"></div><div class="co-text">'
      + `<div class="co-title">${esc(p.title ? p.title : link)}</div>`
      + `<div class="co-site"><span>${esc(p.site || '')}</span></div></div></div>`
      + '<div class="co-actions"><button type="button" class="co-dismiss">Dismiss</button>'
      + '<button type="button" class="co-save">Save link</button></div>';

    const thumb = $('.co-thumb', card);
    const noThumb = () => {
      thumb.textContent = '';
      thumb.classList.add('none');
      thumb.innerHTML = icon('link');
    };
    const pics = [];
    const image = webPicture(p.image);
    if (image) {
      const img = document.createElement('img');
      img.alt = '';
      img.draggable = false;
      img.addEventListener('error', noThumb);
      thumb.append(img);
      pics.push([img, image]);
    } else {
      noThumb();
    }
    const siteIcon = webPicture(p.icon);
    if (siteIcon) {
      const img = document.createElement('img');
      img.alt = '';
      img.draggable = false;
      img.addEventListener('error', () => img.remove());
      $('.co-site', card).prepend(img);
      pics.push([img, siteIcon]);
    }

    $('.co-dismiss', card).addEventListener('click', () => this.hide());
    $('.co-save', card).addEventListener('click', () => {
      this.hide();
      settle(downloadLink(link));
    });

    document.body.append(card);
    this.el = card;
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.hide(), CLIP_HIDE_MS);

    // The pictures come from the web: asked for only while the window is in
    // front, else at its next focus.
    const load = () => { for (const [img, src] of pics) if (img.isConnected) img.src = src; };
    if (document.hasFocus()) load();
    else if (pics.length) window.addEventListener('focus', load, { once: true });
  },

  hide() {
    const el = this.el;
    this.el = null;
    clearTimeout(this.timer);
    this.timer = null;
    if (!el) return;
    leave(el, 'out', CLIP_OUT_MS);
  },
};

window.addEventListener('focus', () => settle(ClipOffer.check()));
setTimeout(() => settle(ClipOffer.check()), CLIP_FIRST_CHECK_MS);
