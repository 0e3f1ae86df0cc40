// Files in the page's local storage: one item per file, its bytes as char codes 0 to 255.
// Storage that is absent, blocked or full, or an item that holds anything else, cannot be read
// (or written): the game then keeps its settings for the visit only.
let lastRead = null;

function store() {
  try {
    return window.localStorage ?? null;
  } catch {
    return null; // blocked: even asking for it throws
  }
}

export const storage = {
  // The item's length in bytes, 0 for none, -1 when it cannot be read.
  read(key) {
    lastRead = null;
    let value;
    try {
      value = store()?.getItem(key);
    } catch {
      return -1;
    }
    if (value === undefined) return -1;
    if (value === null) value = '';
    const bytes = new Uint8Array(value.length);
    for (let i = 0; i < value.length; ++i) {
      const code = value.charCodeAt(i);
      if (code > 0xff) return -1;
      bytes[i] = code;
    }
    lastRead = bytes;
    return bytes.length;
  },

  copyLastRead(heap, at) {
    if (lastRead) heap.set(lastRead, at);
  },

  // One whole setItem: another tab sees the old bytes or the new, never a mixture.
  write(key, bytes) {
    const target = store();
    if (!target) return false;
    let value = '';
    for (let i = 0; i < bytes.length; i += 0x2000) {
      value += String.fromCharCode(...bytes.subarray(i, i + 0x2000));
    }
    try {
      target.setItem(key, value);
      return true;
    } catch {
      return false;
    }
  },
};
