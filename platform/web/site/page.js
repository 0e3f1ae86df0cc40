// The page: loads the game (warrens.wasm with its glue warrens.js) and the Kai face, hands the
// game the page's services (window.cpp and its neighbours call them as Module.page), and after
// Esc on the main menu says that the game has ended and starts it anew when asked.
import { events, gameKeyOf, EVENT_RESIZE } from './events.js';
import { music } from './music.js';
import { screen } from './screen.js';
import { storage } from './storage.js';
import { text } from './text.js';
import { setUpTouchKeys } from './touch.js';

const root = document.documentElement;
const KEY_H = 72;

function setState(state) {
  root.dataset.warrens = state;
  document.getElementById('game').hidden = state === 'ended' || state === 'unsupported';
  document.getElementById('ended').hidden = state !== 'ended';
  document.getElementById('unsupported').hidden = state !== 'unsupported';
}

// GBK as glibc's iconv reads it; a byte that is no GBK becomes U+FFFD.
const gbk = new TextDecoder('gbk');
function widenGbk(bytes, heap32, at, capacity) {
  let count = 0;
  for (const character of gbk.decode(bytes)) {
    if (count === capacity) break;
    heap32[at + count++] = character.codePointAt(0);
  }
  return count;
}

const page = { events, music, screen, storage, text, widenGbk };

// Compiled once; a new game is a new instance of it, with all its state fresh.
let compiled = null;
async function compileFromBytes() {
  const response = await fetch('warrens.wasm');
  if (!response.ok) throw new Error(`warrens.wasm: ${response.status} ${response.statusText}`);
  return WebAssembly.compile(await response.arrayBuffer());
}
function compile() {
  // A server that does not call it application/wasm, or a browser that cannot compile while
  // downloading: compiled from its bytes instead.
  compiled ??= (WebAssembly.compileStreaming
    ? WebAssembly.compileStreaming(fetch('warrens.wasm')).catch(compileFromBytes)
    : compileFromBytes());
  return compiled;
}

function failed(error) {
  console.error('warrens: the game cannot start:', error);
  document.getElementById('game').hidden = true;
  document.getElementById('failed').hidden = false;
}
const supported = typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function';
// Both at once, and at once: the game needs both before its first frame.
const fontLoaded = supported ? text.load() : null;
if (supported) compile();

function instantiateWasm(imports, receive) {
  // The game starts only once its face is there: its first frame already has all its text.
  // Without it (a failed download) the game still runs, its texts blank, as on a desktop
  // without any face.
  const face = fontLoaded.catch((error) => console.warn('warrens: no Kai face:', error));
  Promise.all([compile(), face])
    .then(([module]) => WebAssembly.instantiate(module, imports).then((i) => receive(i, module)))
    .catch(failed);
  return {};
}

let createWarrens = null;
async function startGame() {
  setState('loading');
  events.clear();
  createWarrens ??= (await import('./warrens.js')).default;
  await createWarrens({ page, instantiateWasm });
}

function restart() {
  if (root.dataset.warrens === 'ended') startGame().catch(failed);
}

screen.onFirstFrame(() => {
  setState('running');
  performance.mark('warrens-first-frame');
});
screen.onClose(() => {
  music.stop();
  setState('ended');
  document.getElementById('restart').focus();
});

function onKey(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  music.activated();
  if (root.dataset.warrens === 'ended') {
    if (event.key === 'Enter' || gameKeyOf(event) === KEY_H) {
      event.preventDefault();
      restart();
    }
    return;
  }
  const code = gameKeyOf(event);
  if (code !== 0) {
    // The game's keys are the game's: no scrolling, no shortcut of the browser's.
    event.preventDefault();
    sendKey(code);
  }
}

// Like the desktop's, whose keys reach the game only once its window shows, the game sees no
// key from before its first frame: an Esc pressed while it loads would end it unseen.
function sendKey(code) {
  if (root.dataset.warrens === 'running') events.push(code);
}

function sendTouch(code) {
  music.activated();
  if (root.dataset.warrens === 'ended') {
    if (code === KEY_H) restart();
    return;
  }
  sendKey(code);
}

function watchDensity() {
  // A change of devicePixelRatio alone (a window moved to another screen) fires no resize.
  const query = window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
  query.addEventListener('change', () => {
    events.push(EVENT_RESIZE);
    watchDensity();
  }, { once: true });
}

if (!supported) {
  setState('unsupported');
} else {
  window.addEventListener('keydown', onKey);
  window.addEventListener('pointerdown', () => music.activated());
  window.addEventListener('resize', () => events.push(EVENT_RESIZE));
  watchDensity();
  setUpTouchKeys(sendTouch, () => events.push(EVENT_RESIZE));
  document.getElementById('restart').addEventListener('click', restart);
  startGame().catch(failed);
}
