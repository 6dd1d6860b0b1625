// Answers of every size through the real window's bridge: small ones come in
// the script-message reply, large ones are pushed into the page as a script, or
// fetched as bytes from our own scheme when they cannot be pushed. Either way
// `invoke` resolves to the same value, in reply order.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { appForSuite } from './lib/suite.mjs';

// Runs an async body in the page ({ ok, value } or { ok: false, error }) and
// waits for it by short polls: the largest answers take longer on a busy
// machine than one WebDriver request may last.
async function inPage(s, body, arg) {
  const key = '__bridgeCase' + Math.random().toString(36).slice(2);
  const started = await s.run(`
    const key = args[1];
    (async (args) => { ${body} })(args)
      .then((value) => ({ ok: true, value }), (e) => ({ ok: false, error: typeof e === 'string' ? e : String(e && e.message || e) }))
      .then((r) => { window[key] = r; });
    return true;`, arg, key);
  assert.equal(started.ok, true, started.error);
  const deadline = Date.now() + 600_000;
  for (;;) {
    const r = await s.eval(`window[${JSON.stringify(key)}] || null`);
    if (r) return r;
    assert.ok(Date.now() < deadline, 'the page did not finish the case in 10 minutes');
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

describe('bridge answers', () => {
  const { s } = appForSuite();

  test('answers from empty to 40 MB arrive byte-identical, repaired text included', async () => {
    await s.cmd('POST', '/timeouts', { script: 55_000 });
    // e2e_answer repeats 8 texts: non-ASCII, escapes, a line separator and two
    // with bytes that are not UTF-8. Its digest is of the native JSON text.
    const small = await s.run(`return (await window.__ZELVO__.invoke('e2e_answer', { rows: 8 })).map((r) => r.t);`);
    assert.equal(small.ok, true, small.error);
    assert.deepEqual(small.value.slice(0, 6), ['', 'plain words', 'héllo ✓', '漢字 😀', 'quote " back \\ tab \t nl \n ctl \x01', '\u2028 separator']);
    assert.match(small.value[6], /^bad \uFFFD+ byte$/);
    assert.match(small.value[7], /^cut \uFFFD+$/);
    const out = [];
    for (const rows of [0, 1, 8, 1500, 2200, 30000, 300000, 1200000]) {
      const got = await inPage(s, `
        const z = window.__ZELVO__;
        const fnv = (text) => {
          const bytes = new TextEncoder().encode(text);
          let h = 2166136261;
          for (let i = 0; i < bytes.length; i++) h = Math.imul(h ^ bytes[i], 16777619) >>> 0;
          return h;
        };
        const rows = args[0];
        const digest = await z.invoke('e2e_answer', { rows, digest: true });
        const value = await z.invoke('e2e_answer', { rows });
        const text = JSON.stringify(value);
        const bytes = new TextEncoder().encode(text).length;
        return { rows, len: digest.len, bytes, same: bytes === digest.len && fnv(text) === digest.fnv,
                 count: value.length, texts: rows >= 8 ? value.slice(0, 8).map((r) => r.t) : null,
                 last: rows ? value[rows - 1].i : null };`, rows);
      assert.equal(got.ok, true, got.error);
      out.push(got.value);
    }
    for (const r of out) {
      assert.equal(r.same, true, `${r.rows} rows: ${r.bytes} bytes in the page, ${r.len} natively`);
      assert.equal(r.count, r.rows);
      if (r.rows) assert.equal(r.last, r.rows - 1);
      if (r.texts) assert.deepEqual(r.texts, small.value);
    }
    // Both ways were taken: answers under and over 64 KiB, up to one of about 40 MB.
    assert.ok(out.some((r) => r.len > 0 && r.len < 64 * 1024));
    assert.ok(out.some((r) => r.len > 64 * 1024 && r.len < 100 * 1024));
    assert.ok(out.at(-1).len > 39e6, String(out.at(-1).len));
  });

  test('answers settle in the order their replies arrive while a large one is still fetched', async () => {
    const got = await s.run(`
      const channel = window.webkit.messageHandlers.__zelvo_invoke;
      const post = channel.postMessage.bind(channel);
      const replies = [];
      const settled = [];
      channel.postMessage = (m) => post(m).then((r) => { replies.push(JSON.parse(m).args.tag); return r; });
      try {
        // A "__proto__" key keeps the large answer from being pushed: it is fetched.
        const calls = [window.__ZELVO__.invoke('e2e_answer', { rows: 300000, tag: 'large', key: '__proto__' }).then(() => settled.push('large'))];
        // Small calls keep going until the large answer has settled, so some
        // reply while its bytes are still being fetched.
        for (let i = 0; !settled.includes('large') && i < 3000; i++) {
          const tag = 'small' + i;
          calls.push(window.__ZELVO__.invoke('e2e_answer', { rows: 1, tag }).then(() => settled.push(tag)));
          await new Promise((r) => setTimeout(r, 5));
        }
        await Promise.all(calls);
      } finally {
        delete channel.postMessage;
      }
      return { replies, settled };`);
    assert.equal(got.ok, true, got.error);
    const { replies, settled } = got.value;
    assert.equal(settled.length, replies.length);
    assert.deepEqual(settled, replies);
    // Some small replies arrived after the large one's token.
    const large = replies.indexOf('large');
    assert.ok(large >= 0 && large < replies.length - 1, replies.join(' '));
  });

  test('a large answer is pushed before its reply; one with a "__proto__" key is fetched and keeps it as a member', async () => {
    const got = await s.run(`
      const post = (m) => window.webkit.messageHandlers.__zelvo_invoke.postMessage(m);
      const pushedReply = await post(JSON.stringify({ cmd: 'e2e_answer', args: { rows: 5000 } }));
      const pushed = await window.__ZELVO__.invoke('e2e_answer', { rows: 5000 });
      const fetched = await window.__ZELVO__.invoke('e2e_answer', { rows: 5000, key: '__proto__' });
      const row = fetched[1];
      return { pushedReply, pushed: pushed.length, pushedText: pushed[1].t, fetched: fetched.length,
               own: Object.prototype.hasOwnProperty.call(row, '__proto__'), member: row['__proto__'],
               plainPrototype: Object.getPrototypeOf(row) === Object.prototype };`);
    assert.equal(got.ok, true, got.error);
    const v = got.value;
    assert.match(v.pushedReply, /^p[0-9]+$/);
    assert.deepEqual([v.pushed, v.pushedText], [5000, 'plain words']);
    assert.deepEqual([v.fetched, v.own, v.member, v.plainPrototype], [5000, true, 'plain words', true]);
  });

  test('a long array pushed in runs while it is written arrives whole; an error after its runs rejects', async () => {
    const got = await inPage(s, `
      const z = window.__ZELVO__;
      const post = (m) => window.webkit.messageHandlers.__zelvo_invoke.postMessage(m);
      const fnv = (text) => {
        const bytes = new TextEncoder().encode(text);
        let h = 2166136261;
        for (let i = 0; i < bytes.length; i++) h = Math.imul(h ^ bytes[i], 16777619) >>> 0;
        return h;
      };
      const out = {};
      for (const rows of [30000, 300000]) {
        const digest = await z.invoke('e2e_answer', { rows, digest: true });
        const text = JSON.stringify(await z.invoke('e2e_answer', { rows, early: true }));
        out[rows] = new TextEncoder().encode(text).length === digest.len && fnv(text) === digest.fnv;
      }
      out.reply = await post(JSON.stringify({ cmd: 'e2e_answer', args: { rows: 300000, early: true } }));
      out.failed = await z.invoke('e2e_answer', { rows: 300000, early: true, fail: 'the rows broke' })
        .then(() => 'resolved', (e) => e);
      out.after = (await z.invoke('e2e_answer', { rows: 300000, early: true })).length;
      const proto = await z.invoke('e2e_answer', { rows: 30000, early: true, key: '__proto__' });
      out.proto = [proto.length, Object.prototype.hasOwnProperty.call(proto[1], '__proto__'), proto[1]['__proto__']];
      return out;`);
    assert.equal(got.ok, true, got.error);
    const v = got.value;
    assert.deepEqual([v[30000], v[300000]], [true, true]);
    assert.match(v.reply, /^p[0-9]+$/);
    assert.equal(v.failed, 'the rows broke');
    assert.equal(v.after, 300000);
    // A "__proto__" key is never run as a script: that answer is fetched whole.
    assert.deepEqual(v.proto, [30000, true, 'plain words']);
  });

  test('a kept answer is served once, and an unknown token is not found', async () => {
    const got = await s.run(`
      const post = (m) => window.webkit.messageHandlers.__zelvo_invoke.postMessage(m);
      const reply = await post(JSON.stringify({ cmd: 'e2e_answer', args: { rows: 5000, key: '__proto__' } }));
      const url = 'zelvo://localhost/__zelvo__/answer/';
      const first = await fetch(url + reply.slice(1));
      const body = await first.text();
      const again = await fetch(url + reply.slice(1));
      const unknown = await fetch(url + '0123456789abcdef0123456789abcdef');
      const small = await post(JSON.stringify({ cmd: 'e2e_answer', args: { rows: 2 } }));
      return { tag: reply[0], token: reply.slice(1), first: first.status, rows: JSON.parse(body).length, head: body[0],
               again: again.status, unknown: unknown.status, small };`);
    assert.equal(got.ok, true, got.error);
    const v = got.value;
    assert.equal(v.tag, 't');
    assert.match(v.token, /^[0-9a-f]{32}$/);
    // The kept text is the value's JSON alone.
    assert.deepEqual([v.first, v.head, v.rows, v.again, v.unknown], [200, '[', 5000, 404, 404]);
    assert.equal(v.small, 'o[{"i":0,"t":""},{"i":1,"t":"plain words"}]');
  });

  test('a page loaded again while a long answer is written keeps working, and the window with it', async () => {
    const started = await s.run(`
      window.__beforeReload = true;
      window.__ZELVO__.invoke('e2e_answer', { rows: 300000, early: true, delay_ms: 1500 }).catch(() => {});
      setTimeout(() => location.reload(), 200);
      return true;`);
    assert.equal(started.ok, true, started.error);
    // The new page waits until the old call's rows are written and answered.
    // The old page is told apart by its mark: on a busy machine it may not
    // have reloaded yet when first asked, and it has long been past 4 s.
    const deadline = Date.now() + 60_000;
    let ready = false;
    while (!ready && Date.now() < deadline) {
      await new Promise((r) => setTimeout(r, 250));
      ready = await s.eval(`!window.__beforeReload && !!window.__ZELVO__ && document.readyState === 'complete' && performance.now() > 4000`).catch(() => false);
    }
    assert.ok(ready, 'the page did not load again');
    const got = await inPage(s, `
      const value = await window.__ZELVO__.invoke('e2e_answer', { rows: 300000, early: true });
      const small = await window.__ZELVO__.invoke('e2e_answer', { rows: 2 });
      return [value.length, value[299999].i, small.length];`);
    assert.equal(got.ok, true, got.error);
    assert.deepEqual(got.value, [300000, 299999, 2]);
  });
});
