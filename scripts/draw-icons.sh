#!/usr/bin/env bash
# Draws zelvo's icons: the application's own icon and the five alternate
# window icons (1024 x 1024 PNG with alpha) into icons/. With --previews DIR
# it also writes the 192 x 192 previews of all six (default.png, blur.png, ...)
# into DIR. The pictures are described in SVG here and rendered by rsvg-convert
# (Debian librsvg2-bin, installed by scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

previews=""
while (($#)); do
  case "$1" in
    --previews) previews="${2:?--previews needs a folder}"; shift 2 ;;
    *) echo "usage: $0 [--previews DIR]" >&2; exit 2 ;;
  esac
done

command -v rsvg-convert >/dev/null || { echo "draw-icons: rsvg-convert is missing (run scripts/setup.sh)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The rounded square that every icon sits in, 64 in from the edges.
BODY='x="64" y="64" width="896" height="896" rx="200" ry="200"'

svg_open() {
  printf '<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024" viewBox="0 0 1024 1024">\n'
}

# The zelvo mark: a Z drawn as one rounded stroke.
z_mark() { # colour, stroke width
  printf '<path d="M 338 356 H 686 L 338 668 H 686" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" stroke-linejoin="round"/>\n' "$1" "$2"
}

# Eight petals turned about the centre; each petal is an ellipse above the centre.
flower() { # petal gradient id, centre colour, ring colour
  local angle
  printf '<g>\n'
  for angle in 0 45 90 135 180 225 270 315; do
    printf '<ellipse cx="512" cy="352" rx="96" ry="176" fill="url(#%s)" opacity="0.82" transform="rotate(%s 512 512)"/>\n' "$1" "$angle"
  done
  printf '<circle cx="512" cy="512" r="86" fill="%s"/>\n<circle cx="512" cy="512" r="86" fill="none" stroke="%s" stroke-width="10"/>\n</g>\n' "$2" "$3"
}

draw_default() {
  svg_open
  cat <<SVG
<defs>
  <linearGradient id="bg" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#26262c"/><stop offset="1" stop-color="#0f0f11"/>
  </linearGradient>
  <radialGradient id="light" cx="0.5" cy="0.08" r="0.7">
    <stop offset="0" stop-color="#ffffff" stop-opacity="0.22"/><stop offset="1" stop-color="#ffffff" stop-opacity="0"/>
  </radialGradient>
</defs>
<rect $BODY fill="url(#bg)"/>
<rect $BODY fill="url(#light)"/>
SVG
  z_mark "#f2efe9" 92
  printf '</svg>\n'
}

draw_blur() { # Meadow: soft fields of green, gold and sky, out of focus
  svg_open
  cat <<SVG
<defs>
  <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#9fd3f0"/><stop offset="0.55" stop-color="#c9e7a8"/><stop offset="1" stop-color="#5f9f45"/>
  </linearGradient>
  <filter id="soft" x="-50%" y="-50%" width="200%" height="200%"><feGaussianBlur stdDeviation="70"/></filter>
  <clipPath id="body"><rect $BODY/></clipPath>
</defs>
<g clip-path="url(#body)">
  <rect x="0" y="0" width="1024" height="1024" fill="url(#sky)"/>
  <g filter="url(#soft)">
    <circle cx="250" cy="300" r="210" fill="#fff3b0"/>
    <circle cx="800" cy="260" r="190" fill="#7cc6f2"/>
    <ellipse cx="300" cy="820" rx="360" ry="180" fill="#3f8f3a"/>
    <ellipse cx="780" cy="760" rx="300" ry="200" fill="#a6d65a"/>
    <circle cx="560" cy="600" r="150" fill="#f7c948"/>
    <circle cx="700" cy="520" r="90" fill="#f29e6d"/>
  </g>
</g>
SVG
  printf '</svg>\n'
}

draw_flower() { # $1 light|dark
  svg_open
  if [[ $1 == light ]]; then # Pearl
    cat <<SVG
<defs>
  <linearGradient id="bg" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="#fbf8f3"/><stop offset="1" stop-color="#e7e0d6"/>
  </linearGradient>
  <linearGradient id="petal" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#f6d6dc"/><stop offset="1" stop-color="#e9b8c4"/>
  </linearGradient>
</defs>
<rect $BODY fill="url(#bg)"/>
SVG
    flower petal "#fff7e8" "#e0a9b6"
  else # Midnight
    cat <<SVG
<defs>
  <linearGradient id="bg" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="#1b2344"/><stop offset="1" stop-color="#070a18"/>
  </linearGradient>
  <linearGradient id="petal" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#a9b8ff"/><stop offset="1" stop-color="#5b4fd1"/>
  </linearGradient>
</defs>
<rect $BODY fill="url(#bg)"/>
SVG
    flower petal "#f3e7b4" "#8e7fe8"
  fi
  printf '</svg>\n'
}

draw_text() { # $1 light|dark
  svg_open
  if [[ $1 == light ]]; then # Paper
    cat <<SVG
<defs>
  <linearGradient id="bg" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#fdfcf8"/><stop offset="1" stop-color="#ece8df"/>
  </linearGradient>
</defs>
<rect $BODY fill="url(#bg)"/>
<rect $BODY fill="none" stroke="#d9d3c6" stroke-width="6"/>
SVG
    z_mark "#1c1b19" 100
  else # Ink
    cat <<SVG
<rect $BODY fill="#0b0b0c"/>
SVG
    z_mark "#f7f5ef" 100
  fi
  printf '</svg>\n'
}

draw_default > "$work/default.svg"
draw_blur > "$work/blur.svg"
draw_flower light > "$work/flower-light.svg"
draw_flower dark > "$work/flower-dark.svg"
draw_text light > "$work/text-light.svg"
draw_text dark > "$work/text-dark.svg"

render() { # svg, size, png
  rsvg-convert --width "$2" --height "$2" --format png --output "$3" "$1"
}

mkdir -p icons
render "$work/default.svg" 1024 icons/zelvo.png
for id in blur flower-light flower-dark text-light text-dark; do
  render "$work/$id.svg" 1024 "icons/$id.png"
done

if [[ -n $previews ]]; then
  mkdir -p "$previews"
  for id in default blur flower-light flower-dark text-light text-dark; do
    render "$work/$id.svg" 192 "$previews/$id.png"
  done
fi
