'use strict';
// The page opened from the disk (file://), as from a zip handed out or a USB stick: it
// runs a program as when served. A site missing a file, from the disk or served, says
// what could not be loaded and what to do, in place of "Carregando...".
//   node --test web/tests/disk.test.js    (after the web build)
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {pathToFileURL} = require('url');
const {launch} = require('./browser.js');
const {serve} = require('../serve.js');

const root = path.resolve(__dirname, '../..');
const site = process.env.CONSOLE_WEB_SITE || path.join(root, 'build-web/site');

let chromium;
let copies;
before(async () => {
  chromium = await launch();
  copies = fs.mkdtempSync(path.join(os.tmpdir(), 'page-disk-'));
});
after(async () => {
  await chromium.close();
  fs.rmSync(copies, {recursive: true, force: true});
});

// A copy of the site without the given file.
function siteWithout(file) {
  const copy = fs.mkdtempSync(path.join(copies, 'site-'));
  fs.cpSync(site, copy, {recursive: true});
  fs.rmSync(path.join(copy, file));
  return copy;
}

async function open(address) {
  const page = await chromium.browser.newPage();
  await page.setViewport({width: 1280, height: 720});
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  await page.goto(address);
  return page;
}

const state = (page) => page.evaluate(() => document.body.dataset.state);
const said = (page) => page.$eval('#status', (element) => element.textContent);
const settle = (page) => page.waitForFunction(() =>
  ['waiting', 'pause', 'ended', 'broken'].includes(document.body.dataset.state), {polling: 10});

test('from the disk the page lists the programs, shows a source and runs a dialogue', async () => {
  const page = await open(pathToFileURL(path.join(site, 'index.html')).href);
  await page.waitForFunction(() => document.body.dataset.state === 'idle');
  const programs = fs.readFileSync(path.join(root, 'programs.txt'), 'utf8')
    .split('\n').filter((line) => /^[a-z]/.test(line));
  assert.equal(await page.$$eval('#programs li', (items) => items.length), programs.length);
  await page.click('[data-program="sum-two"]');
  for (const answer of ['7', '5']) {
    await settle(page);
    await page.keyboard.type(answer);
    await page.keyboard.press('Enter');
  }
  await page.waitForFunction(() => document.body.dataset.state === 'pause', {polling: 10});
  const screen = (await page.evaluate(() => window.consolePage.screen())).join('\n');
  assert.match(screen, / 7\+5=12/);
  const source = await page.$eval('#source', (element) => element.textContent);
  assert.equal(source.replace(/^\d+/gm, ''), fs.readFileSync(path.join(root, 'calculations/sum-two.cpp'), 'utf8'));
  await page.keyboard.type('#');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', {polling: 10});
  assert.match(await said(page), /terminou com status 0\./);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Each site lacks one file; choosing a program then says what to do, never "Carregando..."
// nor "Executando...".
const broken = [
  {name: 'from the disk without embedded.js', lacks: 'embedded.js', disk: true,
   sentence: /^Nao foi possivel abrir console\.wasm do disco: extraia o zip inteiro .*embedded\.js/},
  {name: 'served without the module', lacks: 'console.wasm', disk: false,
   sentence: /^Nao foi possivel carregar console\.wasm do servidor: recarregue a pagina/},
  {name: 'served without the list of programs', lacks: 'programs.json', disk: false,
   sentence: /^Nao foi possivel carregar programs\.json do servidor/},
];

for (const {name, lacks, disk, sentence} of broken) {
  test(name + ': one sentence says what to do', async () => {
    const copy = siteWithout(lacks);
    let server;
    let address = pathToFileURL(path.join(copy, 'index.html')).href;
    if (!disk) {
      ({server, address} = await serve(copy));
    }
    try {
      const page = await open(address + '?program=sum-two');
      await page.waitForFunction(() => document.body.dataset.state === 'broken', {polling: 10});
      // Whatever else loaded afterwards does not cover it.
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.equal(await state(page), 'broken');
      assert.match(await said(page), sentence);
      await page.close();
    } finally {
      server?.close();
    }
  });
}
