// The page's generated assets: the sounds' format and lengths, and the sizes
// of the drawn pictures.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { LENGTHS, frames, render } from '../../scripts/make-sounds.mjs';
import { ROOT } from './lib/paths.mjs';

const ASSETS = path.join(ROOT, 'ui', 'assets');

describe('sounds', () => {
  for (const [name, seconds] of Object.entries(LENGTHS)) {
    test(`${name}.wav is 16-bit stereo PCM at 48 kHz, ${seconds} s, as the script makes it`, () => {
      const wav = fs.readFileSync(path.join(ASSETS, 'sounds', name + '.wav'));
      assert.equal(wav.toString('ascii', 0, 4), 'RIFF');
      assert.equal(wav.toString('ascii', 8, 12), 'WAVE');
      assert.equal(wav.readUInt16LE(20), 1);
      assert.equal(wav.readUInt16LE(22), 2);
      assert.equal(wav.readUInt32LE(24), 48000);
      assert.equal(wav.readUInt16LE(34), 16);
      assert.equal(wav.toString('ascii', 36, 40), 'data');
      const n = wav.readUInt32LE(40) / 4;
      assert.equal(n, frames(name));
      assert.equal(n, Math.round(seconds * 48000));
      assert.equal(wav.length, 44 + n * 4);
      // Audible, not clipped, and silent at both ends (no clicks).
      let peak = 0;
      for (let i = 44; i < wav.length; i += 2) peak = Math.max(peak, Math.abs(wav.readInt16LE(i)));
      assert.ok(peak > 12000 && peak < 20000, String(peak));
      assert.equal(wav.readInt16LE(44), 0);
      assert.equal(wav.readInt16LE(wav.length - 2), 0);
      assert.ok(render(name).equals(wav), 'committed file differs from scripts/make-sounds.mjs');
    });
  }
});

describe('pictures', () => {
  for (const [file, w, h] of [['bin-full.png', 106, 132], ['bin-empty.png', 101, 120], ['logo.png', 128, 128]]) {
    test(`${file} is a ${w} × ${h} PNG with alpha`, () => {
      const png = fs.readFileSync(path.join(ASSETS, file));
      assert.equal(png.toString('hex', 0, 8), '89504e470d0a1a0a');
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [w, h]);
      assert.equal(png[25], 6, 'RGBA');
    });
  }
});
