// The music with Web Audio, rendered as it plays by a worker (music-worker.js) a block at a
// time, each block queued to begin on the sample where the one before ends; the game never
// waits for it. Browsers let sound start only after a key or tap that counts as the player's
// own doing (Esc does not), so until the page has seen one the music is only wanted: its first
// blocks are made meanwhile, and it starts at the first such key.
// Large blocks: each one costs the page a message, a buffer and a node.
const BLOCK_FRAMES = 16384; // about 0.37 s
const AHEAD_SECONDS = 1.2; // queued ahead of what plays
const FIRST_BLOCKS = 1; // made before a key allows the sound

let context = null;
let analyser = null; // made only when asked for the level: it costs the audio thread
let worker = null;
let format = null; // { rate, channels } of the worker's blocks, once it has read them
let wanted = false;
let allowed = false; // the page has seen a key or tap that lets sound start
let starts = 0; // counts starts and stops: blocks of a start since replaced are dropped
let asked = 0; // blocks asked of the worker and not yet come
let ready = []; // blocks come before the sound was allowed
let blocksMade = 0; // for the tests: blocks come for the present start
let nextTime = 0; // where the next block begins, on the context's clock
const sources = new Set();

function ensureWorker() {
  if (worker) return;
  worker = new Worker(new URL('./music-worker.js', import.meta.url), { type: 'module' });
  worker.onmessage = ({ data }) => arrived(data);
  worker.onerror = () => {
    worker.terminate();
    worker = null; // tried again at the next start; meanwhile the game plays on in silence
    asked = 0;
  };
}

function ensureContext() {
  if (context) return;
  context = new AudioContext({ sampleRate: format.rate });
}

function queuedSeconds() {
  return context ? Math.max(0, nextTime - context.currentTime) : 0;
}

// Asks for blocks until enough are on their way or queued.
function askForMore() {
  if (!worker || !wanted || !format) return;
  const blockSeconds = BLOCK_FRAMES / format.rate;
  const limit = allowed ? AHEAD_SECONDS : FIRST_BLOCKS * blockSeconds;
  let coming = queuedSeconds() + (asked + ready.length) * blockSeconds;
  while (coming < limit) {
    worker.postMessage({ generation: starts, frames: BLOCK_FRAMES });
    ++asked;
    coming += blockSeconds;
  }
}

function schedule(block) {
  const frames = block.channels[0].length;
  const buffer = context.createBuffer(block.channels.length, frames, format.rate);
  block.channels.forEach((samples, channel) => buffer.copyToChannel(samples, channel));
  const source = context.createBufferSource();
  source.buffer = buffer;
  source.connect(context.destination);
  if (analyser) source.connect(analyser);
  // After a stall (a page in the background), the piece goes on a moment from now.
  if (nextTime < context.currentTime + 0.01) nextTime = context.currentTime + 0.05;
  source.start(nextTime);
  nextTime += frames / format.rate;
  sources.add(source);
  source.onended = () => {
    sources.delete(source);
    source.disconnect();
    askForMore();
  };
}

function arrived(data) {
  if (data.failed) {
    wanted = false; // nothing to play: the game plays on in silence
    return;
  }
  if (data.format) {
    format = data.format;
    if (allowed && wanted) playReady();
    askForMore();
    return;
  }
  if (data.generation !== starts) return;
  --asked;
  ++blocksMade;
  if (!wanted) return;
  if (!allowed) {
    ready.push(data);
    return;
  }
  playReady();
  schedule(data);
  askForMore();
}

function playReady() {
  // The context plays at the blocks' own rate: it is made once the worker has said what that is
  // (the browser lets it start once the page has seen the player's key, not only during it).
  if (!format) return;
  ensureContext();
  if (context.state === 'suspended') context.resume().catch(() => {});
  const blocks = ready;
  ready = [];
  for (const block of blocks) schedule(block);
}

export const music = {
  // From the beginning, looped.
  start() {
    this.stop();
    wanted = true;
    ensureWorker();
    worker.postMessage({ start: starts });
    askForMore();
  },

  stop() {
    wanted = false;
    ++starts;
    asked = 0;
    ready = [];
    blocksMade = 0;
    for (const source of sources) {
      source.onended = null;
      source.stop();
      source.disconnect();
    }
    sources.clear();
    nextTime = 0;
  },

  // Called at every key and tap of the player's: the first that the browser takes for the
  // player's own lets the music start.
  activated() {
    if (navigator.userActivation && !navigator.userActivation.isActive) return;
    // A browser that cannot tell which keys count may have refused an earlier one: each key
    // tries again.
    if (context && context.state === 'suspended') context.resume().catch(() => {});
    if (allowed) return;
    allowed = true;
    if (!wanted) return;
    playReady();
    askForMore();
  },
};

// For the tests and the curious: the context's state, the loudness of what plays now, and how
// many blocks the worker has made for the present start.
window.warrensMusic = {
  state() {
    return context ? context.state : 'none';
  },
  level() {
    if (!context || sources.size === 0) return 0;
    if (!analyser) {
      analyser = context.createAnalyser();
      analyser.fftSize = 2048;
      for (const source of sources) source.connect(analyser);
    }
    const samples = new Float32Array(analyser.fftSize);
    analyser.getFloatTimeDomainData(samples);
    let sum = 0;
    for (const sample of samples) sum += sample * sample;
    return Math.sqrt(sum / samples.length);
  },
  blocksMade() {
    return blocksMade;
  },
};
