#!/usr/bin/env node
// The page bridge of the real window, measured inside the page: the round trip
// of a small JSON command one at a time (mean, and median and 99th percentile
// of 20-call batches) and with 100 in flight (calls per second), and the
// throughput of 10 MB raw bodies. e2e_echo runs as a task on a worker thread,
// e2e_seq is answered at once on the main thread.
// Usage (under Xvfb): ZELVO_E2E_BINARY=<build>/src/main/zelvo-e2e xvfb-run -a node bench/shell_bridge.mjs
import { tempHome, withApp } from '../tests/e2e/webdriver.mjs';

const home = tempHome();
try {
  await withApp(home, async (s) => {
    // Each part runs in the page on its own, so a busy machine stays within
    // WebDriver's script limit (raised here) and the harness's 60 s request limit.
    await s.cmd('POST', '/timeouts', { script: 55_000 });
    const pct = `const pct = (xs, p) => { const a = [...xs].sort((x, y) => x - y); return a[Math.min(a.length - 1, Math.floor(p * a.length))]; };`;
    const out = {};
    for (const cmd of ['e2e_echo', 'e2e_seq']) {
      const got = await s.run(`
        const z = window.__ZELVO__;
        ${pct}
        const cmd = ${JSON.stringify(cmd)};
        const callArgs = cmd === 'e2e_echo' ? { text: 'ping' } : {};
        for (let i = 0; i < 200; i++) await z.invoke(cmd, callArgs);  // warm up
        // The page clock ticks in whole milliseconds here, so calls are timed
        // in batches of 20 and each batch gives its mean.
        const times = [];
        const seqStart = performance.now();
        for (let b = 0; b < 250; b++) {
          const t = performance.now();
          for (let i = 0; i < 20; i++) await z.invoke(cmd, callArgs);
          times.push((performance.now() - t) / 20);
        }
        const seqMean = (performance.now() - seqStart) / 5000;
        const t0 = performance.now();
        let calls = 0;
        const lat = [];
        while (performance.now() - t0 < 3000) {
          await Promise.all(Array.from({ length: 100 }, async () => {
            const t = performance.now();
            await z.invoke(cmd, callArgs);
            lat.push(performance.now() - t);
          }));
          calls += 100;
        }
        return {
          sequential_mean_ms: seqMean, sequential_batch_median_ms: pct(times, 0.5), sequential_batch_p99_ms: pct(times, 0.99),
          in_flight_100_calls_per_s: Math.round(calls / ((performance.now() - t0) / 1000)),
          in_flight_100_median_ms: pct(lat, 0.5), in_flight_100_p99_ms: pct(lat, 0.99),
        };`);
      if (!got.ok) throw new Error(got.error);
      out[cmd] = got.value;
    }
    const got = await s.run(`
      const z = window.__ZELVO__;
      ${pct}
      const body = new Uint8Array(10 * 1024 * 1024);
      for (let i = 0; i < body.length; i++) body[i] = i & 255;
      await z.invokeRaw('e2e_raw_size', body, {});
      const raw = [];
      for (let i = 0; i < 20; i++) {
        const t = performance.now();
        const n = await z.invokeRaw('e2e_raw_size', body, { 'x-ext': 'bin' });
        if (n !== body.length) throw 'short body: ' + n;
        raw.push(performance.now() - t);
      }
      return { median_ms: pct(raw, 0.5), best_ms: Math.min(...raw), MB_per_s_at_median: Math.round(10 / (pct(raw, 0.5) / 1000)) };`);
    if (!got.ok) throw new Error(got.error);
    out.raw_10MB = got.value;
    console.log(JSON.stringify(out, null, 2));
  });
} finally {
  home.cleanup();
}
