'use strict';
// The page as a place to learn: the source beside the dialogue with the line the program
// stands at, the replay of a run step by step, and a page that serves every screen width
// and passes axe-core's checks.
//   node --test web/tests/    (after the web build, and npm ci --prefix web)
const {describe, test} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const {inEachEngine} = require('./browser.js');

const root = path.resolve(__dirname, '../..');
const site = process.env.CONSOLE_WEB_SITE || path.join(root, 'build-web/site');
const artifacts = process.env.CONSOLE_WEB_ARTIFACTS || path.join(root, 'build-web/test-artifacts');
const axeScript = require.resolve('axe-core/axe.min.js');

// A program's source as it stands in the tree.
function sourceOf(program) {
  for (const line of fs.readFileSync(path.join(root, 'programs.txt'), 'utf8').split('\n')) {
    const [name, folder] = line.split(/\s+/);
    if (name === program) {
      return fs.readFileSync(path.join(root, folder, program + '.cpp'), 'utf8');
    }
  }
  throw new Error('no program ' + program);
}

// The line of a call in the source: "read_integer#2" is the second line calling
// read_integer, "return" the line of main's return.
function lineOf(source, call) {
  const [name, nth = '1'] = call.split('#');
  const pattern = name === 'return' ? /^\s*return\b/ : new RegExp(`\\b${name}\\(`);
  const found = source.split('\n').map((text, index) => [text, index + 1])
    .filter(([text]) => pattern.test(text));
  assert.ok(found.length >= Number(nth), `${call} is in the source`);
  return found[Number(nth) - 1][1];
}

inEachEngine(site, (served) => {

  function openPage(query, {width = 1600, height = 900, touch = false, scheme} = {}) {
    return served.openPage(query, {width, height, touch, scheme});
  }

  async function settle(page) {
    await page.waitForFunction(() =>
      ['waiting', 'pause', 'ended', 'idle'].includes(document.body.dataset.state), {polling: 10});
    // The source arrives on its own: a mark waits for it.
    await page.waitForFunction(() => document.querySelector('#source [data-line]'), {polling: 10});
  }

  // Types a step's keys: Enter for \r, and # as the key at the final pause.
  async function type(page, keys) {
    for (const key of keys) {
      if (key === '\r') {
        await page.keyboard.press('Enter');
      } else {
        await page.keyboard.type(key);
      }
    }
    await settle(page);
  }

  // The lines marked as where the program stands: there must be exactly one.
  const marks = (page) => page.$$eval('#source [aria-current]', (elements) =>
    elements.map((element) => [element.getAttribute('aria-current'), Number(element.dataset.line)]));

  const state = (page) => page.evaluate(() => document.body.dataset.state);

  async function showStep(page, number) {
    await page.evaluate((n) => window.consolePage.showStep(n), number);
    return page.evaluate(() => window.consolePage.replayScreen());
  }

  describe('the line the program stands at', {concurrency: 4}, () => {
    // After each step's keys: the call the program is in (or has ended at) and the state.
    const runs = [
      {program: 'sum-two', steps: [
        ['', 'read_integer#1', 'waiting'], ['7\r', 'read_integer#2', 'waiting'],
        ['5\r', 'final_pause', 'pause'], ['#', 'return', 'ended']]},
      {program: 'calculator', steps: [
        ['', 'read_single#1', 'waiting'], ['1.5\r', 'read_single#2', 'waiting'],
        ['2\r', 'read_integer', 'waiting'], ['9\r', 'read_integer', 'waiting'],
        ['5\r', 'final_pause', 'pause'], ['#', 'return', 'ended']]},
      {program: 'sequence-from-two', steps: [
        ['', 'read_integer#1', 'waiting'], ['1\r', 'read_integer#2', 'waiting'], ['2\r', 'read_integer#3', 'waiting'],
        ['0\r', 'end_now', 'ended']]},
      {program: 'prime-check', steps: [
        ['', 'read_integer', 'waiting'], ['7\r', 'read_integer', 'waiting'],
        ['abc\r', 'read_integer', 'waiting'], ['0\r', 'final_pause', 'pause'],
        ['#', 'return', 'ended']]},
    ];
    for (const {program, steps} of runs) {
      test(program, async () => {
        const source = sourceOf(program);
        const page = await openPage('?program=' + program);
        await settle(page);
        // The source as it stands, line by line, each line's element numbered.
        const shown = await page.$$eval('#source [data-line]', (elements) =>
          elements.map((element) => [Number(element.dataset.line),
            element.lastChild.previousSibling.textContent]));
        assert.deepEqual(shown, source.replace(/\n$/, '').split('\n').map((text, i) => [i + 1, text]));
        assert.ok(await page.$('#source .hljs-keyword'), 'the source is highlighted');
        for (const [keys, call, expected] of steps) {
          await type(page, keys);
          assert.equal(await state(page), expected, `after ${JSON.stringify(keys)}`);
          assert.deepEqual(await marks(page), [['step', lineOf(source, call)]],
            `after ${JSON.stringify(keys)}: ${call}`);
        }
        if (steps.at(-1)[2] === 'pause') {
          assert.match(await page.$eval('#status', (e) => e.textContent), /espera uma tecla/);
        }
        assert.deepEqual(page.errors, []);
        await page.close();
      });
    }

    test('the status says when the program waits for the key that ends it', async () => {
      const page = await openPage('?program=squares');
      await settle(page);
      assert.equal(await state(page), 'pause');
      assert.equal(await page.$eval('#status', (e) => e.textContent),
        'squares terminou o trabalho e espera uma tecla para terminar.');
      // The page's words, never the dialogue's: the screen has no such text.
      const screen = await page.evaluate(() => window.consolePage.screen());
      assert.ok(!screen.join('\n').includes('tecla'));
      await page.close();
    });
  });

  describe('the replay', {concurrency: 4}, () => {
    // The live screen as each step ends, where that can be seen: a read's with its answer
    // typed and Enter not yet pressed (Enter moves the cursor on, which scrolls the screen
    // on the last row), the pause's, and the end's. Keyed by the step's number; a read
    // asked again keeps its last screen.
    async function liveScreens(page, answers) {
      const live = new Map();
      const capture = async (enter = false) => {
        const step = await page.evaluate(() => window.consolePage.begun());
        const screen = await page.evaluate(() => window.consolePage.screen());
        const last = await page.evaluate(() => window.consolePage.cursorRow()) === screen.length - 1;
        live.set(step, enter && last ? [...screen.slice(1), ''] : screen);
      };
      await settle(page);
      for (const answer of answers) {
        if (answer.endsWith('\r')) {
          await type(page, answer.slice(0, -1));
          await capture(true);
          await type(page, '\r');
        } else {
          await capture(); // the pause: what it shows as it waits is its step's screen
          await type(page, answer);
        }
      }
      assert.equal(await state(page), 'ended');
      await capture();
      return live;
    }

    for (const {program, answers} of [
      {program: 'sum-two', answers: ['x\r', '7\r', '5\r', '#']},
      {program: 'calculator', answers: ['3\r', '4\r', '1\r', '7\r', '4\r', '5\r', '#']},
      {program: 'largest-until-sentinel', answers: ['5\r', '12\r', '-3\r', '-999\r', '#']},
      {program: 'sequence-from-two', answers: ['1\r', '2\r', '0\r']},
    ]) {
      test(`${program}: the screen of each step as it was live`, async () => {
        const page = await openPage('?program=' + program);
        const live = await liveScreens(page, answers);
        await page.evaluate(() => window.consolePage.openReplay());
        for (const [step, screen] of live) {
          assert.deepEqual(await showStep(page, step), screen, `at step ${step}`);
        }
        assert.deepEqual(page.errors, []);
        await page.close();
      });
    }

    // A step drawn afresh must not leave the terminal without its row height: a scroll
    // of its element before the next frame would then show nothing for good.
    test('a step drawn afresh stays on the screen when its element scrolls at once', async () => {
      const page = await openPage('?program=calculator');
      await liveScreens(page, ['1\r', '2\r', '4\r', '5\r', '#']);
      await page.evaluate(() => window.consolePage.openReplay());
      await showStep(page, 1);
      const drawn = await page.evaluate(async () => {
        // A frame drawn, or a word of why not, well before the browser's own limit.
        const next = () => new Promise((resolve, reject) => {
          const late = setTimeout(() => reject(new Error('no frame drawn in 10 s')), 10000);
          requestAnimationFrame(() => resolve(clearTimeout(late)));
        });
        await next();
        await next();
        window.consolePage.showStep(3); // past a highlighted step: the screen afresh
        const screen = await window.consolePage.replayScreen();
        document.querySelector('#replay-terminal .xterm-viewport').dispatchEvent(new Event('scroll'));
        await next();
        await next();
        const rows = [...document.querySelectorAll('#replay-terminal .xterm-rows > div')]
          .map((row) => row.textContent.trimEnd());
        return {screen, rows};
      });
      assert.ok(drawn.screen.some(Boolean), 'the step has something on the screen');
      assert.deepEqual(drawn.rows, drawn.screen);
      await page.close();
    });

    test('one step per statement, each screen as that statement left it', async () => {
      const source = sourceOf('sum-two');
      const page = await openPage('?program=sum-two');
      await liveScreens(page, ['7\r', '5\r', '#']);
      // sum-two runs straight through: one step per statement of main, the return the last;
      // a statement that calls the frame is that operation's step.
      const lines = source.split('\n');
      const statements = lines.map((text, index) => [text, index + 1])
        .slice(lines.indexOf('int main() {')).filter(([text]) => text.endsWith(';'));
      const steps = await page.evaluate(() => window.consolePage.steps());
      assert.deepEqual(steps.map(({line}) => line), statements.map(([, line]) => line));
      assert.deepEqual(steps.map(({kind}) => kind), ['read', 'read', 'declaration',
        ...Array(6).fill('write'), 'pause', 'return']);
      // The writes of "7+5=12", one at a time: each screen's last line grows by that write.
      await page.evaluate(() => window.consolePage.openReplay());
      const sums = [];
      for (let step = 5; step <= 9; step++) {
        sums.push((await showStep(page, step)).filter(Boolean).at(-1));
      }
      assert.deepEqual(sums, [' 7', ' 7+', ' 7+5', ' 7+5=', ' 7+5=12']);
      await page.close();
    });

    test('Anterior, Proximo, the arrow keys and the slider move by one step', async () => {
      const page = await openPage('?program=sum-two');
      await liveScreens(page, ['7\r', '5\r', '#']);
      await page.click('#replay-toggle');
      await page.waitForFunction(() => document.body.dataset.replay === 'ready');
      const where = () => page.evaluate(() => [document.querySelector('#step').textContent,
        Number(document.querySelector('#slider').value),
        Number(document.querySelector('#source [aria-current]').dataset.line)]);
      const text = (k, kind, line) => `passo ${k} de 11: ${kind}, linha ${line}`;
      const line = (call) => lineOf(sourceOf('sum-two'), call);
      assert.deepEqual(await where(), [text(11, 'return', line('return')), 11, line('return')]);
      await page.click('#previous');
      assert.deepEqual(await where(), [text(10, 'pausa final', line('final_pause')), 10,
        line('final_pause')]);
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('ArrowLeft');
      assert.equal((await where())[1], 8);
      await page.keyboard.press('ArrowRight');
      assert.equal((await where())[1], 9);
      await page.click('#next');
      await page.click('#next');
      await page.click('#next'); // past the last step it stays there
      assert.equal((await where())[1], 11);
      await page.keyboard.press('Home');
      assert.equal((await where())[1], 1);
      await page.keyboard.press('End');
      assert.equal((await where())[1], 11);
      await page.click('#first');
      assert.equal((await where())[1], 1);
      await page.click('#last');
      assert.equal((await where())[1], 11);
      // Back to the previous output: from the return to the last write, then to the "=".
      await page.click('#previous-output');
      assert.deepEqual(await where(), [text(9, 'escrita', line('write#6')), 9,
        line('write#6')]);
      await page.click('#previous-output');
      assert.equal((await where())[1], 8);
      await page.$eval('#slider', (slider) => {
        slider.value = '1';
        slider.dispatchEvent(new Event('input'));
      });
      assert.deepEqual(await where(), [text(1, 'leitura', line('read_integer#1')), 1,
        line('read_integer#1')]);
      assert.ok(await page.$eval('#previous', (button) => button.disabled));
      // Back to the program: its own screen again.
      await page.click('#replay-toggle');
      assert.ok(await page.$eval('#replay-terminal', (element) => element.hidden));
      assert.ok(!(await page.$eval('#terminal', (element) => element.hidden)));
      await page.close();
    });

    test('opened during a run, the replay gives the terminal back to the program', async () => {
      const page = await openPage('?program=sum-two');
      await settle(page);
      await type(page, '7\r');
      await page.click('#replay-toggle');
      await page.waitForFunction(() => document.body.dataset.replay === 'ready');
      assert.match(await page.$eval('#step', (e) => e.textContent), /^passo 1 de 1: leitura/);
      await page.keyboard.press('ArrowLeft'); // a step key, not a key for the program
      // Keys typed as if for the program are not taken without a word.
      const note = () => page.$eval('#replay-keys', (e) => (e.hidden ? null : e.textContent));
      assert.equal(await note(), null);
      await page.keyboard.type('9');
      assert.match(await note(), /^O passo a passo esta aberto: o que se digita nao vai para sum-two\./);
      // Back to the program: the live terminal has the focus again, and the note is gone.
      await page.click('#replay-toggle');
      assert.equal(await note(), null);
      assert.ok(await page.evaluate(() => document.getElementById('terminal')
        .contains(document.activeElement)), 'the focus in the live terminal');
      await type(page, '5\r');
      assert.equal(await state(page), 'pause');
      const screen = await page.evaluate(() => window.consolePage.screen());
      assert.equal(screen.filter(Boolean).at(-1), ' 7+5=12');
      await page.click('#replay-toggle');
      assert.match(await page.$eval('#step', (e) => e.textContent), /^passo 10 de 10: pausa final/);
      await page.close();
    });
  });

  // On a phone, a tablet and a small laptop the source is below the terminal: stepping,
  // the replay's screen, its controls and the marked line must all be on screen at once,
  // the line where the source shows it, none under another.
  // One at a time: Chromium stalls a phone's page left in the background.
  describe('the replay keeps the screen, the controls and the line in view', () => {
    for (const [width, height] of [[390, 844], [768, 1024], [1024, 768]]) {
      test(`${width}x${height}`, async () => {
        const page = await openPage('?program=divisors', {width, height, touch: width < 1024});
        await settle(page);
        await type(page, '36\r#');
        await page.click('#replay-toggle');
        const inView = () => page.evaluate(() => {
          const visible = (selector) => {
            const element = document.querySelector(selector);
            const box = element.getBoundingClientRect();
            const inside = box.top >= 0 && box.bottom <= innerHeight && box.left >= 0 &&
              box.right <= innerWidth;
            // Its middle is its own, not under something else.
            const middle = document.elementFromPoint((box.left + box.right) / 2,
              (box.top + box.bottom) / 2);
            return inside && element.contains(middle) ? null :
              `${selector} at ${Math.round(box.top)}..${Math.round(box.bottom)}`;
          };
          const line = document.querySelector('#source [aria-current]');
          const source = document.getElementById('source').getBoundingClientRect();
          const lineBox = line.getBoundingClientRect();
          return [visible('#replay-terminal'), visible('#previous'), visible('#next'),
            visible('#slider'), visible('#source [aria-current] .number'),
            lineBox.top >= source.top && lineBox.bottom <= source.bottom ? null : 'the line cut',
            document.documentElement.scrollWidth === document.documentElement.clientWidth ? null :
              'a side scroll',
          ].filter(Boolean);
        });
        // The last step, the first, one between, by the controls a person uses.
        for (const control of ['#last', '#first', '#next', '#next', '#next']) {
          await page.click(control);
          await page.waitForFunction(() => document.body.dataset.replay === 'ready');
          assert.deepEqual(await inView(), [], `after ${control}`);
        }
        await page.$eval('#slider', (slider) => {
          slider.value = String(Math.floor(Number(slider.max) / 2));
          slider.dispatchEvent(new Event('input'));
        });
        await page.waitForFunction(() => document.body.dataset.replay === 'ready');
        assert.deepEqual(await inView(), [], 'halfway');
        assert.deepEqual(page.errors, []);
        await page.close();
      });
    }
  });

  describe('the replay on a phone and from the keyboard', () => {
    test('a tap on the replay brings no keyboard, and Esc goes back to the program', async () => {
      const page = await openPage('?program=sum-two', {width: 390, height: 844, touch: true});
      await settle(page);
      await page.tap('#terminal');
      await type(page, '7\r');
      await page.tap('#replay-toggle');
      await page.waitForFunction(() => document.body.dataset.replay === 'ready');
      await page.tap('#replay-terminal');
      const focused = () => page.evaluate(() => {
        const at = document.activeElement;
        return [at.closest('.screen') ? at.closest('.screen').id : at.id || at.tagName,
          at.matches('textarea, input[type="text"]') && !at.readOnly && !at.disabled];
      });
      const [where, editable] = await focused();
      assert.ok(where !== 'replay-terminal' && !editable, `the focus on ${where}`);
      await page.keyboard.press('Escape');
      assert.ok(await page.$eval('#replay-terminal', (e) => e.hidden), 'the replay closed');
      assert.deepEqual(await focused(), ['terminal', true]);
      await type(page, '5\r');
      assert.equal(await state(page), 'pause');
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  });

  // axe-core's violations, of any impact, on the page as it stands.
  async function axeViolations(page) {
    if (!(await page.evaluate(() => Boolean(window.axe)))) {
      await page.addScriptTag({path: axeScript});
    }
    return page.evaluate(async () => {
      const results = await window.axe.run(document, {resultTypes: ['violations']});
      return results.violations
        .map((v) => `${v.id}: ${v.nodes.map((node) => node.target.join(' ')).join(', ')}`);
    });
  }

  const overflow = (page) => page.evaluate(() =>
    [document.documentElement.scrollWidth, document.documentElement.clientWidth]);

  describe('any screen', {concurrency: 4}, () => {
    for (const [width, height, scheme] of [[320, 640, 'light'], [2560, 1440, 'light'],
      [1280, 800, 'dark']]) {
      test(`${width} px wide, ${scheme}: no side scroll, no accessibility fault`,
        async () => {
          const page = await openPage('', {width, height, scheme});
          await page.waitForFunction(() => document.body.dataset.state === 'idle');
          const check = async (what) => {
            const [scroll, client] = await overflow(page);
            assert.equal(scroll, client, `${what}: the page's width`);
            assert.deepEqual(await axeViolations(page), [], what);
          };
          await check('the list');
          await page.click('[data-program="calculator"]');
          await settle(page);
          await type(page, '2\r3\r');
          await check('a running program');
          const columns = await page.evaluate(() => window.consolePage.columns());
          if (width >= 1280) {
            assert.equal(columns, 80);
          } else {
            assert.ok(columns < 80, 'the columns follow the terminal\'s width');
          }
          // Wide, the source is beside the terminal; narrow, below it.
          const [terminalBox, sourceBox] = await Promise.all(['#terminal', '#source']
            .map((selector) => page.$eval(selector, (e) => e.getBoundingClientRect().toJSON())));
          if (width >= 1280) {
            assert.ok(sourceBox.left >= terminalBox.right, 'beside');
          } else {
            assert.ok(sourceBox.top >= terminalBox.bottom, 'below');
          }
          await type(page, '5\r#');
          await check('a finished program');
          await page.click('#replay-toggle');
          await page.click('#previous');
          await page.waitForFunction(() => document.body.dataset.replay === 'ready');
          await check('the replay');
          if (scheme === 'dark') {
            const background = await page.$eval('body', (e) => getComputedStyle(e).backgroundColor);
            assert.equal(background, 'rgb(22, 22, 22)');
          }
          assert.deepEqual(page.errors, []);
          await page.close();
        });
    }
  });

  // For the README: a wide page and a phone's, mid-replay, in build-web/test-artifacts/.
  test('screenshots mid-replay', async () => {
    for (const [name, width, height] of [['wide', 1600, 900], ['phone', 390, 844]]) {
      const page = await openPage('?program=calculator', {width, height, touch: width < 600});
      await settle(page);
      await type(page, '7\r2\r1\r4\r5\r#');
      await page.click('#replay-toggle');
      await page.evaluate(() => window.consolePage.showStep(7));
      await page.waitForFunction(() => document.body.dataset.replay === 'ready');
      assert.match(await page.$eval('#step', (e) => e.textContent), /^passo 7 de \d+: escrita/);
      await page.evaluate(() => {
        document.getElementById('title').scrollIntoView();
        window.scrollBy(0, -12);
      });
      fs.mkdirSync(artifacts, {recursive: true});
      await page.bringToFront(); // a page in the background is not drawn
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
      await page.screenshot({path: path.join(artifacts, `replay-${name}.png`)});
      await page.close();
    }
  });

  describe('a name that is no program', {concurrency: 4}, () => {
    for (const [asked, nearest, width, height] of [
      ['nope', [], 390, 844],
      ['calculater', ['calculator'], 390, 844],
      ['Sum_Two', ['sum-two'], 1280, 720],
      ['a'.repeat(300), [], 390, 844],
      ['a'.repeat(300), [], 1280, 720],
    ]) {
      test(`${asked.slice(0, 12)} (${asked.length}) at ${width} px`, async () => {
        const page = await openPage('?program=' + asked, {width, height});
        await page.waitForFunction(() => document.body.dataset.state === 'idle');
        // Said at once, where the page opens, and never wider than the screen.
        const said = await page.$eval('#message', (e) => ({
          hidden: e.hidden, text: e.textContent, box: e.getBoundingClientRect().toJSON(),
          links: [...e.querySelectorAll('a')].map((link) => [link.textContent,
            link.getAttribute('href')])}));
        assert.equal(said.hidden, false);
        assert.ok(said.box.top >= 0 && said.box.bottom <= height, `at ${said.box.top}..${said.box.bottom}`);
        assert.ok(said.text.includes(asked.slice(0, 60)) && /nao existe/.test(said.text), said.text);
        assert.deepEqual(said.links, nearest.map((name) => [name, '?program=' + name]));
        if (nearest.length === 0) {
          assert.match(said.text, /Escolha um na lista\.$/);
        }
        const [scroll, client] = await overflow(page);
        assert.equal(scroll, client, 'the page\'s width');
        // A suggestion runs the program, and the message goes.
        if (nearest.length > 0) {
          await page.click('#message a');
          await settle(page);
          assert.equal(await state(page), 'waiting');
          assert.ok(page.url().endsWith('?program=' + nearest[0]));
          assert.ok(await page.$eval('#message', (e) => e.hidden));
        }
        assert.deepEqual(page.errors, []);
        await page.close();
      });
    }
  });

  // Back and Forward: the page shows what the address says, and a run ended on the way
  // is said to have ended.
  describe('history and the page agree', {concurrency: 2}, () => {
    const travel = async (page, how, query) => {
      await page.evaluate((back) => (back ? history.back() : history.forward()), how === 'back');
      await page.waitForFunction((q) => location.search === q &&
        ['waiting', 'idle'].includes(document.body.dataset.state) &&
        (q === '' || document.querySelector('#source [data-line]')), {polling: 10}, query);
    };
    const shown = (page) => page.evaluate(async () => ({
      title: document.getElementById('title').textContent,
      state: document.body.dataset.state,
      notice: document.getElementById('notice').hidden ? null :
        document.getElementById('notice').textContent,
      screen: (await window.consolePage.screen()).filter(Boolean),
    }));
    const dropped = (name) => `Ao navegar no historico, o programa ${name} foi encerrado antes de terminar.`;

    test('Back to the list ends the run; Forward runs the program afresh', async () => {
      const page = await openPage('');
      await page.waitForFunction(() => document.body.dataset.state === 'idle');
      await page.click('[data-program="sum-two"]');
      await settle(page);
      await type(page, '7\r');
      await travel(page, 'back', '');
      assert.deepEqual(await shown(page), {title: 'Nenhum programa escolhido', state: 'idle',
        notice: dropped('sum-two'), screen: []});
      assert.deepEqual(await marks(page), []);
      // No program takes keys any more.
      await page.click('#terminal');
      await page.keyboard.type('5');
      await page.keyboard.press('Enter');
      assert.deepEqual((await shown(page)).screen, []);
      await travel(page, 'forward', '?program=sum-two');
      assert.deepEqual(await shown(page), {title: 'sum-two', state: 'waiting', notice: null,
        screen: ['Digite um numero:']});
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test('Back and Forward between programs say the run they ended', async () => {
      const page = await openPage('?program=sum-two');
      await settle(page);
      await type(page, '7\r');
      await page.click('[data-program="divisors"]');
      await settle(page);
      await type(page, '3');
      await travel(page, 'back', '?program=sum-two');
      assert.deepEqual(await shown(page), {title: 'sum-two', state: 'waiting',
        notice: dropped('divisors'), screen: ['Digite um numero:']});
      await travel(page, 'forward', '?program=divisors');
      const forward = await shown(page);
      assert.equal(forward.notice, dropped('sum-two'));
      assert.equal(forward.title, 'divisors');
      // A run that had ended is left without a word; a run begun here clears what was said.
      await type(page, '6\r#');
      assert.equal(await state(page), 'ended');
      await travel(page, 'back', '?program=sum-two');
      assert.equal((await shown(page)).notice, null);
      await type(page, '7\r');
      await travel(page, 'forward', '?program=divisors');
      assert.equal((await shown(page)).notice, dropped('sum-two'));
      await page.click('#again');
      assert.equal((await shown(page)).notice, null);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  });

  describe('keyboard, touch and screen reader', () => {
    test('Esc leaves the terminal during a run, with a visible focus', async () => {
      const page = await openPage('?program=sum-two');
      await settle(page);
      await page.keyboard.press('Escape');
      const focused = await page.evaluate(() => [document.activeElement.id,
        getComputedStyle(document.activeElement).outlineStyle]);
      assert.deepEqual(focused, ['again', 'solid']);
      // The program did not see the key: it still waits for its first answer.
      assert.deepEqual((await page.evaluate(() => window.consolePage.screen())).filter(Boolean),
        ['Digite um numero:']);
      await page.close();
    });

    test('a link to a program shows its terminal, and a tap there brings the keyboard', async () => {
      const page = await openPage('?program=neighbours', {width: 360, height: 740, touch: true});
      await settle(page);
      // On a phone the list comes first: the page is scrolled to the program it was opened at.
      const box = await page.$eval('#terminal', (e) => e.getBoundingClientRect().toJSON());
      const height = await page.evaluate(() => window.innerHeight);
      assert.ok(box.top >= 0 && box.bottom <= height, `the terminal at ${box.top}..${box.bottom}`);
      await page.evaluate(() => document.activeElement.blur());
      await page.tap('#terminal');
      assert.ok(await page.evaluate(() =>
        document.activeElement.classList.contains('xterm-helper-textarea')));
      await type(page, '41\r');
      assert.equal(await state(page), 'pause');
      const screen = (await page.evaluate(() => window.consolePage.screen())).join('\n');
      assert.match(screen, /42/);
      await page.close();
    });

    test('the screen-reader mode is a toggle', async () => {
      const page = await openPage('?program=sum-two');
      await settle(page);
      const reading = () => page.evaluate(() =>
        Boolean(document.querySelector('#terminal .xterm-accessibility-tree')));
      assert.equal(await reading(), false);
      await page.click('#reader');
      assert.equal(await reading(), true);
      await page.click('#reader');
      assert.equal(await reading(), false);
      await page.close();
    });
  });
});
