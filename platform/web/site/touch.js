// The on-screen keys of a touch device: a press is one tap, a button held repeats like a held
// key. They are shown only where the main pointer is coarse, or where there is touch and no
// fine pointer, beside the picture (style.css gives them their own room).
import { keyCodeOfName } from './events.js';

const REPEAT_DELAY = 500;
const REPEAT_INTERVAL = 33;

const coarse = window.matchMedia('(pointer: coarse)');
const fine = window.matchMedia('(any-pointer: fine)');

function isTouchDevice() {
  const touch = 'ontouchstart' in window || navigator.maxTouchPoints > 0;
  return coarse.matches || (touch && !fine.matches);
}

function holdButton(button, send) {
  const code = keyCodeOfName(button.dataset.key);
  let delay = 0;
  let repeat = 0;
  const release = () => {
    clearTimeout(delay);
    clearInterval(repeat);
    delay = repeat = 0;
  };
  button.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    release();
    button.setPointerCapture?.(event.pointerId);
    send(code);
    delay = setTimeout(() => {
      repeat = setInterval(() => send(code), REPEAT_INTERVAL);
    }, REPEAT_DELAY);
  });
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    button.addEventListener(type, release);
  }
  // No long-press menu, no double-tap zoom, no mouse events made up after the touch.
  button.addEventListener('contextmenu', (event) => event.preventDefault());
  button.addEventListener('touchstart', (event) => event.preventDefault(), { passive: false });
  return release;
}

// Shows or hides the keys as the device changes (a tablet's keyboard comes and goes);
// `changed` is told whether they show, since the picture's room changes with them.
export function setUpTouchKeys(send, changed) {
  const panel = document.getElementById('touch-keys');
  const releases = [...panel.querySelectorAll('button[data-key]')].map((b) => holdButton(b, send));
  const update = () => {
    const shown = isTouchDevice();
    if (shown === !panel.hidden) return;
    panel.hidden = !shown;
    document.documentElement.classList.toggle('touch', shown);
    if (!shown) releases.forEach((release) => release());
    changed(shown);
  };
  panel.hidden = true;
  coarse.addEventListener('change', update);
  fine.addEventListener('change', update);
  update();
  window.addEventListener('blur', () => releases.forEach((release) => release()));
}
