// SPDX-License-Identifier: MIT
// Times an npm M3U parser on the playlist file that jek_make_playlist wrote
// and sets it beside the native reader's time on the same entries.
//
//   node bench/npm_parser_compare.mjs MODULE_DIR PLAYLIST NATIVE_JSON [REPEAT]
//
// MODULE_DIR is the folder that npm installed the parser into (it holds
// node_modules/m3u-parser-generator); NATIVE_JSON is Google Benchmark's JSON
// output of reader/plugin for the same number of entries. The file is read
// once, untimed; one untimed parse warms the engine up, then REPEAT (default
// 5) timed parses of the whole text follow, and the fastest counts, as the
// fastest repetition counts on the native side. Exits non-zero when the parser
// does not find one entry per path line.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

const [moduleDir, playlistPath, nativeJson, repeatText = '5'] = process.argv.slice(2);
if (!moduleDir || !playlistPath || !nativeJson) {
  console.error('usage: node npm_parser_compare.mjs MODULE_DIR PLAYLIST NATIVE_JSON [REPEAT]');
  process.exit(2);
}
const repeat = Number.parseInt(repeatText, 10);
const require = createRequire(join(resolve(moduleDir), 'package.json'));
const packageName = 'm3u-parser-generator';
const { M3uParser } = require(packageName);
const version = JSON.parse(
  readFileSync(join(resolve(moduleDir), 'node_modules', packageName, 'package.json'), 'utf8'),
).version;

const text = readFileSync(playlistPath, 'latin1');
// Every line that is neither empty nor a directive is one entry's path.
const expected = text.split('\r\n').filter((line) => line !== '' && !line.startsWith('#')).length;

function parseOnce() {
  const start = performance.now();
  const playlist = new M3uParser().parse(text);
  const ms = performance.now() - start;
  if (playlist.medias.length !== expected) {
    console.error(`${packageName} found ${playlist.medias.length} entries, not ${expected}`);
    process.exit(1);
  }
  return ms;
}

parseOnce();
const times = Array.from({ length: repeat }, parseOnce).sort((a, b) => a - b);
const fastest = times[0];

// The fastest repetition of the native reader on the same number of entries.
const runs = JSON.parse(readFileSync(nativeJson, 'utf8')).benchmarks.filter(
  (b) => b.run_type === 'iteration' && b.name.startsWith(`reader/plugin/entries:${expected}/`),
);
if (runs.length === 0) {
  console.error(`no reader/plugin run for ${expected} entries in ${nativeJson}`);
  process.exit(1);
}
const toMs = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 };
const native = Math.min(...runs.map((b) => b.real_time * toMs[b.time_unit]));

const perEntry = (ms) => ((ms * 1e6) / expected).toFixed(1);
console.log(`${expected} entries, ${text.length} bytes, node ${process.version}`);
console.log(
  `  ${packageName} ${version}: ${fastest.toFixed(1)} ms (${perEntry(fastest)} ns/entry), ` +
    `fastest of ${repeat}, median ${times[Math.floor(repeat / 2)].toFixed(1)} ms`,
);
console.log(`  reader/plugin: ${native.toFixed(1)} ms (${perEntry(native)} ns/entry), fastest of ${runs.length}`);
console.log(`  the reader is ${(fastest / native).toFixed(1)}x faster`);
