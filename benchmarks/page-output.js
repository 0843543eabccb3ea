'use strict';
// The page under a program that writes far more than its terminal takes in at once:
//   node benchmarks/page-output.js [ENGINE...]   (chromium, firefox; both by default)
// after the web build and npm ci --prefix web. For each run it prints how long it took
// from Enter to the pause, how many bytes the terminal was given, and the longest time
// the page could not run a timer (a freeze, as a person typing or scrolling sees it),
// with the same figure for the page left idle as long, which is the machine's own noise.
// A measurement, not a test: nothing fails when a figure is high.
const path = require('path');
const {serve} = require('../web/serve.js');
const {launch} = require('../web/tests/browser.js');

const site = process.env.CONSOLE_WEB_SITE || path.join(__dirname, '../build-web/site');
const runs = [['star-triangle', '12000'], ['multiples-of-three', '30000000']];

// Run in the page before its scripts: a timer every 5 ms records the longest gap between
// two of its ticks while window.measuring is set.
function watchGaps() {
  window.gaps = {longest: 0, over50: 0, over100: 0};
  let last = performance.now();
  const tick = () => {
    const now = performance.now();
    const gap = now - last;
    last = now;
    if (window.measuring) {
      window.gaps.longest = Math.max(window.gaps.longest, gap);
      window.gaps.over50 += gap > 50;
      window.gaps.over100 += gap > 100;
    }
    setTimeout(tick, 5);
  };
  setTimeout(tick, 5);
}

const gapsOf = (page) => page.evaluate(() => {
  const {longest, over50, over100} = window.gaps;
  window.gaps = {longest: 0, over50: 0, over100: 0};
  return `longest ${Math.round(longest)} ms, ${over50} over 50 ms, ${over100} over 100 ms`;
});

async function measure(browser, address, program, count) {
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 720});
  await page.evaluateOnNewDocument(watchGaps);
  await page.goto(`${address}?program=${program}`);
  await page.waitForFunction(() => document.body.dataset.state === 'waiting');
  await page.keyboard.type(count);
  await page.evaluate(() => {
    window.measuring = true;
  });
  const start = Date.now();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.body.dataset.state !== 'running',
    {polling: 100, timeout: 0});
  const seconds = (Date.now() - start) / 1000;
  const busy = await gapsOf(page);
  const state = await page.evaluate(() => document.body.dataset.state);
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const idle = await gapsOf(page);
  await page.close();
  return `${program} ${count}: ${state} after ${seconds.toFixed(1)} s; busy: ${busy}; idle as long: ${idle}`;
}

(async () => {
  const engines = process.argv.length > 2 ? process.argv.slice(2) : ['chromium', 'firefox'];
  const {server, address} = await serve(site);
  try {
    for (const engine of engines) {
      const browser = await launch(engine);
      try {
        for (const [program, count] of runs) {
          console.log(`${engine}: ${await measure(browser.browser, address, program, count)}`);
        }
      } finally {
        await browser.close();
      }
    }
  } finally {
    server.close();
  }
})();
