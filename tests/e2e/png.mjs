// PNG pictures made for the tests: 8-bit RGB, unfiltered rows, one IDAT.
import zlib from 'node:zlib';

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// A width × height RGB PNG: `colour` is [r, g, b] for one colour, or a
// function of (x, y) giving each pixel's [r, g, b].
export function png(width, height, colour) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  const rowOf = (y) => {
    const row = Buffer.alloc(1 + width * 3);
    for (let x = 0; x < width; x++) row.set(typeof colour === 'function' ? colour(x, y) : colour, 1 + x * 3);
    return row;
  };
  const rows = typeof colour === 'function' ? Array.from({ length: height }, (_, y) => rowOf(y)) : Array(height).fill(rowOf(0));
  return Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'), chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0))]);
}
