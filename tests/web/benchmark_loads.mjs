// The web benchmark's loads of the page and its release (tests/web/benchmark.mjs): the page
// instrumented before its own script, first frames and first paints under given network and
// processor conditions, the bytes of two visits, and taps on the on-screen keys.
import { inPage, waitUntil } from './harness.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Put into the page before its own script: the time of each key as the page got it, and the
// moment after a key at which the canvas's pixels in the watched area first differ, checked
// each time the page puts pixels on the canvas.
export function instrument() {
    const bench = {
        watch: null, before: null, pending: null, heardAt: 0, latencies: [], fromHandler: [], toPaint: [], presents: 0,
        firstPresent: NaN, firstPaint: NaN,
    };
    window.warrensBench = bench;
    // The moment after the frame that holds what was just drawn has been painted: the next
    // animation frame's rendering done, seen from the task that follows it.
    const afterPaint = (done) => requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => done(performance.now());
        channel.port2.postMessage(0);
    });
    const read = (ctx) => {
        const w = bench.watch;
        return ctx.getImageData(w.x, w.y, w.width, w.height).data;
    };
    bench.snapshot = () => {
        const canvas = document.getElementById('screen');
        bench.before = read(canvas.getContext('2d'));
    };
    const differs = (a, b) => {
        if (!a || a.length !== b.length) return true;
        for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return true;
        return false;
    };
    const proto = CanvasRenderingContext2D.prototype;
    for (const name of ['putImageData', 'drawImage']) {
        const original = proto[name];
        proto[name] = function (...args) {
            const result = original.apply(this, args);
            const at = performance.now();
            bench.presents++;
            if (this.canvas.id === 'screen' && Number.isNaN(bench.firstPresent)) {
                bench.firstPresent = at;
                afterPaint((t) => (bench.firstPaint = t));
            }
            if (bench.pending !== null && bench.watch && this.canvas.id === 'screen') {
                const now = read(this);
                if (differs(bench.before, now)) {
                    const from = bench.pending;
                    bench.latencies.push(at - from);
                    bench.fromHandler.push(at - bench.heardAt);
                    afterPaint((t) => bench.toPaint.push(t - from));
                    bench.pending = null;
                    bench.before = now;
                }
            }
            return result;
        };
    }
    // Heard first: this listener is added before the page's own.
    for (const type of ['keydown', 'pointerdown']) {
        window.addEventListener(type, (event) => {
            if (!bench.watch) return;
            bench.pending = event.timeStamp;
            bench.heardAt = performance.now();
        }, true);
    }
}

export const running = async (page) => {
    if (!(await waitUntil(async () => (await inPage(page, () => document.documentElement.dataset.warrens).catch(() => null)) === 'running', 30000, 10))) {
        throw new Error('the game did not start');
    }
};

// The arguments launchChromium gives Chromium, for a launch through another program.
export function chromiumArgs(userDataDir) {
    const args = [
        '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--disable-quic', `--user-data-dir=${userDataDir}`,
    ];
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    return [...args, '--remote-debugging-pipe', 'about:blank'];
}

// Chromium's own presets of its network panel.
const FAST_3G = { offline: false, latency: 562.5, downloadThroughput: (1.44 * 1000 * 1000 / 8) * 0.9, uploadThroughput: (675 * 1000 / 8) * 0.9 };

// Loads of the page, each in a fresh context with the cache off (or, with `worker`, one context
// whose service worker has cached the release): navigation start to the first frame's canvas
// call and to its first paint. `blank`: a page with nothing but a paint, for comparison.
export async function measureLoads(browser, url, { loads, network, cpuRate, worker = false, blank = false }) {
    const marks = [];
    const paints = [];
    let shared = null;
    if (worker) {
        shared = await browser.createBrowserContext();
        const page = await shared.newPage();
        await page.goto(url, { waitUntil: 'load' });
        await running(page);
        await waitUntil(() => inPage(page, () => !!navigator.serviceWorker?.controller), 15000, 50);
        await page.close();
    }
    for (let load = 0; load <= loads; load++) {
        const context = shared ?? await browser.createBrowserContext();
        const page = await context.newPage();
        await page.setViewport({ width: 1600, height: 1000 });
        await page.evaluateOnNewDocument(instrument);
        const session = await page.createCDPSession();
        await session.send('Network.enable');
        await session.send('Network.setCacheDisabled', { cacheDisabled: true });
        if (network) await session.send('Network.emulateNetworkConditions', network);
        if (cpuRate) await session.send('Emulation.setCPUThrottlingRate', { rate: cpuRate });
        if (blank) {
            await page.goto(`${url}blank-for-benchmark`, { waitUntil: 'load' }).catch(() => {});
            await page.setContent('<!doctype html><title>blank</title><p>.</p>');
            const paint = await inPage(page, () => new Promise((resolve) => {
                const found = () => performance.getEntriesByName('first-paint')[0]?.startTime;
                if (found()) resolve(found());
                else new PerformanceObserver(() => resolve(found())).observe({ type: 'paint', buffered: true });
            }));
            if (load > 0) paints.push(paint);
        } else {
            await page.goto(url, { waitUntil: 'load', timeout: 120000 });
            await running(page);
            await waitUntil(() => inPage(page, () => !Number.isNaN(window.warrensBench.firstPaint)), 10000, 10);
            const { mark, paint } = await inPage(page, () => ({
                mark: performance.getEntriesByName('warrens-first-frame')[0]?.startTime ?? NaN,
                paint: window.warrensBench.firstPaint,
            }));
            if (load > 0) {
                marks.push(mark);
                paints.push(paint);
            }
        }
        await page.close();
        if (!shared) await context.close();
    }
    await shared?.close();
    return { marks, paints };
}

// The release: first frames, the bytes of two visits, taps on the on-screen keys.
export async function measureRelease(browser, url, sent, config) {
    const figures = {};
    figures.releaseLoopback = await measureLoads(browser, url, { loads: config.loads });
    figures.releaseWorker = await measureLoads(browser, url, { loads: config.loads, worker: true });
    figures.fast3g = await measureLoads(browser, url, { loads: 3, network: FAST_3G });
    figures.fast3gBlank = await measureLoads(browser, url, { loads: 3, network: FAST_3G, blank: true });
    figures.loopbackBlank = await measureLoads(browser, url, { loads: config.loads, blank: true });

    // A first visit, the service worker's caching of the release included, then a second.
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1600, height: 1000 });
    let from = sent.length;
    await page.goto(url, { waitUntil: 'load' });
    await running(page);
    await waitUntil(() => inPage(page, () => !!navigator.serviceWorker?.controller), 15000, 50);
    await sleep(1000);
    const bytes = (list) => list.reduce((sum, r) => sum + r.bytes, 0);
    figures.firstVisit = bytes(sent.slice(from));
    from = sent.length;
    await page.reload({ waitUntil: 'load' });
    await running(page);
    await sleep(1000);
    figures.secondVisit = bytes(sent.slice(from));
    figures.secondVisitNames = sent.slice(from).map((r) => `${r.name} (${r.bytes})`);
    await context.close();

    // Taps on the on-screen keys of a tablet, Down and Up in turn.
    const touch = await browser.createBrowserContext();
    const tablet = await touch.newPage();
    await tablet.setViewport({ width: 1280, height: 800, hasTouch: true, isMobile: true });
    await tablet.evaluateOnNewDocument(instrument);
    await tablet.goto(url, { waitUntil: 'load' });
    await running(tablet);
    const centres = await inPage(tablet, () => Object.fromEntries(['ArrowDown', 'ArrowUp'].map((key) => {
        const r = document.querySelector(`#touch-keys [data-key="${key}"]`).getBoundingClientRect();
        return [key, { x: r.left + r.width / 2, y: r.top + r.height / 2 }];
    })));
    const size = await inPage(tablet, () => document.getElementById('screen').width / 1400);
    await inPage(tablet, (watch) => {
        window.warrensBench.watch = watch;
        window.warrensBench.snapshot();
    }, { x: Math.floor(490 * size), y: Math.floor(60 * size), width: Math.ceil(40 * size), height: Math.ceil(240 * size) });
    const session = await tablet.createCDPSession();
    for (let tap = 0; tap < config.taps; tap++) {
        const at = centres[tap % 2 === 0 ? 'ArrowDown' : 'ArrowUp'];
        await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: at.x, y: at.y }] });
        await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        await waitUntil(() => inPage(tablet, () => window.warrensBench.pending === null), 2000, 5);
        await sleep(40);
    }
    await sleep(100);
    figures.taps = await inPage(tablet, () => ({ latencies: window.warrensBench.latencies, toPaint: window.warrensBench.toPaint }));
    await touch.close();
    return figures;
}

