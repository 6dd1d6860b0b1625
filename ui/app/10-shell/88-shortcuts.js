/* ==========================================================================
   Shortcuts: the SHORTCUTS reference table and showShortcuts
   Keys are written with Mac key symbols, alternatives two blanks apart;
   keyText spells each one out for a Linux keyboard on its key cap.
   ========================================================================== */

const SHORTCUTS = [
  {
    group: 'General',
    rows: [
      ['Search or run a command', '⌘K'],
      ['Import files', '⌘O'],
      ['Paste saves or a link', '⌘V'],
      ['Create collection', '⌘N'],
      ['Create whiteboard', '⌘⇧N'],
      ['Start Rediscover', '⌘⇧R'],
      ['Switch to dark or light mode', '⌘⇧D'],
      ['Keyboard shortcuts', '⌘/'],
      ['Go to Gallery / Collections / Whiteboard', '⌘1  ⌘2  ⌘3'],
    ],
  },
  {
    group: 'Gallery',
    rows: [
      ['Select all', '⌘A'],
      ['Open the selected save', 'Space'],
      ['Move selection to Trash', '⌫'],
      ['Bigger / smaller tiles', '⌘+  ⌘−'],
      ['Clear selection or color filter', 'Esc'],
    ],
  },
  {
    group: 'Viewer',
    rows: [
      ['Previous / next save', '←  →'],
      ['Zoom in / out / fit', '⌘+  ⌘−  ⌘0'],
      ['Show or hide details', 'I'],
      ['Move to Trash', '⌘⌫'],
      ['Close', 'Space  Esc'],
    ],
  },
  {
    group: 'Rediscover',
    rows: [
      ['Trash / Collection / Keep', '←  ↑  →'],
      ['Undo the last card', '⌘Z'],
      ['Exit', 'Esc'],
    ],
  },
  {
    group: 'Whiteboard',
    rows: [
      ['Select / Hand', 'V  H'],
      ['Sticky note / Shape / Text / Stamp', 'S  R  T  E'],
      ['Arrow / Line', 'A  L'],
      ['Pan while held', 'Space'],
      ['Edit the selected note or text', '↵'],
      ['Undo / Redo', '⌘Z  ⌘⇧Z'],
      ['Duplicate', '⌘D'],
      ['Zoom in / out / fit', '⌘+  ⌘−  ⌘0'],
      ['Delete selected', '⌫'],
    ],
  },
];

// The key caps of one shortcut: one per alternative, each spelled for Linux.
const shortcutCaps = (keys) => String(keys).split(/ {2,}/).filter(Boolean).map(keyText);

function showShortcuts() {
  return Settings.open('shortcuts');
}
