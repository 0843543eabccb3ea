'use strict';
// The page as a static host serves it, in headless Chromium: its list of programs shows,
// and one program runs a whole dialogue to its end.
//   node packaging/site-check.js ADDRESS_OF_THE_PAGE
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const {launch} = require(path.join(__dirname, '../web/tests/browser.js'));

const settled = () => ['waiting', 'pause', 'ended'].includes(document.body.dataset.state);

async function main(address) {
  const chromium = await launch();
  try {
    const page = await chromium.browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(address);
    await page.waitForFunction(() => document.body.dataset.state === 'idle');
    const listed = await page.$$eval('#programs li', (items) => items.length);
    const programs = fs.readFileSync(path.join(__dirname, '../programs.txt'), 'utf8')
      .split('\n').filter((line) => /^[a-z]/.test(line));
    assert.equal(listed, programs.length, 'the list shows every program');

    await page.goto(new URL('?program=sum-two', address).href);
    await page.waitForFunction(settled, {polling: 10});
    for (const answer of ['7', '5']) {
      await page.keyboard.type(answer);
      await page.keyboard.press('Enter');
      await page.waitForFunction(settled, {polling: 10});
    }
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'pause');
    const screen = (await page.evaluate(() => window.consolePage.screen())).join('\n');
    assert.equal(screen.trimEnd(), 'Digite um numero: 7\n\nDigite outro numero: 5\n\n\n\n 7+5=12');
    await page.keyboard.type('#');
    await page.waitForFunction(() => document.body.dataset.state === 'ended', {polling: 10});
    assert.match(await page.$eval('#status', (element) => element.textContent),
                 /terminou com status 0\./);
    assert.deepEqual(errors, [], 'no error on the page');
  } finally {
    await chromium.close();
  }
}

main(process.argv[2]).catch((error) => {
  console.error(error.message);
  process.exit(1);
});
