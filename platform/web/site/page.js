// The page: loads the game (warrens.wasm with its glue warrens.js) and the Kai face, hands the
// game the page's services (window.cpp and its neighbours call them as Module.page), and after
// Esc on the main menu says that the game has ended and starts it anew when asked. Its own texts
// follow the game's language as the settings file has it.
import { EVENT_RESIZE, KEY_H, LANGUAGE_ENGLISH } from './constants.js';
import { events, gameKeyOf } from './events.js';
import { music } from './music.js';
import { screen } from './screen.js';
import { storage } from './storage.js';
import { text } from './text.js';
import { setUpTouchKeys } from './touch.js';
import { view } from './view.js';

const root = document.documentElement;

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

// The page's start has the game's bytes and its face's on their way already (index.html),
// counted as they come; a page without that start fetches them here.
const WASM_FILE = 'warrens.wasm';
const downloads = window.warrensDownloads ?? {};
const wasmUrl = new URL(WASM_FILE, import.meta.url);

async function checked(response) {
  const answer = await response;
  if (!answer.ok) throw new Error(`${WASM_FILE}: ${answer.status} ${answer.statusText}`.trim());
  return answer;
}

// Compiled once; a new game is a new instance of it, with all its state fresh.
let compiled = null;
async function compileFromBytes() {
  const response = await checked(fetch(wasmUrl));
  return WebAssembly.compile(await response.arrayBuffer());
}
function compile() {
  if (compiled) return compiled;
  // A server that does not call it application/wasm, or a browser that cannot compile while
  // downloading: compiled from its bytes instead.
  if (downloads.module) {
    compiled = downloads.module.catch(() => null).then((module) => module ?? compileFromBytes());
  } else if (WebAssembly.compileStreaming) {
    compiled = WebAssembly.compileStreaming(checked(fetch(wasmUrl))).catch(compileFromBytes);
  } else {
    compiled = compileFromBytes();
  }
  return compiled;
}

function failed(error) {
  console.error('warrens: the game cannot start:', error);
  // A network error names no file; one of the game's scripts names its own.
  const named = !(error instanceof TypeError) || /\.js\b/.test(error.message);
  const reason = named ? String(error?.message ?? error) : `${WASM_FILE}: ${error.message}`;
  document.getElementById('failure').textContent = reason;
  document.getElementById('game').hidden = true;
  document.getElementById('failed').hidden = false;
}

const supported = typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function';
// Both at once, and at once: the game needs both before its first frame.
const fontLoaded = supported ? text.load(downloads.faceBytes ?? null) : null;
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

// The page's texts in the language of the stored settings; <html lang> says which.
function setLanguage(index) {
  root.lang = index === LANGUAGE_ENGLISH ? 'en' : 'zh-CN';
}
storage.onSettings(setLanguage);
// Once: the settings will not be kept.
storage.onUnkept(() => {
  if (!document.getElementById('storage-notice').hidden) return;
  document.getElementById('storage-notice').hidden = false;
  root.classList.add('noticed');
  events.push(EVENT_RESIZE);
});

let workerAsked = false;
screen.onFirstFrame(() => {
  setState('running');
  performance.mark('warrens-first-frame');
  // A release caches itself for offline play, once the game shows.
  if (root.dataset.release && 'serviceWorker' in navigator && !workerAsked) {
    workerAsked = true;
    // Every visit looks for a newer release's worker, which caches that release whole.
    navigator.serviceWorker.register('sw.js').then((registration) => registration.update())
      .catch((error) => console.warn('warrens: no offline play:', error));
  }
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

let offered = false;
function sendTouch(code) {
  music.activated();
  offerFullScreen();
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

// Full screen: a button over the stage's corner while the mouse moves, or among the on-screen
// keys, made prominent at the first touch.
const fullScreenable = !!document.documentElement.requestFullscreen && document.fullscreenEnabled !== false;
function toggleFullScreen() {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else document.documentElement.requestFullscreen({ navigationUI: 'hide' }).catch(() => {});
}
function offerFullScreen() {
  if (offered || !fullScreenable || document.fullscreenElement) return;
  offered = true;
  document.getElementById('touch-fullscreen').classList.add('offered');
}
function setUpFullScreen() {
  const corner = document.getElementById('fullscreen');
  const touchButton = document.getElementById('touch-fullscreen');
  if (!fullScreenable) {
    touchButton.hidden = true;
    return;
  }
  corner.hidden = false;
  let fade = 0;
  document.getElementById('stage').addEventListener('mousemove', () => {
    corner.classList.add('shown');
    clearTimeout(fade);
    fade = setTimeout(() => corner.classList.remove('shown'), 2000);
  });
  for (const button of [corner, touchButton]) {
    button.addEventListener('click', () => {
      touchButton.classList.remove('offered');
      toggleFullScreen();
      button.blur();
    });
  }
  // The picture refits to the new room by the resize that follows.
  document.addEventListener('fullscreenchange', () => events.push(EVENT_RESIZE));
}

if (!supported) {
  setState('unsupported');
} else {
  window.addEventListener('keydown', onKey);
  window.addEventListener('pointerdown', (event) => {
    music.activated();
    if (event.pointerType === 'touch') offerFullScreen();
  });
  window.addEventListener('resize', () => events.push(EVENT_RESIZE));
  watchDensity();
  view.setUp(() => events.push(EVENT_RESIZE), sendTouch);
  setUpTouchKeys(sendTouch, (shown) => {
    view.touchChanged(shown);
    events.push(EVENT_RESIZE);
  });
  setUpFullScreen();
  document.getElementById('restart').addEventListener('click', restart);
  document.getElementById('retry').addEventListener('click', () => window.location.reload());
  startGame().catch(failed);
}
