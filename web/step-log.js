'use strict';
// The steps of one run, kept compactly: a million steps are a few typed arrays, not a
// million objects. A step is a statement, a condition or a for's increment as it starts
// (a point of the program's table, made by web/instrument.py), or a frame operation (a
// write, a line break, a read, the pause, an end). A statement that calls an operation
// and the operation are one step: "write(sum)" is the step that writes the sum.
//
// Each step keeps where its screen ends in the log of what the terminal was given, its
// verdict if it tested a condition, and the values that changed during it; a variable
// whose scope ended before it is gone from it on.

const frameKinds = ['write', 'line_break', 'read', 'pause', 'end']; // the frame's order
const none = 0xffff; // no point: an operation called from no statement step
const leaving = 0x8000; // a change that takes the variable away

class StepLog {
  constructor(table, capacity) {
    this.table = table || {points: [], variables: []};
    this.capacity = capacity;
    this.count = 0; // steps kept
    this.resolved = 0; // the first kept steps whose screens are complete
    this.full = false; // no more steps are kept: the run goes on live
    this.points = new Uint16Array(1024);
    this.frames = new Int8Array(1024); // a frameKinds index, or -1
    this.verdicts = new Int8Array(1024); // 1, 0, or -1 for no condition
    this.lines = new Uint16Array(1024);
    this.ends = new Uint32Array(1024);
    this.changeStarts = new Uint32Array(1024);
    this.changes = 0;
    this.slots = new Uint16Array(1024);
    this.highs = new Float64Array(1024);
    this.lows = new Float64Array(1024);
    // The variables as they stand now, kept past the capacity too: the live panel.
    const slots = this.table.variables.length;
    this.live = {present: new Uint8Array(slots), changed: new Uint8Array(slots),
      highs: new Float64Array(slots), lows: new Float64Array(slots)};
    this.liveLine = 0;
    this.liveVerdict = -1;
  }

  // Room for one more step, or none past the capacity.
  room() {
    if (this.full) {
      return false;
    }
    if (this.count === this.capacity) {
      this.full = true;
      return false;
    }
    if (this.count === this.points.length) {
      for (const name of ['points', 'frames', 'verdicts', 'lines', 'ends', 'changeStarts']) {
        const grown = new this[name].constructor(Math.min(this.capacity, this.count * 2));
        grown.set(this[name]);
        this[name] = grown;
      }
    }
    return true;
  }

  push(point, frame, line) {
    this.live.changed.fill(0);
    this.liveLine = line;
    this.liveVerdict = -1;
    if (!this.room()) {
      return;
    }
    const at = this.count++;
    this.points[at] = point;
    this.frames[at] = frame;
    this.verdicts[at] = -1;
    this.lines[at] = line;
    this.changeStarts[at] = this.changes;
  }

  // A statement step begins.
  statement(point) {
    this.push(point, -1, this.table.points[point].line);
  }

  // A frame operation begins, the screen of what came before it ending at end: it is
  // the step of the statement that calls it, or a step of its own.
  frame(kind, line, end) {
    const last = this.count - 1;
    const point = last >= this.resolved ? this.table.points[this.points[last]] : null;
    if (!this.full && point && this.points[last] !== none && this.frames[last] < 0 &&
        point.call === frameKinds[kind]) {
      this.resolve(last, end);
      this.frames[last] = kind;
      return;
    }
    this.resolve(this.count, end);
    this.push(none, kind, line);
  }

  // The screens of the steps before step `until` end at end.
  resolve(until, end) {
    for (; this.resolved < until; this.resolved++) {
      this.ends[this.resolved] = end;
    }
  }

  verdict(value) {
    this.liveVerdict = value;
    const last = this.count - 1;
    if (!this.full && last >= 0) {
      this.verdicts[last] = value;
    }
  }

  change(slot, high, low) {
    if (this.full) {
      return;
    }
    if (this.changes === this.slots.length) {
      for (const name of ['slots', 'highs', 'lows']) {
        const grown = new this[name].constructor(this.changes * 2);
        grown.set(this[name]);
        this[name] = grown;
      }
    }
    this.slots[this.changes] = slot;
    this.highs[this.changes] = high;
    this.lows[this.changes] = low;
    this.changes++;
  }

  value(slot, high, low) {
    const {live} = this;
    live.present[slot] = 1;
    live.changed[slot] = 1;
    live.highs[slot] = high;
    live.lows[slot] = low;
    this.change(slot, high, low);
  }

  leave(slot) {
    this.live.present[slot] = 0;
    this.change(slot | leaving, 0, 0);
  }

  // Stops keeping steps after the first `count`, and the changes they did not make.
  keepOnly(count) {
    this.full = true;
    this.count = Math.min(this.count, count);
    this.resolved = Math.min(this.resolved, this.count);
    if (this.count < this.changeStarts.length && this.count > 0) {
      this.changes = Math.min(this.changes, this.changeStarts[this.count] || this.changes);
    }
  }

  // The variables after step index (from 0), in the order of their declarations:
  // [{slot, high, low, changed}].
  stateAfter(index) {
    const slots = this.table.variables.length;
    const present = new Uint8Array(slots);
    const highs = new Float64Array(slots);
    const lows = new Float64Array(slots);
    const changedFrom = this.changeStarts[index];
    const until = index + 1 < this.count ? this.changeStarts[index + 1] : this.changes;
    const changed = new Uint8Array(slots);
    for (let i = 0; i < until; i++) {
      const slot = this.slots[i] & ~leaving;
      if (this.slots[i] & leaving) {
        present[slot] = 0;
        changed[slot] = 0;
      } else {
        present[slot] = 1;
        highs[slot] = this.highs[i];
        lows[slot] = this.lows[i];
        changed[slot] = i >= changedFrom ? 1 : 0;
      }
    }
    return this.listed({present, highs, lows, changed});
  }

  liveState() {
    return this.listed(this.live);
  }

  listed({present, highs, lows, changed}) {
    const state = [];
    for (let slot = 0; slot < present.length; slot++) {
      if (present[slot]) {
        state.push({slot, high: highs[slot], low: lows[slot], changed: changed[slot] === 1});
      }
    }
    return state;
  }

  // Step index as the replay shows it.
  step(index) {
    const point = this.points[index] === none ? null : this.table.points[this.points[index]];
    return {
      point,
      frame: this.frames[index] >= 0 ? frameKinds[this.frames[index]] : null,
      verdict: this.verdicts[index],
      line: this.lines[index],
      start: index > 0 ? this.ends[index - 1] : 0,
      end: this.ends[index],
    };
  }

  // The next step after index at that line, or -1.
  nextAt(line, index) {
    for (let i = index + 1; i < this.resolved; i++) {
      if (this.lines[i] === line) {
        return i;
      }
    }
    return -1;
  }

  // The last step before index that added to the screen, or -1.
  previousOutput(index) {
    for (let i = Math.min(index, this.resolved) - 1; i >= 0; i--) {
      if (this.ends[i] > (i > 0 ? this.ends[i - 1] : 0)) {
        return i;
      }
    }
    return -1;
  }

  bytes() {
    return ['points', 'frames', 'verdicts', 'lines', 'ends', 'changeStarts', 'slots', 'highs',
      'lows'].reduce((total, name) => total + this[name].byteLength, 0);
  }
}

if (typeof module === 'object') {
  module.exports = {StepLog, frameKinds};
}
