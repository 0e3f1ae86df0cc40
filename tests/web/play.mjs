// Playing the game in a page as a player does, shared by the browser tests: the settings screen
// opened, a random maze read off the canvas and solved, the campaign played from the shared list.
import assert from 'node:assert/strict';

import {
    BANNER_TEXT, MENU_BLUE, WALL, WHITE, boxInside, cellArea, showsFigure, showsMarker, showsMenu,
} from './harness.mjs';
import { boardDrawn, floorCells, mazeCell, mazeSide, readMaze, solveMaze, walkWay, MOVES } from './maze.mjs';
import { moveOf, pageKey, scenario } from './scenarios.mjs';

// The settings screen from the Chinese menu.
export async function openSettings(game) {
    for (const step of scenario('settings opened')) {
        const left = { box: 500, settings: 1000 }[step.state];
        assert.ok(left && step.values.length === 1, `line ${step.line}: not the box of a menu`);
        for (const key of step.keys) await game.tap(pageKey(key));
        assert.ok(await game.waitForBox(left, step.values[0]), `the step on line ${step.line}: the box beside row ${step.values[0]} at x ${left}`);
    }
}

// From the menu into the random maze; the maze read, solved and walked with `press`; then
// "You win!" and the menu again.
export async function solveRandomMaze(game, sizeIndex, scale, press) {
    const side = mazeSide(sizeIndex);
    const cell = mazeCell(sizeIndex);
    const last = side + 1;
    const board = { x: 0, y: 0, width: Math.ceil((last + 2) * cell * scale), height: Math.ceil((last + 2) * cell * scale) };
    const left = 500;
    const boxAt = async (row) => game.waitForPicture((p) => shownBoxAt(p, left, row, scale), null);
    assert.ok(await boxAt(1), 'the menu');
    await press(MOVES[0], 1);
    assert.ok(await boxAt(2), 'row 2');
    await press({ letter: 'h', arrow: 'h', key: 'h' }, 0);
    assert.ok(await game.waitForPicture((p) => boardDrawn(p, sizeIndex, scale), board), 'the whole board drawn');
    const picture = await game.grab(board);
    const walls = readMaze(picture, sizeIndex, scale);
    assert.ok(walls, 'a cell of the outer wall is not wall');
    const rooms = (side + 1) / 2;
    assert.equal(floorCells(walls), 2 * rooms * rooms - 1, 'not a perfect maze on the screen');
    const way = solveMaze(walls);
    assert.ok(way, 'the exit cannot be reached');
    const top = { x: 0, y: 0, width: Math.floor((last + 1) * cell * scale), height: Math.floor(cell * scale) };
    const topBefore = await game.grab(top);
    assert.equal(await walkWay(game, way, sizeIndex, scale, press), '');
    // "You win!" replaces the caption over row 0; a second later the menu is back.
    assert.ok(await game.waitForPicture((p) => p.pixels.some((c, i) => c !== topBefore.pixels[i]), top), 'no banner');
    const bannerAt = Date.now();
    assert.ok(await game.waitForPicture((p) => shownBoxAt(p, left, 2, scale), null, 5000), 'the menu after the banner');
    assert.ok(Date.now() - bannerAt >= 900, 'the banner was not held for its pause');
}

// The menu's box beside `row` in a picture scaled by `scale`: its inside blue, the other two
// places white.
export function shownBoxAt(picture, left, row, scale) {
    const inner = (r) => {
        const b = boxInside(left, r);
        const x = Math.ceil((b.x + 1) * scale), y = Math.ceil((b.y + 1) * scale);
        return { x, y, width: Math.max(1, Math.floor((b.x + b.width - 1) * scale) - x), height: Math.max(1, Math.floor((b.y + b.height - 1) * scale) - y) };
    };
    for (let r = 1; r <= 3; r++) if (!picture.all(inner(r), r === row ? MENU_BLUE : WHITE)) return false;
    return true;
}

const CORRIDOR_MARKERS = [1, 3, 5, 7, 9, 11, 13, 15].map((row) => ({ row, column: 4 }));

function showsCorridorWithFigureAt(picture, figure) {
    if (!showsFigure(picture, figure) || !showsMarker(picture, { row: 15, column: 0 })) return false;
    for (const marker of CORRIDOR_MARKERS) {
        const here = marker.row === figure.row && marker.column === figure.column;
        if (!here && !showsMarker(picture, marker)) return false;
    }
    return picture.all(cellArea({ row: 2, column: 3 }), WALL);
}

function topRow(columns) {
    return { x: 0, y: 0, width: columns * 26, height: 26 };
}

// A banner over row 0: the wall colour with dark letters in it, and not the caption before.
function showsBanner(picture, columns, caption) {
    const strip = topRow(columns);
    let text = 0, wall = 0, changed = 0, other = 0;
    for (let y = strip.y; y < strip.y + strip.height; y++) {
        for (let x = strip.x; x < strip.x + strip.width; x++) {
            const c = picture.at(x, y);
            if (c === BANNER_TEXT) text++;
            else if (c === WALL) wall++;
            else other++;
            if (c !== caption.at(x, y)) changed++;
        }
    }
    // The browser blends its glyphs' edges into the wall colour.
    return text > 20 && other < strip.width * strip.height / 4 && wall > strip.width * strip.height / 2 && changed > 20;
}

// What tells each level's board from the corridor besides its figure, and its cells' size.
const LEVEL_MARKS = [
    (p) => showsMarker(p, { row: 1, column: 5 }),
    (p) => showsMarker(p, { row: 1, column: 20 }),
    (p) => showsMarker(p, { row: 1, column: 29 }),
    (p) => showsMarker(p, { row: 29, column: 30 }) && p.all(cellArea({ row: 1, column: 10 }), WALL),
    (p) => showsMarker(p, { row: 29, column: 30 }) && p.all(cellArea({ row: 1, column: 10 }), WHITE),
    (p) => p.all(cellArea({ row: 29, column: 30 }), WALL) && !showsMarker(p, { row: 24, column: 15 }),
    (p) => showsMarker(p, { row: 24, column: 15 }),
    (p) => showsMarker(p, { row: 61, column: 1 }, 13),
];
const LEVEL_CELL_PIXELS = [26, 26, 26, 26, 26, 26, 26, 13];

// Plays the shared scenario `name` from the figure at `at`, which it moves along.
async function play(game, name, at) {
    let held = null;
    for (const step of scenario(name)) {
        const where = `the step on line ${step.line}`;
        const v = step.values;
        const count = { corridor: 2, level: 3, banner: 4, menu: 1, walked: 0 }[step.state];
        assert.ok(count !== undefined, `${where}: a state the campaign does not know: ${step.state}`);
        assert.equal(v.length, count, `${where}: the state's numbers`);
        let shown;
        let lands = { ...at };
        let seen = 0;
        if (step.state === 'corridor') {
            lands = { row: v[0], column: v[1] };
            shown = (p) => showsCorridorWithFigureAt(p, lands);
        } else if (step.state === 'level') {
            assert.ok(v[0] >= 1 && v[0] <= 8, where);
            lands = { row: v[1], column: v[2] };
            shown = (p) => showsFigure(p, lands, LEVEL_CELL_PIXELS[v[0] - 1]) && LEVEL_MARKS[v[0] - 1](p);
        } else if (step.state === 'banner') {
            lands = { row: v[1], column: v[2] };
            const caption = await game.grab(topRow(v[0]));
            shown = (p) => {
                seen = Date.now();
                return showsBanner(p, v[0], caption) && showsFigure(p, lands);
            };
        } else if (step.state === 'menu') {
            shown = (p) => showsMenu(p, v[0]);
        }
        const moves = step.keys.map(moveOf);
        if (step.keys.length > 0 && moves.every((m) => m)) {
            assert.equal(await game.walk(at, moves, shown), '', where);
        } else {
            assert.ok(shown, `${where}: keys that are not moves, and no state to wait for`);
            for (const key of step.keys) await game.tap(pageKey(key));
            assert.ok(await game.waitForPicture(shown), `${where}: no ${step.state} ${v.join(' ')}`);
        }
        if (step.state !== 'walked') Object.assign(at, lands);
        if (held) assert.ok(Date.now() - held.from >= held.for, `${where}: the banner was not held for its pause`);
        held = step.state === 'banner' ? { from: seen, for: v[3] } : null;
    }
}

export async function playCampaign(game) {
    assert.ok(await game.waitForPicture((p) => showsMenu(p, 1000)));
    const at = { row: 0, column: 0 };
    await play(game, 'corridor', at);
    await play(game, 'level 1 won', at);
    await play(game, 'later levels left', at);
}

