'use strict';
// The log of a run's steps (web/step-log.js) on a made-up table, told in the order the
// trace runtime tells it (the values changed since the last step, then the step, then
// the variables whose scope ended): a statement that calls the frame is one step with
// its operation, a step's screen ends where the next operation begins, a variable is
// gone from the step after its scope ends, and past the capacity nothing more is kept
// while the live values go on.
const {test} = require('node:test');
const assert = require('node:assert/strict');
const {StepLog, frameKinds} = require('../step-log.js');

const table = {
  points: [
    {line: 5, kind: 'declaration', call: 'read'}, // const Integer n = read_integer(...)
    {line: 6, kind: 'condition', call: null}, // n > 0
    {line: 7, kind: 'expression', call: 'write'}, // write(n)
    {line: 8, kind: 'return', call: null},
  ],
  variables: [{name: 'n', category: 'integer'}, {name: 'k', category: 'integer'}],
};
const kind = (name) => frameKinds.indexOf(name);

function runOf(capacity = 100) {
  const log = new StepLog(table, capacity);
  log.statement(0);
  log.frame(kind('read'), 5, 10); // the prompt written: 10 bytes, then the answer
  log.value(0, 7, 0); // the read returned n, told as the next step begins
  log.statement(1);
  log.verdict(1);
  log.statement(2);
  log.frame(kind('write'), 7, 14); // the answer's echo: 4 bytes more
  log.value(1, 1, 0); // k, in a block of its own, set by the write's step
  log.statement(3);
  log.leave(1); // k's block has ended before this step
  log.resolve(log.count, 15); // the end: the write's byte
  return log;
}

test('steps, their operations, screens, verdicts and values', () => {
  const log = runOf();
  const steps = Array.from({length: log.resolved}, (_, i) => log.step(i));
  assert.deepEqual(steps.map(({point, frame, line, start, end, verdict}) =>
    [point.kind, frame, line, start, end, verdict]), [
    ['declaration', 'read', 5, 0, 14, -1],
    ['condition', null, 6, 14, 14, 1],
    ['expression', 'write', 7, 14, 15, -1],
    ['return', null, 8, 15, 15, -1],
  ]);
  // n is the read's doing; the condition changes nothing.
  assert.deepEqual(log.stateAfter(0), [{slot: 0, high: 7, low: 0, changed: true}]);
  assert.deepEqual(log.stateAfter(1), [{slot: 0, high: 7, low: 0, changed: false}]);
  assert.deepEqual(log.stateAfter(2), [{slot: 0, high: 7, low: 0, changed: false},
    {slot: 1, high: 1, low: 0, changed: true}]);
  assert.deepEqual(log.stateAfter(3).map((v) => v.slot), [0], 'k has left');
  assert.equal(log.nextAt(7, 0), 2);
  assert.equal(log.nextAt(7, 2), -1);
  assert.equal(log.previousOutput(3), 2);
  assert.equal(log.previousOutput(2), 0);
});

test('an operation another statement calls is a step of its own', () => {
  const log = new StepLog(table, 100);
  log.statement(1); // a condition calls nothing
  log.frame(kind('line_break'), 6, 3);
  log.statement(2); // write(n), but the frame says line_break
  log.frame(kind('line_break'), 7, 4);
  log.resolve(log.count, 5);
  const steps = Array.from({length: log.resolved}, (_, i) => log.step(i));
  assert.deepEqual(steps.map((s) => [s.point && s.point.kind, s.frame, s.end]), [
    ['condition', null, 3], [null, 'line_break', 4], ['expression', null, 4],
    [null, 'line_break', 5]]);
});

test('past the capacity nothing more is kept, and the live values go on', () => {
  const log = runOf(2);
  assert.ok(log.full);
  assert.equal(log.count, 2);
  assert.equal(log.resolved, 2);
  assert.deepEqual(log.liveState().map((v) => [v.slot, v.high]), [[0, 7]]);
  assert.deepEqual(log.stateAfter(1).map((v) => [v.slot, v.high]), [[0, 7]]);
  // Grown from its first room as it fills, to the capacity.
  const big = new StepLog(table, 5000);
  for (let i = 0; i < 6000; i++) {
    big.value(0, i, 0);
    big.statement(1);
  }
  big.resolve(big.count, 0);
  assert.equal(big.count, 5000);
  assert.equal(big.stateAfter(4999)[0].high, 5000, "what the last kept step left");
  assert.equal(big.liveState()[0].high, 5999);
});
