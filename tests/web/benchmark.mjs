#!/usr/bin/env node
// Measures the web edition's built site and its release in Debian's Chromium, headless, served on
// 127.0.0.1: page load to the first frame and to its first paint with the cache disabled, on
// loopback, from the service worker's cache, on Chromium's "Fast 3G" and on one core at half
// speed; key and tap to changed canvas pixels and to the frame that shows them; idle CPU of the
// page's renderer and of all of Chromium's processes on the menu and on a level against a blank
// page; the bytes of a first and a second visit, and before the music is asked for. Prints the
// figures beside their goals; a missed goal is a figure, not a failure.
// Usage: node tests/web/benchmark.mjs [--loads N] [--taps N] [--idle-seconds S] [--site DIR]
//                                      [--release DIR]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { serve } from '../../scripts/serve-web.mjs';
import { chromiumArgs, instrument, measureLoads, measureRelease, running } from './benchmark_loads.mjs';
import { CHROMIUM, SITE, inPage, launchChromium, settingsIni, waitUntil } from './harness.mjs';

const config = { loads: 9, taps: 40, idleSeconds: 5, site: SITE, release: path.join(path.dirname(SITE), 'release') };
for (let i = 2; i < process.argv.length; i += 2) {
    const [option, value] = [process.argv[i], process.argv[i + 1]];
    if (option === '--loads') config.loads = Math.max(1, Number(value));
    else if (option === '--taps') config.taps = Math.max(24, Number(value));
    else if (option === '--idle-seconds') config.idleSeconds = Math.max(1, Number(value));
    else if (option === '--site') config.site = path.resolve(value);
    else if (option === '--release') config.release = path.resolve(value);
    else {
        console.error(`unknown option ${option}\nusage: benchmark.mjs [--loads N] [--taps N] [--idle-seconds S] [--site DIR] [--release DIR]`);
        process.exit(2);
    }
}

let served = [];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => {
    if (!values.length) return NaN;
    const sorted = [...values].sort((a, b) => a - b);
    const mid = sorted.length >> 1;
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const worst = (values) => (values.length ? Math.max(...values) : NaN);

// The CPU time a process's threads have run, in seconds, to the nanosecond where the kernel
// keeps its scheduler statistics; null where it does not.
function threadsCpu(pid) {
    try {
        let total = 0;
        for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
            try {
                total += Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
            } catch {
                // A thread that ended meanwhile.
            }
        }
        return total / 1e9;
    } catch {
        return null;
    }
}

// What each of the browser's processes has spent, in seconds, by process id, with its type.
async function processesCpu(browserSession) {
    const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
    const spent = new Map();
    let fine = true;
    for (const p of processInfo) {
        let seconds = threadsCpu(p.id);
        if (seconds === null) {
            fine = false;
            seconds = p.cpuTime;
        }
        spent.set(p.id, { type: p.type, seconds });
    }
    return { spent, fine };
}

// The share of one core that `pid` (and, apart, every other process) spent between two counts.
function shares(before, after, pid, seconds) {
    let own = 0;
    let others = 0;
    for (const [id, now] of after.spent) {
        const used = now.seconds - (before.spent.get(id)?.seconds ?? 0);
        if (id === pid) own += used;
        else others += used;
    }
    return { renderer: (100 * own) / seconds, others: (100 * others) / seconds };
}

// Two counts of what the browser's processes have spent, `ms` milliseconds apart, and the
// seconds really between them.
async function spendingOver(browserSession, ms) {
    const before = await processesCpu(browserSession);
    const start = process.hrtime.bigint();
    await sleep(ms);
    const after = await processesCpu(browserSession);
    return { before, after, seconds: Number(process.hrtime.bigint() - start) / 1e9 };
}

// The renderer in both counts that has spent the most between them.
function busiestRenderer(before, after) {
    let pid = null;
    let most = -1;
    for (const [id, now] of after.spent) {
        const was = before.spent.get(id);
        if (now.type === 'renderer' && was && now.seconds - was.seconds > most) {
            most = now.seconds - was.seconds;
            pid = id;
        }
    }
    return pid;
}

async function main() {
    if (!fs.existsSync(path.join(config.site, 'index.html'))) {
        throw new Error(`no built site at ${config.site}: build the web edition first`);
    }
    const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'warrens-web-benchmark-'));
    // Every file the server sends, in order: also what workers fetch, which the page's own
    // network events do not show.
    served = [];
    const server = await serve(config.site, { port: 0, sent: (name, bytes) => served.push({ name, bytes }) });
    const releaseSent = [];
    const releaseServer = await serve(config.release, { port: 0, sent: (name, bytes) => releaseSent.push({ name, bytes }) });
    let browser;
    let slow;
    try {
        browser = await launchChromium(userDataDir);
        const figures = await measure(browser, server.url);
        figures.version = await browser.version();
        Object.assign(figures, await measureRelease(browser, releaseServer.url, releaseSent, config));
        await browser.close();
        browser = null;
        // One core, and the page's thread held to half its speed.
        fs.rmSync(userDataDir, { recursive: true, force: true });
        fs.mkdirSync(userDataDir);
        slow = await launchChromium(userDataDir, { executablePath: '/usr/bin/taskset', args: ['-c', '0', CHROMIUM, ...chromiumArgs(userDataDir)] });
        figures.slowCpu = await measureLoads(slow, releaseServer.url, { loads: 3, cpuRate: 2 });
        figures.slowBlank = await measureLoads(slow, releaseServer.url, { loads: 3, cpuRate: 2, blank: true });
        report(figures);
    } finally {
        await browser?.close().catch(() => {});
        await slow?.close().catch(() => {});
        await server.close();
        await releaseServer.close();
        fs.rmSync(userDataDir, { recursive: true, force: true });
    }
}

async function openPage(browser, { ini } = {}) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1600, height: 1000 });
    if (ini) {
        await page.evaluateOnNewDocument((bytes) => {
            if (!sessionStorage.getItem('seeded')) {
                sessionStorage.setItem('seeded', '1');
                localStorage.setItem('warrens.ini', bytes);
            }
        }, ini);
    }
    await page.evaluateOnNewDocument(instrument);
    const session = await page.createCDPSession();
    await session.send('Network.enable');
    await session.send('Network.setCacheDisabled', { cacheDisabled: true });
    return { context, page, session };
}

async function measure(browser, url) {
    const figures = { firstFrames: [], transfers: [], resources: [], latencies: [], missed: 0 };
    const browserSession = await browser.target().createCDPSession();
    // For comparison: what Chromium's renderer spends on a blank page of its own.
    const blank = await browser.createBrowserContext();
    const blankPage = await blank.newPage();
    await blankPage.goto('about:blank');
    // Settled: well past the browser's own start-up.
    await sleep(8000);
    {
        const { before, after, seconds } = await spendingOver(browserSession, config.idleSeconds * 1000);
        // The blank page's renderer: the one that exists in both counts and has spent the most.
        const blankShares = shares(before, after, busiestRenderer(before, after), seconds);
        figures.idleBlank = blankShares.renderer;
        figures.idleBlankAll = blankShares.renderer + blankShares.others;
    }
    await blank.close();
    // A first load warms the browser's own start-up out of the figures.
    for (let load = 0; load <= config.loads; load++) {
        const { context, page, session } = await openPage(browser, { ini: settingsIni(0, 0, 0) });
        const requests = new Map();
        session.on('Network.responseReceived', (e) => {
            requests.set(e.requestId, { url: e.response.url, encoding: e.response.headers['content-encoding'] ?? e.response.headers['Content-Encoding'] ?? '' });
        });
        session.on('Network.loadingFinished', (e) => {
            const r = requests.get(e.requestId);
            if (r) r.bytes = e.encodedDataLength;
        });
        await page.goto(url, { waitUntil: 'load' });
        await running(page);
        const firstFrame = await inPage(page, () => performance.getEntriesByName('warrens-first-frame')[0]?.startTime ?? NaN);
        // Whatever the page still fetches without a key, the music is not asked for yet.
        await sleep(1000);
        if (load > 0) {
            figures.firstFrames.push(firstFrame);
            const done = [...requests.values()].filter((r) => r.bytes !== undefined);
            figures.transfers.push(done.reduce((sum, r) => sum + r.bytes, 0));
            if (load === 1) figures.resources = done.map((r) => ({ name: new URL(r.url).pathname, bytes: r.bytes, gzip: r.encoding === 'gzip' }));
        }
        await context.close();
    }

    // What the music costs on top, once it is on and a key lets it start: what the server sends
    // for a first load with the music on beyond the files of a load with it off.
    {
        const { context, page } = await openPage(browser, { ini: settingsIni(0, 0, 1) });
        const start = served.length;
        await page.goto(url, { waitUntil: 'load' });
        await running(page);
        await page.keyboard.press('s');
        // Not by its level: the analyser that reads it would be counted in the CPU below.
        await waitUntil(() => inPage(page, () => window.warrensMusic.blocksMade() > 1), 20000, 50);
        await sleep(200);
        const without = new Set(figures.resources.map((r) => r.name));
        const extra = served.slice(start).filter((r) => !without.has(r.name));
        figures.musicBytes = extra.reduce((sum, r) => sum + r.bytes, 0);
        figures.musicNames = extra.map((r) => `${r.name} (${r.bytes})`);
        // And what rendering it as it plays costs: the page's renderer process (its worker
        // included) over twice the idle stretch, and the browser's other processes (its audio
        // service among them).
        await sleep(1000);
        const { before, after, seconds } = await spendingOver(browserSession, 2 * config.idleSeconds * 1000);
        figures.musicCpu = shares(before, after, busiestRenderer(before, after), seconds);
        figures.musicCpuSeconds = seconds;
        await context.close();
    }

    // Keys and idle, with the music off as a first run has it.
    const { context, page } = await openPage(browser, { ini: settingsIni(0, 0, 0) });
    await page.goto(url, { waitUntil: 'load' });
    await running(page);
    const boxColumn = { x: 500, y: 70, width: 21, height: 221 };
    await inPage(page, (watch) => {
        window.warrensBench.watch = watch;
        window.warrensBench.snapshot();
    }, boxColumn);
    await sleep(300);
    const beforeTaps = await processesCpu(browserSession);
    for (let tap = 0; tap < config.taps; tap++) {
        await page.keyboard.press(tap % 2 === 0 ? 's' : 'w');
        const shown = await waitUntil(() => inPage(page, () => window.warrensBench.pending === null), 2000, 5);
        if (!shown) {
            figures.missed++;
            await inPage(page, () => {
                window.warrensBench.pending = null;
                window.warrensBench.snapshot();
            });
        }
        // Taps apart, as a player's are, so none merges with the next.
        await sleep(40);
    }
    // The game's renderer is the one that worked for the taps.
    const afterTaps = await processesCpu(browserSession);
    let gamePid = null;
    let most = -1;
    for (const [id, now] of afterTaps.spent) {
        const used = now.seconds - (beforeTaps.spent.get(id)?.seconds ?? now.seconds);
        if (now.type === 'renderer' && used > most) {
            most = used;
            gamePid = id;
        }
    }
    await sleep(100);
    figures.latencies = await inPage(page, () => window.warrensBench.latencies);
    figures.keyToPaint = await inPage(page, () => window.warrensBench.toPaint);
    figures.fromHandler = await inPage(page, () => window.warrensBench.fromHandler);
    await inPage(page, () => {
        window.warrensBench.watch = null;
    });

    const idle = async () => {
        // What the last keys set going (a collection of garbage, say) settles first.
        await sleep(1500);
        const presents = await inPage(page, () => window.warrensBench.presents);
        const { before, after, seconds } = await spendingOver(browserSession, config.idleSeconds * 1000);
        figures.fineCpu = before.fine && after.fine;
        return {
            ...shares(before, after, gamePid, seconds),
            presents: (await inPage(page, () => window.warrensBench.presents)) - presents,
        };
    };
    figures.idleMenu = await idle();
    // Level 1 through the corridor: H, then D, Right, D onto its marker.
    for (const key of ['h', 'd', 'ArrowRight', 'd']) {
        await page.keyboard.press(key);
        await sleep(150);
    }
    // The exit marker of level 1 at cell (1, 5), red at its corner, tells its board from the corridor's.
    figures.onLevel = await inPage(page, () => {
        const d = document.getElementById('screen').getContext('2d').getImageData(5 * 26 + 1, 26 + 1, 1, 1).data;
        return d[0] === 226 && d[1] === 31 && d[2] === 31;
    });
    figures.idleLevel = await idle();
    await context.close();

    return figures;
}

function number(value, decimals) {
    return Number.isFinite(value) ? value.toFixed(decimals) : '-';
}

// A figure beside its goal (none: null) and whether it meets it at the figure's precision.
function row(label, value, decimals, goal) {
    const shown = number(value, decimals);
    const verdict = goal === null || !Number.isFinite(value) ? '' : Number(shown) <= goal ? 'met' : 'MISSED';
    const goalText = goal === null ? '' : `<= ${goal.toFixed(goal < 1 ? 2 : 0)}`;
    console.log(`${label.padEnd(44)} ${shown.padStart(10)}   ${goalText.padEnd(9)} ${verdict}`);
}

function report(f) {
    console.log(`Web edition in headless Chromium (${CHROMIUM}, ${f.version}, --disable-gpu), served on 127.0.0.1 with gzip.`);
    console.log(`First frame: navigation start -> performance.mark("warrens-first-frame"), cache disabled, median of ${f.firstFrames.length} loads.`);
    console.log('Key to pixels: the key event\'s time stamp in the page -> the first drawing onto the canvas after which');
    console.log(`its pixels in the box's column differ, ${f.latencies.length} taps of S and W on the menu. The time stamp is`);
    console.log('taken where Chromium receives the key; the page\'s share starts when the page\'s first key listener runs.');
    console.log('Chromium rounds the page\'s clock to 0.1 ms.');
    console.log(`Idle CPU: CPU time of the game page's renderer process over ${config.idleSeconds} s, % of one core,`);
    console.log(f.fineCpu ? 'summed over its threads from the kernel\'s scheduler statistics (to the nanosecond).'
        : `as Chromium counts it (clock ticks: resolution ${number(100 / 100 / config.idleSeconds, 2)} %).`);
    console.log('Transfer: bytes on the wire (gzip, headers included) of every request until 1 s after the first frame, no key pressed.\n');
    console.log(`${''.padEnd(44)} ${'web'.padStart(10)}   goal`);
    row('first frame after load, median (ms)', median(f.firstFrames), 1, 80);
    row('first frame after load, worst (ms)', worst(f.firstFrames), 1, null);
    row('key to changed pixels, median (ms)', median(f.latencies), 2, 1);
    row('key to changed pixels, worst (ms)', worst(f.latencies), 2, 17);
    row('  the page\'s share, median (ms)', median(f.fromHandler), 2, null);
    row('  the page\'s share, worst (ms)', worst(f.fromHandler), 2, null);
    row('key to its frame painted, median (ms)', median(f.keyToPaint), 2, null);
    row('tap on an on-screen key to pixels, median (ms)', median(f.taps.latencies), 2, null);
    row('tap on an on-screen key to its frame, median (ms)', median(f.taps.toPaint), 2, null);
    row('tap on an on-screen key to its frame, worst (ms)', worst(f.taps.toPaint), 2, null);
    row('idle CPU on the menu (%)', f.idleMenu.renderer, 2, 0);
    row('idle CPU on a level (%)', f.idleLevel.renderer, 2, 0);
    row('idle CPU of a blank page, for comparison (%)', f.idleBlank, 2, null);
    row('idle CPU, all processes, menu (%)', f.idleMenu.renderer + f.idleMenu.others, 2, null);
    row('idle CPU, all processes, level (%)', f.idleLevel.renderer + f.idleLevel.others, 2, null);
    row('idle CPU, all processes, blank page (%)', f.idleBlankAll, 2, null);
    row('transferred before the music (KB)', median(f.transfers) / 1024, 1, 200);
    row('transferred for the music, when on (KB)', f.musicBytes / 1024, 1, null);
    row('CPU while the music plays, the page (%)', f.musicCpu.renderer, 2, 2);
    row('  and the browser\'s other processes (%)', f.musicCpu.others, 2, null);
    console.log('\nThe release (build-web/release), its first frame to its first paint: the first drawing onto the');
    console.log('canvas, then the task after the next animation frame\'s rendering. Cache disabled; a blank page\'s');
    console.log('first paint for comparison. Bodies sent by the server for a first and a second visit.');
    row('first paint, loopback, median (ms)', median(f.releaseLoopback.paints), 1, 60);
    row('  its first frame\'s canvas call (ms)', median(f.releaseLoopback.marks), 1, null);
    row('  a blank page (ms)', median(f.loopbackBlank.paints), 1, null);
    row('first paint from the worker\'s cache (ms)', median(f.releaseWorker.paints), 1, 60);
    row('first paint on "Fast 3G", median of 3 (ms)', median(f.fast3g.paints), 0, 1300);
    row('  a blank page on "Fast 3G" (ms)', median(f.fast3gBlank.paints), 0, null);
    row('first paint, one core at half speed (ms)', median(f.slowCpu.paints), 0, null);
    row('  a blank page there (ms)', median(f.slowBlank.paints), 0, null);
    row('first visit, worker\'s caching included (KB)', f.firstVisit / 1024, 1, null);
    row('second visit (KB)', f.secondVisit / 1024, 1, null);
    console.log(`Second visit: ${f.secondVisitNames.join(', ') || 'nothing'}.`);
    console.log('');
    console.log(`For the music, bodies on the wire: ${f.musicNames.join(', ') || 'nothing'}.`);
    console.log(`${f.latencies.length} taps changed the picture, ${f.missed} did not.`);
    if (!f.onLevel) console.log('The level was not reached: the second idle figure is not a level\'s.');
    console.log(`While idle: ${f.idleMenu.presents} drawings onto the canvas on the menu, ${f.idleLevel.presents} on the level; ` +
        `the browser's other processes (a spare renderer it starts included) ${number(f.idleMenu.others, 2)} % and ${number(f.idleLevel.others, 2)} %.`);
    console.log('Transferred, by resource (bytes on the wire):');
    for (const r of f.resources) console.log(`  ${r.name.padEnd(30)} ${String(r.bytes).padStart(9)}${r.gzip ? '  gzip' : ''}`);
}

main().catch((error) => {
    console.error(error.stack ?? String(error));
    process.exit(1);
});
