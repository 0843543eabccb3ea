'use strict';
// A native program on a real pseudo-terminal, as the reference for the page: script(1)
// gives it the terminal, and the terminal's own line discipline echoes and edits what
// is typed. Keys are typed step by step, each once the program waits again.
const {spawn} = require('child_process');
const fs = require('fs');
const {Terminal} = require('@xterm/headless');

const quiet = 150; // ms without output, with the program asleep, count as waiting

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// The state letter of a process (R running, S asleep...), or null once it is gone.
function state(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '')[0];
  } catch {
    return null;
  }
}

// The program under script(1), once the shell there has become it (exec).
function programOf(scriptPid, path) {
  try {
    const children = fs.readFileSync(`/proc/${scriptPid}/task/${scriptPid}/children`, 'utf8');
    const pid = Number(children.trim().split(/\s+/)[0]);
    const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0];
    return command === path ? pid : null;
  } catch {
    return null;
  }
}

// Runs path on a terminal of the given size and types each step once the program
// waits. Resolves to everything the terminal received, whether the program was still
// running after each step, and its exit status (128 + signal when a signal ended it).
async function runOnTerminal(path, steps, {columns, rows}) {
  const child = spawn('script', ['-qfec', `stty cols ${columns} rows ${rows}; exec ${path}`,
    '/dev/null'], {stdio: ['pipe', 'pipe', 'inherit'], env: {...process.env, TERM: 'xterm'}});
  const chunks = [];
  let lastOutput = Date.now();
  let status = null;
  child.stdout.on('data', (chunk) => {
    chunks.push(chunk);
    lastOutput = Date.now();
  });
  const exited = new Promise((resolve) => child.on('exit', (code) => {
    status = code;
    resolve();
  }));

  async function waiting() {
    const deadline = Date.now() + 10000;
    let program = null;
    while (status === null && Date.now() < deadline) {
      program = program || programOf(child.pid, path);
      if (program && state(program) === 'S' && Date.now() - lastOutput >= quiet) {
        return;
      }
      await sleep(20);
    }
  }

  const running = [];
  for (const step of steps) {
    await waiting();
    if (status !== null) {
      break;
    }
    if (typeof step === 'string') {
      for (const key of step) { // one key at a time, as a person types
        child.stdin.write(key);
        await sleep(5);
      }
    } else {
      child.stdin.write(step.paste);
    }
    await sleep(quiet);
    await waiting();
    running.push(status === null);
  }
  const limit = setTimeout(() => child.kill('SIGKILL'), 10000);
  if (status === null) {
    child.stdin.end();
  }
  await exited;
  clearTimeout(limit);
  return {output: Buffer.concat(chunks), running, status};
}

// The visible screen after the bytes a terminal received: one string per row, without
// trailing blanks (written or not, they look the same).
function screenOf(bytes, {columns, rows}) {
  const terminal = new Terminal({cols: columns, rows, allowProposedApi: true});
  return new Promise((resolve) => {
    terminal.write(bytes, () => {
      const buffer = terminal.buffer.active;
      const screen = [];
      for (let row = 0; row < rows; row++) {
        screen.push(buffer.getLine(buffer.viewportY + row).translateToString(true).trimEnd());
      }
      terminal.dispose();
      resolve(screen);
    });
  });
}

module.exports = {runOnTerminal, screenOf};
