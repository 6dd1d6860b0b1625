/* ==========================================================================
   Group labels: how a list to pick from names a collection (or whiteboard):
   groupLabels, nameLabels, groupLabelHtml, groupLabelText, labelMatches,
   labelNamed, newTopName
   ========================================================================== */

const PATH_SEP = ' › ';

// How each group of `list` reads in a list to pick from, by id: the names of
// the collections it sits in (outermost first) and its own name. Names may
// repeat, at one level too, so groups that would still read alike (letter
// case aside) are numbered by age: no two rows read the same.
function groupLabels(list) {
  const byId = new Map(list.map((g) => [g.id, g]));
  const out = new Map();
  for (const g of list) {
    const path = [];
    const seen = new Set([g.id]);
    for (let p = g.parent == null ? null : byId.get(g.parent); p && !seen.has(p.id); p = p.parent == null ? null : byId.get(p.parent)) {
      seen.add(p.id);
      path.unshift(String(p.name));
    }
    const label = { path, name: String(g.name), nth: 0 };
    label.text = [...path, label.name].join(PATH_SEP);
    out.set(g.id, label);
  }
  numberAlike(out, list.map((g) => g.id).sort((a, b) => Number(a) - Number(b)));
  return out;
}

// The same for a flat list (the workspaces), numbered in the list's order.
function nameLabels(list) {
  const out = new Map(list.map((x) => [x.id, { path: [], name: String(x.name), text: String(x.name), nth: 0 }]));
  numberAlike(out, list.map((x) => x.id));
  return out;
}

// Numbers the labels that read alike, letter case aside, 1, 2, … in the
// order of `ids` (every id of `labels`).
function numberAlike(labels, ids) {
  const alike = new Map();
  for (const id of ids) {
    const key = labels.get(id).text.toLowerCase();
    if (!alike.has(key)) alike.set(key, []);
    alike.get(key).push(id);
  }
  for (const same of alike.values()) if (same.length > 1) same.forEach((id, i) => { labels.get(id).nth = i + 1; });
}

// A label as markup, every name escaped: the path quieter than the name. A
// top-level name that reads alike with no other is the name alone.
function groupLabelHtml(l) {
  if (!l.path.length && !l.nth) return esc(l.name);
  return '<span class="glabel">'
    + (l.path.length ? `<span class="glabel-path">${esc(l.path.join(PATH_SEP) + PATH_SEP)}</span>` : '')
    + `<span class="glabel-name">${esc(l.name)}</span>`
    + (l.nth ? `<span class="glabel-path glabel-nth"> (${l.nth})</span>` : '')
    + '</span>';
}

// A label as plain text, for places that show text only.
const groupLabelText = (l) => l.text + (l.nth ? ` (${l.nth})` : '');

// True when the typed text (`lq`, in lower case) is in the group's name or
// path; a "/" typed between names stands for the path's separator.
function labelMatches(l, lq) {
  if (!lq) return true;
  const t = l.text.toLowerCase();
  return t.includes(lq) || t.split(PATH_SEP).join('/').includes(lq.replace(/\s*\/\s*/g, '/'));
}

// True when the typed text (`lq`, in lower case) is the group's whole path
// and name, as labelMatches reads it.
function labelNamed(l, lq) {
  const t = l.text.toLowerCase();
  return t === lq || t.split(PATH_SEP).join('/') === lq.replace(/\s*\/\s*/g, '/');
}

// True when no top-level group of `list` is called `name` (trimmed, letter
// case aside): a picker's Create makes its group at the top level.
function newTopName(list, name) {
  const low = String(name).trim().toLowerCase();
  return !!low && !list.some((g) => g.parent == null && String(g.name).toLowerCase() === low);
}
