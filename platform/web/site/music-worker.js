// Renders the music off the page's thread: the project's own renderer (resources/
// render_music.cpp, built for the browser with the score inside) writes the same wave as the
// desktop editions carry, which goes back to the page as its two channels of samples.
import createMusicRenderer from './music-renderer.js';

const WAVE_HEADER = 44;

const renderer = await createMusicRenderer({ print() {}, printErr() {} });
renderer.callMain(['/theme.score', '/theme.wav']);
const wave = renderer.FS.readFile('/theme.wav');
const samples = new Int16Array(wave.buffer, wave.byteOffset + WAVE_HEADER,
  (wave.length - WAVE_HEADER) >> 1);
const frames = samples.length >> 1;
const left = new Float32Array(frames);
const right = new Float32Array(frames);
for (let i = 0; i < frames; ++i) {
  left[i] = samples[2 * i] / 32768;
  right[i] = samples[2 * i + 1] / 32768;
}
postMessage({ sampleRate: 44100, left, right }, [left.buffer, right.buffer]);
