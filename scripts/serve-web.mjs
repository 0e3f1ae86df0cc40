#!/usr/bin/env node
// Serves a folder (the web edition's site) for playing locally and for the tests, on 127.0.0.1
// and, when asked, on the local network too.
// Usage: node scripts/serve-web.mjs [FOLDER] [--port N] [--lan]
// Only files inside the folder are served: the path is resolved, symlinks included, and anything
// outside the folder's real path is refused. Text, script and wasm are sent gzip'd when the
// browser asks for it, so that what the browser counts as transferred is what a host would send;
// each file is compressed once for as long as it stays unchanged. A request that makes no sense
// gets a 400 or a closed connection, never the server's end.
import crypto from 'node:crypto';
import http from 'node:http';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

// Settings belong to the page's address, port included: the same port every run keeps them.
export const DEFAULT_PORT = 8143;

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.woff2': 'font/woff2',
    '.ttf': 'font/ttf',
    '.txt': 'text/plain; charset=utf-8',
    '.md': 'text/plain; charset=utf-8',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.ico': 'image/x-icon',
    '.zip': 'application/zip',
};
// Already compressed formats gain nothing from gzip.
const compressible = new Set(['.html', '.js', '.mjs', '.css', '.wasm', '.txt', '.md', '.json',
    '.webmanifest', '.svg', '.ttf']);

function inside(root, file) {
    const relative = path.relative(root, file);
    return relative === '' || (!relative.startsWith('..') && !path.isAbsolute(relative));
}

// The path of a request target: origin form (/a/b?q) or absolute form (http://host/a/b), else
// null. Parsed by hand: a target such as "//[" is no URL at all.
export function targetPath(target) {
    let rest = target;
    const absolute = /^https?:\/\/[^/?#]*/i.exec(rest);
    if (absolute) rest = rest.slice(absolute[0].length) || '/';
    if (!rest.startsWith('/')) return null;
    return rest.split(/[?#]/, 1)[0];
}

async function resolveFile(root, urlPath) {
    let decoded;
    try {
        decoded = decodeURIComponent(urlPath);
    } catch {
        return null;
    }
    if (decoded.includes('\0') || decoded.split(/[\\/]/).includes('..')) return null;
    let file = path.resolve(root, '.' + path.posix.normalize('/' + decoded));
    if (!inside(root, file)) return null;
    try {
        file = await fs.realpath(file);
        if (!inside(root, file)) return null;
        let stat = await fs.stat(file);
        if (stat.isDirectory()) {
            file = await fs.realpath(path.join(file, 'index.html'));
            if (!inside(root, file)) return null;
            stat = await fs.stat(file);
        }
        return stat.isFile() ? { file, stat } : null;
    } catch {
        return null;
    }
}

// What a file is sent as, made once per version of the file: its bytes, gzip'd bytes where they
// help, and the tag a browser revalidates with.
function makeEntries() {
    // Promises, so that requests arriving together for a new version share one compression.
    const entries = new Map();
    const make = async (file, version) => {
        const body = await fs.readFile(file);
        const extension = path.extname(file).toLowerCase();
        const hash = crypto.createHash('sha256').update(body).digest('base64url').slice(0, 22);
        const modifiedSeconds = Math.floor(Number(version.split(':')[1]) / 1000);
        return {
            body,
            extension,
            tag: `"${hash}"`,
            modified: new Date(modifiedSeconds * 1000).toUTCString(),
            modifiedSeconds,
            gzip: compressible.has(extension) ? zlib.gzipSync(body, { level: 9 }) : null,
        };
    };
    return (file, stat) => {
        const version = `${stat.size}:${stat.mtimeMs}:${stat.ino}`;
        const known = entries.get(file);
        if (known?.version === version) return known.entry;
        const entry = make(file, version);
        entries.set(file, { version, entry });
        entry.catch(() => entries.delete(file));
        return entry;
    };
}

// The browser's copy is current: its tag matches, or, without a tag, it is not older.
function fresh(request, entry, tag) {
    const match = request.headers['if-none-match'];
    if (match !== undefined) {
        return match.split(',').some((t) => t.trim().replace(/^W\//, '') === tag || t.trim() === '*');
    }
    const since = Date.parse(request.headers['if-modified-since'] ?? '');
    return Number.isFinite(since) && entry.modifiedSeconds * 1000 <= since;
}

function notFound(response) {
    response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('Not found\n');
}

// Returns a promise of { url, port, host, close() } once the server listens; port 0 picks a free
// port. `lan` listens on every address of the machine instead of 127.0.0.1 alone. `sent`, when
// given, is told the path and the body's bytes on the wire of every file served.
export async function serve(folder, { port = 0, lan = false, sent } = {}) {
    const root = await fs.realpath(path.resolve(folder));
    const entryOf = makeEntries();
    const answer = async (request, response) => {
        if (request.method !== 'GET' && request.method !== 'HEAD') {
            response.writeHead(405, { Allow: 'GET, HEAD' }).end();
            return;
        }
        const urlPath = targetPath(request.url ?? '');
        if (urlPath === null) {
            response.writeHead(400, { 'Content-Type': 'text/plain; charset=utf-8', Connection: 'close' }).end('Bad request\n');
            return;
        }
        const found = await resolveFile(root, urlPath);
        let entry;
        try {
            entry = found && (await entryOf(found.file, found.stat));
        } catch {
            entry = null;
        }
        if (!entry) {
            notFound(response);
            return;
        }
        const gzip = entry.gzip && /\bgzip\b/.test(request.headers['accept-encoding'] ?? '');
        const tag = gzip ? `${entry.tag.slice(0, -1)}-gzip"` : entry.tag;
        const headers = {
            'Content-Type': types[entry.extension] ?? 'application/octet-stream',
            'Cache-Control': 'no-cache',
            'X-Content-Type-Options': 'nosniff',
            ETag: tag,
            'Last-Modified': entry.modified,
        };
        if (entry.gzip) headers.Vary = 'Accept-Encoding';
        if (fresh(request, entry, tag)) {
            response.writeHead(304, headers).end();
            sent?.(urlPath, 0);
            return;
        }
        const body = gzip ? entry.gzip : entry.body;
        if (gzip) headers['Content-Encoding'] = 'gzip';
        headers['Content-Length'] = body.length;
        response.writeHead(200, headers);
        response.end(request.method === 'HEAD' ? undefined : body);
        sent?.(urlPath, request.method === 'HEAD' ? 0 : body.length);
    };
    const server = http.createServer((request, response) => {
        answer(request, response).catch(() => {
            // Whatever went wrong, this request alone pays for it.
            if (!response.headersSent) response.writeHead(500, { Connection: 'close' });
            response.end();
        });
    });
    // A request that is no HTTP: a 400 where the connection can still take one, else closed.
    server.on('clientError', (error, socket) => {
        if (socket.writable && !socket.bytesWritten) {
            const status = error.code === 'HPE_HEADER_OVERFLOW' ? '431 Request Header Fields Too Large' : '400 Bad Request';
            socket.end(`HTTP/1.1 ${status}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
        } else {
            socket.destroy();
        }
    });
    const host = lan ? '0.0.0.0' : '127.0.0.1';
    await new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, host, resolve);
    });
    const address = server.address();
    return {
        url: `http://127.0.0.1:${address.port}/`,
        port: address.port,
        host,
        close: () =>
            new Promise((resolve) => {
                server.close(() => resolve());
                server.closeAllConnections();
            }),
    };
}

// The machine's own addresses on its networks, where a phone on the same network finds it.
function networkAddresses() {
    return Object.values(os.networkInterfaces()).flat()
        .filter((a) => a && !a.internal && a.family === 'IPv4').map((a) => a.address);
}

const USAGE = 'usage: node scripts/serve-web.mjs [FOLDER] [--port N] [--lan]';

async function main(args) {
    let folder = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build-web', 'site');
    let port = DEFAULT_PORT;
    let lan = false;
    for (let i = 0; i < args.length; i++) {
        if (args[i] === '--port') port = Number(args[++i]);
        else if (args[i] === '--lan') lan = true;
        else if (args[i] === '--help' || args[i] === '-h') {
            console.log(USAGE);
            return 0;
        } else if (args[i].startsWith('-')) {
            console.error(USAGE);
            return 2;
        } else folder = args[i];
    }
    if (!Number.isInteger(port) || port < 0 || port > 65535) {
        console.error('serve-web: the port must be a number from 0 to 65535');
        return 2;
    }
    let served;
    try {
        served = await serve(folder, { port, lan });
    } catch (error) {
        if (error.code === 'EADDRINUSE') {
            console.error(`serve-web: port ${port} is already in use, perhaps by Warrens served from another ` +
                'terminal (open its address instead), perhaps by another program.\n' +
                'To serve on another port: PORT=8144 ./play.sh --web (settings are kept per port: ' +
                'the game starts there with the settings of that address).');
        } else {
            console.error(`serve-web: ${error.message}`);
        }
        return 1;
    }
    console.log(`Warrens is served at ${served.url}`);
    console.log('Open that address in a browser. Settings are kept for that address: ' +
        `http://localhost:${served.port}/ or another port is another address, with settings of its own.`);
    if (lan) {
        console.log('\nWarning: served to the local network as well. Anyone on it can open the game at:');
        for (const address of networkAddresses()) console.log(`  http://${address}:${served.port}/`);
        console.log('Served from a network address over plain http, the page is not a secure context: ' +
            'no offline play and no installing there, only playing.');
    }
    console.log('Press Ctrl+C to stop.');
    process.on('SIGINT', () => process.exit(0));
    process.on('SIGTERM', () => process.exit(0));
    return null;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const status = await main(process.argv.slice(2));
    if (status !== null) process.exit(status);
}
