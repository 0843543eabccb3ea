'use strict';
// The browsers the page is tried in, headless and driven by puppeteer-core: Debian's
// chromium (over its DevTools protocol) and firefox-esr (over WebDriver BiDi), each
// with a profile of its own that is removed afterwards. CONSOLE_BROWSERS names the
// engines to try ("chromium,firefox" by default); CHROMIUM and FIREFOX their programs.
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const engines = (process.env.CONSOLE_BROWSERS || 'chromium,firefox').split(',').filter(Boolean);

async function launchChromium() {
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

// puppeteer makes Firefox's profile and removes it again. Over BiDi a page cannot be
// given a colour scheme of its own: a browser started dark gives all its pages that one.
async function launchFirefox({dark = false} = {}) {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
    headless: true,
    extraPrefsFirefox: {
      // Pages run side by side: one in the background must still run its timers.
      'dom.min_background_timeout_value': 0,
      'dom.timeout.enable_budget_throttling': false,
      ...(dark ? {'layout.css.prefers-color-scheme.content-override': 0} : {}),
    },
  });
  return {browser, close: () => browser.close()};
}

const launchers = {chromium: launchChromium, firefox: launchFirefox};

// A new tab. Firefox, with tabs opened and closed side by side, now and then refuses one
// as belonging to a context it has just discarded; the next try gets one.
async function newPage(browser) {
  for (let tries = 1; ; tries++) {
    try {
      return await browser.newPage();
    } catch (error) {
      if (tries === 3 || !/DiscardedBrowsingContextError|no such frame/.test(error.message)) {
        throw error;
      }
    }
  }
}

const launch = (engine = 'chromium', options = {}) => launchers[engine](options);

// The site served on 127.0.0.1 and one browser of the engine, for the tests of one
// engine: started before their first test, ended after their last (a dark Firefox as
// well, once a page asks for it). openPage opens a new page at QUERY, in the light or
// dark scheme, with the page's own errors collected in page.errors; preload is run in
// the page before any of its scripts.
function servedSite(site, engine = 'chromium') {
  const {before, after} = require('node:test');
  const {serve} = require('../serve.js');
  let server;
  let address;
  const browsers = {};
  const browserFor = (scheme) => {
    const key = engine === 'firefox' ? scheme : 'light';
    browsers[key] ||= launch(engine, {dark: key === 'dark'});
    return browsers[key];
  };
  before(async () => {
    ({server, address} = await serve(site));
    await browserFor('light');
  });
  after(async () => {
    for (const browser of Object.values(browsers)) {
      await (await browser).close();
    }
    server.close();
  });
  return {
    engine,
    async openPage(query, {width, height, touch = false, scheme = 'light', preload}) {
      const page = await newPage((await browserFor(scheme)).browser);
      await page.setViewport({width, height, hasTouch: touch, isMobile: touch});
      if (engine === 'chromium') {
        await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: scheme}]);
      }
      page.errors = [];
      page.on('pageerror', (error) => page.errors.push(error.message));
      if (preload) {
        await page.evaluateOnNewDocument(preload);
      }
      await page.goto(address + query);
      return page;
    },
  };
}

// The tests that suite(served) declares, once in each engine, under the engine's name.
function inEachEngine(site, suite) {
  const {describe} = require('node:test');
  for (const engine of engines) {
    describe(engine, () => suite(servedSite(site, engine)));
  }
}

module.exports = {launch, servedSite, inEachEngine};
