'use strict';
// The comparison of scripts/bench list: jssuh (npm) reads each replay's header and commands, in
// one Node process. Prints the milliseconds it took and what it read, as JSON.
//   node list_jssuh.js NODE_MODULES FILE...   (the files, one a line, on standard input if none)
const fs = require('fs');
const path = require('path');

const loaded = require(path.join(process.argv[2], 'jssuh'));
const ReplayParser = loaded.ReplayParser || loaded.default || loaded;

function parse(file) {
  return new Promise((resolve) => {
    let header = null, actions = 0, done = false;
    const finish = (error) => {
      if (done) return;
      done = true;
      resolve({ header: header !== null, actions, error: error ? String(error.message || error) : null });
    };
    const parser = new ReplayParser();
    parser.on('replayHeader', (h) => { header = h; });
    parser.on('data', () => { ++actions; });
    parser.on('end', () => finish(null));
    parser.on('error', finish);
    const input = fs.createReadStream(file);
    input.on('error', finish);
    input.pipe(parser);
  });
}

(async () => {
  const files = fs.readFileSync(0, 'utf8').split('\n').filter((line) => line !== '');
  const start = process.hrtime.bigint();
  let headers = 0, actions = 0, errors = 0;
  for (const file of files) {
    const read = await parse(file);
    headers += read.header ? 1 : 0;
    actions += read.actions;
    errors += read.error ? 1 : 0;
  }
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  process.stdout.write(JSON.stringify({ ms, files: files.length, headers, actions, errors }) + '\n');
})();
