// The music with Web Audio. The wave is rendered once, in a worker, the first time the music
// is asked for; the game never waits for it. Browsers start sound only after a key that counts
// as the user's own doing, so the context started before one is resumed at the next key.
const SAMPLE_RATE = 44100;

let context = null;
let analyser = null;
let wave = null; // Promise of the AudioBuffer
let source = null;
let wanted = false;
let playing = 0; // counts the starts, so that a stop outruns a start still waiting for the wave

function ensureContext() {
  if (context) return;
  context = new AudioContext({ sampleRate: SAMPLE_RATE });
  analyser = context.createAnalyser();
  analyser.fftSize = 2048;
  analyser.connect(context.destination);
}

function renderWave() {
  wave ??= new Promise((resolve, reject) => {
    const worker = new Worker(new URL('./music-worker.js', import.meta.url), { type: 'module' });
    worker.onmessage = ({ data }) => {
      worker.terminate();
      const buffer = context.createBuffer(2, data.left.length, data.sampleRate);
      buffer.copyToChannel(data.left, 0);
      buffer.copyToChannel(data.right, 1);
      resolve(buffer);
    };
    worker.onerror = (error) => {
      worker.terminate();
      wave = null; // tried again at the next start
      reject(error);
    };
  });
  return wave;
}

export const music = {
  // From the beginning, looped; silently nothing where there is no sound.
  start() {
    this.stop();
    wanted = true;
    const attempt = ++playing;
    try {
      ensureContext();
    } catch {
      return;
    }
    if (navigator.userActivation?.hasBeenActive) context.resume().catch(() => {});
    renderWave().then((buffer) => {
      if (attempt !== playing || !wanted) return;
      source = context.createBufferSource();
      source.buffer = buffer;
      source.loop = true;
      source.connect(analyser);
      source.start();
    }, () => {});
  },

  stop() {
    wanted = false;
    ++playing;
    if (source) {
      source.stop();
      source.disconnect();
      source = null;
    }
  },

  // A key the browser takes for the user's own: a context that waited for one may now start.
  activated() {
    if (context && context.state === 'suspended') context.resume().catch(() => {});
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
