// The release as a host serves it: unpacked from its zip under a sub-path of a server that is not
// ours (Python's http.server), played there in Chromium, reported installable, played again
// with the server stopped, music included, and replaced by a newer release without mixing the
// two and without disturbing a game still running the older one. And as ./play.sh --web serves
// it: the settings kept from one run of the server to the next, on its one port.
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { Game, SITE, launchChromium, settingsIni, waitUntil } from './harness.mjs';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { openSettings, solveRandomMaze } from './play.mjs';
import { makeRelease } from '../../platform/web/release.mjs';

const BUILD = path.dirname(SITE);
const ZIP = process.env.WARRENS_WEB_ZIP ??
    fs.readdirSync(BUILD).filter((name) => /^warrens-web-.*\.zip$/.test(name)).map((name) => path.join(BUILD, name))[0];
const SUB_PATH = 'games/warrens';
const PYTHON = '/usr/bin/python3';

let scratch;
let browser;
before(async () => {
    assert.ok(ZIP && fs.existsSync(ZIP), `no release zip in ${BUILD}: build the target web-zip first (see test.sh)`);
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'warrens-release-test-'));
    fs.mkdirSync(path.join(scratch, 'profile'));
    browser = await launchChromium(path.join(scratch, 'profile'), { protocolTimeout: 60000 });
});
after(async () => {
    await browser?.close().catch(() => {});
    if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

async function freePort() {
    const probe = net.createServer();
    await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
    const { port } = probe.address();
    await new Promise((resolve) => probe.close(resolve));
    return port;
}

// Python's own static server over `root`, on a free port of 127.0.0.1.
async function python(root, port) {
    const child = spawn(PYTHON, ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', root],
        { stdio: ['ignore', 'ignore', 'pipe'] });
    child.stderr.resume();
    const ended = new Promise((resolve) => child.on('exit', resolve));
    const up = await waitUntil(() => new Promise((resolve) => {
        const socket = net.connect(port, '127.0.0.1', () => {
            socket.destroy();
            resolve(true);
        });
        socket.on('error', () => resolve(false));
    }), 10000, 50);
    assert.ok(up, 'Python\'s http.server did not start');
    return {
        async stop() {
            child.kill('SIGTERM');
            await ended;
        },
    };
}

// A host with the release unpacked under the sub-path.
function unpack(zip, into) {
    fs.mkdirSync(into, { recursive: true });
    execFileSync(PYTHON, ['-m', 'zipfile', '-e', zip, into]);
}

const release = (game) => game.eval(() => document.documentElement.dataset.release ?? null);
const controlled = (game) => waitUntil(() => game.eval(() => !!navigator.serviceWorker?.controller), 15000, 50);
const music = (game) => game.eval(() => ({ state: window.warrensMusic.state(), level: window.warrensMusic.level() }));
const loud = (game) => waitUntil(async () => {
    const m = await music(game);
    return m.state === 'running' && m.level > 0.003;
}, 20000, 50);

// A page of the host's sub-path. Each test's host has a port of its own, so its storage and
// service worker too; the browser's own context, as an incognito one is never installable.
async function open(context, url) {
    const game = new Game({ browser }, context);
    game.page = await context.newPage();
    game.errors = [];
    game.page.on('pageerror', (error) => game.errors.push(String(error)));
    await game.page.setViewport({ width: 1600, height: 1000 });
    await game.page.goto(url, { waitUntil: 'load' });
    await game.waitForState('running');
    return game;
}

async function reload(game) {
    await game.page.reload({ waitUntil: 'load' });
    await game.waitForState('running');
}

describe('the release on a host of its own', () => {
    test('under a sub-path of Python\'s server: it plays, is installable, and plays again with the server stopped, music included', async () => {
        const root = path.join(scratch, 'host');
        unpack(ZIP, path.join(root, SUB_PATH));
        const port = await freePort();
        let host = await python(root, port);
        const context = browser.defaultBrowserContext();
        let game;
        try {
            const url = `http://127.0.0.1:${port}/${SUB_PATH}/`;
            game = await open(context, url);
            assert.ok(await game.waitForBox(500, 1), 'the Chinese menu');
            await solveRandomMaze(game, 0, 1, (move) => game.tap(move.arrow));
            assert.ok(await controlled(game), 'no service worker controls the page');
            const session = await game.page.createCDPSession();
            const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
            await session.detach();
            assert.deepEqual(installabilityErrors, [], 'Chromium finds the page not installable');
            const manifest = await game.eval(async () => (await fetch(document.querySelector('link[rel=manifest]').href)).json());
            assert.equal(manifest.name, 'Warrens');
            assert.ok(['standalone', 'fullscreen'].includes(manifest.display));
            for (const size of ['192x192', '512x512']) {
                const icon = manifest.icons.find((i) => i.sizes === size);
                assert.ok(icon, `no ${size} icon`);
                const response = await game.eval(async (src, base) => {
                    const r = await fetch(new URL(src, base));
                    return { ok: r.ok, type: r.headers.get('content-type') };
                }, icon.src, game.page.url());
                assert.ok(response.ok && /png/.test(response.type), `${size}: ${JSON.stringify(response)}`);
            }

            await host.stop();
            host = null;
            await reload(game);
            assert.ok(await game.waitForBox(500, 1), 'no menu with the server stopped');
            // The music too: its worker and renderer come only when it is first switched on.
            await openSettings(game);
            await game.tap('s');
            await game.tap('s');
            assert.ok(await game.waitForBox(1000, 3), 'the music\'s row');
            await game.tap('h');
            assert.ok(await waitUntil(async () => (await game.storedIni()) === settingsIni(0, 0, 1)), 'the music setting');
            assert.ok(await loud(game), `no music offline: ${JSON.stringify(await music(game))}`);
            await game.tap('Escape');
            assert.ok(await game.waitForBox(500, 3), 'the menu offline');
            assert.deepEqual(game.errors, []);
        } finally {
            await game?.page.close();
            await host?.stop();
        }
    });

    test('a new release replaces the old at the next visit, whole, while a game of the old one plays on', async () => {
        const root = path.join(scratch, 'update');
        const folder = path.join(root, SUB_PATH);
        unpack(ZIP, folder);
        const port = await freePort();
        let host = await python(root, port);
        const context = browser.defaultBrowserContext();
        let old;
        let fresh;
        try {
            const url = `http://127.0.0.1:${port}/${SUB_PATH}/`;
            old = await open(context, url);
            const oldRelease = await release(old);
            assert.ok(oldRelease);
            assert.ok(await controlled(old), 'the old release\'s worker');

            // The next release, published as a host does: its files over the old ones, the
            // old folder gone.
            const site = path.join(scratch, 'next-site');
            fs.cpSync(SITE, site, { recursive: true });
            fs.appendFileSync(path.join(site, 'style.css'), '\n/* the next release */\n');
            const next = path.join(scratch, 'next-release');
            const nextRelease = makeRelease(site, next, '0.0.0-test');
            assert.notEqual(nextRelease, oldRelease);
            // Python's server dates files to the second and answers a revalidation by the date
            // alone: a file replaced within the second it was first fetched would pass for the
            // old one. A host's real update comes later than that.
            await new Promise((resolve) => setTimeout(resolve, 1100));
            fs.rmSync(folder, { recursive: true });
            fs.cpSync(next, folder, { recursive: true });

            fresh = await open(context, url);
            assert.equal(await release(fresh), nextRelease, 'a visit after the update still shows the old release');
            const files = await fresh.eval(() => performance.getEntriesByType('resource').map((e) => e.name));
            const mixed = files.filter((name) => name.includes(`/${oldRelease}/`));
            assert.deepEqual(mixed, [], 'the new page loaded files of the old release');
            assert.ok(await fresh.waitForBox(500, 1));
            // Its worker active, with the new release cached whole.
            const worker = await waitUntil(() => fresh.eval(async (id) => {
                const registration = await navigator.serviceWorker.getRegistration();
                return !!registration?.active && !registration.installing && !registration.waiting &&
                    (await caches.keys()).includes(`warrens-${id}`);
            }, nextRelease), 15000, 100);
            const state = await fresh.eval(async () => {
                const r = await navigator.serviceWorker.getRegistration();
                return { installing: r?.installing?.state, waiting: r?.waiting?.state, active: r?.active?.state, caches: await caches.keys() };
            });
            assert.ok(worker, `the new release's worker did not take over: ${JSON.stringify(state)}`);

            // The game of the old release, open all along: its keys, and its music, whose
            // files are no longer on the host.
            await old.page.bringToFront();
            assert.equal(await release(old), oldRelease);
            await openSettings(old);
            await old.tap('s');
            await old.tap('s');
            await old.tap('h');
            assert.ok(await loud(old), `the old release's game lost its music: ${JSON.stringify(await music(old))}`);

            // Offline, the new release, whole.
            await host.stop();
            host = null;
            await fresh.page.bringToFront();
            await reload(fresh);
            assert.equal(await release(fresh), nextRelease, 'offline, the old release came back');
            assert.ok(await fresh.waitForBox(500, 1), 'the new release offline');
            assert.deepEqual([...old.errors, ...fresh.errors], []);
        } finally {
            await old?.page.close();
            await fresh?.page.close();
            await host?.stop();
        }
    });
});

describe('the local server', () => {
    test('settings made in one run of the server are there in the next, on the same port', async () => {
        const release = path.join(BUILD, 'release');
        assert.ok(fs.existsSync(path.join(release, 'index.html')), `no release at ${release}`);
        const script = fileURLToPath(new URL('../../scripts/serve-web.mjs', import.meta.url));
        const port = await freePort();
        const run = async () => {
            const child = spawn(process.execPath, [script, release, '--port', String(port)], { stdio: ['ignore', 'pipe', 'inherit'] });
            let output = '';
            child.stdout.on('data', (d) => (output += d));
            const ended = new Promise((resolve) => child.on('exit', resolve));
            assert.ok(await waitUntil(() => /Ctrl\+C/.test(output), 10000, 20), `the server did not start: ${output}`);
            return async () => {
                child.kill('SIGTERM');
                await ended;
            };
        };
        const url = `http://127.0.0.1:${port}/`;
        let stop = await run();
        let game;
        try {
            game = await open(browser.defaultBrowserContext(), url);
            assert.ok(await game.waitForBox(500, 1), 'the Chinese menu of a first run');
            await openSettings(game);
            await game.tap('h');
            assert.ok(await waitUntil(async () => (await game.storedIni()) === settingsIni(1, 0)));
            await game.page.close();
            game = null;
            await stop();
            stop = await run();
            game = await open(browser.defaultBrowserContext(), url);
            assert.ok(await game.waitForBox(1000, 1), 'the second run forgot the English setting');
        } finally {
            await game?.page.close();
            await stop();
        }
    });
});

// A site of three small modules: the page's, one it imports, and a module of plain values that
// both import.
function smallSite(into, values) {
    fs.mkdirSync(into, { recursive: true });
    fs.writeFileSync(path.join(into, 'index.html'), '<!doctype html>\n<html lang="zh-CN">\n<head>\n<title>t</title>\n' +
        '<link rel="modulepreload" href="values.js">\n<script type="module" src="page.js"></script>\n</head>\n</html>\n');
    fs.writeFileSync(path.join(into, 'values.js'), values);
    fs.writeFileSync(path.join(into, 'part.js'),
        "import { NAME } from './values.js';\n\nexport const part = `${NAME}!`;\n");
    fs.writeFileSync(path.join(into, 'page.js'),
        "import { COUNT, NAME, NEGATIVE } from './values.js';\nimport { part } from './part.js';\n\n" +
        'globalThis.bundled = [COUNT, NAME, NEGATIVE, part];\n');
}

test('the release folds a module of plain values into the modules that import it, and bundles any other', async () => {
    const cases = [
        { name: 'values alone: folded',
            values: '// made at build time\nexport const COUNT = 7;\nexport const NAME = "warrens.ini";\nexport const NEGATIVE = -1;\n',
            bundled: [7, 'warrens.ini', -1, 'warrens.ini!'], folded: true },
        { name: 'values beside code: bundled as a module, the same values',
            values: 'export const COUNT = 3 + 4;\nexport const NAME = "warrens.ini";\nexport const NEGATIVE = -1;\n',
            bundled: [7, 'warrens.ini', -1, 'warrens.ini!'], folded: false },
        { name: 'a value imported that the module of values lacks',
            values: 'export const COUNT = 7;\nexport const NEGATIVE = -1;\n', refused: /part\.js: values\.js has no constant NAME/ },
    ];
    for (const [row, { name, values, bundled, folded, refused }] of cases.entries()) {
        const site = path.join(scratch, `fold-site-${row}`);
        const out = path.join(scratch, `fold-release-${row}`);
        smallSite(site, values);
        if (refused) {
            assert.throws(() => makeRelease(site, out, '0.0.0-test'), refused, name);
            continue;
        }
        const id = makeRelease(site, out, '0.0.0-test');
        const files = fs.readdirSync(path.join(out, id));
        assert.ok(!files.includes('values.js') && !files.includes('part.js'), `${name}: ${files}`);
        assert.doesNotMatch(fs.readFileSync(path.join(out, 'sw.js'), 'utf8'), /values\.js/, name);
        assert.doesNotMatch(fs.readFileSync(path.join(out, 'index.html'), 'utf8'), /values\.js/, name);
        const game = fs.readFileSync(path.join(out, id, 'game.js'), 'utf8');
        assert.equal(game.includes('module_values_js'), !folded, name);
        delete globalThis.bundled;
        await import(pathToFileURL(path.join(out, id, 'game.js')).href);
        assert.deepEqual(globalThis.bundled, bundled, name);
    }
});
