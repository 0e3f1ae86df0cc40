// Reads the PNG pictures the desktop edition's screenshot program writes (8-bit palette or
// truecolour, no interlace) into pixels packed like the game's colours: 0x00BBGGRR.
import zlib from 'node:zlib';

function paeth(a, b, c) {
    const p = a + b - c;
    const pa = Math.abs(p - a);
    const pb = Math.abs(p - b);
    const pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

export function decodePng(bytes) {
    const signature = [137, 80, 78, 71, 13, 10, 26, 10];
    if (!signature.every((b, i) => bytes[i] === b)) throw new Error('not a PNG');
    let width = 0, height = 0, depth = 0, type = 0, interlace = 0;
    let palette = null;
    const data = [];
    for (let at = 8; at < bytes.length;) {
        const length = bytes.readUInt32BE(at);
        const kind = bytes.toString('latin1', at + 4, at + 8);
        const body = bytes.subarray(at + 8, at + 8 + length);
        if (kind === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            depth = body[8];
            type = body[9];
            interlace = body[12];
        } else if (kind === 'PLTE') palette = body;
        else if (kind === 'IDAT') data.push(body);
        else if (kind === 'IEND') break;
        at += 12 + length;
    }
    const channels = { 0: 1, 2: 3, 3: 1, 6: 4 }[type];
    if (depth !== 8 || interlace !== 0 || !channels || (type === 3 && !palette)) {
        throw new Error(`unsupported PNG: depth ${depth}, type ${type}, interlace ${interlace}`);
    }
    const raw = zlib.inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; y++) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; x++) {
            const a = x >= channels ? rows[y * stride + x - channels] : 0;
            const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
            const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
            const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
            if (predictor === undefined) throw new Error(`bad PNG filter ${filter}`);
            rows[y * stride + x] = (line[x] + predictor) & 0xff;
        }
    }
    const pixels = new Uint32Array(width * height);
    for (let i = 0; i < width * height; i++) {
        let r, g, b;
        if (type === 3) {
            const index = rows[i] * 3;
            [r, g, b] = [palette[index], palette[index + 1], palette[index + 2]];
        } else if (type === 0) {
            r = g = b = rows[i];
        } else {
            [r, g, b] = [rows[i * channels], rows[i * channels + 1], rows[i * channels + 2]];
        }
        pixels[i] = r | (g << 8) | (b << 16);
    }
    return { x: 0, y: 0, width, height, pixels };
}
