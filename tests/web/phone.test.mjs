// A phone in landscape (844 × 390 CSS pixels, three device pixels to one, touch only): the
// largest random maze solved with swipes, every cell at least 8 CSS pixels and the figure in view
// at every step, the on-screen keys beside the picture in words of the game's language, and the
// view that shows the whole picture again when switched off or on a menu.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { AREA_WIDTH, settingsIni, startSuite, waitUntil, withGame } from './harness.mjs';
import { mazeCell, mazeSide, readWayOut, walkWay } from './maze.mjs';
import { shownBoxAt } from './play.mjs';

let suite;
before(async () => {
    suite = await startSuite();
});
after(async () => {
    await suite?.close();
});

const PHONE = { width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
const LEAST_CELL = 8;

// Where things are on the screen, in CSS pixels.
function layout(game) {
    return game.eval(() => {
        const rect = (e) => {
            const r = e.getBoundingClientRect();
            return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
        };
        const canvas = document.getElementById('screen');
        const keys = [...document.querySelectorAll('#touch-keys button')].filter((b) => b.checkVisibility());
        return {
            canvas: rect(canvas), backing: { width: canvas.width, height: canvas.height },
            stage: rect(document.getElementById('stage')),
            keys: keys.map((b) => ({ key: b.dataset.key ?? b.id, text: b.innerText.trim(), ...rect(b) })),
        };
    });
}

const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
const centre = (r) => ({ x: (r.left + r.right) / 2, y: (r.top + r.bottom) / 2 });

async function tapKey(game, key) {
    const button = (await layout(game)).keys.find((b) => b.key === key);
    assert.ok(button, `no on-screen ${key}`);
    const at = centre(button);
    await game.page.touchscreen.tap(at.x, at.y);
}

// A finger drawn 40 CSS pixels across the picture from its middle.
async function swipe(game, move) {
    const { stage } = await layout(game);
    const from = centre(stage);
    await game.page.touchscreen.touchStart(from.x, from.y);
    await game.page.touchscreen.touchMove(from.x + 40 * move.dc, from.y + 40 * move.dr);
    await game.page.touchscreen.touchEnd();
}

describe('a phone in landscape', { concurrency: true }, () => {
    test('a random maze of side 55 is solved with swipes, its cells at least 8 CSS pixels and the figure in view throughout', async () => {
        const sizeIndex = 5;
        await withGame(suite, { ini: settingsIni(1, sizeIndex), viewport: PHONE }, async (game) => {
            let shown = await layout(game);
            assert.ok(shown.keys.length > 0, 'no on-screen keys');
            for (const key of shown.keys) {
                assert.ok(!overlap(key, shown.stage), `${key.key} is over the picture`);
                assert.ok(key.right <= PHONE.width && key.bottom <= PHONE.height, `${key.key} is off the screen`);
            }
            // The menu whole in the stage, as the picture is drawn.
            const menuScale = shown.backing.width / AREA_WIDTH;
            assert.ok(shown.canvas.left >= shown.stage.left && shown.canvas.right <= shown.stage.right, 'the menu is not shown whole');
            assert.ok(await game.waitForPicture((p) => shownBoxAt(p, 1000, 1, menuScale), null), 'the English menu');
            await tapKey(game, 'ArrowDown');
            assert.ok(await game.waitForPicture((p) => shownBoxAt(p, 1000, 2, menuScale), null), 'row 2');
            await tapKey(game, 'h');

            const side = mazeSide(sizeIndex);
            const cell = mazeCell(sizeIndex);
            // The view follows the figure: the picture drawn a whole factor larger.
            assert.ok(await waitUntil(async () => (shown = await layout(game)).backing.width > AREA_WIDTH), `not magnified: ${JSON.stringify(shown.backing)}`);
            const scale = shown.backing.width / AREA_WIDTH;
            const board = { x: 0, y: 0, width: (side + 3) * cell * scale, height: (side + 3) * cell * scale };
            const way = await readWayOut(game, sizeIndex, scale, board);

            const at = { row: 1, column: 1 };
            const inView = async (what) => {
                const now = await layout(game);
                const zoom = (now.canvas.right - now.canvas.left) / AREA_WIDTH;
                assert.ok(cell * zoom >= LEAST_CELL, `${what}: a cell is ${cell * zoom} CSS pixels`);
                const figure = {
                    left: now.canvas.left + at.column * cell * zoom, top: now.canvas.top + at.row * cell * zoom,
                };
                figure.right = figure.left + cell * zoom;
                figure.bottom = figure.top + cell * zoom;
                const inside = figure.left >= now.stage.left - 0.5 && figure.right <= now.stage.right + 0.5 &&
                    figure.top >= now.stage.top - 0.5 && figure.bottom <= now.stage.bottom + 0.5;
                assert.ok(inside, `${what}: the figure at ${JSON.stringify(figure)} is outside the stage ${JSON.stringify(now.stage)}`);
                for (const key of now.keys) assert.ok(!overlap(key, now.stage), `${what}: ${key.key} over the picture`);
            };
            await inView('the start');
            let step = 0;
            const wrong = await walkWay(game, way, sizeIndex, scale, async (move) => {
                if (step > 0) await inView(`step ${step}`);
                step++;
                await swipe(game, move);
                at.row += move.dr;
                at.column += move.dc;
            });
            assert.equal(wrong, '');
            // "You win!", then the menu whole again.
            assert.ok(await waitUntil(async () => (await layout(game)).backing.width <= AREA_WIDTH, 8000), 'the menu after the maze is still magnified');
            assert.deepEqual(game.errors, []);
        });
    });

    test('the on-screen keys speak the game\'s language; the zoom switched off shows the whole board', async () => {
        for (const [language, words] of [[0, ['确定', '返回', '重来', '离开关卡']], [1, ['Choose', 'Back', 'Restart', 'Leave level']]]) {
            await withGame(suite, { ini: settingsIni(language, 5), viewport: PHONE }, async (game) => {
                const shown = await layout(game);
                const texts = Object.fromEntries(shown.keys.map((k) => [k.key, k.text]));
                assert.deepEqual(['h', 'Escape', 'r', 'F11'].map((k) => texts[k]), words);
                assert.ok(Object.values(texts).every((t) => !/^(H|R|Esc|F11)$/.test(t)), `key names: ${JSON.stringify(texts)}`);
                if (language === 1) {
                    await tapKey(game, 'ArrowDown');
                    await tapKey(game, 'h');
                    assert.ok(await waitUntil(async () => (await layout(game)).backing.width > AREA_WIDTH), 'not magnified');
                    await tapKey(game, 'zoom');
                    let now;
                    assert.ok(await waitUntil(async () => (now = await layout(game)).backing.width <= AREA_WIDTH), 'still magnified');
                    assert.ok(now.canvas.left >= now.stage.left && now.canvas.right <= now.stage.right + 0.5, 'the board is not whole');
                    await tapKey(game, 'zoom');
                    assert.ok(await waitUntil(async () => (await layout(game)).backing.width > AREA_WIDTH), 'not magnified again');
                }
            });
        }
    });
});
