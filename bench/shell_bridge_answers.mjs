#!/usr/bin/env node
// Large answers through the real window's bridge, hop by hop, for answers of
// about 0 to 40 MB (e2e_answer rows of mixed non-ASCII text):
//   dump      the native JSON text of the answer (measured natively)
//   native    build + dump + a tiny reply (the digest call's round trip)
//   carry     the answer's text reaching the page: the raw script-message reply
//             (or, for a token, the reply plus the fetch of the bytes), minus native
//   parse     JSON.parse of that text in the page
//   invoke    __ZELVO__.invoke end to end
// Usage (under Xvfb): ZELVO_E2E_BINARY=<build>/src/main/zelvo-e2e xvfb-run -a node bench/shell_bridge_answers.mjs [rows,...]
import { tempHome, withApp } from '../tests/e2e/webdriver.mjs';

const sizes = (process.argv[2] || '0,1000,30000,300000,1300000').split(',').map(Number);
const home = tempHome();
try {
  await withApp(home, async (s) => {
    const rows = [];
    for (const n of sizes) {
      const got = await s.run(`
        const n = args[0];
        const z = window.__ZELVO__;
        const post = (m) => window.webkit.messageHandlers.__zelvo_invoke.postMessage(m);
        const best = async (fn) => { let b = Infinity, out; for (let r = 0; r < 3; r++) { const t = performance.now(); out = await fn(); b = Math.min(b, performance.now() - t); } return [b, out]; };
        const [nativeMs, digest] = await best(() => z.invoke('e2e_answer', { rows: n, digest: true }));
        let text;
        const [replyMs] = await best(async () => {
          text = await post(JSON.stringify({ cmd: 'e2e_answer', args: { rows: n } }));
          if (text[0] === 't') {
            const r = await fetch('zelvo://localhost/__zelvo__/answer/' + text.slice(1));
            text = 'o' + await r.text();
          }
        });
        const [parseMs] = await best(async () => JSON.parse(text.slice(1)));
        const [invokeMs, value] = await best(() => z.invoke('e2e_answer', { rows: n }));
        if (value.length !== n) throw 'short answer';
        return { rows: n, MB: +(digest.len / 1e6).toFixed(2), dump_ms: +digest.dump_ms.toFixed(1), native_ms: Math.round(nativeMs),
                 carry_ms: Math.round(replyMs - nativeMs), parse_ms: Math.round(parseMs), invoke_ms: Math.round(invokeMs),
                 invoke_MB_per_s: invokeMs ? Math.round(digest.len / 1e3 / invokeMs) : null };`, n);
      if (!got.ok) throw new Error(got.error);
      rows.push(got.value);
      console.error(JSON.stringify(got.value));
    }
    console.table(rows);
  });
} finally {
  home.cleanup();
}
