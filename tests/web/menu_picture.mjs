// The main menu compared with the Linux edition's, pixel for pixel outside the text glyphs.
// The Linux pictures in fixtures/ are the desktop screenshot program's own (scripts/screenshots.sh,
// menu.png and menu-chinese.png): cropped to what is not white, from the window's top-left
// corner, so every pixel beyond them is white. The texts themselves are drawn by another text
// engine in the browser (anti-aliased fillText in the same Kai face), so inside each text's glyph
// area only the colours (the text's own blended with white), the place and the amount of ink are
// compared.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { decodePng } from './png.mjs';
import { AREA_HEIGHT, AREA_WIDTH, BLACK, MENU_BLUE, Picture, WHITE, channel, hex } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// The Linux picture of the menu, widened to the whole drawing area.
export function linuxMenu(language) {
    const file = path.join(here, 'fixtures', `menu-linux-${language === 0 ? 'chinese' : 'english'}.png`);
    const shot = decodePng(fs.readFileSync(file));
    const pixels = new Uint32Array(AREA_WIDTH * AREA_HEIGHT).fill(WHITE);
    for (let y = 0; y < shot.height; y++) {
        pixels.set(shot.pixels.subarray(y * shot.width, (y + 1) * shot.width), y * AREA_WIDTH);
    }
    return new Picture(0, 0, AREA_WIDTH, AREA_HEIGHT, pixels);
}

// The menu's texts: where each stands and how tall, its colour.
export const MENU_TEXTS = [
    { name: 'the title line', x: 0, y: 0, height: 30, color: BLACK },
    { name: 'row 1', x: 50, y: 50, height: 60, color: MENU_BLUE },
    { name: 'row 2', x: 50, y: 150, height: 60, color: MENU_BLUE },
    { name: 'row 3', x: 50, y: 250, height: 60, color: MENU_BLUE },
    { name: 'the fourth line', x: 50, y: 350, height: 60, color: MENU_BLUE },
];

// How far the browser's glyphs may stand from the Linux ones at their top, bottom and left, in
// pixels; and at their right, where the two text engines' advances add up along a line, as a
// share of the line's length.
export const GLYPH_SLACK = 4;
export const LENGTH_SLACK = 0.04;

function inside(area, x, y) {
    return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

// How much of a pixel is ink of `color` on white (0 to 1), or null when the pixel is no blend of
// the two.
export function ink(pixel, color) {
    let share = null;
    for (const shift of [0, 8, 16]) {
        const span = 255 - channel(color, shift);
        if (span < 40) continue;
        share = (255 - channel(pixel, shift)) / span;
        break;
    }
    if (share === null || share < -0.02 || share > 1.02) return null;
    for (const shift of [0, 8, 16]) {
        const want = 255 - share * (255 - channel(color, shift));
        if (Math.abs(want - channel(pixel, shift)) > 12) return null;
    }
    return Math.min(1, Math.max(0, share));
}

// The text whose line holds (x, y): from its left edge to the right end of the area, its height
// down; the selection box is no text.
function lineAt(x, y, box) {
    if (inside(box, x, y)) return null;
    return MENU_TEXTS.find((t) => y >= t.y && y < t.y + t.height && x >= t.x - GLYPH_SLACK) ?? null;
}

// Every way in which the browser's menu `web` differs from the Linux one outside the glyphs of
// either, and how the glyphs of each line compare; empty when there is no difference.
export function menuDifferences(web, linux, boxLeft) {
    const box = { x: boxLeft, y: 70, width: 21, height: 21 };
    const problems = [];
    const outside = [];
    const lines = new Map(MENU_TEXTS.map((t) => [t, {
        web: { left: Infinity, right: -1, top: Infinity, bottom: -1, ink: 0 },
        linux: { left: Infinity, right: -1, top: Infinity, bottom: -1, ink: 0 },
        foreign: null,
    }]));
    const grow = (bounds, x, y, share) => {
        if (share <= 0) return;
        bounds.left = Math.min(bounds.left, x);
        bounds.right = Math.max(bounds.right, x);
        bounds.top = Math.min(bounds.top, y);
        bounds.bottom = Math.max(bounds.bottom, y);
        bounds.ink += share;
    };
    for (let y = 0; y < AREA_HEIGHT; y++) {
        for (let x = 0; x < AREA_WIDTH; x++) {
            const w = web.at(x, y);
            const l = linux.at(x, y);
            const text = lineAt(x, y, box);
            if (!text) {
                if (w !== l && outside.length < 5) outside.push(`(${x}, ${y}) is ${hex(w)}, on Linux ${hex(l)}`);
                continue;
            }
            const line = lines.get(text);
            const share = ink(w, text.color);
            if (share === null) line.foreign ??= `(${x}, ${y}) is ${hex(w)}`;
            else grow(line.web, x, y, share);
            grow(line.linux, x, y, ink(l, text.color) ?? 0);
        }
    }
    if (outside.length) problems.push(`outside the glyphs: ${outside.join('; ')}`);
    for (const [text, line] of lines) {
        const { web: w, linux: l } = line;
        if (line.foreign) problems.push(`${text.name}: a colour that is no blend of ${hex(text.color)} on white at ${line.foreign}`);
        if (l.right < 0) {
            problems.push(`${text.name}: the Linux picture shows none`);
            continue;
        }
        if (w.right < 0) {
            problems.push(`${text.name}: not drawn`);
            continue;
        }
        const length = l.right - l.left + 1;
        const off = [
            ['left', w.left - l.left, GLYPH_SLACK],
            ['top', w.top - l.top, GLYPH_SLACK],
            ['bottom', w.bottom - l.bottom, GLYPH_SLACK],
            ['right', w.right - l.right, Math.max(GLYPH_SLACK, LENGTH_SLACK * length)],
        ].filter(([, by, slack]) => Math.abs(by) > slack);
        if (off.length) {
            problems.push(`${text.name}: glyphs ${off.map(([edge, by]) => `${edge} edge ${by > 0 ? '+' : ''}${by}`).join(', ')} ` +
                `off the Linux ones (${l.left}..${l.right} x ${l.top}..${l.bottom})`);
        }
        // The same face at the same height puts down about as much ink; another text, another
        // size or a missing one does not.
        const ratio = w.ink / l.ink;
        if (!(ratio > 0.6 && ratio < 1.6)) {
            problems.push(`${text.name}: ${w.ink.toFixed(0)} pixels' worth of ink against ${l.ink.toFixed(0)} on Linux`);
        }
    }
    return problems;
}
