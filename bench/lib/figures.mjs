// What every page bench shares: its command-line options and the figures it
// prints.

// The value after --name on the command line, else the fallback.
export const arg = (name, fallback) => {
  const i = process.argv.indexOf('--' + name);
  return i > 0 ? process.argv[i + 1] : fallback;
};

export const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// The p-quantile (0..1) of the figures, the largest for p = 1.
export const pct = (xs, p) => xs.slice().sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];
export const pause = (ms) => new Promise((r) => setTimeout(r, ms));
