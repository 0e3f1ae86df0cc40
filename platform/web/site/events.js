// What wakes the game: its keys and changes of the room for the picture, queued until the game
// asks (window.cpp), and the promise it waits on, which the next of them resolves at once.
export const EVENT_RESIZE = -1;

// The game's key codes, as the desktop editions number them.
const KEYS = new Map([
  ['ArrowUp', 38], ['ArrowDown', 40], ['ArrowLeft', 37], ['ArrowRight', 39],
  ['Escape', 27], ['Esc', 27], ['F11', 122],
  ['w', 87], ['s', 83], ['a', 65], ['d', 68], ['h', 72], ['r', 82],
]);
// Letters by their place on the keyboard, for layouts whose letter keys are not Latin.
const PLACES = new Map([
  ['KeyW', 87], ['KeyS', 83], ['KeyA', 65], ['KeyD', 68], ['KeyH', 72], ['KeyR', 82],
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
    return queue.length > 0 ? queue.shift() : 0;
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
