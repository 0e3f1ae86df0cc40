// The site's static server: what it serves, with which types, gzip'd when asked, and that
// nothing outside its folder can be reached, by dots, escaped dots or links.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, test } from 'node:test';

import { serve } from '../../scripts/serve-web.mjs';

let root;
let server;
before(async () => {
    root = fs.mkdtempSync(path.join(os.tmpdir(), 'warrens-serve-test-'));
    const site = path.join(root, 'site');
    fs.mkdirSync(path.join(site, 'sub'), { recursive: true });
    fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>Warrens</title>');
    fs.writeFileSync(path.join(site, 'warrens.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
    fs.writeFileSync(path.join(site, 'page.js'), 'export const page = 1;\n'.repeat(50));
    fs.writeFileSync(path.join(site, 'style.css'), 'body { margin: 0; }\n');
    fs.writeFileSync(path.join(site, 'kai.woff2'), Buffer.from('wOF2\0\0\0\0'));
    fs.writeFileSync(path.join(site, 'kai-licence.txt'), 'licence\n');
    fs.writeFileSync(path.join(site, 'sub', 'inner.txt'), 'inner\n');
    fs.writeFileSync(path.join(root, 'secret.txt'), 'secret\n');
    fs.symlinkSync(path.join(root, 'secret.txt'), path.join(site, 'link-out.txt'));
    fs.symlinkSync(root, path.join(site, 'dir-out'));
    fs.symlinkSync('sub/inner.txt', path.join(site, 'link-in.txt'));
    server = await serve(site, { port: 0 });
});
after(async () => {
    await server?.close();
    if (root) fs.rmSync(root, { recursive: true, force: true });
});

// A raw GET, the path sent exactly as written (no client-side clean-up of dots).
function get(rawPath, headers = {}) {
    const { port } = new URL(server.url);
    return new Promise((resolve, reject) => {
        const request = http.request({ host: '127.0.0.1', port, path: rawPath, headers }, (response) => {
            const chunks = [];
            response.on('data', (c) => chunks.push(c));
            response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
        });
        request.on('error', reject);
        request.end();
    });
}

test('serves on 127.0.0.1 the site\'s files with their types', async () => {
    assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
    const cases = [
        ['/', 'text/html; charset=utf-8', '<!doctype html>'],
        ['/index.html', 'text/html; charset=utf-8', '<!doctype html>'],
        ['/warrens.wasm', 'application/wasm', '\0asm'],
        ['/page.js', 'text/javascript; charset=utf-8', 'export'],
        ['/style.css', 'text/css; charset=utf-8', 'body'],
        ['/kai.woff2', 'font/woff2', 'wOF2'],
        ['/kai-licence.txt', 'text/plain; charset=utf-8', 'licence'],
        ['/sub/inner.txt', 'text/plain; charset=utf-8', 'inner'],
        ['/link-in.txt', 'text/plain; charset=utf-8', 'inner'],
        ['/page.js?v=2', 'text/javascript; charset=utf-8', 'export'],
    ];
    for (const [name, type, start] of cases) {
        const response = await get(name);
        assert.equal(response.status, 200, name);
        assert.equal(response.headers['content-type'], type, name);
        assert.ok(response.body.toString('latin1').startsWith(start), `${name}: ${response.body.toString('latin1', 0, 20)}`);
    }
});

test('nothing outside the folder is served, however the path is written', async () => {
    const paths = [
        '/../secret.txt', '/sub/../../secret.txt', '/%2e%2e/secret.txt', '/sub/%2e%2e/%2e%2e/secret.txt',
        '/sub/..%2f..%2fsecret.txt', '/..%5csecret.txt', '/link-out.txt', '/dir-out/secret.txt',
        '/missing.txt', '/sub', '/%00', '/%zz',
    ];
    for (const name of paths) {
        const response = await get(name);
        assert.equal(response.status, 404, name);
        assert.ok(!response.body.toString().includes('secret'), name);
    }
});

test('text, scripts and wasm go gzip\'d to a browser that asks, the same bytes unpacked', async () => {
    for (const name of ['/page.js', '/warrens.wasm', '/index.html']) {
        const plain = await get(name);
        const packed = await get(name, { 'accept-encoding': 'gzip, deflate, br' });
        assert.equal(plain.headers['content-encoding'], undefined, name);
        assert.equal(packed.headers['content-encoding'], 'gzip', name);
        assert.equal(Number(packed.headers['content-length']), packed.body.length, name);
        assert.deepEqual(zlib.gunzipSync(packed.body), plain.body, name);
    }
    const font = await get('/kai.woff2', { 'accept-encoding': 'gzip' });
    assert.equal(font.headers['content-encoding'], undefined, 'WOFF2 is compressed already');
});
