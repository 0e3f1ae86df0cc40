// Makes the release of the site for any static host, at its root or under any path:
//   node platform/web/release.mjs SITE OUT VERSION
// OUT gets the page (index.html), the manifest, the service worker and a read-me at the top, and
// every other file in a folder named by the hash of all the files, which the page reaches by
// relative addresses alone. A new release is a new folder: no cache can mix one release's page
// with another's game. Each text file is also written gzip'd and Brotli'd beside itself, for
// hosts that send those as they are.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const COMPRESSED = new Set(['.html', '.js', '.css', '.wasm', '.txt', '.webmanifest']);
const ICON_SIZES = [192, 512];

// Named by the hash of what makes it: the site's files, the version, and this maker with its
// worker and read-me.
const MAKERS = [fileURLToPath(import.meta.url), path.join(here, 'site', 'service-worker.js'), path.join(here, 'hosting.txt')];

function releaseOf(site, version) {
  const names = fs.readdirSync(site).filter((name) => fs.statSync(path.join(site, name)).isFile()).sort();
  const hash = crypto.createHash('sha256').update(`${version}\0`);
  for (const maker of MAKERS) hash.update(fs.readFileSync(maker));
  for (const name of names) hash.update(`${name}\0`).update(fs.readFileSync(path.join(site, name)));
  return { names, id: hash.digest('hex').slice(0, 12) };
}

// The page's own modules, from page.js down, in one module (game.js): one request instead of one
// for each, which a slow network pays for in round trips. Each module becomes a function of its
// own scope returning its exports, in an order where every import comes first. Only the forms
// the page's modules use are known; anything else stops the release rather than break it.
const ENTRY = 'page.js';
const BUNDLE = 'game.js';
const IMPORT = /^import\s*\{([^}]*)\}\s*from\s*'\.\/([\w-]+\.js)';[ \t]*$/gm;
const EXPORT = /^export (?:const|let|function|async function) (\w+)/gm;

// A module of plain values alone (constants.js, made from the game's headers) is folded into
// the modules that import it: each gets the values it imports written out, and the module itself
// costs the bundle nothing.
const CONSTANT = /^export const (\w+) = (-?\d+|"[^"\\\n]*");$/;

function constantsOf(text) {
  const values = new Map();
  for (const line of text.split('\n')) {
    if (line === '' || line.startsWith('//')) continue;
    const found = CONSTANT.exec(line);
    if (!found) return null;
    values.set(found[1], found[2]);
  }
  return values;
}

function bundle(site) {
  const order = [];
  const folded = new Map();
  const seen = new Set();
  const visit = (name, path_) => {
    if (order.includes(name) || folded.has(name)) return;
    if (seen.has(name)) throw new Error(`modules import each other in a circle: ${[...path_, name].join(' -> ')}`);
    seen.add(name);
    const text = fs.readFileSync(path.join(site, name), 'utf8');
    const values = constantsOf(text);
    if (values) {
      folded.set(name, values);
      return;
    }
    for (const [, , from] of text.matchAll(IMPORT)) visit(from, [...path_, name]);
    order.push(name);
  };
  visit(ENTRY, []);
  const variable = (name) => `module_${name.replace(/\W/g, '_')}`;
  const imported = (name, names, from) => {
    if (!folded.has(from)) return `const {${names}} = ${variable(from)};`;
    const values = folded.get(from);
    const written = names.split(',').map((one) => one.trim()).filter((one) => one).map((one) => {
      if (!values.has(one)) throw new Error(`${name}: ${from} has no constant ${one}`);
      return `${one} = ${values.get(one)}`;
    });
    return `const ${written.join(', ')};`;
  };
  const parts = order.map((name) => {
    const exported = [];
    let body = fs.readFileSync(path.join(site, name), 'utf8')
      .replace(IMPORT, (whole, names, from) => imported(name, names, from))
      .replace(EXPORT, (whole, exportedName) => {
        exported.push(exportedName);
        return whole.slice('export '.length);
      });
    const stray = /^\s*(import|export)\b(?!\()/m.exec(body);
    if (stray) throw new Error(`${name}: a form of import or export the release cannot bundle: ${body.slice(stray.index, stray.index + 60)}`);
    body = body.replace(/\n*$/, '\n');
    return `// ${name}\nconst ${variable(name)} = (() => {\n${body}return { ${exported.join(', ')} };\n})();\n`;
  });
  return { modules: [...order, ...folded.keys()], text: `// The page's modules in one (platform/web/release.mjs).\n${parts.join('\n')}` };
}

// Every reference of the page to a file of the site goes into the release's folder; the page's
// modules are one.
function releasePage(html, names, id, modules) {
  const files = new Set(names);
  html = html.replace(/<link rel="modulepreload" href="([^"]+)">\n/g, (whole, name) => (modules.includes(name) ? '' : whole));
  html = html.replace(`src="${ENTRY}"`, `src="${BUNDLE}"`);
  files.add(BUNDLE);
  let page = html.replace(/\b(href|src)="([^"#?:]+)"/g, (whole, attribute, name) =>
    files.has(name) ? `${attribute}="${id}/${name}"` : whole);
  page = page.replace('<html lang="zh-CN"', `<html lang="zh-CN" data-release="${id}"`);
  const head = [
    '<link rel="manifest" href="manifest.webmanifest">',
    `<link rel="apple-touch-icon" href="${id}/icon-180.png">`,
  ].join('\n');
  page = page.replace('</title>', `</title>\n${head}`);
  if (!page.includes(`data-release="${id}"`) || !page.includes('rel="manifest"')) {
    throw new Error('the page lacks what the release expects of it (<html lang="zh-CN", <title>)');
  }
  return page;
}

function manifest(id, version) {
  return JSON.stringify({
    id: './',
    name: 'Warrens',
    short_name: 'Warrens',
    description: 'A maze game: a campaign of eight levels and random mazes of six sizes.',
    version,
    start_url: './',
    scope: './',
    display: 'fullscreen',
    display_override: ['fullscreen', 'standalone'],
    orientation: 'any',
    background_color: '#000000',
    theme_color: '#000000',
    icons: ICON_SIZES.map((size) => ({
      src: `${id}/icon-${size}.png`, sizes: `${size}x${size}`, type: 'image/png', purpose: 'any',
    })),
  }, null, 2) + '\n';
}

function compressBeside(file) {
  const bytes = fs.readFileSync(file);
  fs.writeFileSync(`${file}.gz`, zlib.gzipSync(bytes, { level: 9 }));
  fs.writeFileSync(`${file}.br`, zlib.brotliCompressSync(bytes, {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  }));
}

export function makeRelease(site, out, version) {
  const { names, id } = releaseOf(site, version);
  // The same release already made is left as it is: a server may be serving it.
  const page = path.join(out, 'index.html');
  if (fs.existsSync(page) && fs.readFileSync(page, 'utf8').includes(`data-release="${id}"`) &&
      fs.existsSync(path.join(out, 'sw.js.br')) && fs.readFileSync(path.join(out, 'sw.js'), 'utf8').includes(id)) {
    return id;
  }
  const { modules, text } = bundle(site);
  const assets = [...names.filter((name) => name !== 'index.html' && !modules.includes(name)), BUNDLE].sort();
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(path.join(out, id), { recursive: true });
  for (const name of assets) {
    if (name !== BUNDLE) fs.copyFileSync(path.join(site, name), path.join(out, id, name));
  }
  fs.writeFileSync(path.join(out, id, BUNDLE), text);
  fs.writeFileSync(path.join(out, 'index.html'),
    releasePage(fs.readFileSync(path.join(site, 'index.html'), 'utf8'), names, id, modules));
  fs.writeFileSync(path.join(out, 'manifest.webmanifest'), manifest(id, version));
  // Everything the game needs, to be cached at install: the page first.
  const files = ['./', 'manifest.webmanifest', ...assets.map((name) => `${id}/${name}`)];
  const worker = fs.readFileSync(path.join(here, 'site', 'service-worker.js'), 'utf8')
    .replace("'@RELEASE@'", JSON.stringify(id))
    .replace("['@FILES@']", JSON.stringify(files, null, 2));
  fs.writeFileSync(path.join(out, 'sw.js'), worker);
  fs.writeFileSync(path.join(out, 'README.txt'),
    fs.readFileSync(path.join(here, 'hosting.txt'), 'utf8').replaceAll('@VERSION@', version).replaceAll('@RELEASE@', id));
  for (const name of ['index.html', 'manifest.webmanifest', 'sw.js']) compressBeside(path.join(out, name));
  for (const name of assets) {
    if (COMPRESSED.has(path.extname(name))) compressBeside(path.join(out, id, name));
  }
  return id;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [site, out, version] = process.argv.slice(2);
  if (!site || !out || !version) {
    console.error('usage: node platform/web/release.mjs SITE OUT VERSION');
    process.exit(2);
  }
  const id = makeRelease(site, out, version);
  console.log(`release ${id} in ${out}`);
}
