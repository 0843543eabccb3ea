'use strict';
// Runs one program of the web module under node, on this process's standard streams:
//   node --no-experimental-fetch web/node-host.js MODULE.js NAME [CLOSED [IGNORED]]
// CLOSED names the standard streams (0, 1) that were closed before node replaced them;
// IGNORED is the mask of the signals the caller ignores, as /proc shows it (SigIgn).
// Output goes out as it is written; a read waits for standard input. At a terminal the
// terminal does the line editing, and the pause takes one key in raw mode.
const fs = require('fs');
const {InputQueue} = require('./input-queue.js');

const [modulePath, name, closed = '', ignoredMask = '0'] = process.argv.slice(2);
const isClosed = (stream) => closed.includes(String(stream));
const signalNumbers = require('os').constants.signals;
// Node sets every signal back to its default as it starts; a native program leaves
// ignored the signals its caller ignores (nohup's HUP, a trap's), and so does the host.
const ignores = (signal) =>
  ((BigInt('0x' + (ignoredMask || '0')) >> BigInt(signalNumbers[signal] - 1)) & 1n) === 1n;
const createConsole = require(modulePath);
const wasm = new WebAssembly.Module(fs.readFileSync(modulePath.replace(/\.js$/, '.wasm')));

// Standard input, read ahead as it comes. A terminal is read through node's stream,
// which can switch it to raw mode for the pause; anything else straight from the file,
// so that its errors (a directory, a write-only descriptor) are seen as errors.
const input = new InputQueue();
let keyWaiting = null; // the pause, waiting for a key
const terminal = !isClosed(0) && require('tty').isatty(0);

// A terminal that has hung up (its window closed) no longer answers as one. Node reads
// its end as the end of input, where a native read fails with EIO.
const terminalAtStart = [0, 1, 2].map((fd) => !isClosed(fd) && require('tty').isatty(fd));
const hungUp = (fd) => terminalAtStart[fd] && !require('tty').isatty(fd);

// As it exits, node puts back the modes it found on the standard streams that were
// terminals, and aborts when one that has hung up refuses: those are closed first, so
// that node leaves them alone.
process.on('exit', () => {
  for (const fd of [0, 1, 2].filter(hungUp)) {
    fs.closeSync(fd);
  }
});

// The key mode of the pause, as the native frame keeps it: every signal that ends the
// program leaves it first, a stop leaves it until the program continues, and only a
// program in the foreground touches the terminal's modes: in the background they
// belong to someone else, and trying would stop it again.
function inForeground() {
  try {
    // After the name: state, parent, group, session, terminal, the terminal's foreground group.
    const fields = fs.readFileSync('/proc/self/stat', 'utf8').replace(/^.*\) /s, '').split(' ');
    return fields[5] === '-1' || fields[5] === fields[2];
  } catch {
    return true; // no /proc to ask: the pause acts as a program in the foreground would
  }
}

// What was typed before the key mode, a line begun or lines node has not read yet,
// does not count: read away from a handle of its own that never waits, since node
// cannot flush a terminal's input as the native pause does when it sets its modes.
function dropTypedAhead() {
  let handle;
  try {
    handle = fs.openSync('/proc/self/fd/0', fs.constants.O_RDONLY | fs.constants.O_NONBLOCK |
      fs.constants.O_NOCTTY);
  } catch {
    return; // no /proc: what was typed ahead counts
  }
  const buffer = Buffer.alloc(4096);
  try {
    while (fs.readSync(handle, buffer) > 0) {
      // dropped
    }
  } catch {
    // EAGAIN: nothing is left
  }
  fs.closeSync(handle);
}

function enterKeyMode() {
  if (!keyWaiting || process.stdin.isRaw) {
    return;
  }
  if (inForeground()) {
    process.stdin.setRawMode(true);
    dropTypedAhead();
    return;
  }
  // Continued in the background: stopped as any reader of the terminal there, so that
  // being brought back is a continue. A little later, so that the signals that came
  // with this one (kill %1 sends its signal, then a continue) are seen first.
  setTimeout(() => {
    if (keyWaiting && !inForeground()) {
      process.kill(process.pid, 'SIGTTIN');
    }
  }, 20);
}

function leaveKeyMode() {
  if (process.stdin.isRaw && inForeground()) {
    try {
      process.stdin.setRawMode(false);
    } catch {
      // a terminal that has hung up: it has no modes left to put back
    }
  }
}

// Ends this process by the signal's default action, as a native program ends by it.
// Adding and removing a listener puts that action back, also for the signals node
// ignores (SIGPIPE).
function endBy(signal) {
  leaveKeyMode();
  process.removeAllListeners(signal);
  process.on(signal, () => {});
  process.removeAllListeners(signal);
  process.kill(process.pid, signal);
  process.exit(128 + signalNumbers[signal]); // as a shell would report it
}

// Whose default action ends the program, but for the faults of node itself.
const defaultEnding = ['SIGHUP', 'SIGINT', 'SIGQUIT', 'SIGTRAP', 'SIGABRT', 'SIGUSR1', 'SIGUSR2',
  'SIGPIPE', 'SIGALRM', 'SIGTERM', 'SIGSTKFLT', 'SIGXCPU', 'SIGXFSZ', 'SIGVTALRM', 'SIGPROF',
  'SIGPOLL', 'SIGPWR', 'SIGSYS'].filter((signal) => signal in signalNumbers);
const endingSignals = defaultEnding.filter((signal) => !ignores(signal));
for (const signal of [...defaultEnding, 'SIGTSTP'].filter(ignores)) {
  process.on(signal, () => {}); // caught and dropped: what ignoring is, to node
}

function onStop() {
  leaveKeyMode();
  process.removeListener('SIGTSTP', onStop);
  process.on('SIGTSTP', () => {});
  process.removeAllListeners('SIGTSTP');
  process.kill(process.pid, 'SIGTSTP'); // stopped here until continued
  process.on('SIGTSTP', onStop);
  // A group with no parent in the session (run-node heading its own session) is never
  // stopped: the stop is discarded and no continue follows.
  enterKeyMode();
}

// After any stop, also one that cannot be caught: the shell may have put its own modes
// back meanwhile, so raw mode is set again, not trusted.
function onContinue() {
  if (keyWaiting && process.stdin.isRaw && inForeground()) {
    process.stdin.setRawMode(false);
  }
  enterKeyMode();
}

const pauseSignals = Object.fromEntries(endingSignals.map((signal) => [signal, () => endBy(signal)]));

function holdPause() {
  for (const [signal, listener] of Object.entries(pauseSignals)) {
    process.on(signal, listener);
  }
  if (!ignores('SIGTSTP')) {
    process.on('SIGTSTP', onStop);
  }
  process.on('SIGCONT', onContinue);
  enterKeyMode();
}

function releasePause() {
  leaveKeyMode();
  for (const [signal, listener] of Object.entries(pauseSignals)) {
    process.removeListener(signal, listener);
  }
  process.removeListener('SIGTSTP', onStop);
  process.removeListener('SIGCONT', onContinue);
}

// In raw mode the terminal sends its signal keys as bytes; they act as they do at the
// native pause, where the terminal turns them into their signals.
const signalKeys = {3: 'SIGINT', 28: 'SIGQUIT', 26: 'SIGTSTP'};

function arrived(chunk) {
  const signal = signalKeys[chunk[0]];
  if (keyWaiting && signal && ignores(signal)) {
    return; // the signal of that key would be ignored: it is no key either
  }
  if (keyWaiting && signal === 'SIGTSTP') {
    onStop();
    return;
  }
  if (keyWaiting) {
    const done = keyWaiting;
    releasePause();
    keyWaiting = null;
    if (signal) {
      endBy(signal);
    }
    done();
    return;
  }
  input.push(chunk);
  input.serve();
}

function ended(error) {
  input.end(error);
  input.serve();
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

if (isClosed(0)) {
  ended('EBADF');
} else if (terminal) {
  // A terminal that has hung up ends the stream, or fails it with EIO: which of the two
  // comes is a matter of timing. Either is the end of input, said once.
  let over = false;
  const inputOver = (error) => {
    if (over) {
      return;
    }
    over = true;
    if (keyWaiting) {
      // The pause's read has come back without a key: the pause is over, as a native
      // program's is.
      const done = keyWaiting;
      releasePause();
      keyWaiting = null;
      done();
      return;
    }
    ended(error);
  };
  process.stdin.on('data', arrived);
  process.stdin.on('end', () => inputOver(hungUp(0) ? 'EIO' : null));
  process.stdin.on('error', (error) => inputOver(error.code || 'EIO'));
} else {
  readFile();
}

// Node ignores the signal of the file-size limit, so that a write past it fails
// ("EFBIG") and is said. A listener of its own keeps it so once the pause, which
// listens to it too, has removed its listener: the last one's removal restores the
// default action.
process.on('SIGXFSZ', () => {});

function writeAll(stream, bytes) {
  if (isClosed(stream)) {
    return 'EBADF';
  }
  let offset = 0;
  while (offset < bytes.length) {
    try {
      offset += fs.writeSync(stream, bytes, offset);
    } catch (error) {
      if (error.code === 'EPIPE' && stream === 1 && !ignores('SIGPIPE')) {
        endBy('SIGPIPE'); // the reader has gone: ended as any Unix tool is
      }
      if (error.code !== 'EAGAIN') {
        return error.code; // by name: the module has its own numbers
      }
    }
  }
  return 0;
}

const host = {
  isTerminal: (stream) => !isClosed(stream) && require('tty').isatty(stream),
  read: (size, deliver) => input.read(size, deliver),
  waitForKey(done) {
    input.drop(); // what was typed ahead does not count
    keyWaiting = done;
    holdPause();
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
