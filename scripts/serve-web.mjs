#!/usr/bin/env node
// Serves a folder (the web edition's site) on 127.0.0.1 for playing locally and for the tests.
// Usage: node scripts/serve-web.mjs [FOLDER] [--port N]
// Only files inside the folder are served: the path is resolved, symlinks included, and anything
// outside the folder's real path is refused. Text, script and wasm are sent gzip'd when the
// browser asks for it, so that what the browser counts as transferred is what a host would send.
import http from 'node:http';
import fs from 'node:fs/promises';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.woff2': 'font/woff2',
    '.ttf': 'font/ttf',
    '.txt': 'text/plain; charset=utf-8',
    '.json': 'application/json',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.ico': 'image/x-icon',
    '.zip': 'application/zip',
};
// Already compressed formats gain nothing from gzip.
const compressible = new Set(['.html', '.js', '.mjs', '.css', '.wasm', '.txt', '.json', '.svg', '.ttf']);

function inside(root, file) {
    const relative = path.relative(root, file);
    return relative === '' || (!relative.startsWith('..') && !path.isAbsolute(relative));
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
        return stat.isFile() ? file : null;
    } catch {
        return null;
    }
}

// Returns a promise of { url, close() } once the server listens; port 0 picks a free port.
// `sent`, when given, is told the path and the body's bytes on the wire of every file served.
export async function serve(folder, { port = 0, sent } = {}) {
    const root = await fs.realpath(path.resolve(folder));
    const server = http.createServer(async (request, response) => {
        if (request.method !== 'GET' && request.method !== 'HEAD') {
            response.writeHead(405, { Allow: 'GET, HEAD' }).end();
            return;
        }
        const urlPath = new URL(request.url, 'http://localhost').pathname;
        const file = await resolveFile(root, urlPath);
        if (!file) {
            response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('Not found\n');
            return;
        }
        let body;
        try {
            body = await fs.readFile(file);
        } catch {
            response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('Not found\n');
            return;
        }
        const extension = path.extname(file).toLowerCase();
        const headers = {
            'Content-Type': types[extension] ?? 'application/octet-stream',
            'Cache-Control': 'no-cache',
            'X-Content-Type-Options': 'nosniff',
        };
        const accepts = /\bgzip\b/.test(request.headers['accept-encoding'] ?? '');
        if (compressible.has(extension)) {
            headers.Vary = 'Accept-Encoding';
            if (accepts) {
                body = zlib.gzipSync(body, { level: 9 });
                headers['Content-Encoding'] = 'gzip';
            }
        }
        headers['Content-Length'] = body.length;
        response.writeHead(200, headers);
        response.end(request.method === 'HEAD' ? undefined : body);
        sent?.(urlPath, request.method === 'HEAD' ? 0 : body.length);
    });
    await new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', resolve);
    });
    const address = server.address();
    return {
        url: `http://127.0.0.1:${address.port}/`,
        close: () =>
            new Promise((resolve) => {
                server.close(() => resolve());
                server.closeAllConnections();
            }),
    };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const args = process.argv.slice(2);
    let folder = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build-web', 'site');
    let port = 0;
    for (let i = 0; i < args.length; i++) {
        if (args[i] === '--port') port = Number(args[++i]);
        else if (args[i] === '--help' || args[i] === '-h') {
            console.log('usage: node scripts/serve-web.mjs [FOLDER] [--port N]');
            process.exit(0);
        } else folder = args[i];
    }
    if (!Number.isInteger(port) || port < 0 || port > 65535) {
        console.error('serve-web: the port must be a number from 0 to 65535');
        process.exit(2);
    }
    try {
        const { url } = await serve(folder, { port });
        console.log(`Warrens is served at ${url}`);
        console.log('Press Ctrl+C to stop.');
    } catch (error) {
        console.error(`serve-web: ${error.message}`);
        process.exit(1);
    }
    process.on('SIGINT', () => process.exit(0));
    process.on('SIGTERM', () => process.exit(0));
}
