// The site's static server: what it serves, with which types, gzip'd when asked and compressed
// once, revalidated with 304s, that nothing outside its folder can be reached, by dots, escaped
// dots or links, that no request of any shape ends it, and what its command says.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, test } from 'node:test';

import { serve, targetPath } from '../../scripts/serve-web.mjs';

let root;
let site;
let server;
before(async () => {
    root = fs.mkdtempSync(path.join(os.tmpdir(), 'warrens-serve-test-'));
    site = path.join(root, 'site');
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

test('each file is compressed once while it stays the same, and again once it changes', async () => {
    const real = zlib.gzipSync;
    let calls = 0;
    zlib.gzipSync = (...args) => {
        calls++;
        return real(...args);
    };
    try {
        const file = path.join(site, 'once.js');
        fs.writeFileSync(file, 'export const once = 1;\n'.repeat(40));
        const first = await Promise.all(Array.from({ length: 20 }, () => get('/once.js', { 'accept-encoding': 'gzip' })));
        assert.equal(calls, 1, 'twenty requests of one file');
        fs.writeFileSync(file, 'export const twice = 2;\n'.repeat(40));
        fs.utimesSync(file, new Date(), new Date(Date.now() + 5000));
        const changed = await get('/once.js', { 'accept-encoding': 'gzip' });
        assert.equal(calls, 2, 'the changed file');
        assert.match(zlib.gunzipSync(changed.body).toString(), /twice/);
        assert.notEqual(changed.headers.etag, first[0].headers.etag);
    } finally {
        zlib.gzipSync = real;
    }
});

test('a browser\'s copy that is current gets a 304 without a body, one that is not the file', async () => {
    const plain = await get('/page.js');
    const packed = await get('/page.js', { 'accept-encoding': 'gzip' });
    assert.ok(plain.headers.etag && plain.headers['last-modified']);
    assert.notEqual(plain.headers.etag, packed.headers.etag, 'the gzip\'d bytes have a tag of their own');
    const cases = [
        [{ 'if-none-match': plain.headers.etag }, 304],
        [{ 'if-none-match': `W/${plain.headers.etag}` }, 304],
        [{ 'if-none-match': `"other", ${plain.headers.etag}` }, 304],
        [{ 'if-none-match': packed.headers.etag, 'accept-encoding': 'gzip' }, 304],
        [{ 'if-none-match': packed.headers.etag }, 200],
        [{ 'if-none-match': '"other"' }, 200],
        [{ 'if-modified-since': plain.headers['last-modified'] }, 304],
        [{ 'if-modified-since': new Date(Date.parse(plain.headers['last-modified']) - 1000).toUTCString() }, 200],
        [{ 'if-modified-since': 'not a date' }, 200],
        // The tag counts before the date.
        [{ 'if-none-match': '"other"', 'if-modified-since': plain.headers['last-modified'] }, 200],
    ];
    for (const [headers, status] of cases) {
        const response = await get('/page.js', headers);
        assert.equal(response.status, status, JSON.stringify(headers));
        if (status === 304) assert.equal(response.body.length, 0, JSON.stringify(headers));
        else assert.ok(response.body.length > 0, JSON.stringify(headers));
    }
});

test('request targets are read as paths without taking them for URLs', () => {
    const cases = [
        ['/', '/'], ['/a/b?x=1', '/a/b'], ['/a#b', '/a'], ['//[', '//['], ['//%', '//%'],
        ['http://host/a?b', '/a'], ['HTTP://host', '/'], ['http://[', '/'], ['*', null], ['a/b', null], ['', null],
    ];
    for (const [target, want] of cases) assert.equal(targetPath(target), want, target);
});

// The bytes as written, on a connection of their own: the status line of the answer, or
// "closed" when the server closed it without one.
function raw(bytes, timeout = 3000) {
    const { port } = new URL(server.url);
    return new Promise((resolve) => {
        const socket = net.connect(port, '127.0.0.1');
        let answer = '';
        const done = (what) => {
            clearTimeout(timer);
            socket.destroy();
            resolve(what);
        };
        const timer = setTimeout(() => done(answer ? answer.split('\r\n')[0] : 'silent'), timeout);
        socket.on('connect', () => socket.write(bytes));
        socket.on('data', (d) => {
            answer += d.toString('latin1');
            if (answer.includes('\r\n')) done(answer.split('\r\n')[0]);
        });
        socket.on('error', () => done(answer ? answer.split('\r\n')[0] : 'closed'));
        socket.on('close', () => done(answer ? answer.split('\r\n')[0] : 'closed'));
    });
}

async function answersNormally() {
    const response = await get('/index.html');
    assert.equal(response.status, 200, 'the server no longer answers');
}

test('no request, however malformed, ends the server: each gets an answer or a closed connection', async () => {
    const cases = [
        ['GET //[ HTTP/1.1\r\nHost: a\r\n\r\n', /^HTTP\/1\.1 404/],
        ['GET //% HTTP/1.1\r\nHost: a\r\n\r\n', /^HTTP\/1\.1 404/],
        ['GET http://[ HTTP/1.1\r\nHost: a\r\n\r\n', /^HTTP\/1\.1 200/],
        ['GET http://[::1 HTTP/1.1\r\nHost: a\r\n\r\n', /^HTTP\/1\.1 200/],
        ['GET * HTTP/1.1\r\nHost: a\r\n\r\n', /^HTTP\/1\.1 400/],
        ['GET index.html HTTP/1.1\r\nHost: a\r\n\r\n', /^HTTP\/1\.1 400/],
        ['GET /%E0%A4%A HTTP/1.1\r\nHost: a\r\n\r\n', /^HTTP\/1\.1 404/],
        ['GET /%c0%ae%c0%ae/secret.txt HTTP/1.1\r\nHost: a\r\n\r\n', /^HTTP\/1\.1 404/],
        ['GET /index.html?%zz HTTP/1.1\r\nHost: a\r\n\r\n', /^HTTP\/1\.1 200/],
        ['DELETE /index.html HTTP/1.1\r\nHost: a\r\n\r\n', /^HTTP\/1\.1 405/],
        ['BREW /index.html HTTP/1.1\r\nHost: a\r\n\r\n', /^HTTP\/1\.1 400|^closed$/],
        ['OPTIONS * HTTP/1.1\r\nHost: a\r\n\r\n', /^HTTP\/1\.1 405/],
        ['GET / HTTP/9.9\r\n\r\n', /^HTTP\/1\.1 (200|400|505)|^closed$/],
        ['GET /\r\n\r\n', /^HTTP\/1\.1 (200|400)|^closed$/],
        // Blank lines before a request are allowed: it waits for the request.
        ['\r\n\r\n', /^silent$/],
        ['GET / HTTP/1.1\r\nHost a\r\n\r\n', /^HTTP\/1\.1 400/],
        ['GET / HTTP/1.1\r\nHost: a\r\nContent-Length: -1\r\n\r\n', /^HTTP\/1\.1 400/],
        ['GET / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n', /^HTTP\/1\.1 (200|400)|^closed$/],
        ['GET / HTTP/1.1\r\nHost: a\r\nIf-None-Match: \0\r\n\r\n', /^HTTP\/1\.1 400|^closed$/],
        ['GET / HTTP/1.1\r\nHost: a\r\nIf-Modified-Since: \xff\xfe\r\n\r\n', /^HTTP\/1\.1 200/],
        ['GET / HTTP/1.1\r\nHost: a\r\nAccept-Encoding: ' + 'gzip,'.repeat(20000) + '\r\n\r\n', /^HTTP\/1\.1 431/],
        ['GET /' + 'a'.repeat(70000) + ' HTTP/1.1\r\nHost: a\r\n\r\n', /^HTTP\/1\.1 (414|431|400)|^closed$/],
        ['GET / HTTP/1.1\r\n' + 'X: y\r\n'.repeat(3000) + '\r\n', /^HTTP\/1\.1 (400|431)|^closed$/],
        ['GET /\0 HTTP/1.1\r\nHost: a\r\n\r\n', /^HTTP\/1\.1 400|^closed$/],
        ['GET /index.html HTTP/1.1\r\nHost: a\r\n', /^silent$|^HTTP\/1\.1 200|^closed$/],
        ['\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03', /^HTTP\/1\.1 400|^closed$/],
    ];
    for (const [bytes, want] of cases) {
        const status = await raw(Buffer.from(bytes, 'latin1'), 1500);
        assert.match(status, want, JSON.stringify(bytes.slice(0, 60)));
        await answersNormally();
    }
});

test('a fuzz of random requests leaves the server up and answering', async () => {
    // A repeatable stream of bytes: the same cases on every run.
    let seed = 20270101;
    const random = (n) => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return seed % n;
    };
    const pieces = ['GET', 'HEAD', 'POST', ' ', '/', '//', '[', ']', '%', '%2e', '..', '?', '#', '\\', ' HTTP/1.1',
        '\r\n', 'Host: a', ': ', 'If-None-Match: ', 'If-Modified-Since: ', 'Accept-Encoding: gzip', '\0', '\xff', 'http://'];
    const requests = [];
    for (let i = 0; i < 300; i++) {
        let text = '';
        const parts = 2 + random(14);
        for (let p = 0; p < parts; p++) {
            text += random(4) === 0 ? String.fromCharCode(random(256)) : pieces[random(pieces.length)];
        }
        requests.push(text + (random(2) ? '\r\n\r\n' : ''));
    }
    for (let i = 0; i < requests.length; i += 30) {
        await Promise.all(requests.slice(i, i + 30).map((r) => raw(Buffer.from(r, 'latin1'), 500)));
        await answersNormally();
    }
});

// The command as a player runs it; its output once it says where it serves, or once it ends.
function command(args) {
    const script = path.join(import.meta.dirname ?? path.dirname(new URL(import.meta.url).pathname), '..', '..', 'scripts', 'serve-web.mjs');
    const child = spawn(process.execPath, [script, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (d) => (output += d));
    child.stderr.on('data', (d) => (output += d));
    const ended = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
    return {
        child,
        ended,
        output: () => output,
        served: () => new Promise((resolve, reject) => {
            const timer = setInterval(() => {
                if (/Ctrl\+C/.test(output)) {
                    clearInterval(timer);
                    resolve(output);
                }
            }, 20);
            ended.then((code) => {
                clearInterval(timer);
                reject(new Error(`ended with ${code}: ${output}`));
            });
        }),
    };
}

test('a port in use is said so, with the way out, and nothing served', async () => {
    const { port } = new URL(server.url);
    const run = command([site, '--port', port]);
    assert.equal(await run.ended, 1);
    assert.match(run.output(), new RegExp(`port ${port} is already in use`));
    assert.match(run.output(), /PORT=\d+ \.\/play\.sh --web/);
});

test('the command serves on its port with the address to open; --lan adds a warning and the network addresses', async () => {
    for (const [args, lan] of [[[], false], [['--lan'], true]]) {
        const probe = await serve(site, { port: 0 });
        const { port } = new URL(probe.url);
        await probe.close();
        const run = command([site, '--port', port, ...args]);
        try {
            const output = await run.served();
            assert.match(output, new RegExp(`served at http://127\\.0\\.0\\.1:${port}/`));
            assert.match(output, /Settings are kept for that address/);
            assert.equal(/Warning: served to the local network/.test(output), lan, output);
            assert.equal(/not a secure context/.test(output), lan, output);
            const response = await new Promise((resolve, reject) => {
                http.get({ host: '127.0.0.1', port, path: '/' }, resolve).on('error', reject);
            });
            assert.equal(response.statusCode, 200);
            response.resume();
        } finally {
            run.child.kill('SIGTERM');
            await run.ended;
        }
    }
});
