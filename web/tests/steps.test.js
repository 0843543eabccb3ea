'use strict';
// The page's statement steps against the served page: for a table of programs and
// answers, every step's variables, verdicts and sentence as the replay shows them, each
// expected value worked out here from the program's own rules; stepping back and forth,
// a link to a step, and a run of a million steps within the heap bound.
//   node --test web/tests/    (after the web build, and npm ci --prefix web)
const {describe, test} = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('child_process');
const path = require('path');
const {inEachEngine} = require('./browser.js');

const root = path.resolve(__dirname, '../..');
const site = process.env.CONSOLE_WEB_SITE || path.join(root, 'build-web/site');

inEachEngine(site, (served) => {
  const openPage = (query) => served.openPage(query, {width: 1600, height: 900});

  const settled = (page) => page.waitForFunction(() =>
    ['waiting', 'pause', 'ended'].includes(document.body.dataset.state) &&
    document.querySelector('#source [data-line]'), {polling: 10});

  // Runs a program with its answers (# is the key at the pause), to its end.
  async function run(program, answers) {
    const page = await openPage('?program=' + program);
    await settled(page);
    for (const answer of answers) {
      await page.keyboard.type(answer);
      await settled(page);
    }
    await page.waitForFunction(() => document.body.dataset.state === 'ended', {polling: 10});
    return page;
  }

  // What the replay shows at step number: its kind, line, sentence, the marked line's
  // verdict and the variables, by name.
  async function shown(page, number) {
    await page.evaluate((n) => window.consolePage.showStep(n), number);
    return page.evaluate(() => {
      const marked = document.querySelector('#source [aria-current="step"]');
      const variables = {};
      for (const row of document.querySelectorAll('#variables [data-variable]')) {
        const value = row.querySelector('.value');
        variables[row.dataset.variable] = {value: row.dataset.value,
          changed: row.hasAttribute('data-changed'), type: row.children[1].textContent,
          exact: value.dataset.exact ?? null};
      }
      const [, kind, line] = /: ([^,]+), linha (\d+)/.exec(document.getElementById('step').textContent);
      return {kind, line: Number(line), sentence: document.getElementById('step-sentence').textContent,
        verdict: marked.dataset.verdict ?? null, marked: Number(marked.dataset.line), variables};
    });
  }

  async function everyStep(page) {
    await page.evaluate(() => window.consolePage.openReplay());
    const count = await page.evaluate(() => window.consolePage.stepCount());
    const steps = [];
    for (let number = 1; number <= count; number++) {
      steps.push(await shown(page, number));
    }
    return steps;
  }

  const values = (step) => Object.fromEntries(Object.entries(step.variables)
    .map(([name, {value}]) => [name, value]));
  const changed = (step) => Object.entries(step.variables).filter(([, v]) => v.changed)
    .map(([name]) => name);
  const conditions = (steps, text) => steps.filter((step) => step.sentence.startsWith(text + ':'));

  describe('the steps of a run', {concurrency: 3}, () => {
    test('sum-two 7, 5: each statement, its variable and its sentence', async () => {
      const page = await run('sum-two', ['7\r', '5\r', '#']);
      const steps = await everyStep(page);
      const [first, second] = [7, 5];
      assert.deepEqual(steps.map((s) => s.kind), ['leitura', 'leitura', 'declaracao',
        ...Array(6).fill('escrita'), 'pausa final', 'return']);
      assert.deepEqual(steps.map((s) => s.sentence).slice(0, 3),
        [`first recebe ${first}`, `second recebe ${second}`, `sum recebe ${first + second}`]);
      assert.deepEqual(changed(steps[2]), ['sum']);
      assert.deepEqual(values(steps[2]), {first: '7', second: '5', sum: String(first + second)});
      assert.equal(steps[8].sentence, `write(sum) escreveu ${first + second}`);
      // What a step added to the screen is highlighted while it is shown, and only that.
      const highlighted = async (number) => {
        await page.evaluate((n) => window.consolePage.showStep(n), number);
        return page.evaluate(() => window.consolePage.replayHighlighted());
      };
      assert.deepEqual(await highlighted(9), [String(first + second)]);
      assert.deepEqual(await highlighted(6), ['+']);
      assert.deepEqual(await highlighted(3), [], 'a declaration writes nothing');
      assert.deepEqual(await highlighted(1), ['Digite um numero: 7'], 'the prompt and the echo');
      assert.equal(steps[3].sentence, 'write("\\n \\n \\n ") escreveu "\\n \\n \\n "');
      assert.deepEqual(changed(steps[8]), [], 'a write changes no variable');
      assert.equal(steps[0].variables.first.type, 'Integer');
      // Before its declaration a variable is not there.
      assert.deepEqual(Object.keys(steps[0].variables), ['first']);
      assert.ok(steps.every((s) => s.marked === s.line && s.verdict === null));
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test('divisors 36: the candidates, the partners and both verdicts', async () => {
      const page = await run('divisors', ['36\r', '#']);
      const steps = await everyStep(page);
      const number = 36;
      const bound = Math.trunc(number / 2);
      // The loops as the program runs them, with C's truncating division.
      const upward = [];
      let candidate = 1;
      for (; ; ++candidate) {
        const verdict = candidate <= Math.trunc(number / candidate);
        upward.push([String(candidate), verdict]);
        if (!verdict) {
          break;
        }
      }
      const partners = [];
      for (--candidate; candidate >= 1; --candidate) {
        if (number % candidate === 0) {
          partners.push(String(Math.trunc(number / candidate)));
        }
      }
      const tested = conditions(steps, 'candidate <= number / candidate');
      assert.deepEqual(tested.map((s) => [s.variables.candidate.value, s.verdict === 'verdadeiro']),
        upward);
      assert.deepEqual(upward.map(([c]) => c).slice(0, 6), ['1', '2', '3', '4', '5', '6']);
      assert.equal(tested.at(-1).sentence,
        `candidate <= number / candidate: 7 <= ${number} / 7 e falso`);
      assert.equal(tested[0].sentence,
        `candidate <= number / candidate: 1 <= ${number} / 1 e verdadeiro`);
      const declared = steps.filter((s) => s.variables.partner && s.variables.partner.changed);
      assert.deepEqual(declared.map((s) => s.variables.partner.value), partners);
      assert.deepEqual(partners.filter((p) => p !== '6' && Number(p) <= bound), ['9', '12', '18']);
      // partner's scope is the if's block: gone at the loop's next test.
      const after = steps.indexOf(declared[0]);
      const nextTest = steps.slice(after).find((s) => s.sentence.startsWith('candidate >= 1'));
      assert.equal(nextTest.variables.partner, undefined);
      assert.deepEqual(values(steps.at(-1)), {number: '36', bound: '18', candidate: '0'});
      await page.close();
    });

    test('calculator 7, 2, 4, 5: each choice tested, the quotient written, the break', async () => {
      const page = await run('calculator', ['7\r', '2\r', '4\r', '5\r', '#']);
      const steps = await everyStep(page);
      const verdicts = steps.filter((s) => s.kind === 'condicao')
        .map((s) => [s.sentence.split(':')[0], s.verdict]);
      const menu = (choice) => [1, 2, 3, 4, 5].filter((c) => c <= choice)
        .map((c) => [`choice == ${c}`, c === choice ? 'verdadeiro' : 'falso']);
      assert.deepEqual(verdicts, [...menu(4), ...menu(5)]);
      assert.equal(conditions(steps, 'choice == 4')[0].sentence, 'choice == 4: 4 == 4 e verdadeiro');
      assert.equal(conditions(steps, 'choice == 1')[1].sentence, 'choice == 1: 5 == 1 e falso');
      const quotient = steps.find((s) => s.sentence.startsWith('write(Single{a / b})'));
      assert.equal(quotient.sentence, `write(Single{a / b}) escreveu ${7 / 2}`);
      assert.deepEqual(values(quotient), {a: '7', b: '2', choice: '4'});
      assert.equal(quotient.variables.a.type, 'Single');
      const broken = steps.find((s) => s.kind === 'break');
      assert.equal(broken.sentence, 'break sai do laco');
      assert.equal(broken.marked, broken.line);
      await page.close();
    });

    test('star-triangle 3: row and column at every test', async () => {
      const page = await run('star-triangle', ['3\r', '#']);
      const steps = await everyStep(page);
      const n = 3;
      const expected = [];
      for (let row = 1; row <= n; ++row) {
        for (let column = 1; column <= row; ++column) {
          expected.push([String(row), String(column), column === row ? 'verdadeiro' : 'falso']);
          if (column === row) {
            break;
          }
        }
        if (row === n) {
          break;
        }
      }
      const tested = conditions(steps, 'column == row');
      assert.deepEqual(tested.map((s) => [s.variables.row.value, s.variables.column.value,
        s.verdict]), expected);
      // column is declared anew for each row: gone at the row's own test.
      const rowTests = conditions(steps, 'row == n');
      assert.ok(rowTests.every((s) => s.variables.column === undefined));
      assert.deepEqual(rowTests.map((s) => s.verdict), ['falso', 'falso', 'verdadeiro']);
      const increments = steps.filter((s) => s.kind === 'incremento' && s.sentence.startsWith('++row'));
      assert.deepEqual(increments.map((s) => s.sentence), ['++row: row recebe 2', '++row: row recebe 3']);
      await page.close();
    });

    test('back and forth restores the values, the marks and the screen', async () => {
      const page = await run('divisors', ['36\r', '#']);
      await page.evaluate(() => window.consolePage.openReplay());
      const at = async (number) => [await shown(page, number),
        await page.evaluate(() => window.consolePage.replayScreen())];
      const first = await at(30);
      await at(45);
      await at(2);
      assert.deepEqual(await at(30), first);
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowLeft');
      assert.deepEqual(await at(30), first);
      await page.close();
    });

    test('a line number goes to the next time that line runs', async () => {
      const page = await run('star-triangle', ['3\r', '#']);
      await page.evaluate(() => window.consolePage.openReplay());
      await shown(page, 1);
      const line = await page.evaluate(() => Number([...document.querySelectorAll('#source [data-line]')]
        .find((e) => e.textContent.includes('write("*")')).dataset.line));
      const number = `#source [data-line="${line}"] .number`;
      await page.click(number);
      const seen = [];
      for (let i = 0; i < 3; i++) {
        const step = await page.evaluate(() => [Number(document.getElementById('slider').value),
          document.querySelector('#source [aria-current]').dataset.line]);
        seen.push(step);
        await page.focus(number);
        await page.keyboard.press('Enter');
      }
      assert.ok(seen.every(([, marked]) => Number(marked) === line));
      assert.ok(seen[0][0] < seen[1][0] && seen[1][0] < seen[2][0], JSON.stringify(seen));
      await page.close();
    });
  });

  // Alone: the focus stays with the page in front only.
  describe('a decimal program', () => {
    test('interest 143.65, 3: decimals as the program writes them, exact on demand', async () => {
      const page = await run('interest', ['143.65\r', '3\r', '#']);
      const steps = await everyStep(page);
      const screen = (await page.evaluate(() => window.consolePage.screen())).join('\n');
      const written = /Novo saldo: (\S+)/.exec(screen)[1];
      const exact = JSON.parse(execFileSync('python3', ['-c',
        'import decimal, json; print(json.dumps([str(decimal.Decimal(v)) for v in (143.65, 3.0)]))']));
      const last = steps.at(-1).variables;
      assert.equal(last.new_balance.value, written, 'the value the program wrote');
      assert.equal(last.balance.value, '143.65');
      assert.equal(last.balance.exact, exact[0]);
      assert.equal(last.rate.exact, null, 'an integer value is exact as shown');
      assert.equal(last.balance.type, 'Double');
      // The exact value shows on focus (and on hover), for a screen reader in its name.
      const value = '#variables [data-variable="balance"] .value';
      await page.bringToFront(); // only the page in front has the focus
      await page.focus(value);
      await page.waitForFunction((shown) => getComputedStyle(document.querySelector(shown),
        '::after').content !== 'none', {polling: 20}, value);
      const [after, tabIndex, label] = await page.$eval(value, (e) =>
        [getComputedStyle(e, '::after').content, e.tabIndex, e.getAttribute('aria-label')]);
      // Firefox gives the content as written, Chromium with the attribute put in.
      assert.ok([`" = ${exact[0]}"`, '" = " attr(data-exact)'].includes(after), after);
      assert.deepEqual([tabIndex, label], [0, `143.65, valor exato ${exact[0]}`]);
      await page.close();
    });
  });

  describe('a link to a step', () => {
    test('opens the same step with the same values, the answers typed by the page', async () => {
      const page = await run('calculator', ['7\r', '2\r', '4\r', '5\r', '#']);
      await page.evaluate(() => window.consolePage.openReplay());
      const original = await shown(page, 12);
      const screen = await page.evaluate(() => window.consolePage.replayScreen());
      const href = await page.$eval('#share-step', (e) => e.href);
      assert.match(href, /[?&]step=12$/);
      await page.close();
      const opened = await openPage(href.slice(href.indexOf('?')));
      await opened.waitForFunction(() => document.body.dataset.replay === 'ready' &&
        document.getElementById('slider').value === '12', {polling: 20});
      assert.deepEqual(await shown(opened, 12), original);
      assert.deepEqual(await opened.evaluate(() => window.consolePage.replayScreen()), screen);
      assert.deepEqual(opened.errors, []);
      await opened.close();
    });

    // Firefox leaves out what a paste made by a script carries.
    const pasting = served.engine === 'chromium' || 'a synthetic paste is empty in Firefox';
    test('a run whose answers pass the bound gives no link, and says why', {skip: pasting !== true &&
      pasting}, async () => {
      const page = await openPage('?program=largest-until-sentinel');
      await settled(page);
      // 2000 answers pasted at once: past what a link holds.
      await page.evaluate((text) => {
        const pasted = new DataTransfer();
        pasted.setData('text/plain', text);
        document.querySelector('#terminal textarea').dispatchEvent(new ClipboardEvent('paste',
          {clipboardData: pasted, bubbles: true, cancelable: true}));
      }, '1\r'.repeat(2000));
      await page.waitForFunction(() => window.consolePage.stepCount() > 2000, {polling: 20});
      await settled(page);
      assert.equal(await page.$eval('#share-step', (e) => e.hasAttribute('href')), false);
      assert.match(await page.$eval('#share-note', (e) => e.textContent), /passam de 4 KiB/);
      await page.close();
    });
  });

  describe('a million steps', () => {
    test('are kept within 64 MiB of heap, and the run goes on live past them', async () => {
      const page = await openPage('?program=star-triangle');
      await settled(page);
      await page.keyboard.type('1000\r');
      await page.waitForFunction(() => document.body.dataset.state === 'pause', {polling: 50,
        timeout: 120000});
      assert.equal(await page.evaluate(() => window.consolePage.stepCount()), 1000000);
      assert.ok(await page.evaluate(() => window.consolePage.full()));
      // Said while the run goes on live, before any replay.
      assert.match(await page.$eval('#step', (e) => e.textContent),
        /So os primeiros 1000000 passos foram guardados; o programa seguiu/);
      if (served.engine === 'chromium') {
        const session = await page.createCDPSession();
        await session.send('HeapProfiler.collectGarbage');
        const {JSHeapUsedSize} = await page.metrics();
        // The typed arrays' contents lie outside the heap that the metric counts: added.
        const log = await page.evaluate(() => window.consolePage.logBytes() +
          window.consolePage.keptBytes());
        assert.ok(JSHeapUsedSize + log <= 64 * 1024 * 1024,
          `heap ${JSHeapUsedSize} and log ${log} bytes`);
      }
      await page.evaluate(() => window.consolePage.openReplay());
      const last = await shown(page, 1000000);
      assert.match(await page.$eval('#step', (e) => e.textContent),
        /^passo 1000000 de 1000000: .*So os primeiros 1000000 passos foram guardados/);
      assert.ok(last.variables.row && last.variables.column, 'the variables of that step');
      // The program still ends as it would, and the live panel has its last values.
      await page.click('#replay-toggle');
      await page.click('#terminal');
      await page.keyboard.type('#');
      await page.waitForFunction(() => document.body.dataset.state === 'ended', {polling: 50});
      const rows = await page.$$eval('#variables [data-variable]', (elements) =>
        elements.map((e) => [e.dataset.variable, e.dataset.value]));
      assert.deepEqual(rows, [['n', '1000']], 'row has left its scope: the loop has ended');
      await page.close();
    });
  });
});
