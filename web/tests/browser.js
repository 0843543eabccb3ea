'use strict';
// Debian's chromium, headless, driven by puppeteer-core, with a profile of its own that
// is removed afterwards.
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'console-page-'));
  const flags = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
    // Pages run side by side: one in the background must still render and run timers.
    '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
  ];
  // Chromium's sandbox refuses to start as root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0) {
    flags.push('--no-sandbox');
  }
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: flags,
    ignoreDefaultArgs: true,
  });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

// The site served on 127.0.0.1 and one chromium, for the tests of one file: started
// before its first test, ended after its last. openPage opens a new page at QUERY,
// with the page's own errors collected in page.errors.
function servedSite(site) {
  const {before, after} = require('node:test');
  const {serve} = require('../serve.js');
  let server;
  let address;
  let chromium;
  before(async () => {
    ({server, address} = await serve(site));
    chromium = await launch();
  });
  after(async () => {
    await chromium.close();
    server.close();
  });
  return {
    async openPage(query, {width, height, touch = false}) {
      const page = await chromium.browser.newPage();
      await page.setViewport({width, height, hasTouch: touch, isMobile: touch});
      page.errors = [];
      page.on('pageerror', (error) => page.errors.push(error.message));
      await page.goto(address + query);
      return page;
    },
  };
}

module.exports = {launch, servedSite};
