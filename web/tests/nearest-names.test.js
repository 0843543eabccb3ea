'use strict';
// The page's nearest names against the run script's own: for each word, the same names
// in the same order.
const {test} = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {nearestNames} = require('../nearest-names.js');

const root = path.resolve(__dirname, '../..');
const programLines = fs.readFileSync(path.join(root, 'programs.txt'), 'utf8');
const names = programLines.split('\n').filter((line) => /^[a-z0-9]/.test(line))
  .map((line) => line.split(/\s+/)[0]);

// What ./run suggests for a word, from packaging/programs.sh.
function runScriptNames(word) {
  const script = 'source packaging/programs.sh; program_lines=$(<programs.txt); nearest_names "$1"';
  const out = execFileSync('bash', ['-c', script, 'bash', word], {cwd: root, encoding: 'utf8'});
  return out === '' ? [] : out.split(' ');
}

test('the nearest names are the run script\'s', () => {
  const words = [
    'nope', 'sum', 'sumtwo', 'Sum_Two', 'sum two', 'smu-two', 'divisor', 'calculater',
    'triangle', 'star', 'three', 'primecheck', 'fib', 'LEAP', 'parity', 'parit', 'loop',
    'xyzzy', 'q', '', '-', 'a'.repeat(300), 'range-lists', 'multiples-of-tree',
  ];
  let suggested = 0;
  for (const word of words) {
    const expected = runScriptNames(word);
    assert.deepEqual(nearestNames(word, names), expected, JSON.stringify(word));
    suggested += expected.length > 0;
  }
  // The table reaches both sides: words with names near them and words with none.
  assert.ok(suggested > 5 && suggested < words.length);
});
