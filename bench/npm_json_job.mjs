// SPDX-License-Identifier: MIT
// The npm parser's end-to-end JSON job, the peer of `plhost read --json`:
// read the playlist file, parse it, print its entries as JSON.
//
//   node bench/npm_json_job.mjs MODULE_DIR PLAYLIST > entries.json
//
// MODULE_DIR is the folder that npm installed m3u-parser-generator into.
import { readFileSync, writeSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';

const [moduleDir, playlistPath] = process.argv.slice(2);
if (!moduleDir || !playlistPath) {
  console.error('usage: node npm_json_job.mjs MODULE_DIR PLAYLIST');
  process.exit(2);
}
const require = createRequire(join(resolve(moduleDir), 'package.json'));
const { M3uParser } = require('m3u-parser-generator');

const playlist = new M3uParser().parse(readFileSync(playlistPath, 'latin1'));
const entries = playlist.medias.map((media) => ({
  path: media.location,
  title: media.name ?? '',
  duration: media.duration ?? -1,
}));
const text = JSON.stringify({ playlist: playlistPath, entries }, null, 1) + '\n';
writeSync(1, text);
