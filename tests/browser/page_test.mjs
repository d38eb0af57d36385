// The shipped web page, korven --all --template=html, in two real browsers:
// headless Chromium (over CDP) and Firefox ESR (over WebDriver BiDi). On one
// board with hostile handles, at one pinned clock, it checks in each browser,
// in a light and a dark colour scheme, at 375 and 1280 pixels: that every
// cell's text is the value of korven's JSON document, that each bar is in
// proportion to its value, that nothing scrolls sideways, and that nothing
// on the page runs, loads or fails; that the page passes tidy; and it saves
// a screenshot of each view and a PDF of each browser's print.
//
// Started by tests/browser/run, which checks first that all it needs is
// here. Settings (environment):
//   KORVEN_PROGRAM        the korven binary
//   KORVEN_BOARD_WRITER   the board writer (korven-board)
//   KORVEN_SCREENSHOTS    the folder the screenshots and PDFs go into
//   KORVEN_CHROMIUM, KORVEN_FIREFOX   the browsers' executables
//   KORVEN_FAKETIME       libfaketime's library
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const setting = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (tests/browser/run sets it)`);
  return value;
};
const program = setting('KORVEN_PROGRAM');
const boardWriter = setting('KORVEN_BOARD_WRITER');
const screenshots = setting('KORVEN_SCREENSHOTS');
const chromiumPath = setting('KORVEN_CHROMIUM');
const firefoxPath = setting('KORVEN_FIREFOX');
const faketime = setting('KORVEN_FAKETIME');

// The clock of every run: 2026-11-14 06:00 UTC, 15:00 in Japan, standing
// still so that the page and the JSON document read the same moment.
const clock = {
  LD_PRELOAD: faketime,
  FAKETIME: '1794636000',
  FAKETIME_FMT: '%s',
  FAKETIME_DONT_FAKE_MONOTONIC: '1',
  DONT_FAKE_MONOTONIC: '1',
  TZ: 'JST-9',
  LC_ALL: 'C.UTF-8',
  // A sanitized build does not mind the preloaded library.
  ASAN_OPTIONS: 'verify_asan_link_order=0',
};

function run(file, args, options = {}) {
  const result = spawnSync(file, args, {
    env: { PATH: process.env.PATH, ...clock },
    maxBuffer: 64 << 20,
    ...options,
  });
  if (result.error) throw result.error;
  return result;
}

// The board: written by the board writer into a directory that holds a
// link to korven, which reads KT.BIN and ID.DAT beside the path it was
// started by.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'korven-browser-'));
const boardDir = path.join(work, 'board');
fs.mkdirSync(boardDir);
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));
{
  const written = run(boardWriter, [path.join(here, 'board.txt'), boardDir]);
  assert.equal(written.status, 0, `korven-board: ${written.stderr}`);
  fs.symlinkSync(path.resolve(program), path.join(boardDir, 'korven'));
}
const korven = (...args) => run(path.join(boardDir, 'korven'), args);

const pageRun = korven('--all', '--template=html');
const jsonRun = korven('--all', '--json');
const pageBytes = pageRun.stdout;
const pagePath = path.join(work, 'ranking.html');
fs.writeFileSync(pagePath, pageBytes);
fs.mkdirSync(screenshots, { recursive: true });

// What a cell shows of a text from the board (a handle, a user ID): each
// control character as its sign in Unicode's Control Pictures (U+2400 + c,
// DEL as U+2421), so that no control byte reaches the page.
function shown(text) {
  return [...text]
    .map((c) => {
      const code = c.codePointAt(0);
      if (code < 0x20) return String.fromCodePoint(0x2400 + code);
      if (code === 0x7f) return '\u2421';
      return c;
    })
    .join('');
}
const valueText = (row) => row.duration ?? String(row.value);
const totalText = (ranking) => ranking.total_duration ?? String(ranking.total);

// The elements the page is made of: anything else (a script, an image, an
// SVG, a frame) came from the board.
const kElements = new Set([
  'html', 'head', 'meta', 'link', 'title', 'style', 'body', 'header', 'h1', 'p', 'time', 'main', 'nav',
  'ul', 'li', 'a', 'table', 'caption', 'thead', 'tbody', 'tfoot', 'tr', 'th', 'td', 'bdi', 'span',
  'footer',
]);

describe('the page korven writes', () => {
  it('is written with status 0, as is the JSON document, with no message', () => {
    // On the error stream, at most the progress indicator.
    for (const written of [pageRun, jsonRun]) {
      assert.equal(written.status, 0, written.stderr.toString());
      assert.match(written.stderr.toString(), /^(\r#\d{4})*$/);
    }
  });

  it('is UTF-8 without a control byte, in Japanese, with no script and a policy that forbids one', () => {
    const text = new TextDecoder('utf-8', { fatal: true }).decode(pageBytes);
    assert.doesNotMatch(text, /[\x00-\x08\x0b-\x1f\x7f]/u, 'a control byte other than LF and tab');
    assert.match(text, /^<!DOCTYPE html>\n<html lang="ja">\n/);
    assert.match(text, /<meta charset="utf-8">/);
    const policy = text.match(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/);
    assert.ok(policy, 'no Content-Security-Policy');
    const directives = new Map(
      policy[1].split(';').map((d) => d.trim().split(/\s+/)).map(([name, ...values]) => [name, values]),
    );
    assert.deepEqual(directives.get('default-src'), ["'none'"]);
    // Images only as data: URLs, for the one the page has, its empty icon:
    // without it a browser asks the server for /favicon.ico, which the
    // policy would stop, with an error.
    assert.deepEqual(directives.get('img-src'), ['data:']);
    assert.deepEqual(text.match(/<link[^>]*>/g), ['<link rel="icon" href="data:,">']);
    for (const name of ['script-src', 'script-src-elem', 'script-src-attr', 'font-src', 'connect-src']) {
      assert.ok(!directives.has(name), `the policy has ${name}`);
    }
    assert.doesNotMatch(text, /<script|<img|@import|@font-face|url\(/i);
  });

  it('passes tidy with its warnings taken as errors', () => {
    // tidy's one cleaning notice is left out: it would drop the bars'
    // empty spans, which HTML allows.
    const tidy = spawnSync('tidy', ['-q', '-e', '--drop-empty-elements', 'no', pagePath], {
      encoding: 'utf8',
    });
    assert.equal(tidy.error, undefined);
    assert.equal(`${tidy.stdout}${tidy.stderr}`, '');
    assert.equal(tidy.status, 0);
  });
});

const doc = JSON.parse(jsonRun.stdout.toString());

// The board is what the test is about: it must hold its hostile handles.
describe('the board of the test', () => {
  it('has handles that are markup, control bytes, and an empty ranking', () => {
    const handles = new Set(doc.rankings.flatMap((r) => r.rows.map((row) => row.handle)));
    for (const handle of ['<script>alert(1)', '"><img src=x>', '<svg onload=alert()', '</table></td>']) {
      assert.ok(handles.has(handle), handle);
    }
    assert.ok([...handles].some((h) => /[\x01\x1b\x7f]/.test(h)));
    assert.ok(doc.rankings.some((r) => r.rows.length === 0));
    assert.ok(doc.rankings.some((r) => r.unit === 'seconds' && r.rows.length > 1));
  });
});

// A server on the loopback address that serves the page at / and counts
// every request it is sent; the page must make none of its own.
let server;
let served = [];
let bodies = { '/': pageBytes };
before(async () => {
  server = http.createServer((request, response) => {
    served.push(request.url);
    const body = bodies[request.url];
    if (body === undefined) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not here');
      return;
    }
    // No charset here: the page says its own.
    response.writeHead(200, { 'Content-Type': 'text/html', 'Cache-Control': 'no-store' }).end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
});
after(async () => {
  await new Promise((resolve) => server.close(resolve));
});
const address = (name) => `http://127.0.0.1:${server.address().port}${name}`;

// Chromium's flags: no network of its own, no first-run work, and a new
// empty profile; --no-sandbox only as root, where Chromium will not start
// without it.
function chromiumOptions() {
  const profile = fs.mkdtempSync(path.join(work, 'chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return { browser: 'chrome', executablePath: chromiumPath, headless: true, args };
}

// Firefox takes its colour scheme from a preference, set at its start.
function firefoxOptions(scheme) {
  return {
    browser: 'firefox',
    protocol: 'webDriverBiDi',
    executablePath: firefoxPath,
    headless: true,
    extraPrefsFirefox: {
      'layout.css.prefers-color-scheme.content-override': scheme === 'dark' ? 0 : 1,
    },
  };
}

// Opens url in a new page at width pixels and records what the page does:
// the requests it makes, its console messages, its errors, its dialogs
// and the breaches of its policy (seen by a script the browser runs before
// the page's own, which the page's policy does not govern).
async function openPage(browser, url, width, scheme, chromium) {
  const page = await browser.newPage();
  const seen = { requests: [], console: [], errors: [], dialogs: [] };
  page.on('request', (request) => seen.requests.push(request.url()));
  page.on('console', (message) => seen.console.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => seen.errors.push(String(error)));
  page.on('dialog', (dialog) => {
    seen.dialogs.push(dialog.message());
    dialog.dismiss().catch(() => {});
  });
  await page.evaluateOnNewDocument(() => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (event) => {
      window.__violations.push(`${event.effectiveDirective} ${event.blockedURI}`);
    });
  });
  await page.setViewport({ width, height: 900 });
  if (chromium) await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
  served = [];
  await page.goto(url, { waitUntil: 'load' });
  // Whatever the page would start after its load has its moment here.
  await new Promise((resolve) => setTimeout(resolve, 200));
  seen.violations = await page.evaluate(() => window.__violations);
  seen.served = [...served];
  return { page, seen };
}

// Everything of the page that the checks compare, read from the DOM.
function readPage() {
  const cells = (row) =>
    [...row.cells].map((cell) => ({
      tag: cell.localName,
      scope: cell.getAttribute('scope'),
      colspan: cell.colSpan,
      text: cell.textContent,
    }));
  const all = [...document.querySelectorAll('*')];
  return {
    dark: matchMedia('(prefers-color-scheme: dark)').matches,
    lang: document.documentElement.lang,
    charset: document.characterSet,
    elements: [...new Set(all.map((e) => e.localName))],
    handlers: all.flatMap((e) =>
      [...e.attributes].filter((a) => a.name.startsWith('on')).map((a) => `${e.localName} ${a.name}`),
    ),
    scrollWidth: document.documentElement.scrollWidth,
    clientWidth: document.documentElement.clientWidth,
    colours: [getComputedStyle(document.body).color, getComputedStyle(document.body).backgroundColor],
    tables: [...document.querySelectorAll('table')].map((table) => ({
      caption: table.caption?.textContent ?? null,
      right: table.getBoundingClientRect().right,
      head: table.tHead ? [...table.tHead.rows].map(cells) : [],
      rows: [...table.tBodies].flatMap((body) =>
        [...body.rows].map((row) => {
          const bar = row.querySelector('td.bar > span');
          const barCell = bar?.parentElement;
          const style = barCell && getComputedStyle(barCell);
          return {
            cells: cells(row),
            bdi: [...row.querySelectorAll('bdi')].map((b) => b.textContent),
            bar: bar && {
              width: bar.getBoundingClientRect().width,
              height: bar.getBoundingClientRect().height,
              room: barCell.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
            },
          };
        }),
      ),
      foot: table.tFoot ? [...table.tFoot.rows].map(cells) : [],
    })),
  };
}

// The relative luminance of a CSS rgb() colour, and the contrast of two.
function luminance(colour) {
  const [r, g, b] = colour.match(/[\d.]+/g).slice(0, 3).map((v) => {
    const c = Number(v) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
function contrast(a, b) {
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

function checkQuiet(seen, view) {
  assert.deepEqual(seen.served, ['/'], `${view}: requests the server was sent`);
  // Firefox reports the page's empty icon as a request; it goes nowhere.
  const requests = seen.requests.filter((url) => url !== 'data:,');
  assert.deepEqual(requests, [address('/')], `${view}: requests the browser made`);
  assert.deepEqual(seen.console, [], `${view}: console`);
  assert.deepEqual(seen.errors, [], `${view}: page errors`);
  assert.deepEqual(seen.dialogs, [], `${view}: dialogs`);
  assert.deepEqual(seen.violations, [], `${view}: policy breaches`);
}

function checkContent(shownPage, view) {
  assert.equal(shownPage.lang, 'ja');
  assert.equal(shownPage.charset, 'UTF-8');
  assert.deepEqual(shownPage.elements.filter((e) => !kElements.has(e)), [], `${view}: elements`);
  assert.deepEqual(shownPage.handlers, [], `${view}: event handler attributes`);
  assert.equal(shownPage.tables.length, doc.rankings.length, `${view}: one table a ranking`);
  doc.rankings.forEach((ranking, t) => {
    const table = shownPage.tables[t];
    const where = `${view}, ${ranking.category} ${ranking.period}`;
    assert.ok(table.caption.includes(ranking.category_name), `${where}: caption ${table.caption}`);
    assert.ok(table.caption.includes(ranking.period_name), `${where}: caption ${table.caption}`);
    assert.equal(table.head.length, 1);
    assert.deepEqual(
      table.head[0].map((c) => [c.tag, c.scope]),
      Array(5).fill(['th', 'col']),
      `${where}: header cells`,
    );
    if (ranking.rows.length === 0) {
      assert.equal(table.rows.length, 1, `${where}: the row of an empty ranking`);
      assert.deepEqual(table.rows[0].cells.map((c) => [c.tag, c.colspan]), [['td', 5]]);
    } else {
      assert.equal(table.rows.length, ranking.rows.length, `${where}: rows`);
    }
    ranking.rows.forEach((row, r) => {
      const cells = table.rows[r].cells;
      const at = `${where}, row ${r + 1}`;
      assert.deepEqual(
        cells.map((c) => c.tag),
        ['th', 'td', 'td', 'td', 'td'],
        at,
      );
      assert.equal(cells[0].scope, 'row', at);
      assert.equal(cells[0].text, String(row.rank), `${at}: rank`);
      assert.equal(cells[1].text, valueText(row), `${at}: value`);
      assert.equal(cells[2].text, shown(row.user_id), `${at}: user ID`);
      assert.equal(cells[3].text, shown(row.handle), `${at}: handle`);
      assert.deepEqual(table.rows[r].bdi, [shown(row.handle)], `${at}: the handle isolated`);
      assert.equal(cells[4].text, '', `${at}: the bar's cell`);
    });
    assert.equal(table.foot.length, 1);
    assert.equal(table.foot[0][0].text, '合計', `${where}: total`);
    assert.equal(table.foot[0][1].text, totalText(ranking), `${where}: total`);
  });
}

// Each bar's length is its value's share of the first row's: the first
// fills its cell, and the others are within a pixel of their share of it.
function checkBars(shownPage, view) {
  doc.rankings.forEach((ranking, t) => {
    const rows = shownPage.tables[t].rows;
    if (ranking.rows.length === 0) return;
    const first = ranking.rows[0].value;
    const full = rows[0].bar.width;
    assert.ok(full > 20, `${view}, ${ranking.category}: the first bar is ${full} px`);
    ranking.rows.forEach((row, r) => {
      const bar = rows[r].bar;
      const at = `${view}, ${ranking.category} row ${r + 1}`;
      assert.ok(bar, `${at}: no bar`);
      assert.ok(Math.abs(bar.room - full) <= 1, `${at}: the bars' cells differ (${bar.room}, ${full})`);
      const expected = first > 0 && row.value > 0 ? (full * row.value) / first : 0;
      assert.ok(
        Math.abs(bar.width - expected) <= 1,
        `${at}: bar ${bar.width} px for ${row.value} of ${first}, expected ${expected}`,
      );
      if (row.value > 0) assert.ok(bar.height >= 6, `${at}: bar ${bar.height} px high`);
    });
  });
}

function checkWidth(shownPage, view) {
  assert.ok(
    shownPage.scrollWidth <= shownPage.clientWidth,
    `${view}: scrolls sideways (${shownPage.scrollWidth} > ${shownPage.clientWidth})`,
  );
  for (const table of shownPage.tables) {
    assert.ok(table.right <= shownPage.clientWidth + 0.5, `${view}: a table ends at ${table.right}`);
  }
}

function checkScheme(shownPage, scheme, view) {
  assert.equal(shownPage.dark, scheme === 'dark', `${view}: the colour scheme`);
  const [text, page] = shownPage.colours;
  assert.ok(luminance(page) < 0.2 === (scheme === 'dark'), `${view}: background ${page}`);
  assert.ok(contrast(text, page) >= 7, `${view}: contrast of ${text} on ${page}`);
}

// A page that the board broke into, as a template that does not escape
// would write it: with the policy, the script and image are stopped and
// seen stopped; without it, they run and load, and are seen. This shows
// that the observers see what they look for.
function brokenPage(withPolicy) {
  let text = pageBytes.toString('utf8');
  text = text.replace('<main>', '<main><img src="/x"><script>alert(1)</script>');
  if (!withPolicy) text = text.replace(/<meta http-equiv="Content-Security-Policy"[^>]*>/, '');
  return Buffer.from(text);
}

const kWidths = [375, 1280];
const kSchemes = ['light', 'dark'];

for (const name of ['chromium', 'firefox']) {
  const chromium = name === 'chromium';
  describe(`the page in ${name}`, { timeout: 180000 }, () => {
    const browsers = {};
    const browserFor = async (scheme) => {
      const key = chromium ? 'any' : scheme;
      browsers[key] ??= await puppeteer.launch(chromium ? chromiumOptions() : firefoxOptions(scheme));
      return browsers[key];
    };
    after(async () => {
      for (const browser of Object.values(browsers)) await browser.close();
    });

    for (const scheme of kSchemes) {
      for (const width of kWidths) {
        it(`${scheme}, ${width} px: cells, bars, width, and nothing runs or loads`, async () => {
          const view = `${name} ${scheme} ${width}`;
          const browser = await browserFor(scheme);
          const { page, seen } = await openPage(browser, address('/'), width, scheme, chromium);
          try {
            const shownPage = await page.evaluate(readPage);
            checkQuiet(seen, view);
            checkScheme(shownPage, scheme, view);
            checkContent(shownPage, view);
            checkBars(shownPage, view);
            checkWidth(shownPage, view);
            await page.screenshot({
              path: path.join(screenshots, `${name}-${width}-${scheme}.png`),
              fullPage: true,
            });
          } finally {
            await page.close();
          }
        });
      }
    }

    if (chromium) {
      it('shows the Japanese text in a Japanese font', async () => {
        const browser = await browserFor('light');
        const { page } = await openPage(browser, address('/'), 1280, 'light', chromium);
        try {
          const session = await page.createCDPSession();
          await session.send('DOM.enable');
          await session.send('CSS.enable');
          const { root } = await session.send('DOM.getDocument');
          for (const selector of ['h1', 'caption', 'tfoot th']) {
            const { nodeId } = await session.send('DOM.querySelector', { nodeId: root.nodeId, selector });
            const { fonts } = await session.send('CSS.getPlatformFontsForNode', { nodeId });
            assert.ok(fonts.length > 0, selector);
            for (const font of fonts) {
              assert.match(font.familyName, /IPA|Noto Sans CJK|Noto Serif CJK/, `${selector}: ${font.familyName}`);
            }
          }
        } finally {
          await page.close();
        }
      });

      it('prints within the paper, without the table of contents', async () => {
        const browser = await browserFor('light');
        const { page, seen } = await openPage(browser, address('/'), 1280, 'light', chromium);
        try {
          await page.emulateMediaType('print');
          // A4's width less 10 mm margins, at 96 pixels to the inch.
          await page.setViewport({ width: 718, height: 1000 });
          const printed = await page.evaluate(() => ({
            nav: getComputedStyle(document.querySelector('nav')).display,
            scrollWidth: document.documentElement.scrollWidth,
            clientWidth: document.documentElement.clientWidth,
            background: getComputedStyle(document.body).backgroundColor,
          }));
          assert.equal(printed.nav, 'none');
          assert.ok(printed.scrollWidth <= printed.clientWidth, JSON.stringify(printed));
          assert.equal(printed.background, 'rgb(255, 255, 255)');
          const pdf = await page.pdf({ format: 'A4', margin: { top: '10mm', bottom: '10mm', left: '10mm', right: '10mm' } });
          assert.equal(Buffer.from(pdf.subarray(0, 5)).toString(), '%PDF-');
          fs.writeFileSync(path.join(screenshots, `${name}-print.pdf`), pdf);
          checkQuiet(seen, `${name} print`);
        } finally {
          await page.close();
        }
      });
    } else {
      it('prints', async () => {
        const browser = await browserFor('light');
        const { page, seen } = await openPage(browser, address('/'), 1280, 'light', chromium);
        try {
          const pdf = await page.pdf({ format: 'A4' });
          assert.equal(Buffer.from(pdf.subarray(0, 5)).toString(), '%PDF-');
          fs.writeFileSync(path.join(screenshots, `${name}-print.pdf`), pdf);
          checkQuiet(seen, `${name} print`);
        } finally {
          await page.close();
        }
      });
    }

    it('sees a script and an image that a broken page would have, stopped by the policy', async () => {
      const browser = await browserFor('light');
      bodies = { '/': pageBytes, '/guarded': brokenPage(true), '/open': brokenPage(false) };
      try {
        const guarded = await openPage(browser, address('/guarded'), 1280, 'light', chromium);
        await guarded.page.close();
        assert.deepEqual(guarded.seen.dialogs, [], 'the policy let the script run');
        assert.deepEqual(guarded.seen.served, ['/guarded'], 'the policy let the image load');
        assert.ok(guarded.seen.violations.length >= 2, `breaches seen: ${guarded.seen.violations}`);

        const open = await openPage(browser, address('/open'), 1280, 'light', chromium);
        await open.page.close();
        assert.deepEqual(open.seen.dialogs, ['1'], 'the script ran unseen');
        assert.ok(open.seen.served.includes('/x'), `the image loaded unseen: ${open.seen.served}`);
        assert.ok(open.seen.requests.includes(address('/x')), `requests: ${open.seen.requests}`);
      } finally {
        bodies = { '/': pageBytes };
      }
    });
  });
}
