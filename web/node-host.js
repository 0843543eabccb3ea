'use strict';
// Runs one program of the web module under node, on this process's standard streams:
//   node --no-experimental-fetch web/node-host.js MODULE.js NAME
// Output goes out as it is written; a read waits for standard input. At a terminal the
// terminal does the line editing, and the pause takes one key in raw mode.
const fs = require('fs');

const [modulePath, name] = process.argv.slice(2);
const createConsole = require(modulePath);
const wasm = new WebAssembly.Module(fs.readFileSync(modulePath.replace(/\.js$/, '.wasm')));

// Standard input, read ahead as it comes. A terminal is read through node's stream,
// which can switch it to raw mode for the pause; anything else straight from the file,
// so that its errors (a directory, a write-only descriptor) are seen as errors.
const input = {chunks: [], ended: false, error: null, waiting: null, keyWaiting: null};
const terminal = require('tty').isatty(0);

function arrived(chunk) {
  if (input.keyWaiting) {
    const done = input.keyWaiting;
    input.keyWaiting = null;
    process.stdin.setRawMode(false);
    if (chunk[0] === 3) {
      process.exit(130); // Ctrl-C at the pause interrupts, as at a terminal
    }
    done();
    return;
  }
  input.chunks.push(chunk);
  serve();
}

function ended(error) {
  input.error = error;
  input.ended = true;
  serve();
}

function readFile() {
  const buffer = Buffer.alloc(65536);
  fs.read(0, buffer, 0, buffer.length, null, (error, count) => {
    if (error && error.code === 'EAGAIN') {
      setTimeout(readFile, 5);
    } else if (error || count === 0) {
      ended(error ? error.code : null);
    } else {
      arrived(buffer.subarray(0, count));
      readFile();
    }
  });
}

if (terminal) {
  process.stdin.on('data', arrived);
  process.stdin.on('end', () => ended(null));
} else {
  readFile();
}

function serve() {
  if (!input.waiting || (input.chunks.length === 0 && !input.ended)) {
    return;
  }
  const {size, deliver} = input.waiting;
  input.waiting = null;
  if (input.chunks.length === 0) {
    deliver(new Uint8Array(0), input.error);
    return;
  }
  const chunk = input.chunks[0];
  if (chunk.length <= size) {
    input.chunks.shift();
    deliver(chunk);
  } else {
    input.chunks[0] = chunk.subarray(size);
    deliver(chunk.subarray(0, size));
  }
}

const closedReaderStatus = 141; // 128 + SIGPIPE, as a shell reports that end

function writeAll(stream, bytes) {
  let offset = 0;
  while (offset < bytes.length) {
    try {
      offset += fs.writeSync(stream, bytes, offset);
    } catch (error) {
      if (error.code === 'EPIPE' && stream === 1) {
        // The reader has gone. Node ignores SIGPIPE, so web/run-node ends by it instead.
        process.exit(closedReaderStatus);
      }
      if (error.code !== 'EAGAIN') {
        return error.code; // by name: the module has its own numbers
      }
    }
  }
  return 0;
}

const host = {
  isTerminal: (stream) => require('tty').isatty(stream),
  read(size, deliver) {
    input.waiting = {size, deliver};
    serve();
  },
  waitForKey(done) {
    input.chunks = []; // what was typed ahead does not count
    input.keyWaiting = done;
    process.stdin.setRawMode(true);
  },
  write: writeAll,
  // A program may end while it runs on from a read; onExit has said how.
  resume(wakeUp, value) {
    try {
      wakeUp(value);
    } catch (error) {
      if (!error || error.name !== 'ExitStatus') {
        throw error;
      }
    }
  },
};

createConsole({
  thisProgram: name,
  arguments: [],
  host,
  instantiateWasm(imports, receive) {
    WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
    return {};
  },
  onExit: (status) => process.exit(status),
  quit: (status, thrown) => {
    throw thrown;
  },
  printErr: (text) => writeAll(2, Buffer.from(text + '\n')),
});
