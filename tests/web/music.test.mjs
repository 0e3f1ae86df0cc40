// The browser edition's synthesiser, as the page's worker loads it (build-web/site), makes the
// same samples as the build machine's: the digest of the music's first seconds, across its
// loop, against the one the build wrote (build-web/resources/music_digest.h). The Linux and
// Windows editions' tests hold their own builds to the same digest.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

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
