// The picture: the game's canvas shown in <canvas id="screen">, whose backing store is the
// fitted size in device pixels (the fitting is the game's own, window.cpp) and whose CSS size
// is that over devicePixelRatio, placed on whole device pixels so that nothing resamples it.
const canvas = document.getElementById('screen');
const stage = document.getElementById('stage');
let context = null;
// The canvas's own pixels, for a screen that shows them enlarged.
let source = null;
let sourceContext = null;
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

  // The drawing area is width × height canvas pixels.
  open(width, height) {
    context = canvas.getContext('2d');
    source = document.createElement('canvas');
    source.width = width;
    source.height = height;
    sourceContext = null;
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

  // Pixels at (left, top), shown `factor` times as large: each canvas pixel a square of
  // factor × factor device pixels, copied, never blended.
  show(bytes, left, top, width, height, factor) {
    const pixels = new ImageData(
      new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.length), width, height);
    if (factor === 1) {
      context.putImageData(pixels, left, top);
    } else {
      sourceContext ??= source.getContext('2d');
      sourceContext.putImageData(pixels, left, top);
      context.imageSmoothingEnabled = false;
      context.drawImage(source, left, top, width, height,
        left * factor, top * factor, width * factor, height * factor);
    }
    if (!presented) {
      presented = true;
      onFirstFrame();
    }
  },
};
