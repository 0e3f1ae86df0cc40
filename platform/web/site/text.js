// The game's text: canvas fillText in the Kai face cut down to the game's characters, laid out
// as the desktop's renderer lays it out (whole-pixel advances, the baseline at the rounded-up
// ascent), with every pixel at least half covered taken for a glyph pixel.
const FAMILY = 'WarrensKai';
// Far apart in shape: a character the face lacks comes out at different widths in them.
const FALLBACKS = ['serif', 'monospace'];

const scratch = document.createElement('canvas');
const context = scratch.getContext('2d', { willReadFrequently: true });
let loaded = false;
let lastText = '';
let lastSize = 0;

function useSize(size) {
  context.font = `${size}px ${FAMILY}`;
}

function advances(characters) {
  return characters.map((character) => Math.round(context.measureText(character).width));
}

export const text = {
  async load() {
    const face = new FontFace(FAMILY, 'url(kai.woff2)');
    document.fonts.add(face);
    await face.load();
    loaded = true;
  },

  // The largest em whose line height (rounded-up ascent and descent together) fits the cell.
  fit(cellHeight) {
    if (!loaded) return null;
    let best = null;
    for (let size = 1; size <= 4 * cellHeight + 8; ++size) {
      useSize(size);
      const metrics = context.measureText('M');
      const ascent = metrics.fontBoundingBoxAscent;
      const lineHeight = Math.ceil(ascent + metrics.fontBoundingBoxDescent - 1e-6);
      if (lineHeight > cellHeight) break;
      best = { size, lineHeight, ascent: Math.ceil(ascent - 1e-6) };
    }
    return best;
  },

  measure(codes, size) {
    lastText = String.fromCodePoint(...codes);
    lastSize = size;
    useSize(size);
    return advances([...lastText]).reduce((sum, advance) => sum + advance, 0);
  },

  // The text last measured, into `out`: 1 for a glyph pixel, 0 elsewhere, `width` per row.
  draw(ascent, width, height, out) {
    if (scratch.width < width || scratch.height < height) {
      scratch.width = Math.max(scratch.width, width);
      scratch.height = Math.max(scratch.height, height);
    }
    context.clearRect(0, 0, width, height);
    useSize(lastSize);
    context.fillStyle = '#fff';
    context.textBaseline = 'alphabetic';
    const characters = [...lastText];
    const widths = advances(characters);
    let x = 0;
    characters.forEach((character, index) => {
      context.fillText(character, x, ascent);
      x += widths[index];
    });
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
