// The music with Web Audio. The wave is rendered once, in a worker, the first time the music
// is asked for; the game never waits for it. Browsers let sound start only after a key or tap
// that counts as the player's own doing (Esc does not), so until the page has seen one the
// music is only wanted, and starts at the first such key.
const SAMPLE_RATE = 44100;

let context = null;
let analyser = null;
let channels = null; // Promise of the rendered wave's two channels
let buffer = null;
let source = null;
let wanted = false;
let allowed = false; // the page has seen a key or tap that lets sound start
let starts = 0; // counts starts and stops, so that a stop outruns a start still waiting

function renderWave() {
  channels ??= new Promise((resolve, reject) => {
    const worker = new Worker(new URL('./music-worker.js', import.meta.url), { type: 'module' });
    worker.onmessage = ({ data }) => {
      worker.terminate();
      resolve(data);
    };
    worker.onerror = (error) => {
      worker.terminate();
      channels = null; // tried again at the next start
      reject(error);
    };
  });
  return channels;
}

function ensureContext() {
  if (context) return;
  context = new AudioContext({ sampleRate: SAMPLE_RATE });
  analyser = context.createAnalyser();
  analyser.fftSize = 2048;
  analyser.connect(context.destination);
}

async function play(attempt) {
  const wave = await renderWave();
  if (attempt !== starts || !wanted || !allowed) return;
  ensureContext();
  if (context.state === 'suspended') context.resume().catch(() => {});
  if (!buffer) {
    buffer = context.createBuffer(2, wave.left.length, wave.sampleRate);
    buffer.copyToChannel(wave.left, 0);
    buffer.copyToChannel(wave.right, 1);
  }
  source = context.createBufferSource();
  source.buffer = buffer;
  source.loop = true;
  source.connect(analyser);
  source.start();
}

function quietly(attempt) {
  play(attempt).catch(() => {}); // where there is no sound, the game plays on in silence
}

export const music = {
  // From the beginning, looped.
  start() {
    this.stop();
    wanted = true;
    const attempt = ++starts;
    renderWave().catch(() => {});
    if (allowed) quietly(attempt);
  },

  stop() {
    wanted = false;
    ++starts;
    if (source) {
      source.stop();
      source.disconnect();
      source = null;
    }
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
    if (wanted) quietly(starts);
  },
};

// For the tests and the curious: the context's state, and the loudness of what plays now.
window.warrensMusic = {
  state() {
    return context ? context.state : 'none';
  },
  level() {
    if (!analyser || !source) return 0;
    const samples = new Float32Array(analyser.fftSize);
    analyser.getFloatTimeDomainData(samples);
    let sum = 0;
    for (const sample of samples) sum += sample * sample;
    return Math.sqrt(sum / samples.length);
  },
};
