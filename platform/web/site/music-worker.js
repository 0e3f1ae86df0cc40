// Renders the music off the page's thread as it plays: the project's own synthesiser
// (platform/music_synth.cpp, built for the browser with the compiled piece inside), the same
// piece and samples as the desktop editions play. Its blocks are a wave's samples, and the
// renderer gives the head of that wave: the worker plays them by what it says, and tells the
// page, or says why it cannot and leaves the game silent. The page asks for a start, then for
// blocks as it needs them; each goes back as its channels.
import createMusicRenderer from './music-renderer.js';
import { readWave } from './wave.js';

let format = null;
const rendererReady = createMusicRenderer({ print() {}, printErr() {} }).then((renderer) => {
  const at = renderer._musicWaveHead();
  try {
    const wave = readWave(renderer.HEAPU8.slice(at, at + renderer._musicWaveHeadBytes()));
    format = { rate: wave.rate, channels: wave.channels };
    postMessage({ format });
  } catch (error) {
    console.error(`warrens: the music cannot be played: ${error.message}`);
    postMessage({ failed: true });
  }
  return renderer;
});
let renderer = null;
let generation = 0;

// Set at once, so that no message is missed while the renderer loads.
onmessage = async ({ data }) => {
  renderer ??= await rendererReady;
  if (data.start !== undefined) {
    generation = data.start;
    if (!format || !renderer._musicStart()) postMessage({ failed: true });
    return;
  }
  if (data.generation !== generation) return; // asked for by a start since replaced
  if (!format) return; // nothing to play, and the page was told so
  const frames = data.frames;
  const count = format.channels;
  const at = renderer._musicRender(frames) >> 1;
  const samples = renderer.HEAP16.subarray(at, at + count * frames);
  const channels = Array.from({ length: count }, () => new Float32Array(frames));
  for (let i = 0; i < frames; ++i) {
    for (let c = 0; c < count; ++c) channels[c][i] = samples[count * i + c] / 32768;
  }
  postMessage({ generation, channels }, channels.map((channel) => channel.buffer));
};
