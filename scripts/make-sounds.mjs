#!/usr/bin/env node
// Synthesises the six interface sounds into ui/assets/sounds/: 16-bit PCM WAV,
// two channels, 48,000 frames a second, each of its exact length. The noise
// comes from a seeded generator, so every run writes the same bytes.
//   node scripts/make-sounds.mjs           write the files
//   node scripts/make-sounds.mjs --check   exit 1 if a committed file differs
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const RATE = 48000;
const OUT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'ui', 'assets', 'sounds');

export const LENGTHS = { add: 0.16, keep: 0.09, delete: 0.16, empty: 0.3, complete: 0.44, error: 0.4 };

function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const TAU = Math.PI * 2;

// A tone whose frequency glides from f0 to f1, with an exponential decay.
function tone(buf, start, dur, f0, f1, decay, gain, harmonics = [1]) {
  const n0 = Math.round(start * RATE);
  const n = Math.min(buf.length - n0, Math.round(dur * RATE));
  let phase = 0;
  for (let i = 0; i < n; i++) {
    const t = i / RATE;
    const f = f0 + (f1 - f0) * (i / n);
    phase += TAU * f / RATE;
    const attack = Math.min(1, t / 0.003);
    const env = attack * Math.exp(-t * decay);
    let v = 0;
    harmonics.forEach((amp, k) => { v += amp * Math.sin(phase * (k + 1)); });
    buf[n0 + i] += gain * env * v;
  }
}

// Noise through a one-pole low-pass whose cut-off glides from c0 to c1 (Hz).
function noise(buf, start, dur, c0, c1, decay, gain, rand) {
  const n0 = Math.round(start * RATE);
  const n = Math.min(buf.length - n0, Math.round(dur * RATE));
  let y = 0;
  for (let i = 0; i < n; i++) {
    const t = i / RATE;
    const cut = c0 + (c1 - c0) * (i / n);
    const a = 1 - Math.exp(-TAU * cut / RATE);
    y += a * ((rand() * 2 - 1) - y);
    const attack = Math.min(1, t / 0.004);
    buf[n0 + i] += gain * attack * Math.exp(-t * decay) * y;
  }
}

const VOICES = {
  add(buf) {
    tone(buf, 0, 0.07, 740, 760, 30, 1, [1, 0.25]);
    tone(buf, 0.06, 0.1, 1110, 1140, 28, 1, [1, 0.2]);
  },
  keep(buf) {
    tone(buf, 0, 0.09, 1900, 1500, 70, 1, [1, 0.1]);
    noise(buf, 0, 0.02, 6000, 3000, 200, 0.5, rng(7));
  },
  delete(buf) {
    noise(buf, 0, 0.16, 5000, 500, 12, 1.6, rng(11));
    tone(buf, 0, 0.16, 520, 180, 18, 0.35);
  },
  empty(buf) {
    const rand = rng(23);
    for (const at of [0, 0.045, 0.085, 0.14, 0.2]) {
      noise(buf, at, 0.09, 4500 + rand() * 2500, 1200, 45, 1.1, rand);
    }
    tone(buf, 0, 0.3, 160, 90, 9, 0.25);
  },
  complete(buf) {
    tone(buf, 0, 0.44, 1046.5, 1046.5, 9, 0.8, [1, 0.3, 0.1]);
    tone(buf, 0.09, 0.35, 1318.5, 1318.5, 9, 0.8, [1, 0.3, 0.1]);
    tone(buf, 0.18, 0.26, 1568, 1568, 9, 0.8, [1, 0.3, 0.1]);
  },
  error(buf) {
    for (const at of [0, 0.17]) {
      tone(buf, at, 0.2, 190, 105, 22, 1, [1, 0.45, 0.15]);
      noise(buf, at, 0.03, 900, 300, 120, 0.3, rng(31));
    }
  },
};

export function frames(name) {
  return Math.round(LENGTHS[name] * RATE);
}

export function render(name) {
  const n = frames(name);
  const buf = new Float64Array(n);
  VOICES[name](buf);
  // Short fades at both ends, then a peak of -6 dBFS.
  const fade = Math.round(0.004 * RATE);
  for (let i = 0; i < fade; i++) {
    buf[i] *= i / fade;
    buf[n - 1 - i] *= i / fade;
  }
  let peak = 0;
  for (const v of buf) peak = Math.max(peak, Math.abs(v));
  const scale = peak ? 0.5 / peak : 0;
  const data = Buffer.alloc(n * 4);
  for (let i = 0; i < n; i++) {
    const s = Math.max(-32768, Math.min(32767, Math.round(buf[i] * scale * 32767)));
    data.writeInt16LE(s, i * 4);
    data.writeInt16LE(s, i * 4 + 2);
  }
  const head = Buffer.alloc(44);
  head.write('RIFF', 0, 'ascii');
  head.writeUInt32LE(36 + data.length, 4);
  head.write('WAVE', 8, 'ascii');
  head.write('fmt ', 12, 'ascii');
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20); // PCM
  head.writeUInt16LE(2, 22); // channels
  head.writeUInt32LE(RATE, 24);
  head.writeUInt32LE(RATE * 4, 28);
  head.writeUInt16LE(4, 32);
  head.writeUInt16LE(16, 34);
  head.write('data', 36, 'ascii');
  head.writeUInt32LE(data.length, 40);
  return Buffer.concat([head, data]);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const check = process.argv.includes('--check');
  let stale = 0;
  fs.mkdirSync(OUT, { recursive: true });
  for (const name of Object.keys(LENGTHS)) {
    const file = path.join(OUT, name + '.wav');
    const wav = render(name);
    if (check) {
      if (!fs.existsSync(file) || !fs.readFileSync(file).equals(wav)) {
        process.stderr.write(`make-sounds: ${path.relative(process.cwd(), file)} differs from what the script makes\n`);
        stale += 1;
      }
    } else {
      fs.writeFileSync(file, wav);
    }
  }
  process.exit(stale ? 1 : 0);
}
