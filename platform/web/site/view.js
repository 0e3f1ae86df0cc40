// The view of a small touch screen: where the whole picture would make a board's smallest cells
// too small to see (under 8 CSS pixels), the picture is shown larger than the stage while a
// figure is on it, and the stage shows the part around the figure, following it as it moves.
// The game draws the same picture; only the page's view of it changes. Menus, with no figure,
// are shown whole. Swipes on the picture move like the arrow keys.
import { SMALL_CELL } from './constants.js';
import { keyCodeOfName } from './events.js';

// The least the game's smallest cells may be on the screen, in CSS pixels.
const LEAST_CELL = 8;
// The figure is kept within this middle share of the stage, across and down.
const MARGIN = 0.3;
// How far a finger travels on the picture for one step.
const SWIPE_STEP = 24;

const stage = document.getElementById('stage');
let enabled = true;
let touch = false;
let figure = null; // { left, top, width, height } in canvas pixels
let offset = null; // the picture's CSS position in the stage while following
let changed = () => {};

function stageBox() {
  const box = stage.getBoundingClientRect();
  return { width: box.width, height: box.height };
}

// The whole picture in the stage would make the smallest cells too small.
function small(width, height) {
  const box = stageBox();
  return Math.min(box.width / width, box.height / height) * SMALL_CELL < LEAST_CELL;
}

export const view = {
  // `refit` is told whenever the picture's room changes.
  setUp(refit, send) {
    changed = refit;
    setUpSwipes(send);
    const zoom = document.getElementById('zoom');
    zoom.addEventListener('click', () => {
      enabled = !enabled;
      zoom.setAttribute('aria-pressed', String(enabled));
      offset = null;
      changed();
    });
  },

  touchChanged(shown) {
    touch = shown;
    offset = null;
  },

  // The whole factor the picture is drawn at while following, or 0 for the whole picture in
  // the stage.
  factor(width, height, ratio) {
    if (!enabled || !touch || !figure || !small(width, height)) return 0;
    return Math.max(1, Math.ceil((LEAST_CELL * ratio) / SMALL_CELL - 1e-9));
  },

  figureAt(box) {
    const had = figure !== null;
    figure = box;
    if (had !== (figure !== null)) {
      offset = null;
      changed();
    }
  },

  // The picture's CSS position in the stage that keeps the figure in view, for a picture of
  // `width` × `height` CSS pixels drawn from `canvasWidth` canvas pixels across.
  follow(width, height, canvasWidth, ratio) {
    const box = stageBox();
    const zoom = width / canvasWidth;
    const place = (size, room, start, extent, previous) => {
      if (size <= room) return Math.floor((room - size) / 2);
      const centre = (start + extent / 2) * zoom;
      let at = previous ?? room / 2 - centre;
      if (centre + at < room * MARGIN) at = room * MARGIN - centre;
      if (centre + at > room * (1 - MARGIN)) at = room * (1 - MARGIN) - centre;
      at = Math.min(0, Math.max(room - size, at));
      return Math.round(at * ratio) / ratio;
    };
    const f = figure ?? { left: 0, top: 0, width: 0, height: 0 };
    offset = {
      left: place(width, box.width, f.left, f.width, offset?.left),
      top: place(height, box.height, f.top, f.height, offset?.top),
    };
    return offset;
  },
};

// A finger drawn across the picture: a step each SWIPE_STEP pixels in the way it mostly goes.
function setUpSwipes(send) {
  const codes = {
    left: keyCodeOfName('ArrowLeft'), right: keyCodeOfName('ArrowRight'),
    up: keyCodeOfName('ArrowUp'), down: keyCodeOfName('ArrowDown'),
  };
  let anchor = null;
  stage.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse') return;
    anchor = { id: event.pointerId, x: event.clientX, y: event.clientY };
  });
  stage.addEventListener('pointermove', (event) => {
    if (!anchor || event.pointerId !== anchor.id) return;
    const dx = event.clientX - anchor.x;
    const dy = event.clientY - anchor.y;
    if (Math.max(Math.abs(dx), Math.abs(dy)) < SWIPE_STEP) return;
    const way = Math.abs(dx) >= Math.abs(dy) ? (dx > 0 ? 'right' : 'left') : (dy > 0 ? 'down' : 'up');
    anchor.x = event.clientX;
    anchor.y = event.clientY;
    send(codes[way]);
  });
  for (const type of ['pointerup', 'pointercancel']) {
    stage.addEventListener(type, (event) => {
      if (anchor && event.pointerId === anchor.id) anchor = null;
    });
  }
}
