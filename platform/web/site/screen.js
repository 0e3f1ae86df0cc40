// The picture: the game's canvas shown in <canvas id="screen">, whose backing store is the
// fitted size in device pixels (the fitting is the game's own, window.cpp) and whose CSS size
// is that over devicePixelRatio, placed on whole device pixels so that nothing resamples it.
// On a small touch screen the view may show it larger than the stage, around the figure.
import { view } from './view.js';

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

  // The room for the picture, in device pixels: the stage's, or, where the view follows the
  // figure, the picture drawn a whole factor larger.
  room() {
    const r = ratio();
    const factor = source ? view.factor(source.width, source.height, r) : 0;
    if (factor > 0) return { width: source.width * factor, height: source.height * factor, ratio: r };
    const box = stage.getBoundingClientRect();
    return { width: Math.floor(box.width * r), height: Math.floor(box.height * r), ratio: r };
  },

  resize(width, height) {
    const r = ratio();
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    canvas.style.width = `${width / r}px`;
    canvas.style.height = `${height / r}px`;
    this.place();
  },

  // Centred in the stage, or where the view keeps the figure in sight.
  place() {
    const r = ratio();
    const box = stage.getBoundingClientRect();
    const width = canvas.width / r;
    const height = canvas.height / r;
    let at;
    if (source && view.factor(source.width, source.height, r) > 0) {
      at = view.follow(width, height, source.width, r);
    } else {
      at = {
        left: Math.max(0, Math.floor((box.width * r - canvas.width) / 2)) / r,
        top: Math.max(0, Math.floor((box.height * r - canvas.height) / 2)) / r,
      };
    }
    canvas.style.left = `${at.left}px`;
    canvas.style.top = `${at.top}px`;
  },

  // Where the figure stands now, in canvas pixels; a width of 0 for no figure.
  figure(left, top, width, height) {
    view.figureAt(width > 0 ? { left, top, width, height } : null);
    if (width > 0) this.place();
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
