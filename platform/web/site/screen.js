// The picture: the game's canvas shown in <canvas id="screen">, whose backing store is the
// fitted size in device pixels (the fitting is the game's own, window.cpp) and whose CSS size
// is that over devicePixelRatio, placed on whole device pixels so that nothing resamples it.
const canvas = document.getElementById('screen');
const stage = document.getElementById('stage');
let context = null;
let presented = false;
let onFirstFrame = () => {};
let onClose = () => {};

function ratio() {
  return window.devicePixelRatio || 1;
}

export const screen = {
  // What the page does when the game has drawn its first picture, and when it closes.
  onFirstFrame(callback) {
    onFirstFrame = callback;
  },
  onClose(callback) {
    onClose = callback;
  },

  open() {
    context = canvas.getContext('2d');
    presented = false;
  },

  close() {
    onClose();
  },

  // The room for the picture, in device pixels.
  room() {
    const r = ratio();
    const box = stage.getBoundingClientRect();
    return { width: Math.floor(box.width * r), height: Math.floor(box.height * r), ratio: r };
  },

  resize(width, height) {
    const r = ratio();
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const room = this.room();
    canvas.style.width = `${width / r}px`;
    canvas.style.height = `${height / r}px`;
    canvas.style.left = `${Math.max(0, Math.floor((room.width - width) / 2)) / r}px`;
    canvas.style.top = `${Math.max(0, Math.floor((room.height - height) / 2)) / r}px`;
  },

  show(bytes, left, top, width, height) {
    const pixels = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.length);
    context.putImageData(new ImageData(pixels, width, height), left, top);
    if (!presented) {
      presented = true;
      onFirstFrame();
    }
  },
};
