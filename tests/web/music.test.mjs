// The browser edition's synthesiser, as the page's worker loads it (build-web/site), makes the
// same samples as the build machine's: the digest of the music's first seconds, across its
// loop, against the one the build wrote (build-web/resources/music_digest.h). The Linux and
// Windows editions' tests hold their own builds to the same digest.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import fs, { readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const build = fileURLToPath(new URL('../../build-web/', import.meta.url));

test('the worker renders the same samples as the build machine, across the loop', async () => {
    const header = readFileSync(`${build}resources/music_digest.h`, 'utf8');
    const expected = header.match(/MUSIC_DIGEST = 0x([0-9a-f]{16})u/)[1];
    const seconds = Number(header.match(/MUSIC_DIGEST_SECONDS = (\d+)/)[1]);
    // What the module looks for to know it runs in a worker.
    globalThis.importScripts = () => {};
    globalThis.self = { location: { href: `file://${build}site/music-renderer.js` } };
    const { default: createMusicRenderer } = await import(`${build}site/music-renderer.js`);
    const renderer = await createMusicRenderer({
        print() {}, printErr() {}, wasmBinary: readFileSync(`${build}site/music-renderer.wasm`),
    });
    const half = (high) => (renderer._musicDigestHalf(seconds, high) >>> 0).toString(16).padStart(8, '0');
    assert.equal(half(1) + half(0), expected);
    // And the blocks the page asks for are that performance: the first block of a start is
    // the first of the piece, not silence and not where the last start left off.
    const block = (frames) => {
        const at = renderer._musicRender(frames) >> 1;
        return Array.from(renderer.HEAP16.subarray(at, at + 2 * frames));
    };
    assert.equal(renderer._musicStart(), 1);
    const first = block(44100);
    assert.ok(first.some((sample) => sample !== 0), 'a second of silence');
    block(4096);
    renderer._musicStart();
    assert.deepEqual(block(44100), first);
});

// Waves, byte by byte: a head as RIFF lays it out, its chunks in the order given.
function chunk(name, body) {
    const bytes = Buffer.alloc(8 + body.length + (body.length & 1));
    bytes.write(name, 0, 'latin1');
    bytes.writeUInt32LE(body.length, 4);
    Buffer.from(body).copy(bytes, 8);
    return bytes;
}
function fmt({ tag = 1, channels = 2, rate = 44100, bits = 16 } = {}) {
    const body = Buffer.alloc(16);
    body.writeUInt16LE(tag, 0);
    body.writeUInt16LE(channels, 2);
    body.writeUInt32LE(rate, 4);
    body.writeUInt32LE((rate * channels * bits) / 8, 8);
    body.writeUInt16LE((channels * bits) / 8, 12);
    body.writeUInt16LE(bits, 14);
    return chunk('fmt ', body);
}
// An open "data" chunk, as a stream's: its length all ones, no samples after it.
const openData = () => Buffer.from([...Buffer.from('data', 'latin1'), 0xff, 0xff, 0xff, 0xff]);
function wave(...chunks) {
    const head = Buffer.alloc(12);
    head.write('RIFF', 0, 'latin1');
    head.writeUInt32LE(0xffffffff, 4);
    head.write('WAVE', 8, 'latin1');
    return new Uint8Array(Buffer.concat([head, ...chunks]));
}

const WAVES = [
    { name: 'the usual head', wave: wave(fmt(), openData()), format: { rate: 44100, channels: 2 } },
    { name: 'a chunk of odd length, padded, before "fmt " and another before "data"',
        wave: wave(chunk('LIST', [1, 2, 3]), fmt(), chunk('fact', [0, 0, 0, 0]), openData()),
        format: { rate: 44100, channels: 2 } },
    { name: 'another rate, one channel', wave: wave(fmt({ rate: 22050, channels: 1 }), openData()),
        format: { rate: 22050, channels: 1 } },
    { name: 'a longer "fmt " chunk', wave: wave(chunk('fmt ', [...fmt({ rate: 48000 }).subarray(8), 0, 0]), openData()),
        format: { rate: 48000, channels: 2 } },
    { name: 'nothing', wave: new Uint8Array(0), refused: /no RIFF wave/ },
    { name: 'no RIFF', wave: wave(fmt(), openData()).map((byte, i) => (i === 0 ? 0x58 : byte)), refused: /no RIFF wave/ },
    { name: 'cut short in its "fmt " chunk', wave: wave(fmt(), openData()).subarray(0, 30), refused: /"fmt " chunk is cut short/ },
    { name: 'cut short before "data"', wave: wave(fmt()), refused: /ends before its "data" chunk/ },
    { name: 'no "fmt " before "data"', wave: wave(openData(), fmt()), refused: /"data" chunk comes before its "fmt "/ },
    { name: 'a "fmt " chunk too short', wave: wave(chunk('fmt ', fmt().subarray(8, 20)), openData()), refused: /12 bytes, too short/ },
    { name: 'samples of floating point', wave: wave(fmt({ tag: 3, bits: 32 }), openData()), refused: /not PCM \(format 3\)/ },
    { name: 'samples of 8 bits', wave: wave(fmt({ bits: 8 }), openData()), refused: /of 8 bits, not 16/ },
    { name: 'no channel', wave: wave(fmt({ channels: 0 }), openData()), refused: /has 0 channels/ },
    { name: 'a rate no browser must play', wave: wave(fmt({ rate: 4000 }), openData()), refused: /rate of 4000 Hz/ },
];

// The built worker (and the module it reads waves with), beside a stand-in for the renderer
// that gives the wave's head of the row and, as its blocks, frames whose every sample says its
// frame and channel.
const stand = fs.mkdtempSync(path.join(os.tmpdir(), 'warrens-music-worker-'));
after(() => fs.rmSync(stand, { recursive: true, force: true }));
for (const name of ['music-worker.js', 'wave.js']) fs.copyFileSync(`${build}site/${name}`, path.join(stand, name));
fs.writeFileSync(path.join(stand, 'music-renderer.js'), 'export default async () => globalThis.standInRenderer();\n');

function standInRenderer(head, channels) {
    const memory = new ArrayBuffer(1 << 16);
    const HEAPU8 = new Uint8Array(memory);
    const HEAP16 = new Int16Array(memory);
    HEAPU8.set(head, 8);
    const BLOCK = 1024;
    return {
        HEAPU8, HEAP16,
        _musicWaveHead: () => 8,
        _musicWaveHeadBytes: () => head.length,
        _musicStart: () => 1,
        _musicRender(frames) {
            for (let i = 0; i < frames * channels; ++i) HEAP16[BLOCK / 2 + i] = 100 * Math.floor(i / channels) + (i % channels);
            return BLOCK;
        },
    };
}

// What the worker, loaded afresh, posts and says for the wave given: at its start, at a start
// asked for, and for a block of three frames.
async function workerWith(head, channels, row) {
    const posted = [];
    const said = [];
    globalThis.standInRenderer = () => standInRenderer(head, channels);
    globalThis.postMessage = (message) => posted.push(message);
    globalThis.onmessage = null;
    const error = console.error;
    console.error = (...words) => said.push(words.join(' '));
    try {
        await import(`${pathToFileURL(path.join(stand, 'music-worker.js')).href}?${row}`);
        await globalThis.onmessage({ data: { start: 1 } });
        await globalThis.onmessage({ data: { generation: 1, frames: 3 } });
    } finally {
        console.error = error;
    }
    return { posted, said };
}

test('the worker plays the renderer\'s blocks by their wave\'s head, or says why it cannot and stays silent', async () => {
    for (const [row, { name, wave: head, format, refused }] of WAVES.entries()) {
        const { posted, said } = await workerWith(head, format?.channels ?? 2, row);
        if (format) {
            assert.deepEqual(posted[0], { format }, name);
            assert.deepEqual(said, [], name);
            const block = posted.at(-1);
            assert.equal(block.generation, 1, name);
            assert.equal(block.channels.length, format.channels, name);
            block.channels.forEach((samples, c) =>
                assert.deepEqual(Array.from(samples, (s) => Math.round(s * 32768)), [0, 100, 200].map((f) => f + c), name));
        } else {
            assert.equal(said.length, 1, name);
            assert.match(said[0], /^warrens: the music cannot be played: /, name);
            assert.match(said[0], refused, name);
            assert.deepEqual(posted, [{ failed: true }, { failed: true }], `${name}: the start too is refused, no block made`);
        }
    }
});

test('the renderer\'s head is the wave of its blocks: 16-bit stereo at 44,100 Hz, the synthesiser\'s', async () => {
    const { readWave } = await import(`${build}site/wave.js`);
    globalThis.importScripts = () => {};
    globalThis.self = { location: { href: `file://${build}site/music-renderer.js` } };
    const { default: createMusicRenderer } = await import(`${build}site/music-renderer.js`);
    const renderer = await createMusicRenderer({
        print() {}, printErr() {}, wasmBinary: readFileSync(`${build}site/music-renderer.wasm`),
    });
    const at = renderer._musicWaveHead();
    const head = renderer.HEAPU8.slice(at, at + renderer._musicWaveHeadBytes());
    assert.deepEqual(readWave(head), { rate: 44100, channels: 2, bits: 16, data: head.length });
});

// The page's side (music.js) with stand-ins for the worker and Web Audio: what it asks for, and
// the context and buffers it makes.
async function pageWith(answer, row) {
    const made = { asks: [], contexts: [] };
    globalThis.window = {};
    Object.defineProperty(globalThis, 'navigator', { value: {}, configurable: true, writable: true });
    globalThis.Worker = class {
        constructor() {
            made.worker = this;
        }
        postMessage(message) {
            if (message.frames) made.asks.push(message);
            else made.start = message.start;
        }
        terminate() {}
    };
    globalThis.AudioContext = class {
        constructor({ sampleRate }) {
            Object.assign(this, { sampleRate, currentTime: 0, state: 'running', destination: {}, buffers: [], starts: [] });
            made.contexts.push(this);
        }
        resume() {
            return Promise.resolve();
        }
        createBuffer(channels, frames, rate) {
            const buffer = { channels, frames, rate, filled: [], copyToChannel: (samples, c) => buffer.filled.push(c) };
            this.buffers.push(buffer);
            return buffer;
        }
        createBufferSource() {
            const starts = this.starts;
            return { connect() {}, disconnect() {}, stop() {}, start: (time) => starts.push(time) };
        }
    };
    const { music } = await import(`${build}site/music.js?${row}`);
    const block = (format) => ({
        generation: made.start,
        channels: Array.from({ length: format.channels }, () => new Float32Array(made.asks[0].frames)),
    });
    music.start();
    const before = made.asks.length;
    made.worker.onmessage({ data: answer });
    if (answer.format) made.worker.onmessage({ data: block(answer.format) });
    music.activated(); // the player's first key
    if (answer.format) made.worker.onmessage({ data: block(answer.format) });
    return { ...made, before };
}

test('the page plays the worker\'s blocks at the rate and in the channels their wave has', async () => {
    const formats = [{ rate: 44100, channels: 2 }, { rate: 22050, channels: 1 }, { rate: 48000, channels: 2 }];
    for (const [row, format] of formats.entries()) {
        const name = `${format.rate} Hz, ${format.channels} channels`;
        const made = await pageWith({ format }, `rate-${row}`);
        assert.equal(made.before, 0, `${name}: blocks asked for before their format is known`);
        assert.equal(made.contexts.length, 1, name);
        const [context] = made.contexts;
        assert.equal(context.sampleRate, format.rate, name);
        const frames = made.asks[0].frames;
        for (const buffer of context.buffers) {
            assert.deepEqual([buffer.channels, buffer.frames, buffer.rate], [format.channels, frames, format.rate], name);
            assert.deepEqual(buffer.filled, [...Array(format.channels).keys()], name);
        }
        assert.equal(context.buffers.length, 2, name);
        // Each block begins on the sample where the one before ends, at the blocks' own rate.
        assert.ok(Math.abs(context.starts[1] - context.starts[0] - frames / format.rate) < 1e-9, name);
        // And about 1.2 s are kept coming ahead of what plays, counted at that rate.
        const ahead = context.starts[1] + frames / format.rate + (made.asks.length - 2) * (frames / format.rate);
        assert.ok(ahead >= 1.2 && ahead < 1.2 + frames / format.rate + 0.05, `${name}: ${ahead} s ahead`);
    }
    const refused = await pageWith({ failed: true }, 'refused');
    assert.deepEqual([refused.asks.length, refused.contexts.length], [0, 0], 'a wave the worker cannot play: silence');
});
