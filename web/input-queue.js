'use strict';
// Standard input as the module's reads take it, for both hosts (the page's and node's):
// the chunks that have arrived, in order, and the read waiting for them. A read takes
// at most what is left of the first chunk, as a read of a terminal's line or of a pipe
// does; an empty chunk (a line ended by Ctrl-D with nothing on it) gives that read no
// bytes, which it takes for the end; once the input has ended, every read gets no
// bytes, with the error it ended by, if any.
class InputQueue {
  constructor() {
    this.chunks = []; // byte arrays
    this.waiting = null; // a read: {size, deliver(bytes, error)}
    this.ended = false;
    this.error = null;
  }

  // A read waits, and has something to take.
  ready() {
    return Boolean(this.waiting) && (this.chunks.length > 0 || this.ended);
  }

  // A read waits; it is given what is there already.
  read(size, deliver) {
    this.wait(size, deliver);
    this.serve();
  }

  wait(size, deliver) {
    this.waiting = {size, deliver};
  }

  // What arrives is queued; serve() hands it over, so that a host can take in all that
  // arrived at once (a paste) before the program reads any of it.
  push(chunk) {
    this.chunks.push(chunk);
  }

  end(error = null) {
    this.ended = true;
    this.error = error;
  }

  // What arrived and was not read yet no longer counts.
  drop() {
    this.chunks = [];
  }

  // Gives the waiting read what it can take, if it can.
  serve() {
    if (!this.ready()) {
      return;
    }
    const {size, deliver} = this.waiting;
    this.waiting = null;
    if (this.chunks.length === 0) {
      deliver(new Uint8Array(0), this.error);
      return;
    }
    const chunk = this.chunks[0];
    if (chunk.length <= size) {
      this.chunks.shift();
      deliver(chunk);
    } else {
      this.chunks[0] = chunk.subarray(size);
      deliver(chunk.subarray(0, size));
    }
  }
}

if (typeof module === 'object') {
  module.exports = {InputQueue};
}
