// The scenarios both end-to-end harnesses play, read from their shared list: each step's keys by
// name and the state it leads to. The list itself says what its states mean.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { KEYS } from './harness.mjs';

export const SCENARIOS = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'scenarios', 'scenarios.txt');

// The steps of `name`, in order: { keys, state, values, board, line }, `board` the state's words
// before "at", which name a board's screen where the state is a board's. Throws on a malformed
// line and for a scenario that has no step.
export function scenario(name) {
    const steps = [];
    fs.readFileSync(SCENARIOS, 'utf8').split('\n').forEach((raw, i) => {
        const line = raw.trim();
        if (line === '' || line.startsWith('#')) return;
        const match = /^([^:]+):([^>]*?)->(.*)$/.exec(line);
        if (!match) throw new Error(`${SCENARIOS}:${i + 1}: not <scenario>: <keys> -> <state>`);
        if (match[1].trim() !== name) return;
        const [state, ...rest] = match[3].trim().split(/\s+/);
        if (!state) throw new Error(`${SCENARIOS}:${i + 1}: no state`);
        steps.push({
            keys: match[2].trim().split(/\s+/).filter((k) => k !== ''),
            state,
            values: rest.filter((w) => /^[0-9]+$/.test(w)).map(Number),
            board: match[3].trim().split(/\s+/).join(' ').split(' at ')[0],
            line: i + 1,
        });
    });
    if (steps.length === 0) throw new Error(`no scenario "${name}" in ${SCENARIOS}`);
    return steps;
}

const ARROWS = new Set(['Up', 'Down', 'Left', 'Right']);

// The key value the page gets for a key named as the list names it.
export function pageKey(name) {
    return ARROWS.has(name) ? `Arrow${name}` : name;
}

// The figure's move for a key, or undefined when the key moves nothing.
export function moveOf(name) {
    return Object.values(KEYS).find((k) => k.key === pageKey(name));
}
