'use strict';
// Measures the page's statement steps in Chromium, against the built site: the JS heap
// with a million steps kept, and the time from a key to its echo on the screen at a
// prompt of a run that has already logged about a million steps. A measurement, not a
// test: it prints its figures and fails on nothing.
//   node web/tests/measure-steps.js [SITE]
const path = require('path');
const {launch} = require('./browser.js');
const {serve} = require('../serve.js');

const site = process.argv[2] || path.join(__dirname, '../../build-web/site');

async function open(chromium, address, program) {
  const page = await chromium.browser.newPage();
  await page.setViewport({width: 1600, height: 900});
  await page.goto(`${address}?program=${program}`);
  await page.waitForFunction(() => document.body.dataset.state === 'waiting', {polling: 20});
  return page;
}

async function heapAtAMillion(chromium, address) {
  const page = await open(chromium, address, 'star-triangle');
  const started = Date.now();
  await page.keyboard.type('1000\r');
  await page.waitForFunction(() => document.body.dataset.state === 'pause', {polling: 50,
    timeout: 300000});
  const seconds = (Date.now() - started) / 1000;
  const session = await page.createCDPSession();
  await session.send('HeapProfiler.collectGarbage');
  const {JSHeapUsedSize} = await page.metrics();
  const [steps, log, screens] = await page.evaluate(() => [window.consolePage.stepCount(),
    window.consolePage.logBytes(), window.consolePage.keptBytes()]);
  await page.close();
  return {steps, seconds, heap: JSHeapUsedSize, log, screens};
}

// Key to echo: from the key's keydown to the change of the terminal's rows that shows it.
async function echoTimes(chromium, address, keys) {
  const page = await open(chromium, address, 'prime-check');
  // Each of the largest prime's tests takes about 14,000 steps: 72 of them, a million.
  await page.keyboard.type('2147483647\r'.repeat(72));
  await page.waitForFunction(() => window.consolePage.stepCount() >= 1000000 &&
    document.body.dataset.state === 'waiting', {polling: 50, timeout: 300000});
  const steps = await page.evaluate(() => window.consolePage.stepCount());
  await page.evaluate(() => {
    window.echoes = [];
    const rows = document.querySelector('#terminal .xterm-rows');
    let typed = 0;
    document.addEventListener('keydown', () => {
      typed = performance.now();
    }, true);
    new MutationObserver(() => {
      if (typed) {
        window.echoes.push(performance.now() - typed);
        typed = 0;
      }
    }).observe(rows, {childList: true, subtree: true, characterData: true});
  });
  for (let i = 0; i < keys; i++) {
    await page.keyboard.type(String(i % 10));
    await page.waitForFunction((n) => window.echoes.length > n, {polling: 5}, i);
  }
  const times = await page.evaluate(() => window.echoes);
  await page.close();
  times.sort((a, b) => a - b);
  return {steps, median: times[Math.floor(times.length / 2)], worst: times.at(-1)};
}

(async () => {
  const {server, address} = await serve(site);
  const chromium = await launch('chromium');
  try {
    const heap = await heapAtAMillion(chromium, address);
    const mib = (bytes) => (bytes / 1048576).toFixed(1);
    console.log(`${heap.steps} steps in ${heap.seconds.toFixed(1)} s: JS heap ${mib(heap.heap)} ` +
      `MiB, step log ${mib(heap.log)} MiB, screens ${mib(heap.screens)} MiB, together ` +
      `${mib(heap.heap + heap.log + heap.screens)} MiB`);
    const echo = await echoTimes(chromium, address, 60);
    console.log(`key to echo at a prompt after ${echo.steps} steps: median ` +
      `${echo.median.toFixed(1)} ms, slowest ${echo.worst.toFixed(1)} ms of 60 keys`);
  } finally {
    await chromium.close();
    server.close();
  }
})();
