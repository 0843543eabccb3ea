'use strict';
// The page in headless Chromium, typed into as a person would, against the same keys
// typed at a real terminal into the native program: the screens must be the same, the
// program must still be running after the same steps, and it must end the same way.
//   node --test web/tests/    (after the default and web builds, and npm ci --prefix web)
const {describe, test} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const {spawn} = require('child_process');
const {inEachEngine} = require('./browser.js');
const {runOnTerminal, screenOf} = require('./terminal.js');

const root = path.resolve(__dirname, '../..');
const site = process.env.CONSOLE_WEB_SITE || path.join(root, 'build-web/site');
const native = process.env.CONSOLE_NATIVE_DIR || path.join(root, 'build/bin');
const artifacts = process.env.CONSOLE_WEB_ARTIFACTS || path.join(root, 'build-web/test-artifacts');
const size = {columns: 80, rows: 24};

const Z = '#'; // the key pressed at the final pause: it must never show
const lines = (...answers) => answers.map((answer) => answer + '\r');
const interrupted = 'interrupted';

// How many bytes, and their FNV-1a hash: the same function in node and in the page.
function fnv(sum, bytes) {
  let hash = sum.hash;
  for (let i = 0; i < bytes.length; i++) {
    hash = Math.imul(hash ^ bytes[i], 16777619) >>> 0;
  }
  return {length: sum.length + bytes.length, hash};
}
const noBytes = {length: 0, hash: 0x811c9dc5};

// What a program of the web build writes under node, for this input, summed by fnv.
function underNode(program, input) {
  const child = spawn(path.join(root, 'web/run-node'), [program], {stdio: ['pipe', 'pipe', 'inherit']});
  child.stdin.end(input);
  let sum = noBytes;
  child.stdout.on('data', (chunk) => {
    sum = fnv(sum, chunk);
  });
  return new Promise((resolve) => child.on('close', () => resolve(sum)));
}

// Run in the page before its scripts: the program's output given to the live terminal
// (the first made; the echo of typing is given as text), summed by fnv into
// window.programOutput.
function sumProgramOutput(fnvSource, noBytes) {
  const fnv = new Function(`return ${fnvSource}`)();
  let made;
  Object.defineProperty(globalThis, 'Terminal', {
    configurable: true,
    get: () => made,
    set(Original) {
      made = class extends Original {
        constructor(...settings) {
          super(...settings);
          if (window.programOutput) {
            return;
          }
          window.programOutput = noBytes;
          const write = this.write.bind(this);
          this.write = (data, done) => {
            if (data instanceof Uint8Array) {
              window.programOutput = fnv(window.programOutput, data);
            }
            return write(data, done);
          };
        }
      };
    },
  });
}

// Keys as a terminal sends them: Enter \r, Backspace \x7f, Ctrl-D \x04, Ctrl-C \x03; a
// {paste} step arrives at once, as a paste or fast typing does.
const programs = [
  {program: 'sum-two', steps: [...lines('7', '5'), Z]},
  {program: 'echo-two', steps: [...lines('3', '-4'), Z]},
  {program: 'neighbours', steps: [...lines('10'), Z]},
  {program: 'quotients', steps: [...lines('7', '2'), Z]},
  {program: 'average-four', steps: [...lines('1', '2', '3', '4.5'), Z]},
  {program: 'rectangle', steps: [...lines('3', '4.5'), Z]},
  {program: 'interest', steps: [...lines('143.65', '3'), Z]},
  {program: 'net-pay', steps: [...lines('25.5', '392.25'), Z]},
  {program: 'heads-and-feet', steps: [...lines('10', '30'), Z]},
  {program: 'compare-ten', steps: [...lines('12'), Z]},
  {program: 'parity', steps: [...lines('7'), Z]},
  {program: 'leap-year', steps: [...lines('2024'), Z]},
  {program: 'loan-check', steps: [...lines('1000', '300'), Z]},
  {program: 'up-and-down', steps: [Z]},
  {program: 'squares', steps: [Z]},
  {program: 'fibonacci-ten', steps: [Z]},
  {program: 'parity-five', steps: [...lines('1', '2', '3', '4', '5'), Z]},
  {program: 'parity-five-first', steps: [...lines('8', '3', '0', '-1', '6'), Z]},
  {program: 'parity-tally', steps: [...lines(...Array.from({length: 20}, (_, i) => String(i * 3))), Z]},
  {program: 'largest-of-eleven', steps: [...lines('4', '8', '15', '16', '23', '42', '-1', '0', '7', '9', '11'), Z]},
  {program: 'growth-race', steps: [Z]},
  {program: 'star-triangle', steps: [...lines('4'), Z]},
  {program: 'divisors', steps: [...lines('36'), Z]},
  {program: 'multiples-of-three', steps: [...lines('20'), Z]},
  {program: 'range-list', steps: [...lines('3', '8'), Z]},
  {program: 'sequence-from-two', steps: [...lines('1', '2', '6'), Z]},
  {program: 'largest-until-sentinel', steps: [...lines('5', '12', '-3', '-999'), Z]},
  {program: 'count-in-range', steps: [...lines('150', '99.5', '200', '0'), Z]},
  {program: 'prime-check', steps: [...lines('7', '91', '0'), Z]},
  {program: 'calculator', steps: [...lines('7', '2', '1', '4', '5'), Z]},
].map((run) => ({name: run.program, status: 0, ...run}));

const behaviours = [
  {name: 'two answers on one line', program: 'sum-two', steps: ['3 4\r', Z], status: 0},
  {name: 'typed-ahead answers do not end the pause', program: 'sum-two',
   steps: ['7\r', {paste: '5\r9\r'}, Z], status: 0},
  {name: 'a bad answer is asked again', program: 'sum-two',
   steps: ['abc\r', '12abc\r', '7\r', '5\r', Z], status: 0},
  {name: 'a bad number is asked again', program: 'calculator',
   steps: ['1,5\r', '1e\r', '1.5\r', '2\r', '3\r', '5\r', Z], status: 0},
  {name: 'Backspace edits the line', program: 'sum-two',
   steps: ['\x7f\x7f78\x7f\r', '-\x7f5\r', Z], status: 0},
  {name: 'Backspace erases a control character whole', program: 'sum-two',
   steps: ['4\x01\x7f\r', '5\r', Z], status: 0},
  {name: 'Ctrl-D ends the input with the error line', program: 'sum-two',
   steps: ['7\r', '\x04'], status: 1},
  {name: 'Ctrl-D hands over a partial answer', program: 'sum-two',
   steps: ['7\x04', '\r', '5x\x04', '\x04'], status: 1},
  {name: 'an early end without the pause', program: 'sequence-from-two',
   steps: lines('1', '2', '0'), status: 0},
  {name: 'a first stop value ends without the pause', program: 'largest-until-sentinel',
   steps: lines('-999'), status: 0},
  {name: 'Ctrl-C ends the program', program: 'sum-two', steps: ['7\r', '4\x03'],
   status: interrupted},
  {name: 'Ctrl-C at the pause ends the program', program: 'neighbours',
   steps: ['1\r', '\x03'], status: interrupted},
];

// A paste, as the browser delivers one to the terminal.
function paste(text) {
  const data = new DataTransfer();
  data.setData('text/plain', text);
  const event = new ClipboardEvent('paste', {bubbles: true, cancelable: true});
  // Firefox leaves out the data given to a synthetic event's constructor.
  Object.defineProperty(event, 'clipboardData', {value: data});
  document.querySelector('.xterm-helper-textarea').dispatchEvent(event);
}

async function chord(page, key) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
}

async function typeStep(page, step) {
  if (typeof step !== 'string') {
    await page.evaluate(paste, step.paste);
    return;
  }
  for (const key of step) {
    if (key === '\r') {
      await page.keyboard.press('Enter');
    } else if (key === '\x7f') {
      await page.keyboard.press('Backspace');
    } else if (key === '\x04') {
      await chord(page, 'd');
    } else if (key === '\x03') {
      await chord(page, 'c');
    } else if (key === '\x01') {
      await chord(page, 'a');
    } else if (key === '\x15') {
      await chord(page, 'u');
    } else {
      await page.keyboard.type(key);
    }
  }
}

// The rows the page's terminal shows, without trailing blanks.
const pageScreen = (page) => page.evaluate(() => window.consolePage.screen());

const state = (page) => page.evaluate(() => document.body.dataset.state);

async function settle(page) {
  await page.waitForFunction(() =>
    ['waiting', 'pause', 'ended'].includes(document.body.dataset.state), {polling: 10});
}

// How the page says the run ended: a status number, or interrupted.
async function ending(page) {
  const text = await page.$eval('#status', (element) => element.textContent);
  const number = /terminou com status (\d+)\./.exec(text);
  if (number) {
    return Number(number[1]);
  }
  return /foi interrompido/.test(text) ? interrupted : text;
}

inEachEngine(site, (served) => {

  async function openPage(query) {
    const page = await served.openPage(query, {width: 1280, height: 720});
    return {page, errors: page.errors};
  }

  // Runs one case on the page and on a terminal, and compares them.
  async function compare(run, screenshot) {
    const reference = runOnTerminal(path.join(native, run.program), run.steps, size);
    const {page, errors} = await openPage('?program=' + run.program);
    try {
      await settle(page);
      const running = [];
      for (const step of run.steps) {
        await typeStep(page, step);
        await settle(page);
        running.push((await state(page)) !== 'ended');
      }
      const screen = await pageScreen(page);
      const terminal = await reference;
      assert.deepEqual(screen, await screenOf(terminal.output, size));
      assert.deepEqual(running, terminal.running, 'still running after each step');
      const expected = terminal.status >= 128 ? interrupted : terminal.status;
      assert.equal(expected, run.status, 'the native program ends as the case says');
      assert.equal(await ending(page), run.status);
      if (run.steps.at(-1) === Z) {
        assert.ok(!screen.join('\n').includes(Z), 'the key at the pause is not shown');
      }
      assert.deepEqual(errors, []);
      if (screenshot) {
        fs.mkdirSync(artifacts, {recursive: true});
        await page.bringToFront(); // a page in the background is not drawn
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
        await page.screenshot({path: path.join(artifacts, screenshot)});
      }
    } finally {
      await page.close();
    }
  }

  describe('every program, typed as a person would', {concurrency: 6}, () => {
    for (const run of programs) {
      test(run.name, () => compare(run, run.program === 'interest' ? 'interest.png' : null));
    }
  });

  describe('terminal behaviours', {concurrency: 6}, () => {
    for (const run of behaviours) {
      test(run.name, () => compare(run));
    }
  });

  describe('the page', () => {
    test('lists every program with its description', async () => {
      const {page} = await openPage('');
      const listed = await page.$$eval('#programs li', (items) => items.map((item) => item.textContent));
      // Every program, in the order of programs.txt, with its Portuguese description.
      const programs = fs.readFileSync(path.join(root, 'programs.txt'), 'utf8').split('\n')
        .map((line) => /^([a-z0-9-]+)\s+(\S+)\s+\S+\s+.* \| (.+)$/.exec(line)).filter(Boolean);
      assert.deepEqual(listed, programs.map(([, name, , portuguese]) => name + ' ' + portuguese));
      // In chapters, one per folder in the order of programs.txt, each headed in words of
      // its own (not the folder's name) with a sentence on it.
      const folders = new Map();
      for (const [, name, folder] of programs) {
        folders.set(folder, [...(folders.get(folder) || []), name]);
      }
      const chapters = await page.$$eval('#programs section', (sections) => sections.map((section) =>
        [section.querySelector('h3').textContent, section.querySelector('p').textContent,
          [...section.querySelectorAll('a')].map((link) => link.textContent)]));
      assert.deepEqual(chapters.map(([, , names]) => names), [...folders.values()]);
      chapters.forEach(([heading, about], i) => {
        assert.ok(heading && about && heading !== [...folders.keys()][i], `chapter ${heading}`);
      });
      await page.close();
    });

    test('a program is chosen and run again from the keyboard, each run afresh', async () => {
      const {page} = await openPage('');
      await page.waitForFunction(() => document.body.dataset.state === 'idle');
      // Tab to the second program in the list, and open it with Enter.
      await page.keyboard.press('Tab');
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.textContent), 'echo-two');
      await page.keyboard.press('Enter');
      await settle(page);
      assert.match(page.url(), /\?program=echo-two$/);
      // Three answers: the third is left unread when the first run ends.
      await typeStep(page, '1 2 99\r');
      await settle(page);
      await typeStep(page, Z);
      await settle(page);
      assert.equal(await ending(page), 0);
      // The run-again button has the focus now; the new run must not see the 99.
      await page.keyboard.press('Enter');
      await settle(page);
      assert.equal(await state(page), 'waiting');
      const screen = await pageScreen(page);
      assert.equal(screen.join('\n').trimEnd(), 'Digite um numero inteiro:');
      await page.close();
    });
  });

  // A program that writes far more than the terminal takes in at once is held while it
  // catches up: the run completes, with every byte it writes under node.
  describe('output beyond what the terminal holds at once', {concurrency: 2}, () => {
    for (const [program, count] of [['star-triangle', '12000'], ['multiples-of-three', '30000000']]) {
      test(`${program} ${count}`, async () => {
        const expected = underNode(program, count + '\n');
        const page = await served.openPage('?program=' + program, {width: 1280, height: 720,
          preload: `(${sumProgramOutput})(${JSON.stringify(fnv.toString())}, ${JSON.stringify(noBytes)})`});
        await settle(page);
        await typeStep(page, count + '\r');
        await page.waitForFunction(() => document.body.dataset.state !== 'running',
          {polling: 200, timeout: 300000});
        assert.equal(await state(page), 'pause');
        const shown = await page.evaluate(() => window.programOutput);
        const written = await expected;
        assert.ok(written.length > 50e6, `${written.length} bytes`);
        assert.deepEqual(shown, written);
        assert.ok(!(await page.$eval('#replay-toggle', (button) => button.disabled)));
        await typeStep(page, Z);
        await settle(page);
        assert.equal(await ending(page), 0);
        assert.deepEqual(page.errors, []);
        await page.close();
      });
    }
  });

  // On a phone's narrow terminal a long answer wraps; erased, it must leave nothing behind,
  // whichever row or column the erasing crosses. The screen after erasing it and typing 42
  // is the screen after typing only 42.
  describe('erasing an answer that wraps', {concurrency: 4}, () => {
    const prompt = 'Digite um numero: ';
    // The answer's length, from the columns; and how it is erased.
    for (const {name, length, erase, control = false} of [
      {name: 'up to the last column, by Backspace', length: (c) => c - prompt.length,
        erase: (n) => '\x7f'.repeat(n)},
      {name: 'one past the last column, by Backspace', length: (c) => c - prompt.length + 1,
        erase: (n) => '\x7f'.repeat(n)},
      {name: 'over three rows, by Backspace', length: (c) => 2 * c + 5,
        erase: (n) => '\x7f'.repeat(n)},
      {name: 'over three rows, by Ctrl-U', length: (c) => 2 * c + 5, erase: () => '\x15'},
      {name: 'a control character split by the wrap', length: (c) => c - prompt.length - 1,
        erase: (n) => '\x7f'.repeat(n + 1), control: true},
    ]) {
      test(name, async () => {
        const typed = async (keys) => {
          const page = await served.openPage('?program=sum-two', {width: 390, height: 844});
          await settle(page);
          const columns = await page.evaluate(() => window.consolePage.columns());
          assert.ok(columns < 80, 'a narrow terminal');
          await typeStep(page, keys(columns));
          const screen = await pageScreen(page);
          await page.close();
          return screen;
        };
        const erased = await typed((columns) => {
          const answer = '7'.repeat(length(columns)) + (control ? '\x01' : '');
          return answer + erase(length(columns)) + '42\r';
        });
        assert.deepEqual(erased, await typed(() => '42\r'));
      });
    }
  });
});
