// The page around the game: its sign of loading, a failure said with its cause and a retry, its
// texts and <html lang> in the stored language, the notice where settings cannot be kept, the
// full-screen control, the keys of every kind a keyboard sends, and the settings file's size
// limit on both sides.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { AREA_HEIGHT, AREA_WIDTH, INI_KEY, boxOnlyAt, settingsIni, startSuite, waitUntil, withGame } from './harness.mjs';
import { openSettings } from './play.mjs';

let suite;
before(async () => {
    suite = await startSuite();
});
after(async () => {
    await suite?.close();
});

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const LARGEST_READABLE = 1 << 20;

// The visible text of the elements `selector` picks.
const shownText = (game, selector) => game.eval((sel) =>
    [...document.querySelectorAll(sel)].filter((e) => e.checkVisibility()).map((e) => e.innerText).join(' '), selector);
const lang = (game) => game.eval(() => document.documentElement.lang);

// Holds back the responses for `file` until `release` is called, or answers them with `status`.
async function intercept(page, file, { status, hold } = {}) {
    await page.setRequestInterception(true);
    page.on('request', async (request) => {
        if (!request.url().endsWith(`/${file}`) || request.isInterceptResolutionHandled()) {
            if (!request.isInterceptResolutionHandled()) await request.continue();
            return;
        }
        if (status) await request.respond({ status, contentType: 'text/plain', body: 'no' });
        else {
            await hold;
            await request.continue();
        }
    });
}

describe('loading', { concurrency: true }, () => {
    test('the page shows that it loads, with the bytes come in, at once and until the first frame', async () => {
        let release;
        const hold = new Promise((resolve) => (release = resolve));
        const prepare = async (page) => {
            await intercept(page, 'kai.woff2', { hold });
        };
        await withGame(suite, { prepare, waitRunning: false }, async (game) => {
            assert.equal(await game.state(), 'loading');
            assert.match(await shownText(game, '#loading'), /正在载入游戏/);
            // The game's bytes are counted while the face is held back.
            assert.ok(await waitUntil(async () => /\d+ KB/.test(await shownText(game, '#loading'))), 'no bytes shown');
            // Painted while the face is still held back: the sign is on the screen, not only in the page.
            assert.ok(await waitUntil(() => game.eval(() => performance.getEntriesByType('paint').length > 0)),
                'nothing painted yet');
            release();
            await game.waitForState('running');
            assert.equal(await game.eval(() => document.getElementById('loading').checkVisibility()), false, 'still loading');
        });
    });

    test('a download that fails is named, and the retry loads the game', async () => {
        let failing = true;
        const prepare = async (page) => {
            await page.setRequestInterception(true);
            page.on('request', (request) => {
                if (failing && request.url().endsWith('/warrens.wasm')) {
                    request.respond({ status: 404, contentType: 'text/plain', body: 'gone' });
                } else request.continue();
            });
        };
        await withGame(suite, { ini: settingsIni(1, 0), prepare, waitRunning: false }, async (game) => {
            assert.ok(await waitUntil(async () => /warrens\.wasm: 404/.test(await shownText(game, '#failed'))),
                `the failure says: ${await shownText(game, '#failed')}`);
            assert.match(await shownText(game, '#failed'), /could not be loaded/);
            failing = false;
            await Promise.all([game.page.waitForNavigation(), game.page.click('#retry')]);
            await game.waitForState('running');
        });
    });
});

describe('the page\'s words', { concurrency: true }, () => {
    test('every text of the page follows the stored language, <html lang> too, and changes with it', async () => {
        const cases = [
            { ini: undefined, lang: 'zh-CN', ended: /游戏已结束/, restart: /重新开始游戏/ },
            { ini: settingsIni(1, 0), lang: 'en', ended: /The game has ended/, restart: /Start the game again/ },
            // A quoted value, and the key in another section, as the game reads them.
            { ini: '[Other]\nlanguage=1\n[Settings]\nlanguage="1"\n', lang: 'en', ended: /The game has ended/ },
            { ini: '[Settings]\nlanguage=0\n[Other]\nlanguage=1\n', lang: 'zh-CN', ended: /游戏已结束/ },
        ];
        for (const c of cases) {
            await withGame(suite, { ini: c.ini }, async (game) => {
                assert.equal(await lang(game), c.lang, JSON.stringify(c.ini));
                await game.tap('Escape');
                await game.waitForState('ended');
                const text = await shownText(game, '#ended');
                assert.match(text, c.ended, JSON.stringify(c.ini));
                if (c.restart) assert.match(text, c.restart);
                // The other language's words are not shown beside them.
                assert.doesNotMatch(text, c.lang === 'en' ? /游戏/ : /game/);
            });
        }
        await withGame(suite, {}, async (game) => {
            await openSettings(game);
            await game.tap('h');
            assert.ok(await waitUntil(async () => (await lang(game)) === 'en'), 'the language set did not reach the page');
            assert.match(await game.eval(() => document.querySelector('#touch-keys [data-key="h"]').textContent), /Choose/);
        });
    });

    test('where the settings cannot be kept one quiet notice says so; where they can, none', async () => {
        for (const storage of [undefined, 'blocked', 'full', 'absent']) {
            await withGame(suite, { storage }, async (game) => {
                await openSettings(game);
                await game.tap('h');
                assert.ok(await game.waitForBox(1000, 1), 'the English settings screen');
                const notice = await shownText(game, '#storage-notice');
                if (!storage) assert.equal(notice, '', 'a notice with working storage');
                else {
                    assert.match(notice, /cannot keep the settings/, storage);
                    assert.equal(await game.eval(() => document.querySelectorAll('#storage-notice').length), 1);
                    // Beside the picture, never over it.
                    const { picture, line } = await game.eval(() => ({
                        picture: document.getElementById('stage').getBoundingClientRect().bottom,
                        line: document.getElementById('storage-notice').getBoundingClientRect().top,
                    }));
                    assert.ok(line >= picture - 0.5, `${storage}: the notice at ${line} is over the picture down to ${picture}`);
                }
            });
        }
    });

    test('a full-screen control beside the picture, and on a touch screen offered at the first touch', async () => {
        await withGame(suite, {}, async (game) => {
            assert.ok(await game.waitForBox(500, 1));
            await game.page.mouse.move(200, 200);
            await game.page.mouse.move(210, 210);
            assert.ok(await waitUntil(() => game.eval(() => getComputedStyle(document.getElementById('fullscreen')).opacity === '1')), 'no control after the mouse moved');
            await game.page.click('#fullscreen');
            assert.ok(await waitUntil(() => game.eval(() => !!document.fullscreenElement)), 'not full screen');
            assert.ok(await game.waitForBox(500, 1), 'the picture after the change');
            await game.tap('s');
            assert.ok(await game.waitForBox(500, 2), 'keys in full screen');
        });
        const tablet = { width: 1280, height: 800, hasTouch: true, isMobile: true };
        await withGame(suite, { viewport: tablet }, async (game) => {
            const offered = () => game.eval(() => document.getElementById('touch-fullscreen').classList.contains('offered'));
            assert.equal(await offered(), false, 'offered before any touch');
            await game.page.touchscreen.tap(300, 300);
            assert.ok(await waitUntil(offered), 'not offered at the first touch');
        });
    });
});

// A key as a keyboard sends it, through Chromium's own input: `key`, `code`, the text it types.
async function sendKey(game, { key, code, keyCode = 0, text }) {
    const session = await game.page.createCDPSession();
    try {
        for (const type of ['rawKeyDown', 'keyUp']) {
            await session.send('Input.dispatchKeyEvent', { type, key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode });
            if (type === 'rawKeyDown' && text) await session.send('Input.dispatchKeyEvent', { type: 'char', key, code, text, unmodifiedText: text });
        }
    } finally {
        await session.detach();
    }
}

describe('keys of every kind', { concurrency: true }, () => {
    test('letters by their place where they type none, and nothing for keys that are not the game\'s', async () => {
        // What each key does on the main menu: moves the box down (S), or nothing.
        const cases = [
            { name: 'an input method composing at the S key', key: 'Process', code: 'KeyS', keyCode: 229, moves: true },
            { name: 'a key the browser cannot identify at the S key', key: 'Unidentified', code: 'KeyS', moves: true },
            { name: 'a Greek sigma at the S key', key: 'σ', code: 'KeyS', keyCode: 83, text: 'σ', moves: true },
            { name: 'Down on the number pad', key: 'ArrowDown', code: 'Numpad2', keyCode: 40, moves: true },
            { name: 'a capital S with Caps Lock', key: 'S', code: 'KeyS', keyCode: 83, text: 'S', moves: true },
            { name: 'a dead key at the S key', key: 'Dead', code: 'KeyS', keyCode: 222, moves: false },
            { name: 'a dead accent key', key: 'Dead', code: 'Quote', keyCode: 222, moves: false },
            { name: 'an input method composing elsewhere', key: 'Process', code: 'Digit1', keyCode: 229, moves: false },
            { name: 'an S typed at the place of another letter', key: 's', code: 'KeyO', keyCode: 83, text: 's', moves: true },
            { name: 'a Latin letter that is no game key at the S place', key: 'o', code: 'KeyS', keyCode: 79, text: 'o', moves: false },
            { name: 'Shift alone', key: 'Shift', code: 'ShiftLeft', keyCode: 16, moves: false },
            { name: 'Caps Lock', key: 'CapsLock', code: 'CapsLock', keyCode: 20, moves: false },
            { name: 'Tab', key: 'Tab', code: 'Tab', keyCode: 9, moves: false },
            { name: 'Enter', key: 'Enter', code: 'Enter', keyCode: 13, moves: false },
            { name: 'the space bar', key: ' ', code: 'Space', keyCode: 32, text: ' ', moves: false },
            { name: 'F5', key: 'F5', code: 'F5', keyCode: 116, moves: false },
            { name: 'a digit', key: '2', code: 'Digit2', keyCode: 50, text: '2', moves: false },
        ];
        await withGame(suite, {}, async (game) => {
            assert.ok(await game.waitForBox(500, 1));
            for (const c of cases) {
                await sendKey(game, c);
                if (c.moves) {
                    assert.ok(await game.waitForBox(500, 2), `${c.name}: the box did not move`);
                    await game.tap('w');
                    assert.ok(await game.waitForBox(500, 1), `${c.name}: back to row 1`);
                } else {
                    await sleep(150);
                    // A later S shows that the key moved nothing before it.
                    await game.tap('s');
                    assert.ok(await game.waitForBox(500, 2), `${c.name}: the box moved on its own`);
                    await game.tap('w');
                    assert.ok(await game.waitForBox(500, 1), `${c.name}: back to row 1`);
                }
            }
            assert.deepEqual(game.errors, []);
        });
    });
});

// A settings file of exactly `size` bytes: `head`, then a comment that fills it up.
function iniOfSize(head, size) {
    const filler = size - head.length - 2;
    assert.ok(filler >= 0);
    return `${head};${'x'.repeat(filler)}\n`;
}

describe('the settings file\'s size', { concurrency: true }, () => {
    test('a file up to the limit is read, one byte over is not', async () => {
        const head = settingsIni(1, 0);
        for (const [size, read] of [[LARGEST_READABLE - 1, true], [LARGEST_READABLE, true], [LARGEST_READABLE + 1, false]]) {
            await withGame(suite, { ini: iniOfSize(head, size) }, async (game) => {
                const box = await game.waitForPicture((p) => boxOnlyAt(p, read ? 1000 : 500, 1), { x: 0, y: 0, width: AREA_WIDTH, height: AREA_HEIGHT });
                assert.ok(box, `${size} bytes: ${read ? 'not read' : 'read'}`);
                assert.equal(await game.eval(() => document.documentElement.lang), read ? 'en' : 'zh-CN', `${size} bytes`);
            });
        }
    });

    test('a change that keeps the file within the limit is written, one that passes it by a byte is not', async () => {
        // Without a language line, the change adds one: how long it is, from a small file.
        const head = '[Settings]\nrandom map=0\nbgm=0\n';
        let grown = 0;
        await withGame(suite, { ini: head }, async (game) => {
            await openSettings(game);
            await game.tap('h');
            assert.ok(await waitUntil(async () => (await game.storedIni()) !== head));
            grown = (await game.storedIni()).length - head.length;
        });
        assert.ok(grown > 0);
        for (const [size, written] of [[LARGEST_READABLE - grown - 1, true], [LARGEST_READABLE - grown, true], [LARGEST_READABLE - grown + 1, false]]) {
            const ini = iniOfSize(head, size);
            await withGame(suite, { ini }, async (game) => {
                await openSettings(game);
                await game.tap('h');
                assert.ok(await game.waitForBox(1000, 1), `${size} bytes: English for the visit`);
                await sleep(200);
                const stored = await game.eval((key) => localStorage.getItem(key), INI_KEY);
                assert.equal(stored.length, written ? size + grown : size, `${size} bytes`);
                assert.equal(/language=1/.test(stored), written, `${size} bytes`);
            });
        }
    });
});
