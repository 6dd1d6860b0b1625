/* ==========================================================================
   Paste into the page: pictures pasted as files go to import_bytes
   (Ctrl+V itself takes the native path, pasteFromClipboard)
   ========================================================================== */

function pasteExt(type) {
  const sub = String(type || '').split('/')[1] || 'png';
  return sub === 'jpeg' ? 'jpg' : sub;
}

function pasteTitle(name) {
  const n = String(name || '');
  if (!n || n === 'image.png') return 'Pasted image';
  const dot = n.lastIndexOf('.');
  return dot > 0 ? n.slice(0, dot) : n;
}

// The raw call's headers. A value a request cannot carry (anything outside
// printable ASCII, such as a non-Latin file name) is left out: the native side
// then uses its own default instead of the whole paste failing.
function pasteHeaders(file) {
  const h = {};
  const put = (k, v) => { if (HEADER_SAFE.test(v)) h[k] = v; };
  put('x-ext', pasteExt(file.type));
  put('x-title', pasteTitle(file.name));
  const col = importTarget();
  if (col != null) put('x-collection', String(col));
  return h;
}

async function pasteFiles(files) {
  const at = importOrigin();
  at.unnamed = true;
  for (const file of files) {
    let res;
    try {
      const bytes = await file.arrayBuffer();
      res = await importCall(api.raw('import_bytes', bytes, pasteHeaders(file)), 'Couldn’t paste', IMPORT_CASES);
    } catch (err) {
      continue;
    }
    await afterImport(res, at);
  }
}

document.addEventListener('paste', (e) => {
  if (isTyping(e)) return;
  const items = e.clipboardData ? Array.from(e.clipboardData.items) : [];
  const files = items.filter((it) => it.kind === 'file' && /^image\//.test(it.type))
    .map((it) => it.getAsFile()).filter(Boolean);
  if (!files.length) return;
  e.preventDefault();
  settle(pasteFiles(files));
});
