// Playing the game in a page as a player does, shared by the browser tests: the settings screen
// opened, a random maze read off the canvas and solved, the campaign played from the shared list.
import assert from 'node:assert/strict';

import {
    MENU_BLUE, WHITE, boxInside, showsBanner, showsBoard, showsFigure, showsMenu, topRow,
} from './harness.mjs';
import { mazeCell, mazeSide, readWayOut, walkWay, MOVES } from './maze.mjs';
import { moveOf, pageKey, scenario } from './scenarios.mjs';
import { FACTS, boxColumn, findScreen } from './screens.mjs';

// The settings screen from the Chinese menu.
export async function openSettings(game) {
    for (const step of scenario('settings opened')) {
        assert.ok(['box', 'settings'].includes(step.state) && step.values.length === 1, `line ${step.line}: not the box of a menu`);
        const left = boxColumn(step.state);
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
    const left = boxColumn('box');
    const boxAt = async (row) => game.waitForPicture((p) => shownBoxAt(p, left, row, scale), null);
    assert.ok(await boxAt(1), 'the menu');
    await press(MOVES[0], 1);
    assert.ok(await boxAt(2), 'row 2');
    await press({ letter: 'h', arrow: 'h', key: 'h' }, 0);
    const way = await readWayOut(game, sizeIndex, scale, board);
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
    for (let r = 1; r <= FACTS.box.rows; r++) if (!picture.all(inner(r), r === row ? MENU_BLUE : WHITE)) return false;
    return true;
}

// Plays the shared scenario `name` from the figure at `at`, which it moves along.
async function play(game, name, at) {
    let held = null;
    for (const step of scenario(name)) {
        const where = `the step on line ${step.line}`;
        const v = step.values;
        const board = findScreen(step.board);
        const count = board ? undefined : { banner: 4, menu: 1, walked: 0 }[step.state];
        assert.ok(board || count !== undefined, `${where}: a state the campaign does not know: ${step.state}`);
        assert.ok(board ? v.length >= 2 : v.length === count, `${where}: the state's numbers`);
        let shown;
        let lands = { ...at };
        let seen = 0;
        if (board) {
            lands = { row: v.at(-2), column: v.at(-1) };
            shown = (p) => showsBoard(p, board, lands);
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

