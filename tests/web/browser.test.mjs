// The web edition's real site in headless Chromium, the same scenarios as the desktop
// end-to-end tests: the menu against the Linux edition's picture, keys, the focus rule, the
// settings kept in the page's storage, a random maze and the campaign played with real keys,
// the music, the end of the game, the picture refitted to the viewport, and the on-screen keys
// of touch devices. One browser for the file; each game has a browser context of its own, so
// the groups run their pages side by side.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
    AREA_HEIGHT, AREA_WIDTH, Game, INI_KEY, MENU_BLUE, STORAGE_FAULTS, WHITE,
    boxColumnArea, boxInside, boxOnlyAt, channel, hex, settingsIni,
    startSuite, waitUntil, withGame,
} from './harness.mjs';
import { linuxMenu, menuDifferences } from './menu_picture.mjs';
import { openSettings, playCampaign, shownBoxAt, solveRandomMaze } from './play.mjs';
import { pageKey, scenario } from './scenarios.mjs';

let suite;
before(async () => {
    suite = await startSuite();
});
after(async () => {
    await suite?.close();
});

const FIRST_RUN_INI = settingsIni(0, 0, 0);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const WHOLE_AREA = { x: 0, y: 0, width: AREA_WIDTH, height: AREA_HEIGHT };

// The menu's pixels stay as they are for `ms`: what an ignored key must leave.
async function unchangedFor(game, ms) {
    const before = await game.grab(WHOLE_AREA);
    await sleep(ms);
    const now = await game.grab(WHOLE_AREA);
    return before.pixels.every((p, i) => p === now.pixels[i]);
}

// A key as a keyboard of another layout sends it: `key` the character, `code` the key's place.
async function pressOtherLayout(game, key, code, keyCode) {
    const session = await game.page.createCDPSession();
    try {
        for (const type of ['keyDown', 'keyUp']) {
            await session.send('Input.dispatchKeyEvent', {
                type, key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode,
                ...(type === 'keyDown' ? { text: key, unmodifiedText: key } : {}),
            });
        }
    } finally {
        await session.detach();
    }
}

describe('the main menu', { concurrency: true }, () => {
    test('a first run shows the Linux edition\'s Chinese menu outside the glyphs and stores the first-run file', async () => {
        const linux = linuxMenu(0);
        // The fixture itself stands where the desktop draws the menu.
        assert.ok(boxOnlyAt(linux, 500, 1), 'the Linux picture has its box beside row 1 at x 500');
        await withGame(suite, {}, async (game) => {
            assert.ok(await game.waitForBox(500, 1), 'the menu\'s box beside row 1');
            const size = await game.canvasSize();
            assert.deepEqual(size, { width: AREA_WIDTH, height: AREA_HEIGHT }, 'pixel for pixel in a viewport with room');
            assert.deepEqual(menuDifferences(await game.grab(WHOLE_AREA), linux, 500), []);
            assert.equal(await game.storedIni(), FIRST_RUN_INI);
            assert.deepEqual(game.errors, []);
        });
    });

    test('an English settings file shows the Linux edition\'s English menu outside the glyphs', async () => {
        const linux = linuxMenu(1);
        assert.ok(boxOnlyAt(linux, 1000, 1), 'the Linux picture has its box beside row 1 at x 1000');
        await withGame(suite, { ini: settingsIni(1, 0) }, async (game) => {
            assert.ok(await game.waitForBox(1000, 1));
            assert.deepEqual(menuDifferences(await game.grab(WHOLE_AREA), linux, 1000), []);
        });
    });

    test('letters, arrows and letters of other layouts move the box; Esc ends the game and the restart brings it back', async () => {
        await withGame(suite, {}, async (game) => {
            assert.ok(await game.waitForBox(500, 1));
            const before = await game.storedIni();
            const shared = scenario('menu keys').map((step) => {
                assert.equal(step.state, 'box', `line ${step.line}`);
                assert.equal(step.values.length, 1, `line ${step.line}`);
                return {
                    name: `the step on line ${step.line}`,
                    press: async () => {
                        for (const key of step.keys) await game.tap(pageKey(key));
                    },
                    row: step.values[0],
                };
            });
            const steps = [
                ...shared,
                // The key's place counts where its character is another layout's.
                { name: 'the S key of a Russian layout', press: () => pressOtherLayout(game, 'ы', 'KeyS', 83), row: 2 },
                { name: 'the W key of a Russian layout', press: () => pressOtherLayout(game, 'ц', 'KeyW', 87), row: 1 },
                { name: 'a capital S (Shift)', press: () => game.page.keyboard.press('S'), row: 2 },
            ];
            for (const step of steps) {
                await step.press();
                assert.ok(await game.waitForBox(500, step.row), `${step.name}: the box beside row ${step.row}`);
            }
            await game.tap('Escape');
            await game.waitForState('ended');
            assert.equal(await game.storedIni(), before, 'moving the box or leaving changed the settings file');
            const restart = await game.page.$('#restart');
            assert.ok(restart && (await restart.isVisible()), 'the ended page shows its restart button');
            await restart.click();
            await game.waitForState('running');
            assert.ok(await game.waitForBox(500, 1), 'the restarted game shows its menu');
            await game.tap('s');
            assert.ok(await game.waitForBox(500, 2), 'the restarted game takes keys');
            // A key starts it anew too, and the new game starts on its first row again.
            await game.tap('Escape');
            await game.waitForState('ended');
            await game.tap('h');
            await game.waitForState('running');
            assert.ok(await game.waitForBox(500, 1), 'the game started anew by H');
            assert.deepEqual(game.errors, []);
        });
    });

    // What the page says, where the game cannot run, in words a player understands.
    const shownText = (game, selector) => game.eval((sel) => {
        const shown = [...document.querySelectorAll(sel)].filter((e) => e.checkVisibility());
        return shown.map((e) => e.innerText).join(' ');
    }, selector);
    test('without WebAssembly, and without scripts, the page says so in plain words', async () => {
        const noWasm = (page) => page.evaluateOnNewDocument(() => {
            delete window.WebAssembly;
        });
        await withGame(suite, { prepare: noWasm, waitRunning: false }, async (game) => {
            await game.waitForState('unsupported');
            assert.match(await shownText(game, '#unsupported'), /WebAssembly/);
            assert.equal(await game.eval(() => document.getElementById('screen').checkVisibility()), false, 'the picture is still shown');
        });
        const noScripts = (page) => page.setJavaScriptEnabled(false);
        await withGame(suite, { prepare: noScripts, waitRunning: false }, async (game) => {
            const text = await game.page.$eval('body', (body) => body.innerText);
            assert.match(text, /JavaScript/, `the page without scripts says: ${text}`);
        });
    });

    test('a held key repeats', async () => {
        await withGame(suite, {}, async (game) => {
            assert.ok(await game.waitForBox(500, 1));
            // As a keyboard repeats: the first press, then presses marked as repeats, no release.
            await game.page.keyboard.down('s');
            assert.ok(await game.waitForBox(500, 2), 'the first press');
            const reached = await waitUntil(async () => {
                await game.page.keyboard.down('s');
                return boxOnlyAt(await game.grab(boxColumnArea(500)), 500, 3);
            }, 5000, 33);
            await game.page.keyboard.up('s');
            assert.ok(reached, 'the repeats of a held S did not move the box on');
        });
    });

    test('the game\'s keys reach neither scrolling nor the browser; combinations stay the browser\'s', async () => {
        await withGame(suite, {}, async (game) => {
            assert.ok(await game.waitForBox(500, 1));
            // Heard after the page's own listeners, whatever they listen on.
            await game.eval(() => {
                window.heardKeys = [];
                window.addEventListener('keydown', (e) => window.heardKeys.push([e.key, e.defaultPrevented]));
            });
            const keys = [
                { press: 'ArrowDown', prevented: true },
                { press: 'ArrowUp', prevented: true },
                { press: 'ArrowLeft', prevented: true },
                { press: 'ArrowRight', prevented: true },
                { press: 'F11', prevented: true },
                { press: 'h', prevented: true, then: 'Escape' },
                { press: 'r', prevented: true },
                { press: 'Escape', prevented: true, before: 'h' },
            ];
            for (const k of keys) {
                if (k.before) await game.tap(k.before);
                await game.tap(k.press);
                if (k.then) await game.tap(k.then);
            }
            for (const combination of [['Control', 'r'], ['Control', 'l'], ['Alt', 'ArrowLeft'], ['Meta', 'w']]) {
                await game.page.keyboard.down(combination[0]);
                await game.page.keyboard.press(combination[1]);
                await game.page.keyboard.up(combination[0]);
            }
            const heard = await game.eval(() => window.heardKeys);
            for (const k of keys) {
                const entry = heard.find(([key]) => key === k.press);
                assert.ok(entry, `${k.press} was not heard`);
                assert.equal(entry[1], k.prevented, `${k.press}: default prevented`);
            }
            for (const combination of [['Control', 'r'], ['Control', 'l'], ['Alt', 'ArrowLeft'], ['Meta', 'w']]) {
                const i = heard.findIndex(([key]) => key === combination[0]);
                const entry = heard.slice(i + 1).find(([key]) => key === combination[1]);
                assert.ok(entry, `${combination.join('+')} was not heard`);
                assert.equal(entry[1], false, `${combination.join('+')} was taken from the browser`);
            }
            assert.equal(await game.eval(() => window.scrollY), 0, 'the page scrolled');
        });
    });
});

describe('the focus', { concurrency: true }, () => {
    test('keys typed into another page of the browser do nothing; back in the game they count again', async () => {
        await withGame(suite, {}, async (game) => {
            assert.ok(await game.waitForBox(500, 1));
            const other = await game.context.newPage();
            await other.goto('about:blank');
            await other.bringToFront();
            assert.equal(await game.eval(() => document.hasFocus()), false, 'the game\'s page lost the focus');
            await other.keyboard.press('s');
            await other.keyboard.press('s');
            await game.page.bringToFront();
            // Had the two taps counted, the box would already be on row 3 and stay there.
            await game.tap('s');
            assert.ok(await game.waitForBox(500, 2));
            await game.tap('w');
            assert.ok(await game.waitForBox(500, 1));
        });
    });

    test('a blur loses no tap made before it and sends nothing: a key held over it does not go on repeating', async () => {
        await withGame(suite, {}, async (game) => {
            assert.ok(await game.waitForBox(500, 1));
            // S tapped, the focus gone the same moment: the tap still counts.
            await game.tap('s');
            const other = await game.context.newPage();
            await other.bringToFront();
            await game.page.bringToFront();
            assert.ok(await game.waitForBox(500, 2), 'the tap before the blur was lost');
            // S held when the focus goes: no release, no repeat, no tap is made up for it.
            await game.page.keyboard.down('s');
            assert.ok(await game.waitForBox(500, 3));
            await game.tap('w');
            assert.ok(await game.waitForBox(500, 2));
            await other.bringToFront();
            await sleep(800);
            await game.page.bringToFront();
            assert.ok(await unchangedFor(game, 300), 'the picture changed after the focus came back');
            assert.ok(await game.waitForBox(500, 2), 'the blur or the return of the focus moved the box');
            await game.page.keyboard.up('s');
            await game.tap('w');
            assert.ok(await game.waitForBox(500, 1), 'keys count again after the return');
        });
    });
});

describe('the settings file', { concurrency: true }, () => {
    test('changes are stored at once, byte for byte, and kept across a reload', async () => {
        await withGame(suite, {}, async (game) => {
            assert.ok(await game.waitForBox(500, 1));
            assert.equal(await game.storedIni(), FIRST_RUN_INI);
            await openSettings(game);
            await game.tap('h');
            assert.ok(await waitUntil(async () => (await game.storedIni()) === settingsIni(1, 0)), `stored: ${JSON.stringify(await game.storedIni())}`);
            assert.ok(await game.waitForBox(1000, 1));
            await game.tap('s');
            assert.ok(await game.waitForBox(1000, 2));
            for (let step = 1; step <= 6; step++) {
                await game.tap('h');
                const want = settingsIni(1, step % 6);
                assert.ok(await waitUntil(async () => (await game.storedIni()) === want), `size step ${step}: ${JSON.stringify(await game.storedIni())}`);
            }
            await game.tap('h');
            assert.ok(await waitUntil(async () => (await game.storedIni()) === settingsIni(1, 1)));
            await game.tap('Escape');
            assert.ok(await game.waitForBox(1000, 3), 'the English menu on the row it was left on');
            await game.page.reload({ waitUntil: 'load' });
            await game.waitForState('running');
            assert.ok(await game.waitForBox(1000, 1), 'English after the reload');
            assert.equal(await game.storedIni(), settingsIni(1, 1));
        });
    });

    test('a stored file keeps every byte but the changed value: its other lines, line ends and bytes above 127', async () => {
        const ini = '; caf\u00e9 \u00ff\u0080\r\n[Other]\r\nlanguage=1\r\n[Settings]\r\nlanguage=0\r\nrandom map=2\r\nbgm=0\r\n';
        await withGame(suite, { ini }, async (game) => {
            assert.ok(await game.waitForBox(500, 1), 'the Settings section, not the other one, is read');
            await openSettings(game);
            await game.tap('h');
            const want = ini.replace('[Settings]\r\nlanguage=0', '[Settings]\r\nlanguage=1');
            assert.ok(await waitUntil(async () => (await game.storedIni()) === want), `stored: ${JSON.stringify(await game.storedIni())}`);
        });
    });

    for (const fault of Object.keys(STORAGE_FAULTS)) {
        test(`storage that is ${fault}: the game runs and a change lasts for the visit`, async () => {
            const ini = fault === 'full' ? settingsIni(0, 3) : undefined;
            await withGame(suite, { ini, storage: fault }, async (game) => {
                assert.ok(await game.waitForBox(500, 1), 'the Chinese menu of the defaults');
                await openSettings(game);
                await game.tap('h');
                await game.tap('Escape');
                assert.ok(await game.waitForBox(1000, 3), 'English for the rest of the visit');
                if (fault === 'full') {
                    const stored = await game.eval((key) => localStorage.getItem(key), INI_KEY);
                    assert.equal(stored, ini, 'a write that failed changed the stored file');
                }
                assert.deepEqual(game.errors, []);
            });
        });
    }

    test('two tabs changing settings leave a well-formed file with the last change of each', async () => {
        const context = await suite.browser.createBrowserContext();
        try {
            const games = [];
            for (let i = 0; i < 2; i++) {
                const game = new Game(suite, context);
                game.page = await context.newPage();
                game.errors = [];
                game.page.on('pageerror', (error) => game.errors.push(String(error)));
                await game.page.setViewport({ width: 1600, height: 1000 });
                await game.page.goto(suite.url);
                await game.waitForState('running');
                games.push(game);
            }
            const [first, second] = games;
            await first.page.bringToFront();
            await openSettings(first);
            await first.tap('h');
            assert.ok(await waitUntil(async () => (await first.storedIni()) === settingsIni(1, 0)));
            await second.page.bringToFront();
            assert.ok(await second.waitForBox(500, 1));
            await openSettings(second);
            await second.tap('s');
            assert.ok(await second.waitForBox(1000, 2));
            await second.tap('h');
            const stored = await waitUntil(async () => /random map=1/.test((await second.storedIni()) ?? ''));
            assert.ok(stored, `the second tab's change: ${JSON.stringify(await second.storedIni())}`);
            const text = await second.storedIni();
            // Whichever tab wrote last, the file stays one section with each key once.
            assert.match(text, /^\[Settings\]\nlanguage=[01]\nrandom map=1\nbgm=0\n$/);
            assert.deepEqual([...first.errors, ...second.errors], []);
        } finally {
            await context.close();
        }
    });
});

describe('play', { concurrency: true }, () => {
    for (const sizeIndex of [1, 3]) {
        test(`a random maze of size index ${sizeIndex} read from the canvas and solved with real keys`, async () => {
            await withGame(suite, { ini: settingsIni(0, sizeIndex) }, async (game) => {
                await solveRandomMaze(game, sizeIndex, 1, (move, i) => game.tap(i % 2 === 0 ? move.letter : move.arrow));
            });
        });
    }

    test('level 1 is won by walking; every level left with F11 leads on to COMPLITE! and the menu', async () => {
        await withGame(suite, { ini: settingsIni(1, 0) }, async (game) => {
            await playCampaign(game);
        });
    });
});

describe('the music', { concurrency: true }, () => {
    const music = (game) => game.eval(() => ({ state: window.warrensMusic.state(), level: window.warrensMusic.level() }));
    const loud = async (game, timeout = 15000) => waitUntil(async () => {
        const m = await music(game);
        return m.state === 'running' && m.level > 0.003;
    }, timeout, 50);
    const silent = async (game, timeout = 5000) => waitUntil(async () => (await music(game)).level < 0.0005, timeout, 50);

    // The first key may come while the worker is still loading, or once its first blocks wait
    // for a context that waits for the player.
    for (const when of ['at once', 'once the first blocks are rendered']) {
        test(`on in the settings, a first key ${when}: silent until then, then playing; the settings screen stops and starts it`, async () => {
            await withGame(suite, { ini: settingsIni(0, 0, 1) }, async (game) => {
                assert.ok(await game.waitForBox(500, 1));
                if (when !== 'at once') {
                    const rendered = () => game.eval(() => window.warrensMusic.blocksMade());
                    assert.ok(await waitUntil(async () => (await rendered()) > 0, 20000, 50), 'the music was never rendered');
                }
                const first = await music(game);
                assert.equal(await game.eval(() => navigator.userActivation.hasBeenActive), false, 'the harness itself counted as the user');
                assert.notEqual(first.state, 'running', 'sound before any key');
                await game.tap('s');
                assert.ok(await loud(game), `no music after the first key: ${JSON.stringify(await music(game))}`);
                await game.tap('s');
                await game.tap('h');
                assert.ok(await game.waitForBox(1000, 1));
                await game.tap('s');
                await game.tap('s');
                assert.ok(await game.waitForBox(1000, 3));
                await game.tap('h');
                assert.ok(await silent(game), `the setting did not stop the music: ${JSON.stringify(await music(game))}`);
                assert.ok(await waitUntil(async () => (await game.storedIni()) === settingsIni(0, 0, 0)));
                await game.tap('h');
                assert.ok(await loud(game), 'the setting did not start the music again');
                // Esc back to the menu and Esc there: the game ends, and its music with it.
                await game.tap('Escape');
                assert.ok(await game.waitForBox(500, 3));
                await game.tap('Escape');
                await game.waitForState('ended');
                assert.ok(await silent(game), 'music after the end of the game');
            });
        });
    }

    test('off in the settings: no sound after keys', async () => {
        await withGame(suite, { ini: settingsIni(0, 0, 0) }, async (game) => {
            assert.ok(await game.waitForBox(500, 1));
            await game.tap('s');
            assert.ok(await game.waitForBox(500, 2));
            await game.tap('w');
            assert.ok(await game.waitForBox(500, 1));
            // Long enough for a music that was going to start: it starts within a second above.
            await sleep(1500);
            const m = await music(game);
            assert.ok(m.state !== 'running' || m.level < 0.0005, `sound with the music off: ${JSON.stringify(m)}`);
        });
    });
});

// The colour a shown pixel (x, y) must have near the menu's box beside `row` scaled by `scale`
// with the shared area filter: white and the box's blue, each by its share of the pixel's square.
function expectedNearBox(x, y, scale, row) {
    const left = x / scale.x, right = (x + 1) / scale.x, top = y / scale.y, bottom = (y + 1) / scale.y;
    const blue = boxInside(500, row);
    const across = Math.max(0, Math.min(right, blue.x + blue.width) - Math.max(left, blue.x));
    const down = Math.max(0, Math.min(bottom, blue.y + blue.height) - Math.max(top, blue.y));
    const share = (across * down) / ((right - left) * (bottom - top));
    const mix = (inside) => Math.round(255 + share * (inside - 255));
    return mix(channel(MENU_BLUE, 0)) | (mix(channel(MENU_BLUE, 8)) << 8) | (mix(channel(MENU_BLUE, 16)) << 16);
}

// `scale` is the shown size over the drawing area's, across and down.
async function boxShownAt(game, scale, row) {
    const left = Math.floor(490 * scale.x), right = Math.ceil(531 * scale.x);
    const top = Math.floor(60 * scale.y), bottom = Math.ceil(300 * scale.y);
    const picture = await game.grab({ x: left, y: top, width: right - left, height: bottom - top });
    for (let y = top; y < bottom; y++) {
        for (let x = left; x < right; x++) {
            const want = expectedNearBox(x, y, scale, row);
            const got = picture.at(x, y);
            if ([0, 8, 16].some((s) => Math.abs(channel(want, s) - channel(got, s)) > 2)) {
                return `(${x}, ${y}) is ${hex(got)}, not ${hex(want)}`;
            }
        }
    }
    return '';
}

// The canvas as laid out: its backing store, its CSS box, the viewport.
function layout(game) {
    return game.eval(() => {
        const c = document.getElementById('screen');
        const r = c.getBoundingClientRect();
        return {
            width: c.width, height: c.height, ratio: devicePixelRatio,
            box: { left: r.left, top: r.top, right: r.right, bottom: r.bottom },
            viewport: { width: innerWidth, height: innerHeight },
        };
    });
}

// The picture is fitted: the drawing area's proportions, one backing pixel per device pixel,
// inside the viewport, and the menu's box where the scale puts it, before and after a key.
async function checkFitted(game, expect, what, row = 1) {
    let shown;
    // The page refits at its next turn: the density can be new while the canvas is not yet.
    const sharp = (s) => Math.abs((s.box.right - s.box.left) * s.ratio - s.width) < 1 && Math.abs((s.box.bottom - s.box.top) * s.ratio - s.height) < 1;
    assert.ok(await waitUntil(async () => {
        shown = await layout(game);
        return expect(shown) && sharp(shown);
    }), `${what}: the canvas is ${JSON.stringify(shown)}`);
    assert.ok(Math.abs(shown.width * AREA_HEIGHT - shown.height * AREA_WIDTH) <= AREA_WIDTH, `${what}: proportions ${shown.width} x ${shown.height}`);
    assert.ok(Math.abs((shown.box.right - shown.box.left) * shown.ratio - shown.width) < 1, `${what}: not sharp, ${JSON.stringify(shown)}`);
    assert.ok(Math.abs((shown.box.bottom - shown.box.top) * shown.ratio - shown.height) < 1, `${what}: not sharp, ${JSON.stringify(shown)}`);
    assert.ok(shown.box.left >= 0 && shown.box.top >= 0 && shown.box.right <= shown.viewport.width + 0.5 && shown.box.bottom <= shown.viewport.height + 0.5, `${what}: outside the viewport ${JSON.stringify(shown)}`);
    const scale = { x: shown.width / AREA_WIDTH, y: shown.height / AREA_HEIGHT };
    let wrong = '';
    assert.ok(await waitUntil(async () => (wrong = await boxShownAt(game, scale, row)) === ''), `${what}: ${wrong}`);
    return scale;
}

describe('the picture fitted to the page', { concurrency: true }, () => {
    test('resizing refits and repaints the picture, and keys land in the refitted one', async () => {
        await withGame(suite, { viewport: { width: 1600, height: 1000 } }, async (game) => {
            await checkFitted(game, (s) => s.width === AREA_WIDTH, 'room for the drawing area');
            await game.page.setViewport({ width: 1000, height: 700 });
            const scale = await checkFitted(game, (s) => s.width < AREA_WIDTH && s.width > 600, 'a smaller viewport');
            await game.tap('s');
            let wrong;
            assert.ok(await waitUntil(async () => (wrong = await boxShownAt(game, scale, 2)) === ''), `after a key: ${wrong}`);
            await game.page.setViewport({ width: 1600, height: 1000 });
            await checkFitted(game, (s) => s.width === AREA_WIDTH, 'room again', 2);
            // A zoom keeps the window's device pixels and shares them out into fewer or more CSS
            // pixels: the picture stays pixel for pixel on the screen, however sharp.
            for (const zoom of [2, 1.5, 0.5]) {
                await game.page.setViewport({ width: Math.round(1600 / zoom), height: Math.round(1000 / zoom), deviceScaleFactor: zoom });
                await checkFitted(game, (s) => s.width === AREA_WIDTH && s.ratio === zoom, `a zoom of ${zoom * 100} %`, 2);
            }
        });
    });

    test('a dense screen shows the picture at twice its size where there is room, scaled down where not', async () => {
        await withGame(suite, { viewport: { width: 1600, height: 1000, deviceScaleFactor: 2 } }, async (game) => {
            await checkFitted(game, (s) => s.width === 2 * AREA_WIDTH, 'twice the size');
            await game.tap('s');
            let wrong;
            assert.ok(await waitUntil(async () => (wrong = await boxShownAt(game, { x: 2, y: 2 }, 2)) === ''), `after a key: ${wrong}`);
            await game.page.setViewport({ width: 1000, height: 700, deviceScaleFactor: 2 });
            await checkFitted(game, (s) => s.width === AREA_WIDTH && s.ratio === 2, 'a viewport whose device pixels fit it pixel for pixel', 2);
            await game.page.setViewport({ width: 600, height: 400, deviceScaleFactor: 2 });
            await checkFitted(game, (s) => s.width < AREA_WIDTH && s.ratio === 2, 'a viewport too small even in device pixels', 2);
        });
    });
});

// A touch screen of a tablet in landscape, too small for the drawing area.
const TABLET = { width: 1280, height: 800, hasTouch: true, isMobile: true };
const TOUCH_KEYS = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'h', 'r', 'Escape', 'F11'];

function touchKeys(game) {
    return game.eval(() => {
        const canvas = document.getElementById('screen').getBoundingClientRect();
        const keys = document.getElementById('touch-keys');
        return {
            canvas: { left: canvas.left, top: canvas.top, right: canvas.right, bottom: canvas.bottom },
            shown: !!keys && keys.checkVisibility?.() !== false && keys.getBoundingClientRect().width > 0,
            buttons: [...(keys?.querySelectorAll('button[data-key]') ?? [])].map((b) => {
                const r = b.getBoundingClientRect();
                return { key: b.dataset.key, left: r.left, top: r.top, right: r.right, bottom: r.bottom, visible: r.width > 0 && r.height > 0 };
            }),
        };
    });
}

describe('touch', { concurrency: true }, () => {
    test('on a touch screen the on-screen keys show beside the picture and a random maze is solved by taps', async () => {
        await withGame(suite, { ini: settingsIni(0, 1), viewport: TABLET }, async (game) => {
            const keys = await touchKeys(game);
            assert.ok(keys.shown, 'the on-screen keys are hidden');
            assert.deepEqual(keys.buttons.map((b) => b.key).sort(), [...TOUCH_KEYS].sort());
            for (const b of keys.buttons) {
                assert.ok(b.visible, `${b.key} has no size`);
                const overlaps = b.left < keys.canvas.right && b.right > keys.canvas.left && b.top < keys.canvas.bottom && b.bottom > keys.canvas.top;
                assert.ok(!overlaps, `${b.key} covers the picture: ${JSON.stringify(b)} over ${JSON.stringify(keys.canvas)}`);
                assert.ok(b.left >= 0 && b.top >= 0 && b.right <= TABLET.width && b.bottom <= TABLET.height, `${b.key} is off the screen`);
            }
            const size = await game.canvasSize();
            const scale = size.width / AREA_WIDTH;
            const centre = Object.fromEntries(keys.buttons.map((b) => [b.key, { x: (b.left + b.right) / 2, y: (b.top + b.bottom) / 2 }]));
            const tapKey = (key) => game.page.touchscreen.tap(centre[key].x, centre[key].y);
            await solveRandomMaze(game, 1, scale, (move) => tapKey(move.arrow));
        });
    });

    test('an on-screen key held down repeats like a held key, and stops when let go', async () => {
        await withGame(suite, { viewport: TABLET }, async (game) => {
            const keys = await touchKeys(game);
            const size = await game.canvasSize();
            const scale = size.width / AREA_WIDTH;
            const box = (row) => game.waitForPicture((p) => shownBoxAt(p, 500, row, scale), null);
            assert.ok(await box(1));
            const down = keys.buttons.find((b) => b.key === 'ArrowDown');
            const up = keys.buttons.find((b) => b.key === 'ArrowUp');
            await game.page.touchscreen.touchStart((down.left + down.right) / 2, (down.top + down.bottom) / 2);
            const repeated = await box(3);
            // Held on a while at the last row, as a player's thumb is.
            await sleep(300);
            await game.page.touchscreen.touchEnd();
            assert.ok(repeated, 'holding Down did not move the box on to row 3');
            await game.page.touchscreen.tap((up.left + up.right) / 2, (up.top + up.bottom) / 2);
            assert.ok(await box(2), 'one tap of Up after letting go moves one row');
            // A Down still repeating would have put the box back on row 3 by now.
            await sleep(300);
            assert.ok(shownBoxAt(await game.grab(), 500, 2, scale), 'the key went on after it was let go');
        });
    });

    test('without a touch screen the on-screen keys are hidden', async () => {
        await withGame(suite, {}, async (game) => {
            const keys = await touchKeys(game);
            assert.equal(keys.shown, false, 'on-screen keys on a screen without touch');
            assert.ok(keys.buttons.every((b) => !b.visible), 'a visible on-screen key');
        });
    });
});
