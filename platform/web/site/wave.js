// The format of a wave, read from its own head as RIFF lays it out: chunks of a four-letter
// name, a little-endian length and a body padded to an even length, walked from the start to
// "fmt " and on to the start of "data", whose length is not looked at (a stream's is open). Only
// what the page plays is taken: 16-bit PCM, at a rate that every browser's audio can make.
const PCM = 1;
const LEAST_RATE = 8000;
const GREATEST_RATE = 96000;
const MOST_CHANNELS = 32; // an AudioBuffer's

function readFormat(view, at, length) {
  if (length < 16) throw new Error(`its "fmt " chunk is ${length} bytes, too short`);
  const tag = view.getUint16(at, true);
  const channels = view.getUint16(at + 2, true);
  const rate = view.getUint32(at + 4, true);
  const bits = view.getUint16(at + 14, true);
  if (tag !== PCM) throw new Error(`it is not PCM (format ${tag})`);
  if (bits !== 16) throw new Error(`its samples are of ${bits} bits, not 16`);
  if (channels < 1 || channels > MOST_CHANNELS) throw new Error(`it has ${channels} channels`);
  if (rate < LEAST_RATE || rate > GREATEST_RATE) {
    throw new Error(`its rate of ${rate} Hz is outside ${LEAST_RATE} to ${GREATEST_RATE} Hz`);
  }
  return { rate, channels, bits };
}

// { rate, channels, bits, data }, data being where the samples begin; throws, saying why, for
// a wave the page cannot play.
export function readWave(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const name = (at) => String.fromCharCode(...bytes.subarray(at, at + 4));
  if (bytes.length < 12 || name(0) !== 'RIFF' || name(8) !== 'WAVE') {
    throw new Error('it is no RIFF wave');
  }
  let format = null;
  for (let at = 12; ;) {
    if (at + 8 > bytes.length) throw new Error(`it ends before its "${format ? 'data' : 'fmt '}" chunk`);
    const id = name(at);
    const length = view.getUint32(at + 4, true);
    const body = at + 8;
    if (id === 'data') {
      if (!format) throw new Error('its "data" chunk comes before its "fmt " chunk');
      return { ...format, data: body };
    }
    if (body + length > bytes.length) throw new Error(`its "${id}" chunk is cut short`);
    if (id === 'fmt ') format = readFormat(view, body, length);
    at = body + length + (length & 1);
  }
}
