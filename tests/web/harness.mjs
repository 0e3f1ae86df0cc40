// Runs the web edition's real site in Debian's Chromium, headless, driven by puppeteer-core:
// serves the built site on a free port of 127.0.0.1, opens the game in a fresh browser context
// (storage of its own), types real keys and taps, and reads the pixels back from the page's
// canvas. Everything started here is ended by the suite's `close`, also after a failure.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

import { serve } from '../../scripts/serve-web.mjs';
import { FACTS, rgb, shownColour } from './screens.mjs';

export { rgb };

const here = path.dirname(fileURLToPath(import.meta.url));
export const SITE = path.resolve(process.env.WARRENS_WEB_SITE ?? path.join(here, "..", "..", "build-web", "site"));
export const CHROMIUM = process.env.WARRENS_CHROMIUM ?? '/usr/bin/chromium';

export const AREA_WIDTH = 1400;
export const AREA_HEIGHT = 820;

export const WHITE = rgb(255, 255, 255);
export const BLACK = rgb(0, 0, 0);
// The board's and the menus' colours, as the shared list names them.
export const WALL = shownColour('wall');
export const MARKER = shownColour('marker');
export const MENU_BLUE = shownColour('menu-blue');
export const BANNER_TEXT = shownColour(FACTS.banner.letters);
// A pixel the canvas does not have (outside it, or never painted); no real colour has a high byte.
export const UNSEEN = 0xff000000;
export const CELL_PIXELS = FACTS.cellPixels;

export const channel = (color, shift) => (color >>> shift) & 0xff;
export const hex = (color) => color.toString(16).padStart(6, '0');

// A rectangle of the canvas's pixels, row-major.
export class Picture {
    constructor(x, y, width, height, pixels) {
        Object.assign(this, { x, y, width, height, pixels });
    }
    at(x, y) {
        const px = x - this.x;
        const py = y - this.y;
        if (px < 0 || py < 0 || px >= this.width || py >= this.height) return UNSEEN;
        return this.pixels[py * this.width + px];
    }
    count(area, test) {
        let found = 0;
        for (let y = area.y; y < area.y + area.height; y++) {
            for (let x = area.x; x < area.x + area.width; x++) found += test(this.at(x, y)) ? 1 : 0;
        }
        return found;
    }
    all(area, color) {
        for (let y = area.y; y < area.y + area.height; y++) {
            for (let x = area.x; x < area.x + area.width; x++) if (this.at(x, y) !== color) return false;
        }
        return true;
    }
}

export function cellArea(cell, size = CELL_PIXELS) {
    return { x: cell.column * size, y: cell.row * size, width: size, height: size };
}
// The figure stands there: a good part of the cell is in colours no board uses.
export function showsFigure(picture, cell, size = CELL_PIXELS) {
    const figure = picture.count(cellArea(cell, size), (c) => c !== WHITE && c !== WALL && c !== MARKER && c !== UNSEEN);
    return figure > (size * size) / 8;
}
// A red marker square: its corners and most of it red.
export function showsMarker(picture, cell, size = CELL_PIXELS) {
    const area = cellArea(cell, size);
    const red = picture.count(area, (c) => c === MARKER);
    return picture.at(area.x, area.y) === MARKER && picture.at(area.x + size - 1, area.y + size - 1) === MARKER &&
        red > (size * size) / 2;
}
// The board `screen` (from the shared list), the figure at `figure`: every fact of its cells holds.
export function showsBoard(picture, screen, figure) {
    const size = screen.cellPixels;
    if (!showsFigure(picture, figure, size)) return false;
    return screen.cells.every(({ kind, cell }) => {
        const underFigure = cell.row === figure.row && cell.column === figure.column;
        if (kind === 'marker') return underFigure || showsMarker(picture, cell, size);
        if (kind === 'no-marker') return !showsMarker(picture, cell, size);
        return picture.all(cellArea(cell, size), kind === 'wall' ? WALL : WHITE);
    });
}

// Row 0 across `columns` cells, where the caption stands until a banner replaces it.
export function topRow(columns) {
    return { x: 0, y: 0, width: columns * CELL_PIXELS, height: CELL_PIXELS };
}
// A banner over row 0: its ground with letters in it, and not the caption before.
export function showsBanner(picture, columns, caption) {
    const strip = topRow(columns);
    const ground = shownColour(FACTS.banner.ground);
    let text = 0, wall = 0, changed = 0, other = 0;
    for (let y = strip.y; y < strip.y + strip.height; y++) {
        for (let x = strip.x; x < strip.x + strip.width; x++) {
            const c = picture.at(x, y);
            if (c === BANNER_TEXT) text++;
            else if (c === ground) wall++;
            else other++;
            if (c !== caption.at(x, y)) changed++;
        }
    }
    // The browser blends its glyphs' edges into the ground.
    return text > 20 && other < strip.width * strip.height / 4 && wall > strip.width * strip.height / 2 && changed > 20;
}

// The blue inside of a menu's selection box beside `row` in the column whose left edge is `left`,
// within its one-pixel white ring.
export function boxInside(left, row) {
    const { size, pitch, rise } = FACTS.box;
    return { x: left + 1, y: row * pitch - rise + 1, width: size - 2, height: size - 2 };
}
// The column of the box's places at `left`, every row's.
export function boxColumnArea(left) {
    const { size, pitch, rise, rows } = FACTS.box;
    return { x: left, y: pitch - rise, width: size, height: (rows - 1) * pitch + size };
}
export function showsMenu(picture, left) {
    return picture.all(boxInside(left, 1), MENU_BLUE);
}
// The box stands beside `row` and nowhere else in its column.
export function boxOnlyAt(picture, left, row) {
    const { size, pitch, rise, rows } = FACTS.box;
    for (let r = 1; r <= rows; r++) {
        const inside = boxInside(left, r);
        for (let y = r * pitch - rise; y < r * pitch - rise + size; y++) {
            for (let x = left; x < left + size; x++) {
                const within = x >= inside.x && x < inside.x + inside.width && y >= inside.y && y < inside.y + inside.height;
                if (picture.at(x, y) !== (r === row && within ? MENU_BLUE : WHITE)) return false;
            }
        }
    }
    return true;
}

// Keys as the page gets them: the key value puppeteer types, and the step it moves the figure.
export const KEYS = {
    W: { key: 'w', rowStep: -1, columnStep: 0 },
    A: { key: 'a', rowStep: 0, columnStep: -1 },
    S: { key: 's', rowStep: 1, columnStep: 0 },
    D: { key: 'd', rowStep: 0, columnStep: 1 },
    UP: { key: 'ArrowUp', rowStep: -1, columnStep: 0 },
    LEFT: { key: 'ArrowLeft', rowStep: 0, columnStep: -1 },
    DOWN: { key: 'ArrowDown', rowStep: 1, columnStep: 0 },
    RIGHT: { key: 'ArrowRight', rowStep: 0, columnStep: 1 },
};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `condition` (async) until it holds or `timeout` ms have passed; true if it held.
export async function waitUntil(condition, timeout = 5000, interval = 5) {
    const end = Date.now() + timeout;
    for (;;) {
        if (await condition()) return true;
        if (Date.now() > end) return false;
        await sleep(interval);
    }
}

// Debian's Chromium, headless, with a profile of its own in `userDataDir`, driven over a pipe.
export function launchChromium(userDataDir, options = {}) {
    const args = [
        '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--disable-quic', `--user-data-dir=${userDataDir}`,
    ];
    // Chromium's sandbox refuses to run as root; as any other user it stays on.
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    return puppeteer.launch({
        executablePath: CHROMIUM,
        headless: true,
        ignoreDefaultArgs: true,
        args: [...args, '--remote-debugging-pipe', 'about:blank'],
        pipe: true,
        ...options,
    });
}

// One browser and one server for a test file.
export async function startSuite() {
    if (!fs.existsSync(path.join(SITE, 'index.html'))) {
        throw new Error(`no built site at ${SITE}: build the web edition first (see test.sh)`);
    }
    const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'warrens-web-chromium-'));
    let server;
    let browser;
    try {
        server = await serve(SITE, { port: 0 });
        browser = await launchChromium(userDataDir, { protocolTimeout: 60000 });
    } catch (error) {
        await browser?.close().catch(() => {});
        await server?.close();
        fs.rmSync(userDataDir, { recursive: true, force: true });
        throw error;
    }
    return {
        url: server.url,
        browser,
        async close() {
            await browser.close().catch(() => {});
            await server.close();
            fs.rmSync(userDataDir, { recursive: true, force: true });
        },
    };
}

// The bytes of a settings file as the page keeps them: one char code 0-255 per byte.
export const INI_KEY = 'warrens.ini';
export const settingsIni = (language, size, bgm = 0) => `[Settings]\nlanguage=${language}\nrandom map=${size}\nbgm=${bgm}\n`;

// How the page's local storage misbehaves, installed before the page's own script runs.
export const STORAGE_FAULTS = {
    // As when the browser blocks site data: touching window.localStorage throws.
    blocked: () => {
        Object.defineProperty(window, 'localStorage', {
            configurable: true,
            get() {
                throw new DOMException('The operation is insecure.', 'SecurityError');
            },
        });
    },
    // Reading works, every write fails as on a full quota.
    full: () => {
        Storage.prototype.setItem = function () {
            throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        };
    },
    // No storage at all.
    absent: () => {
        Object.defineProperty(window, 'localStorage', { configurable: true, get: () => null });
    },
};

// Runs `fn(...args)` in the page's main world and returns its value. Unlike puppeteer's own
// evaluate, it does not count as the user's doing: the page must not see a key or a tap in the
// harness's reading of its pixels (sound, for one, waits for a real one).
export async function inPage(page, fn, ...args) {
    const session = page.warrensSession ??= await page.createCDPSession();
    const { result, exceptionDetails } = await session.send('Runtime.evaluate', {
        expression: `(${fn})(...${JSON.stringify(args)})`,
        returnByValue: true,
        awaitPromise: true,
        userGesture: false,
    });
    if (exceptionDetails) {
        throw new Error(`in the page: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    }
    return result.value;
}

// One game in a page of a fresh browser context.
export class Game {
    // `ini`: the stored settings file before the first load (none when undefined);
    // `storage`: a name from STORAGE_FAULTS; `viewport`: puppeteer's viewport (touch included);
    // `prepare`: called with the page before it loads.
    static async open(suite, { ini, storage, viewport, prepare, waitRunning = true } = {}) {
        const context = await suite.browser.createBrowserContext();
        const game = new Game(suite, context);
        try {
            game.page = await context.newPage();
            game.errors = [];
            game.page.on('pageerror', (error) => game.errors.push(String(error)));
            await game.page.setViewport(viewport ?? { width: 1600, height: 1000 });
            if (ini !== undefined) {
                // Once per tab: a reload must find what the game itself stored.
                await game.page.evaluateOnNewDocument((key, bytes) => {
                    if (!sessionStorage.getItem('warrens-test-seeded')) {
                        sessionStorage.setItem('warrens-test-seeded', '1');
                        localStorage.setItem(key, bytes);
                    }
                }, INI_KEY, ini);
            }
            if (storage) await game.page.evaluateOnNewDocument(STORAGE_FAULTS[storage]);
            await prepare?.(game.page);
            await game.page.goto(suite.url, { waitUntil: 'load' });
            if (waitRunning) await game.waitForState('running');
        } catch (error) {
            await game.close();
            throw error;
        }
        return game;
    }

    constructor(suite, context) {
        this.suite = suite;
        this.context = context;
    }

    async close() {
        await this.context.close().catch(() => {});
    }

    eval(fn, ...args) {
        return inPage(this.page, fn, ...args);
    }

    state() {
        return this.eval(() => document.documentElement.dataset.warrens ?? null);
    }
    async waitForState(state, timeout = 15000) {
        if (!(await waitUntil(async () => (await this.state().catch(() => null)) === state, timeout, 20))) {
            throw new Error(`the page did not reach "${state}"; it is "${await this.state()}"` +
                (this.errors.length ? `; page errors: ${this.errors.join('; ')}` : ''));
        }
    }

    // The canvas backing store's size in pixels.
    canvasSize() {
        return this.eval(() => {
            const c = document.getElementById('screen');
            return { width: c.width, height: c.height };
        });
    }

    // The canvas's pixels in `area` (canvas pixels; the whole canvas when omitted).
    async grab(area) {
        const { b64, x, y, width, height } = await this.eval((a) => {
            const canvas = document.getElementById('screen');
            const r = a ?? { x: 0, y: 0, width: canvas.width, height: canvas.height };
            const data = canvas.getContext('2d').getImageData(r.x, r.y, r.width, r.height).data;
            let text = '';
            for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
            return { b64: btoa(text), ...r };
        }, area ?? null);
        const bytes = Buffer.from(b64, 'base64');
        const pixels = new Uint32Array(width * height);
        for (let i = 0; i < pixels.length; i++) {
            const o = i * 4;
            pixels[i] = bytes[o + 3] === 0 ? UNSEEN : rgb(bytes[o], bytes[o + 1], bytes[o + 2]);
        }
        return new Picture(x, y, width, height, pixels);
    }

    // Waits until a picture of `area` passes `test`.
    waitForPicture(test, area, timeout = 5000) {
        return waitUntil(async () => test(await this.grab(area)), timeout);
    }
    waitFor(area, color, timeout = 5000) {
        return this.waitForPicture((p) => p.all(area, color), area, timeout);
    }
    // Only the box's column is read: the whole canvas would slow the polling down.
    waitForBox(left, row, timeout = 5000) {
        return this.waitForPicture((p) => boxOnlyAt(p, left, row), boxColumnArea(left), timeout);
    }

    tap(key) {
        return this.page.keyboard.press(key);
    }

    storedIni() {
        return this.eval((key) => {
            try {
                return window.localStorage?.getItem(key) ?? null;
            } catch {
                return null;
            }
        }, INI_KEY);
    }

    // Taps each key once its previous move shows, and moves `at` along. `after` may name the
    // screen the last move leads to instead of the figure's next cell. Empty when every move
    // showed; otherwise which move did not.
    async walk(at, keys, after, { size = CELL_PIXELS, press } = {}) {
        for (let i = 0; i < keys.length; i++) {
            const next = { row: at.row + keys[i].rowStep, column: at.column + keys[i].columnStep };
            await (press ? press(keys[i]) : this.tap(keys[i].key));
            const last = i + 1 === keys.length;
            const arrived = (p) => (last && after ? after(p) : showsFigure(p, next, size) && !showsFigure(p, at, size));
            if (!(await this.waitForPicture(arrived))) return `move ${i} to ${next.row},${next.column} did not show`;
            at.row = next.row;
            at.column = next.column;
        }
        return '';
    }
}

// Opens a game for the test and closes it however the test ends.
export async function withGame(suite, options, body) {
    const game = await Game.open(suite, options);
    try {
        return await body(game);
    } finally {
        await game.close();
    }
}
