// Renders the music off the page's thread as it plays: the project's own synthesiser
// (platform/music_synth.cpp, built for the browser with the compiled piece inside), the same
// piece and samples as the desktop editions play. The page asks for a start, then for blocks
// as it needs them; each goes back as its two channels.
import createMusicRenderer from './music-renderer.js';

const rendererReady = createMusicRenderer({ print() {}, printErr() {} });
let renderer = null;
let generation = 0;

// Set at once, so that no message is missed while the renderer loads.
onmessage = async ({ data }) => {
  renderer ??= await rendererReady;
  if (data.start !== undefined) {
    generation = data.start;
    if (!renderer._musicStart()) postMessage({ failed: true });
    return;
  }
  if (data.generation !== generation) return; // asked for by a start since replaced
  const frames = data.frames;
  const at = renderer._musicRender(frames) >> 1;
  const samples = renderer.HEAP16.subarray(at, at + 2 * frames);
  const left = new Float32Array(frames);
  const right = new Float32Array(frames);
  for (let i = 0; i < frames; ++i) {
    left[i] = samples[2 * i] / 32768;
    right[i] = samples[2 * i + 1] / 32768;
  }
  postMessage({ generation, left, right }, [left.buffer, right.buffer]);
};
