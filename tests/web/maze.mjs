// A random maze as the canvas shows it: the board read from the pixels at each cell's middle, and
// the way from the start (1, 1) to the exit (size, size) found on it.
import assert from 'node:assert/strict';

import { WALL, WHITE } from './harness.mjs';
import { mazeSize } from './screens.mjs';

// Rows and columns 0 and side + 1 are the outer walls.
export function mazeSide(sizeIndex) {
    return mazeSize(sizeIndex).side;
}
export function mazeCell(sizeIndex) {
    return mazeSize(sizeIndex).cellPixels;
}

// Drawing-area rectangle scaled to the canvas's shown pixels, rounded inwards so that only
// pixels wholly inside it are read.
export function shownInside(area, scale) {
    const x = Math.ceil(area.x * scale);
    const y = Math.ceil(area.y * scale);
    return {
        x, y,
        width: Math.max(1, Math.floor((area.x + area.width) * scale) - x),
        height: Math.max(1, Math.floor((area.y + area.height) * scale) - y),
    };
}

// The inner part of a cell, away from its neighbours' colours that scaling blends in.
export function cellCore(row, column, cell, scale) {
    const margin = Math.max(2, Math.ceil(cell / 4));
    return shownInside({ x: column * cell + margin, y: row * cell + margin, width: cell - 2 * margin, height: cell - 2 * margin }, scale);
}

// The whole board is drawn: its bottom row and right column are wall.
export function boardDrawn(picture, sizeIndex, scale) {
    const side = mazeSide(sizeIndex);
    const cell = mazeCell(sizeIndex);
    const last = side + 1;
    for (let i = 0; i <= last; i++) {
        if (!picture.all(cellCore(last, i, cell, scale), WALL)) return false;
        if (i >= 1 && !picture.all(cellCore(i, last, cell, scale), WALL)) return false;
    }
    return true;
}

// The board's walls; null when a cell is neither clearly wall nor clearly floor.
export function readMaze(picture, sizeIndex, scale) {
    const side = mazeSide(sizeIndex);
    const cell = mazeCell(sizeIndex);
    const last = side + 1;
    const walls = [];
    for (let r = 0; r <= last; r++) {
        const row = [];
        for (let c = 0; c <= last; c++) {
            // Row 0 carries the caption over its walls; the other outer walls are read.
            if (r === 0) row.push(true);
            else if (picture.all(cellCore(r, c, cell, scale), WALL)) row.push(true);
            else if (c === 0 || r === last || c === last) return null;
            // A floor cell is white, or shows the figure or the exit marker.
            else row.push(false);
        }
        walls.push(row);
    }
    return walls;
}

export const MOVES = [
    { dr: 1, dc: 0, letter: 's', arrow: 'ArrowDown' },
    { dr: -1, dc: 0, letter: 'w', arrow: 'ArrowUp' },
    { dr: 0, dc: -1, letter: 'a', arrow: 'ArrowLeft' },
    { dr: 0, dc: 1, letter: 'd', arrow: 'ArrowRight' },
];

// Floor cells inside the outer walls: a perfect maze of (side + 1) / 2 rooms a side has
// 2 * rooms^2 - 1 of them.
export function floorCells(walls) {
    let floor = 0;
    for (let r = 1; r < walls.length - 1; r++) for (let c = 1; c < walls.length - 1; c++) floor += walls[r][c] ? 0 : 1;
    return floor;
}

// The moves (indices into MOVES) from (1, 1) to (side, side), or null when there is no way.
export function solveMaze(walls) {
    const n = walls.length;
    const side = n - 2;
    const cameBy = Array.from({ length: n }, () => new Array(n).fill(-1));
    cameBy[1][1] = 4;
    const open = [[1, 1]];
    while (open.length) {
        const [r, c] = open.shift();
        for (let m = 0; m < 4; m++) {
            const nr = r + MOVES[m].dr;
            const nc = c + MOVES[m].dc;
            if (!walls[nr][nc] && cameBy[nr][nc] < 0) {
                cameBy[nr][nc] = m;
                open.push([nr, nc]);
            }
        }
    }
    if (cameBy[side][side] < 0) return null;
    const way = [];
    for (let r = side, c = side; r !== 1 || c !== 1;) {
        const m = cameBy[r][c];
        way.unshift(m);
        r -= MOVES[m].dr;
        c -= MOVES[m].dc;
    }
    return way;
}

// Waits for the whole board in `board` (canvas pixels), reads it and finds the way out: the
// moves (indices into MOVES) from (1, 1) to (side, side). Asserts that it is a perfect maze
// with that way.
export async function readWayOut(game, sizeIndex, scale, board) {
    assert.ok(await game.waitForPicture((p) => boardDrawn(p, sizeIndex, scale), board), 'the whole board drawn');
    const walls = readMaze(await game.grab(board), sizeIndex, scale);
    assert.ok(walls, 'a cell of the outer wall is not wall');
    const rooms = (mazeSide(sizeIndex) + 1) / 2;
    assert.equal(floorCells(walls), 2 * rooms * rooms - 1, 'not a perfect maze on the screen');
    const way = solveMaze(walls);
    assert.ok(way, 'the exit cannot be reached');
    return way;
}

// Walks the way with `press(move, index)`, waiting after each move until the cell left behind is
// white. Empty when every move showed; otherwise which did not.
export async function walkWay(game, way, sizeIndex, scale, press) {
    const cell = mazeCell(sizeIndex);
    let r = 1;
    let c = 1;
    for (let i = 0; i < way.length; i++) {
        const move = MOVES[way[i]];
        await press(move, i);
        const left = cellCore(r, c, cell, scale);
        if (!(await game.waitFor(left, WHITE))) return `no move from ${r},${c} (step ${i} of ${way.length})`;
        r += move.dr;
        c += move.dc;
    }
    return '';
}
