/* ==========================================================================
   Import keys: Ctrl+O opens the file dialog, Ctrl+V pastes through the
   native clipboard; here until the page's key router takes them over
   ========================================================================== */

document.addEventListener('keydown', (e) => {
  if (!isMod(e) || e.altKey || e.shiftKey || e.defaultPrevented || !$('#modal').hidden) return;
  const st = settingsPart();
  if (st && st.el) return;
  if (e.key === 'o') {
    e.preventDefault();
    settle(importFromDialog());
  } else if ((e.key === 'v' || e.key === 'V') && !isTyping(e) && !viewerPart()?.isOpen) {
    e.preventDefault();
    settle(pasteFromClipboard());
  }
});
