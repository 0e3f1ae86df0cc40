// What wakes the game: its keys and changes of the room for the picture, queued until the game
// asks (window.cpp), and the promise it waits on, which the next of them resolves at once.
import {
  EVENT_NONE, KEY_A, KEY_D, KEY_DOWN, KEY_ESC, KEY_F11, KEY_H, KEY_LEFT, KEY_R, KEY_RIGHT, KEY_S,
  KEY_UP, KEY_W,
} from './constants.js';

// The game's key codes, as the desktop editions number them.
const KEYS = new Map([
  ['ArrowUp', KEY_UP], ['ArrowDown', KEY_DOWN], ['ArrowLeft', KEY_LEFT], ['ArrowRight', KEY_RIGHT],
  ['Escape', KEY_ESC], ['Esc', KEY_ESC], ['F11', KEY_F11],
  ['w', KEY_W], ['s', KEY_S], ['a', KEY_A], ['d', KEY_D], ['h', KEY_H], ['r', KEY_R],
]);
// Letters by their place on the keyboard, for layouts whose letter keys are not Latin.
const PLACES = new Map([
  ['KeyW', KEY_W], ['KeyS', KEY_S], ['KeyA', KEY_A], ['KeyD', KEY_D], ['KeyH', KEY_H], ['KeyR', KEY_R],
]);

const queue = [];
let wake = null;

// The game key a key press stands for, or 0. Ctrl, Alt and Meta combinations stay the
// browser's; a key that types no Latin letter stands for the letter at its place.
export function gameKeyOf(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return 0;
  const name = event.key ?? '';
  const key = name.length === 1 ? name.toLowerCase() : name;
  if (KEYS.has(key)) return KEYS.get(key);
  const typesNoLatin = (key.length === 1 && key.charCodeAt(0) >= 0x80) ||
    key === 'Process' || key === 'Unidentified';
  return typesNoLatin ? PLACES.get(event.code) ?? 0 : 0;
}

export function keyCodeOfName(name) {
  return KEYS.get(name) ?? 0;
}

export const events = {
  push(event) {
    queue.push(event);
    if (wake) wake();
  },

  next() {
    return queue.length > 0 ? queue.shift() : EVENT_NONE;
  },

  // Resolves at the next event, or after `ms` milliseconds when `ms` is not negative.
  wait(ms) {
    if (queue.length > 0) return Promise.resolve();
    return new Promise((resolve) => {
      let timer = 0;
      wake = () => {
        wake = null;
        clearTimeout(timer);
        resolve();
      };
      if (ms >= 0) timer = setTimeout(wake, ms);
    });
  },

  // A new game starts with nothing queued.
  clear() {
    queue.length = 0;
  },
};
