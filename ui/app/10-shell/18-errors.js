/* ==========================================================================
   Errors: errKind, showError, guard and the words of the error cards
   ========================================================================== */

const FORMATS = 'JPG, PNG, GIF, WebP, HEIC, AVIF, BMP, and TIFF';
const SAVE_FAIL = 'zelvo couldn’t save the change. Check that your computer has free space and try again.';
const TRY_AGAIN = 'Try again.';

const IMPORT_CASES = {
  space: { title: 'Your computer is out of space', line: 'zelvo couldn’t add these saves. Free up some space and try again.' },
  access: { title: 'zelvo can’t access that folder', line: 'Allow access in Settings, then try again.' },
};

const LINK_CASES = {
  offline: { title: 'You’re offline', line: 'zelvo needs an internet connection to download from a link. Connect and try again.' },
  timeout: { title: 'This is taking too long', line: 'The site isn’t responding. Try again in a moment.' },
  refused: { title: 'Couldn’t download from this link', line: 'The site didn’t allow it, or the page no longer exists. Save the image to your computer first, then add the file.' },
  noimage: { title: 'Couldn’t find an image at this link', line: 'Try opening the page, then drag the image into zelvo instead.' },
  notlink: { title: 'Couldn’t download from this link', line: 'That doesn’t look like a link. Check it and try again.' },
};

// Tried in order; the first kind whose test matches the lower-cased text wins.
const ERR_KINDS = [
  // First: the name inside may hold any of the words below.
  ['taken', (t) => /^a library called “.*” already exists$/s.test(t)],
  ['switched', (t) => t.includes('the workspace was switched')],
  ['trashed', (t) => t.includes('in the trash')],
  ['space', (t) => /no space left|os error 28|disk full|database or disk is full/.test(t)],
  ['access', (t) => /permission denied|operation not permitted|os error 13|os error 1\)|access denied|not allowed/.test(t)],
  ['unsupported', (t) => t.includes('unsupported type')],
  ['missing', (t) => /no such file|os error 2\)|not found|cannot find/.test(t) && !t.includes('status')],
  ['timeout', (t) => /timed out|timeout/.test(t)],
  ['offline', (t) => /dns|connection failed|connection refused|network|offline|resolve|unreachable/.test(t)],
  ['refused', (t) => /status code\s*\d|http status|could not download/.test(t)],
  ['noimage', (t) => /no image to save|doesn't point to an image|preview image is not supported/.test(t)],
  ['notlink', (t) => /not a link|starts with https/.test(t)],
  ['nopaste', (t) => t.includes('no image on the clipboard')],
  ['damaged', (t) => /can't convert|decode|damaged|corrupt|format|invalid image|unexpected eof/.test(t)],
];

function errText(err) {
  if (err == null) return '';
  if (typeof err === 'string') return err;
  if (typeof err.message === 'string') return err.message;
  return String(err);
}

function errKind(err) {
  const t = errText(err).toLowerCase();
  for (const [kind, test] of ERR_KINDS) if (test(t)) return kind;
  return 'unknown';
}

function groupName(kind, id) {
  const list = kind === 'board' ? S.boards : S.collections;
  const g = list.find((x) => x.id === id);
  return g ? g.name : undefined;
}

function addFail(kind, id) {
  const name = groupName(kind, id);
  if (name != null) return 'Couldn’t add to “' + name + '”';
  return 'Couldn’t add to the ' + (kind === 'board' ? 'whiteboard' : 'collection');
}

const DEFAULT_ERR_TITLE = 'Something went wrong';

function showError(err, title = DEFAULT_ERR_TITLE, { sub = '', retry = null, cases = {} } = {}) {
  // Asked of a workspace that was left before it was sent: nothing to tell.
  if (err instanceof WorkspaceLeft) return null;
  const kind = errKind(err);
  let line;
  if (cases[kind]) {
    title = cases[kind].title;
    line = cases[kind].line;
  } else if (kind === 'space') {
    line = 'Check that your computer has free space and try again.';
  } else if (kind === 'switched') {
    // Refused by the native side: a switch asked after it ran first.
    line = 'The workspace was switched before it was done.';
  } else if (kind === 'trashed') {
    // Refused by the native side: a save went to the Trash meanwhile.
    line = 'That save is in the Trash. Restore it first, then try again.';
  } else if (sub) {
    line = sub;
  } else {
    line = title === DEFAULT_ERR_TITLE ? 'Try again. If it keeps happening, restart zelvo.' : TRY_AGAIN;
  }
  return toast(title, {
    sub: line,
    error: true,
    timeout: 6000,
    action: typeof retry === 'function' ? { label: 'Try again', fn: retry } : undefined,
  });
}

async function guard(promise, title, opts) {
  try {
    return await promise;
  } catch (err) {
    console.error(err);
    showError(err, title, opts);
    throw err;
  }
}
