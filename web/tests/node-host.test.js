'use strict';
// web/run-node against the native programs where the streams and the terminal are
// hostile: closed streams, a file-size limit, signals and stops at the pause.
//   node --test web/tests/    (after the default and web builds)
const {describe, test} = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync, spawn, spawnSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '../..');
const site = process.env.CONSOLE_WEB_SITE || path.join(root, 'build-web/site');
const native = process.env.CONSOLE_NATIVE_DIR || path.join(root, 'build/bin');
const runNode = path.join(root, 'web/run-node');

const editions = {
  native: (name) => path.join(native, name),
  web: (name) => `${runNode} ${path.join(site, name)}`,
};

// How a shell line ends: its status (128 + the signal that ended the program) and
// what it said on standard error.
function ending(line) {
  const result = spawnSync('bash', ['-c', line], {encoding: 'utf8', timeout: 20000});
  return {status: result.status, error: result.stderr};
}

describe('streams', () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'node-host-test-'));
  const cases = [
    {name: 'standard output closed', program: 'sum-two', line: (p) => `printf '7\\n5\\n' | ${p} >&-`,
     status: 1, error: 'sum-two: erro ao escrever a saida: descritor de arquivo invalido\n'},
    {name: 'standard input closed', program: 'sum-two', line: (p) => `${p} <&- >/dev/null`,
     status: 1, error: 'sum-two: erro ao ler a entrada: descritor de arquivo invalido\n'},
    {name: 'a file-size limit', program: 'star-triangle',
     line: (p) => `ulimit -f 4; printf '200\\n' | ${p} >${folder}/triangle`, status: 1,
     error: 'star-triangle: erro ao escrever a saida: arquivo grande demais\n'},
    // A caller that ignores the broken pipe's signal is told by the status alone.
    {name: 'the reader gone, its signal ignored', program: 'star-triangle',
     line: (p) => `(trap '' PIPE; exec ${p}) <<< 3000 | head -c 1 >/dev/null; exit \${PIPESTATUS[0]}`,
     status: 1, error: ''},
  ];
  for (const {name, program, line, status, error} of cases) {
    test(name, () => {
      const expected = ending(line(editions.native(program)));
      assert.deepEqual(expected, {status, error}, 'the native program itself');
      assert.deepEqual(ending(line(editions.web(program))), expected);
    });
  }
});

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function until(condition, what, limit = 10000) {
  const deadline = Date.now() + limit;
  while (!condition()) {
    if (Date.now() >= deadline) {
      throw new Error(`${what}: not within ${limit} ms`);
    }
    await sleep(20);
  }
}

function children(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/)
      .filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

// The node process among the descendants of pid.
function nodeUnder(pid) {
  for (const child of children(pid)) {
    try {
      if (fs.readFileSync(`/proc/${child}/cmdline`, 'utf8').includes('node-host.js')) {
        return child;
      }
    } catch {
      continue;
    }
    const found = nodeUnder(child);
    if (found) {
      return found;
    }
  }
  return null;
}

function state(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '')[0];
  } catch {
    return null;
  }
}

// The shell line under script(1) on a terminal of its own, with the terminal's modes
// printed by stty -g wherever the line says $MODES.
function onTerminal(line, shell = '/bin/sh') {
  const child = spawn('script', ['-qfec', line.replaceAll('$MODES', 'stty -g'), '/dev/null'],
    {stdio: ['pipe', 'pipe', 'inherit'], env: {...process.env, SHELL: shell, TERM: 'xterm'}});
  const run = {child, output: '', ended: false, node: null};
  child.stdout.on('data', (chunk) => {
    run.output += chunk.toString('latin1');
  });
  run.exited = new Promise((resolve) => child.on('exit', () => {
    run.ended = true;
    resolve();
  }));
  run.keyMode = () => !/(^| )icanon /.test(
    execFileSync('stty', ['-F', fs.readlinkSync(`/proc/${run.node}/fd/0`), '-a'], {encoding: 'utf8'}));
  run.modes = () => run.output.match(/^[0-9a-f]+(:[0-9a-f]+){10,}$/gm) || [];
  return run;
}

// Starts sum-two under run-node, answers it (and types on), and waits for the key mode
// of the pause.
async function atThePause(run, typed = '7\r5\r') {
  await until(() => (run.node = nodeUnder(run.child.pid)), 'run-node started');
  await until(() => run.output.includes('Digite um numero: '), 'the first prompt');
  run.child.stdin.write(typed);
  await until(() => run.output.includes('7+5=12'), 'the sum');
  await until(run.keyMode, 'the key mode of the pause');
}

const killed = (run) => setTimeout(() => run.child.kill('SIGKILL'), 20000);

describe('at a terminal', () => {
  // Under a plain shell, which puts no modes back: the program must.
  const ending = ['SIGHUP', 'SIGINT', 'SIGQUIT', 'SIGUSR1', 'SIGUSR2', 'SIGPIPE', 'SIGALRM', 'SIGTERM',
    'SIGXCPU', 'SIGXFSZ', 'SIGVTALRM', 'SIGPROF', 'SIGSYS'];
  for (const signal of ending) {
    test(`${signal} at the pause restores the terminal and ends by it`, async () => {
      const run = onTerminal(`$MODES; ${runNode} ${path.join(site, 'sum-two')}; echo "status $?"; $MODES`);
      const limit = killed(run);
      await atThePause(run);
      process.kill(run.node, signal);
      await run.exited;
      clearTimeout(limit);
      const [before, after] = run.modes();
      assert.ok(before, run.output);
      assert.equal(after, before, 'the terminal was left as the pause set it');
      assert.match(run.output, new RegExp(`status ${128 + os.constants.signals[signal]}\\b`));
    });
  }

  // Node forgets the signals its caller ignores (nohup's HUP, a trap's): the native
  // program leaves them ignored, at the pause too.
  test('a signal the caller ignores is ignored at the pause', async () => {
    const run = onTerminal(`(trap '' HUP USR1 INT; exec ${runNode} ${path.join(site, 'sum-two')}); ` +
      'echo "status $?"');
    const limit = killed(run);
    await atThePause(run);
    process.kill(run.node, 'SIGHUP');
    process.kill(run.node, 'SIGUSR1');
    run.child.stdin.write('\x03'); // Ctrl-C, whose signal is ignored: no key either
    await sleep(300);
    assert.equal(state(run.node), 'S', 'ended by a signal its caller ignores');
    assert.ok(run.keyMode());
    run.child.stdin.write('k');
    await run.exited;
    clearTimeout(limit);
    assert.match(run.output, /status 0/);
  });

  // Typed before the program reached the pause: a line handed over and one begun. The
  // pause drops them, as the native one does, and ends only at a key typed at it.
  test('what was typed ahead of the pause does not end it', async () => {
    const run = onTerminal(`${runNode} ${path.join(site, 'sum-two')}; echo "status $?"`);
    const limit = killed(run);
    await atThePause(run, '7\r5\rzz\rzz');
    await sleep(300);
    assert.equal(state(run.node), 'S', 'the keys typed ahead ended the pause');
    run.child.stdin.write('k');
    await run.exited;
    clearTimeout(limit);
    assert.match(run.output, /status 0/);
  });

  // The terminal goes away (its window closed) while the shell that started the program
  // lives on and no hangup signal reaches the program: its read fails as a native
  // program's does, and the pause ends, with nothing of node's own said.
  const hangups = [
    {where: 'at a prompt', answers: '', status: 1,
     error: 'sum-two: erro ao ler a entrada: erro de entrada e saida\n'},
    {where: 'at the pause', answers: '7\r5\r', status: 0, error: ''},
  ];
  for (const {where, answers, status, error} of hangups) {
    test(`a terminal gone ${where}`, async () => {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'node-host-test-'));
      const run = onTerminal(`trap true HUP; ${runNode} ${path.join(site, 'sum-two')} ` +
        `2>${folder}/error; echo $? >${folder}/status`);
      const limit = killed(run);
      await until(() => (run.node = nodeUnder(run.child.pid)), 'run-node started');
      await until(() => run.output.includes('Digite um numero: '), 'the first prompt');
      run.child.stdin.write(answers);
      if (answers) {
        await until(run.keyMode, 'the key mode of the pause');
      }
      run.child.kill('SIGKILL'); // the terminal's side closed: the terminal hangs up
      await until(() => fs.existsSync(`${folder}/status`) &&
        fs.readFileSync(`${folder}/status`, 'utf8').endsWith('\n'), 'the end of the program');
      clearTimeout(limit);
      assert.deepEqual([Number(fs.readFileSync(`${folder}/status`, 'utf8')),
        fs.readFileSync(`${folder}/error`, 'utf8')], [status, error]);
      fs.rmSync(folder, {recursive: true, force: true});
    });
  }

  // Straight under script(1), the program's group has no parent in its session: the
  // stop is discarded and no continue follows.
  test('a stop that is discarded leaves the pause waiting for one unechoed key', async () => {
    const run = onTerminal(`$MODES; ${runNode} ${path.join(site, 'sum-two')}; echo "status $?"; $MODES`);
    const limit = killed(run);
    await atThePause(run);
    for (const stop of ['signal', 'key']) {
      if (stop === 'signal') {
        process.kill(run.node, 'SIGTSTP');
      } else {
        run.child.stdin.write('\x1a'); // Ctrl-Z, a byte in raw mode
      }
      await sleep(300);
      assert.equal(state(run.node), 'S', `after the stop by ${stop}`);
      assert.ok(run.keyMode(), `line mode after the stop by ${stop}`);
    }
    const shown = run.output.length;
    run.child.stdin.write('k');
    await run.exited;
    clearTimeout(limit);
    assert.match(run.output.slice(shown), /^\s*status 0/, 'the key was echoed or did not end the pause');
    const [before, after] = run.modes();
    assert.equal(after, before);
  });

  // Under a shell with job control: stopped with the terminal's modes put back, and in
  // key mode again once brought back to the foreground.
  test('a stop restores the terminal until the program continues in the foreground', async () => {
    const run = onTerminal(`set -m; $MODES; ${runNode} ${path.join(site, 'sum-two')}; $MODES; ` +
      'fg >/dev/null; echo "status $?"; $MODES', '/bin/bash');
    const limit = killed(run);
    await atThePause(run);
    process.kill(run.node, 'SIGTSTP');
    await until(() => run.modes().length === 2, 'the modes while stopped');
    await until(run.keyMode, 'the key mode after fg');
    run.child.stdin.write('k');
    await run.exited;
    clearTimeout(limit);
    const [before, stopped, after] = run.modes();
    assert.equal(stopped, before, 'stopped with the terminal in key mode');
    assert.equal(after, before);
    assert.match(run.output, /status 0/);
  });
});
