// What tells the game's screens apart in their pixels, read from the list both end-to-end
// harnesses share (tests/scenarios/screens.txt, which says what each fact means).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const SCREENS = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'scenarios', 'screens.txt');

// Packed like the game's colours: 0x00BBGGRR, red in the lowest byte.
export const rgb = (r, g, b) => (r | (g << 8) | (b << 16)) >>> 0;

const CELL_FACTS = new Set(['marker', 'no-marker', 'wall', 'floor']);

// Reads `names` in turn from `words`, each a word the line must have there and a number after it.
function numbersAfter(words, names, where) {
    return names.map((name, i) => {
        const number = Number(words[2 * i + 1]);
        if (words[2 * i] !== name || !Number.isInteger(number)) throw new Error(`${where}: no ${name} <number>`);
        return number;
    });
}

function read() {
    const facts = { colours: {}, cellPixels: 0, box: null, columns: {}, banner: null, mazes: {}, screens: [] };
    fs.readFileSync(SCREENS, 'utf8').split('\n').forEach((raw, i) => {
        const where = `${SCREENS}:${i + 1}`;
        const [kind, ...words] = raw.trim().split(/\s+/);
        if (!kind || kind.startsWith('#')) return;
        const numbers = words.map(Number);
        if (kind === 'colour') {
            facts.colours[words[0]] = rgb(numbers[1], numbers[2], numbers[3]);
        } else if (kind === 'cells') {
            facts.cellPixels = numbers[0];
        } else if (kind === 'box') {
            const [size, pitch, rise, rows] = numbersAfter(words, ['size', 'pitch', 'rise', 'rows'], where);
            facts.box = { size, pitch, rise, rows };
        } else if (kind === 'column') {
            facts.columns[words[0]] = numbers[1];
        } else if (kind === 'banner') {
            facts.banner = { ground: words[0], letters: words[1] };
        } else if (kind === 'maze') {
            const [side, cellPixels] = numbersAfter(words.slice(1), ['side', 'cells'], where);
            facts.mazes[numbers[0]] = { side, cellPixels };
        } else if (kind === 'screen') {
            const at = words.indexOf('cells');
            facts.screens.push({
                name: (at < 0 ? words : words.slice(0, at)).join(' '),
                cellPixels: at < 0 ? facts.cellPixels : numbers[at + 1],
                cells: [],
            });
        } else if (CELL_FACTS.has(kind)) {
            const screen = facts.screens.at(-1);
            if (!screen || !numbers.slice(0, 2).every(Number.isInteger)) throw new Error(`${where}: not ${kind} <row> <column> of a screen`);
            screen.cells.push({ kind, cell: { row: numbers[0], column: numbers[1] } });
        } else {
            throw new Error(`${where}: no such fact: ${kind}`);
        }
    });
    return facts;
}

export const FACTS = read();

// The colour named so in the list; throws for a name it does not have.
export function shownColour(name) {
    const colour = FACTS.colours[name];
    if (colour === undefined) throw new Error(`no colour ${name} in ${SCREENS}`);
    return colour;
}

// Where the menus' box stands on the screens `state` names ("box", "settings").
export function boxColumn(state) {
    const left = FACTS.columns[state];
    if (left === undefined) throw new Error(`no column for ${state} in ${SCREENS}`);
    return left;
}

// The random maze of the settings' size index: { side, cellPixels }.
export function mazeSize(sizeIndex) {
    const maze = FACTS.mazes[sizeIndex];
    if (!maze) throw new Error(`no maze ${sizeIndex} in ${SCREENS}`);
    return maze;
}

// The board named so: { name, cellPixels, cells: [{ kind, cell }] }, or undefined.
export function findScreen(name) {
    return FACTS.screens.find((screen) => screen.name === name);
}
