// Files in the page's local storage: one item per file, its bytes as char codes 0 to 255.
// Storage that is absent, blocked or full, or an item that holds anything else, cannot be read
// (or written): the game then keeps its settings for the visit only.
import {
  LANGUAGE_ENGLISH, LANGUAGE_KEY, LARGEST_READABLE_FILE, SETTINGS_FILE_NAME, SETTINGS_SECTION,
} from './constants.js';

let lastRead = null;
const LANGUAGE_PAIR = new RegExp(`^\\s*${LANGUAGE_KEY}\\s*=\\s*"?\\s*(\\d+)`, 'i');
let onSettings = () => {};
let onUnkept = () => {};

// The language the settings file sets (0 Chinese, 1 English), read as the game reads it: the
// value of "language" in the [Settings] section, quoted or not, in a file of bytes or UTF-16.
export function languageOf(bytes) {
  // As the game takes a larger one for a file that cannot be read.
  if (bytes.length > LARGEST_READABLE_FILE) return 0;
  let text = String.fromCharCode(...bytes.subarray(0, 0x8000));
  if (bytes[0] === 0xff && bytes[1] === 0xfe) {
    text = new TextDecoder('utf-16le').decode(bytes.subarray(2));
  }
  let section = '';
  let language = 0;
  for (const line of text.split(/\r\n|\r|\n/)) {
    const head = /^\s*\[([^\]]*)\]/.exec(line);
    if (head) section = head[1].trim().toLowerCase();
    const pair = LANGUAGE_PAIR.exec(line);
    if (section === SETTINGS_SECTION.toLowerCase() && pair) {
      language = Number(pair[1]) === LANGUAGE_ENGLISH ? LANGUAGE_ENGLISH : 0;
    }
  }
  return language;
}

function store() {
  try {
    return window.localStorage ?? null;
  } catch {
    return null; // blocked: even asking for it throws
  }
}

export const storage = {
  // Told the stored settings' language at each read and write of them.
  onSettings(callback) {
    onSettings = callback;
  },
  // Told when the settings cannot be kept: storage blocked, absent or full.
  onUnkept(callback) {
    onUnkept = callback;
  },

  // The item's length in bytes, 0 for none, -1 when it cannot be read.
  read(key) {
    lastRead = null;
    let value;
    const unreadable = () => {
      if (key === SETTINGS_FILE_NAME) onUnkept();
      return -1;
    };
    try {
      value = store()?.getItem(key);
    } catch {
      return unreadable();
    }
    if (value === undefined) return unreadable();
    if (value === null) value = '';
    const bytes = new Uint8Array(value.length);
    for (let i = 0; i < value.length; ++i) {
      const code = value.charCodeAt(i);
      if (code > 0xff) return unreadable();
      bytes[i] = code;
    }
    lastRead = bytes;
    if (key === SETTINGS_FILE_NAME) onSettings(languageOf(bytes));
    return bytes.length;
  },

  copyLastRead(heap, at) {
    if (lastRead) heap.set(lastRead, at);
  },

  // One whole setItem: another tab sees the old bytes or the new, never a mixture.
  write(key, bytes) {
    // The change lasts for the visit all the same, in its language too.
    const unwritten = () => {
      if (key === SETTINGS_FILE_NAME) {
        onUnkept();
        onSettings(languageOf(bytes));
      }
      return false;
    };
    const target = store();
    if (!target) return unwritten();
    let value = '';
    for (let i = 0; i < bytes.length; i += 0x2000) {
      value += String.fromCharCode(...bytes.subarray(i, i + 0x2000));
    }
    try {
      target.setItem(key, value);
    } catch {
      return unwritten();
    }
    if (key === SETTINGS_FILE_NAME) onSettings(languageOf(bytes));
    return true;
  },
};
