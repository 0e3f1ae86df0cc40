// The game's text: canvas fillText in the Kai face cut down to the game's characters, each
// character where the game places it (font.cpp), with every pixel at least half covered taken
// for a glyph pixel.
const FAMILY = 'WarrensKai';
// Far apart in shape: a character the face lacks comes out at different widths in them.
const FALLBACKS = ['serif', 'monospace'];

const scratch = document.createElement('canvas');
const context = scratch.getContext('2d', { willReadFrequently: true });
let loaded = false;
// The face's ascent and descent per pixel of em, from its measures at a large size: the
// browser rounds them to whole pixels at every size.
let ascentPerEm = 0;
let descentPerEm = 0;

function useSize(size) {
  context.font = `${size}px ${FAMILY}`;
}

export const text = {
  // From `bytes`, a promise of the face's bytes already on their way, or fetched here.
  async load(bytes) {
    bytes ??= fetch(new URL('kai.woff2', import.meta.url)).then((response) => {
      if (!response.ok) throw new Error(`kai.woff2: ${response.status} ${response.statusText}`);
      return response.arrayBuffer();
    });
    const face = new FontFace(FAMILY, await bytes);
    document.fonts.add(face);
    await face.load();
    const EM = 4096;
    useSize(EM);
    const metrics = context.measureText('M');
    ascentPerEm = metrics.fontBoundingBoxAscent / EM;
    descentPerEm = metrics.fontBoundingBoxDescent / EM;
    loaded = true;
  },

  // The largest em whose line height (rounded-up ascent and descent together) fits the cell,
  // as the desktop's renderer measures it.
  fit(cellHeight) {
    if (!loaded) return null;
    const up = (value) => Math.ceil(value - 1e-6);
    let best = null;
    for (let size = 1; size <= 4 * cellHeight + 8; ++size) {
      const lineHeight = up((ascentPerEm + descentPerEm) * size);
      if (lineHeight > cellHeight) break;
      best = { size, lineHeight, ascent: up(ascentPerEm * size) };
    }
    return best;
  },

  advance(code, size) {
    useSize(size);
    return Math.round(context.measureText(String.fromCodePoint(code)).width);
  },

  // Characters `codes`, each at its x in `xs`, the baseline at `ascent`, into `out`: 1 for a
  // glyph pixel, 0 elsewhere, `width` per row.
  draw(codes, xs, size, ascent, width, height, out) {
    if (scratch.width < width || scratch.height < height) {
      scratch.width = Math.max(scratch.width, width);
      scratch.height = Math.max(scratch.height, height);
    }
    context.clearRect(0, 0, width, height);
    useSize(size);
    context.fillStyle = '#fff';
    context.textBaseline = 'alphabetic';
    codes.forEach((code, index) => context.fillText(String.fromCodePoint(code), xs[index], ascent));
    const pixels = context.getImageData(0, 0, width, height).data;
    for (let i = 0; i < width * height; ++i) {
      out[i] = pixels[4 * i + 3] >= 128 ? 1 : 0;
    }
  },

  hasGlyph(code) {
    const character = String.fromCodePoint(code);
    const widths = FALLBACKS.map((fallback) => {
      context.font = `32px ${FAMILY}, ${fallback}`;
      return context.measureText(character).width;
    });
    return loaded && widths[0] === widths[1];
  },
};
