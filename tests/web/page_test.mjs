// Drives the page for a browser tab (tolvane-VERSION.html) in Debian's
// Chromium and Firefox as a user would, and holds what it saves to the
// native tolvane-cli: the same ADIF and report bytes, the same texts.
//
//   node page_test.mjs --page HTML --cli TOLVANE_CLI --logs DIR [--big LOG] [--speed LOG] [--screenshot PNG]
//
// DIR holds the generated test logs (realistic, damaged, comma, noise and
// the demo log); --big names the 400 MB log, run once in Chromium; --speed
// the 40 MB log whose in-browser speed is measured. Prints "key value"
// lines for the figures and ends with "web: N passed, N failed".
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import puppeteer from 'puppeteer-core';

const options = parseOptions(process.argv.slice(2));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-web-test.'));
let passed = 0;
let failed = 0;

function parseOptions(argv) {
    const result = {};
    for (let i = 0; i < argv.length; i += 2) result[argv[i].replace(/^--/, '')] = argv[i + 1];
    for (const required of ['page', 'cli', 'logs']) {
        if (!result[required]) throw new Error('usage: node page_test.mjs --page HTML --cli TOLVANE_CLI --logs DIR');
    }
    return result;
}

function check(condition, what, detail = '') {
    if (condition) {
        passed += 1;
    } else {
        failed += 1;
        console.log(`FAILED: ${what}${detail ? `\n    ${detail}` : ''}`);
    }
}

// What the native tolvane-cli writes for a log: the ADIF bytes, the report
// bytes and the lines of its --verbose summary; `form.strict` asks for the
// strict ADIF form, read in the code page numbered `form.codePage`, and
// `form.suspectApart` for the suspect lines in a file of their own, named
// as the page names it (the report names it too).
function nativeRun(log, symbol, form = {}) {
    const base = path.basename(log).replace(/\.[^.]*$/, '');
    const adif = path.join(work, form.suspectApart ? `${base}.adi` : 'native.adi');
    const suspect = path.join(work, `${base}-suspect.adi`);
    const report = path.join(work, 'native-report.csv');
    const map = path.join(work, 'native-map.svg');
    const args = ['-q', '--verbose', '--report', report, '--map', map];
    if (symbol) args.push('--decimal-symbol', symbol);
    if (form.strict) args.push('--strict-adif', '--code-page', `windows-${form.codePage || '1252'}`);
    if (form.suspectApart) args.push('--suspect-apart');
    const run = spawnSync(options.cli, [...args, log, adif], {encoding: 'latin1'});
    if (run.status !== 0) throw new Error(`tolvane-cli failed on ${log}: ${run.stderr}`);
    const lost = /: (Parts of the log could not be read: .*)$/m.exec(run.stderr);
    return {adif: fs.readFileSync(adif), report: fs.readFileSync(report), map: fs.readFileSync(map),
            suspect: form.suspectApart ? fs.readFileSync(suspect) : null,
            lines: run.stdout.trim().split('\n'), lostSentence: lost === null ? '' : lost[1]};
}

function launch(browserName) {
    if (browserName === 'firefox') {
        return puppeteer.launch({browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true});
    }
    return puppeteer.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
               '--disable-component-update', '--disable-sync', '--disable-default-apps',
               `--user-data-dir=${fs.mkdtempSync(path.join(work, 'chromium-profile.'))}`],
    });
}

// A page of the browser with every request it makes recorded. Only the page
// itself may be fetched; blob: URLs are the page's own downloads (read back
// below), data: URLs its own icon.
async function openPage(browser, url) {
    const page = await browser.newPage();
    const requests = [];
    page.on('request', (request) => requests.push(request.url()));
    page.on('pageerror', (error) => check(false, `no script error on the page (${url})`, error.message));
    await page.goto(url);
    await page.waitForSelector('#recovery');
    return {page, requests, url};
}

function checkRequests(opened, label) {
    const outside = opened.requests.filter((request) => request !== opened.url && !/^(blob|data):/.test(request));
    check(outside.length === 0, `${label}: no request beyond the page itself`, outside.join(' '));
}

// The bytes behind a download link, read back inside the page.
async function downloadBytes(page, href) {
    const base64 = await page.evaluate(async (url) => {
        const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        return btoa(text);
    }, href);
    return Buffer.from(base64, 'base64');
}

async function waitForRunEnd(page, timeout = 120000) {
    // The page sets it when the status and the links are in place. Asked in a
    // loop rather than with waitForFunction: on Firefox ESR 140 that compiles
    // its poller with Function(), which the page's policy (no eval) refuses.
    const deadline = Date.now() + timeout;
    for (;;) {
        const run = await page.evaluate(() => window.tolvaneLastRun);
        if (run !== null) return run;
        if (Date.now() > deadline) throw new Error(`the run did not end within ${timeout} ms`);
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

// The status's own paragraphs; those under its "Details" disclosure apart.
async function statusLines(page) {
    return page.$$eval('[role="status"] > p', (paragraphs) => paragraphs.map((p) => p.textContent));
}

async function detailLines(page) {
    return page.$$eval('[role="status"] details p', (paragraphs) => paragraphs.map((p) => p.textContent));
}

async function links(page) {
    return page.$$eval('#downloads a', (anchors) => anchors.map((a) => ({name: a.download, text: a.textContent, href: a.href})));
}

// Chooses the log through the file chooser, picks the symbol and the ADIF
// form (with its code page), presses "Recovery" and waits for the end of the run.
async function runThroughChooser(page, log, symbol, timeout = 120000, form = {}) {
    await page.evaluate(() => { window.tolvaneLastRun = null; });
    const chooser = await page.$('#source');
    await chooser.uploadFile(log);
    await page.select('#decimal-symbol', symbol || '');
    await page.select('#adif-form', form.strict ? 'strict' : '');
    if (form.strict) await page.select('#code-page', form.codePage || '1252');
    if (await page.$eval('#suspect-apart', (box) => box.checked) !== Boolean(form.suspectApart)) {
        await page.click('#suspect-apart');
    }
    await page.click('#recovery');
    return waitForRunEnd(page, timeout);
}

// The downloads and the status of a finished run against tolvane-cli's.
async function compareWithNative(page, label, log, symbol, form = {}) {
    const native = nativeRun(log, symbol, form);
    const name = path.basename(log).replace(/\.[^.]*$/, '');
    const offered = await links(page);
    const expectedNames = [`${name}.adi`, ...(form.suspectApart ? [`${name}-suspect.adi`] : []), `${name}-report.csv`,
                           `${name}-map.svg`];
    check(JSON.stringify(offered.map((l) => l.name)) === JSON.stringify(expectedNames),
          `${label}: the links are ${expectedNames.join(', ')}`, JSON.stringify(offered.map((l) => l.name)));
    if (offered.length !== expectedNames.length) return;
    const adif = await downloadBytes(page, offered[0].href);
    const [report, map] = [await downloadBytes(page, offered.at(-2).href), await downloadBytes(page, offered.at(-1).href)];
    check(map.equals(native.map), `${label}: the map is byte for byte tolvane-cli's --map (WebAssembly against x86-64)`,
          `${map.length} bytes against ${native.map.length}`);
    // The browser draws the picture under the status.
    const drawn = await page.$eval('#map img', (picture) => picture.decode().then(() => picture.naturalWidth), null)
        .catch((error) => `${error}`);
    check(drawn === 816, `${label}: the page shows the map`, `${drawn}`);
    // The strict header says when the file was made: the one field that differs.
    const made = (bytes) => bytes.toString('latin1').replace(/<CREATED_TIMESTAMP:15>\d{8} \d{6}/, '<CREATED_TIMESTAMP>');
    check(form.strict ? made(adif) === made(native.adif) : adif.equals(native.adif),
          `${label}: the ADIF is byte for byte tolvane-cli's`, `${adif.length} bytes against ${native.adif.length}`);
    check(report.equals(native.report), `${label}: the report is byte for byte tolvane-cli's --report`,
          `${report.length} bytes against ${native.report.length}`);
    if (form.suspectApart) {
        const suspect = await downloadBytes(page, offered[1].href);
        check(form.strict ? made(suspect) === made(native.suspect) : suspect.equals(native.suspect),
              `${label}: the suspect lines are byte for byte tolvane-cli's --suspect-apart`,
              `${suspect.length} bytes against ${native.suspect.length}`);
    }
    const shown = await statusLines(page);
    const details = await detailLines(page);
    const lines = [...native.lines];
    // tolvane-cli says what the strict form changed on a line of its own; the page in its completion.
    const strictSentence = form.strict ? lines.splice(1, 1)[0] : '';
    // So does it where the suspect lines went; the page says it in its note.
    if (form.suspectApart) lines.splice(1, 1);
    const [completion, counts, symbolLine] = lines;
    const expectedSymbol = symbol ? symbolLine.replace('named with --decimal-symbol', 'chosen under "Decimal symbol"')
                                  : symbolLine;
    const fullCompletion = [completion, strictSentence, native.lostSentence].filter((text) => text !== '').join(' ');
    check(shown[0] === fullCompletion && details[0] === expectedSymbol && details[1] === counts,
          `${label}: the status gives the completion, and under "Details" the symbol and the counts as tolvane-cli --verbose`,
          JSON.stringify([shown, details]));
    if (form.suspectApart) {
        check(shown.some((line) => line.includes(`written to ${name}-suspect.adi instead of the ADIF file`)),
              `${label}: the note says where the suspect lines went`, JSON.stringify(shown));
    }
    const closed = await page.$eval('[role="status"] details', (disclosure) => !disclosure.open &&
        disclosure.querySelector('summary').textContent === 'Details').catch(() => false);
    check(closed, `${label}: the details are under a closed "Details" disclosure`);
    // tolvane-cli -v's lines of the stretches, as a list beside the map.
    const stretches = await page.$$eval('#stretches li', (items) => items.map((item) => item.textContent));
    const nativeStretches = lines.slice(3);
    check(JSON.stringify(stretches) === JSON.stringify(nativeStretches),
          `${label}: the stretches with no readable QSO are listed as tolvane-cli -v lists them`,
          JSON.stringify([stretches, nativeStretches]));
    return {shown, details};
}

// Each log through the chooser; `symbol` forced where it is set.
const chooserCases = [
    {log: 'realistic.isd'},
    {log: 'damaged.isd'},
    {log: 'comma.isd', why: 'the symbol learned from the log is ","'},
    {log: 'comma.isd', symbol: '.', readWithOther: ',',
     why: 'the chosen symbol against the log\'s own: its texts are read with the other, and the counts say how many'},
    {log: 'noise.isd'},
    {log: 'holed.isd', why: 'a zeroed 64 KB stretch: the status says which QSOs may be missing'},
    {log: 'demo.isd'},
    {log: 'demo.isd', form: {strict: true}, why: 'the strict ADIF form'},
    {log: 'damaged.isd', form: {strict: true, codePage: '1251'}, why: 'the strict form of a log read as Cyrillic'},
    {log: 'damaged.isd', form: {suspectApart: true}, why: 'the suspect lines in a file of their own'},
    {log: 'demo.isd', form: {strict: true, suspectApart: true}, why: 'the same, in the strict form'},
];

// Logs the run refuses to salvage anything from, and what the status says.
function writeOddLogs() {
    const empty = path.join(work, 'empty.isd');
    fs.writeFileSync(empty, Buffer.alloc(0));
    // Random bytes without the marker 0xFE, so no record can start.
    const random = Buffer.alloc(65536);
    let seed = 12345;
    for (let i = 0; i < random.length; i += 1) {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        random[i] = (seed >> 16) % 0xFE;
    }
    const noRecords = path.join(work, 'random.bin');
    fs.writeFileSync(noRecords, random);
    return [
        {log: empty, note: 'empty.isd is empty: it holds no QSO records. Is it a Logger32 log (.isd)?'},
        {log: noRecords, note: 'No QSO records were found in random.bin. Is it a Logger32 log (.isd)?'},
    ];
}

async function chooserRuns(opened, browserName) {
    const {page} = opened;
    for (const c of chooserCases) {
        const label = `${browserName}: ${c.log}${c.symbol ? ` read with "${c.symbol}"` : ''}` +
                      `${c.form && c.form.strict ? ` in the strict form, windows-${c.form.codePage || '1252'}` : ''}` +
                      `${c.form && c.form.suspectApart ? ', the suspect lines apart' : ''}`;
        await runThroughChooser(page, path.join(options.logs, c.log), c.symbol, 120000, c.form);
        const status = await compareWithNative(page, label, path.join(options.logs, c.log), c.symbol, c.form);
        if (c.readWithOther) {
            check(status !== undefined && status.details[1].includes(`; read with the other decimal symbol "${c.readWithOther}": `),
                  `${label}: the counts say how many texts were read with the other symbol`, JSON.stringify(status));
        }
    }
    for (const c of writeOddLogs()) {
        const label = `${browserName}: ${path.basename(c.log)}`;
        await runThroughChooser(page, c.log);
        const status = await compareWithNative(page, label, c.log);
        check(status !== undefined && status.shown.includes(c.note), `${label}: the status says so`, JSON.stringify(status));
    }
}

// A log removed after it was chosen can no longer be read: the page says so
// in words.
async function unreadableRun(opened, browserName) {
    const {page} = opened;
    const log = path.join(work, 'changed.isd');
    fs.copyFileSync(path.join(options.logs, 'demo.isd'), log);
    await page.evaluate(() => { window.tolvaneLastRun = null; });
    await (await page.$('#source')).uploadFile(log);
    fs.rmSync(log);
    await page.click('#recovery');
    await waitForRunEnd(page);
    const shown = await statusLines(page);
    const error = await page.$$eval('[role="status"] p.error', (paragraphs) => paragraphs.length);
    check(error === 1 && /^changed\.isd: (File access denied|File not found)\.$/.test(shown[0]),
          `${browserName}: a log removed since it was chosen is an error in words`, JSON.stringify(shown));
    check((await links(page)).length === 0, `${browserName}: no downloads after an error`);
}

// A log long enough to stop: the realistic log many times over.
function writeLongLog() {
    const long = path.join(work, 'long.isd');
    const piece = fs.readFileSync(path.join(options.logs, 'realistic.isd'));
    const pieces = [];
    for (let size = 0; size < 96 * 1024 * 1024; size += piece.length) pieces.push(piece);
    fs.writeFileSync(long, Buffer.concat(pieces));
    return long;
}

// "Stop" (or Esc) during a run: the run ends at once, the ADIF file holds
// every line up to there (the first lines of tolvane-cli's), the status says
// so, and the next run goes through. Waited on what the page shows.
async function stopRuns(opened, browserName, longLog, native) {
    const {page} = opened;
    for (const how of browserName === 'chromium' ? ['button', 'escape'] : ['button']) {
        const label = `${browserName}: stopped by ${how === 'button' ? '"Stop"' : 'Esc'}`;
        await page.evaluate(() => { window.tolvaneLastRun = null; });
        await (await page.$('#source')).uploadFile(longLog);
        await page.select('#decimal-symbol', '');
        await page.click('#recovery');
        let progress = '';
        const deadline = Date.now() + 120000;
        for (;;) {
            progress = await page.$eval('#progress-text', (text) => text.textContent);
            const found = /^\d+% - ([\d,]+) QSOs?/.exec(progress);
            if (found !== null && Number(found[1].replace(/,/g, '')) > 0) break;
            if ((await page.evaluate(() => window.tolvaneLastRun)) !== null || Date.now() > deadline) break;
            await new Promise((resolve) => setTimeout(resolve, 20));
        }
        check(/^\d+% - [\d,]+ QSOs?( - [\d:]+ left)?$/.test(progress), `${label}: the progress tells the per cent and the QSOs`, progress);
        const stopVisible = await page.$eval('#stop', (button) => !button.hidden && document.activeElement === button);
        check(stopVisible, `${label}: "Stop" is shown during the run and has the focus`);
        if (how === 'button') await page.click('#stop');
        else await page.keyboard.press('Escape');
        const run = await waitForRunEnd(page);
        check(run.stopped === true, `${label}: the run was stopped before its end`, JSON.stringify(run));
        const shown = await statusLines(page);
        const told = /^Stopped after ([\d,]+) QSOs?; the ADIF file holds every line up to there\.$/.exec(shown[0] || '');
        check(told !== null && shown.length === 1, `${label}: the status says what the stop left`, JSON.stringify(shown));
        const offered = await links(page);
        check(offered.length === 1 && offered[0].name === 'long.adi', `${label}: the ADIF file alone is offered`,
              JSON.stringify(offered.map((l) => l.name)));
        if (told === null || offered.length !== 1) continue;
        const adif = await downloadBytes(page, offered[0].href);
        const lines = Number(told[1].replace(/,/g, ''));
        // The header and the first lines of the whole run's file, whole.
        let end = native.adif.indexOf('<EOH>\r\n') + 7;
        for (let i = 0; i < lines && end > 6; i += 1) end = native.adif.indexOf('\r\n', end) + 2;
        check(adif.equals(native.adif.subarray(0, end)), `${label}: the ADIF holds the ${lines} lines it says, whole`,
              `${adif.length} bytes against ${end}`);
        check(await page.$eval('#stop', (button) => button.hidden), `${label}: "Stop" is gone after the run`);
    }
    // The page's worker was ended: a fresh one takes the next run.
    await runThroughChooser(page, path.join(options.logs, 'demo.isd'));
    await compareWithNative(page, `${browserName}: a run after a stop`, path.join(options.logs, 'demo.isd'));
}

// The controls found by their accessible names, the log dropped onto the
// page, and the run started from the keyboard alone.
async function accessibleDropRun(opened) {
    const {page} = opened;
    for (const [role, name] of [['button', 'Recovery'], ['combobox', 'Decimal symbol'], ['combobox', 'ADIF file'],
                                ['combobox', 'Code page of the log'], ['status', '']]) {
        const selector = name ? `::-p-aria([name="${name}"][role="${role}"])` : `::-p-aria([role="${role}"])`;
        check((await page.$(selector)) !== null, `chromium: a ${role} ${name ? `named "${name}"` : ''} is there`);
    }
    // The accessibility tree's query does not name a file chooser by its
    // label, so the label is looked up the way the browser names it.
    const chooserLabel = await page.$eval('input[type="file"]', (input) => [...input.labels].map((l) => l.textContent));
    check(chooserLabel.length === 1 && chooserLabel[0] === 'Source ISD file', 'chromium: the file chooser is labelled',
          JSON.stringify(chooserLabel));
    await page.evaluate(() => { window.tolvaneLastRun = null; });
    const log = path.join(options.logs, 'comma.isd');
    const bytes = fs.readFileSync(log).toString('base64');
    await page.evaluate((base64, name) => {
        const text = atob(base64);
        const data = new Uint8Array(text.length);
        for (let i = 0; i < text.length; i += 1) data[i] = text.charCodeAt(i);
        const transfer = new DataTransfer();
        transfer.items.add(new File([data], name));
        for (const kind of ['dragenter', 'dragover', 'drop']) {
            document.body.dispatchEvent(new DragEvent(kind, {dataTransfer: transfer, bubbles: true, cancelable: true}));
        }
    }, bytes, path.basename(log));
    // From the symbol's choice on by keyboard: "," chosen, then "Recovery".
    await page.focus('#decimal-symbol');
    await page.keyboard.press('End');
    const chosen = await page.$eval('#decimal-symbol', (select) => select.value);
    check(chosen === ',', 'chromium: the decimal symbol is chosen by keyboard', chosen);
    // Past the form's choice; its code page is for the strict form alone and takes no focus here.
    await page.keyboard.press('Tab');
    const formFocused = await page.evaluate(() => document.activeElement.id);
    check(formFocused === 'adif-form', 'chromium: Tab leads from the symbol to the ADIF form', formFocused);
    await page.keyboard.press('Tab');
    const boxFocused = await page.evaluate(() => document.activeElement.id);
    check(boxFocused === 'suspect-apart', 'chromium: Tab leads from the form to the suspect lines\' box', boxFocused);
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => document.activeElement.id);
    check(focused === 'recovery', 'chromium: Tab leads from the box to "Recovery"', focused);
    await page.keyboard.press('Enter');
    await waitForRunEnd(page);
    await compareWithNative(page, 'chromium: comma.isd dropped onto the page, run by keyboard', log, ',');
}

// Phone-sized and at 200 %: nothing sticks out sideways.
async function layoutChecks(opened) {
    const {page} = opened;
    // At a phone's width the list of stretches reads as lines of text, not as
    // a sliver of a picture.
    await runThroughChooser(page, path.join(options.logs, 'holed.isd'));
    await page.setViewport({width: 390, height: 844, deviceScaleFactor: 1});
    const itemHeights = await page.$$eval('#stretches li', (items) => items.map((item) => item.getBoundingClientRect().height));
    const fontSize = await page.$eval('#stretches li', (item) => parseFloat(getComputedStyle(item).fontSize)).catch(() => 0);
    check(itemHeights.length > 0 && itemHeights.every((height) => height >= 16) && fontSize >= 14,
          'chromium: 390 px wide, the stretches are listed in text of full size', JSON.stringify([itemHeights, fontSize]));
    for (const [width, scale] of [[390, 1], [360, 1], [640, 2]]) {
        await page.setViewport({width, height: 740, deviceScaleFactor: scale});
        if (scale === 2) await page.evaluate(() => { document.body.style.zoom = '200%'; });
        const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
        check(overflow <= 0, `chromium: ${width} px wide${scale === 2 ? ' at 200 %' : ''}, nothing wider than the window`,
              `${overflow} px too wide`);
        await page.evaluate(() => { document.body.style.zoom = ''; });
    }
    await page.setViewport({width: 800, height: 600, deviceScaleFactor: 1});
}

// The 400 MB log once: the run ends with the native counts, and the module's
// memory stays where it started.
async function bigRun(opened) {
    const {page} = opened;
    const run = await runThroughChooser(page, options.big, undefined, 600000);
    const native = spawnSync(options.cli, ['-q', '--verbose', options.big, path.join(work, 'big.adi')], {encoding: 'latin1'});
    const nativeSize = fs.statSync(path.join(work, 'big.adi')).size;
    fs.rmSync(path.join(work, 'big.adi'));
    const shown = await statusLines(page);
    const details = await detailLines(page);
    const lines = native.stdout.trim().split('\n');
    check(shown[0] === lines[0] && details[1] === lines[1], 'chromium: the 400 MB log gives tolvane-cli\'s counts',
          JSON.stringify([shown, details]));
    check(run.memoryBytes <= 32 * 1024 * 1024, 'chromium: the WebAssembly memory stays under 32 MB', `${run.memoryBytes}`);
    // A browser keeps a page's Blobs up to a limit of its own; an output past
    // it must be said, not offered. Each output is one or the other, and
    // what is offered is whole.
    const offered = await links(page);
    const adifName = path.basename(options.big).replace(/\.isd$/, '.adi');
    const adifLink = offered.find((link) => link.name === adifName);
    if (adifLink !== undefined) {
        const adifSize = await page.evaluate(async (href) => (await (await fetch(href)).blob()).size, adifLink.href);
        check(adifSize === nativeSize, 'chromium: the 400 MB log\'s ADIF has the native size', `${adifSize} against ${nativeSize}`);
    } else {
        const told = shown.some((line) => line.startsWith(`${adifName} (`) && line.includes(' bytes) is larger than this browser keeps'));
        check(told, 'chromium: the 400 MB log\'s ADIF, too large for the browser to keep, is said and not offered', JSON.stringify(shown));
    }
    console.log(`big_log_adif ${adifLink !== undefined ? 'offered' : 'too large for the browser, said'}`);
    const mapLink = offered.find((link) => link.name.endsWith('-map.svg'));
    if (mapLink !== undefined) {
        const mapSize = await page.evaluate(async (href) => (await (await fetch(href)).blob()).size, mapLink.href);
        check(mapSize > 0 && mapSize <= 1024 * 1024, 'chromium: the 400 MB log\'s map is at most 1 MB', `${mapSize}`);
        console.log(`big_log_map_bytes ${mapSize}`);
    }
    console.log(`big_log_bytes ${run.sourceBytes}`);
    console.log(`big_log_wasm_memory_bytes ${run.memoryBytes}`);
    console.log(`big_log_seconds ${(run.milliseconds / 1000).toFixed(1)}`);
}

// The 40 MB log, best of three: from "Recovery" to the links being ready.
// Where the best run's time went, as the worker measured it: reading the
// File, handing the outputs' chunks to the browser as Blobs, and the rest
// (the recovery in WebAssembly, with its copies into the module's memory).
async function speedRuns(opened, browserName) {
    let best = null;
    for (let i = 0; i < 3; i += 1) {
        const run = await runThroughChooser(opened.page, options.speed);
        if (best === null || run.milliseconds < best.milliseconds) best = run;
    }
    const size = fs.statSync(options.speed).size;
    console.log(`web_mb_per_s ${browserName} ${(size / 1e6 / (best.milliseconds / 1000)).toFixed(0)}`);
    const t = best.timings;
    const ms = (value) => value.toFixed(0);
    console.log(`web_run_ms ${browserName} total ${ms(best.milliseconds)} worker ${ms(t.runMs)} ` +
                `file_reads ${ms(t.readMs)} (${t.reads}) output_blobs ${ms(t.handOffMs)} (${t.chunks}) ` +
                `recovery ${ms(t.runMs - t.readMs - t.handOffMs)}`);
}

// The page served by a static server on this machine: the server's own log
// says what was asked for.
async function servedRun(browser) {
    const served = [];
    const page = fs.readFileSync(options.page);
    const server = http.createServer((request, response) => {
        served.push(request.url);
        if (request.url === '/tolvane.html') {
            response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
            response.end(page);
        } else {
            response.writeHead(404);
            response.end();
        }
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const url = `http://127.0.0.1:${server.address().port}/tolvane.html`;
    try {
        const opened = await openPage(browser, url);
        await runThroughChooser(opened.page, path.join(options.logs, 'demo.isd'));
        await compareWithNative(opened.page, 'chromium, served', path.join(options.logs, 'demo.isd'));
        checkRequests(opened, 'chromium, served');
        await opened.page.close();
    } finally {
        server.close();
    }
    check(served.length === 1 && served[0] === '/tolvane.html', 'chromium, served: the server was asked for the page alone',
          served.join(' '));
}

async function main() {
    const pageUrl = pathToFileURL(path.resolve(options.page)).href;
    const longLog = writeLongLog();
    const longNative = nativeRun(longLog);
    for (const browserName of ['chromium', 'firefox']) {
        const started = Date.now();
        const browser = await launch(browserName);
        try {
            const opened = await openPage(browser, pageUrl);
            await chooserRuns(opened, browserName);
            await unreadableRun(opened, browserName);
            await stopRuns(opened, browserName, longLog, longNative);
            if (browserName === 'chromium') {
                await accessibleDropRun(opened);
                await layoutChecks(opened);
                if (options.big) await bigRun(opened);
            }
            if (options.speed) await speedRuns(opened, browserName);
            if (browserName === 'chromium' && options.screenshot) {
                await runThroughChooser(opened.page, path.join(options.logs, 'holed.isd'));
                await opened.page.setViewport({width: 720, height: 600, deviceScaleFactor: 1});
                await opened.page.screenshot({path: options.screenshot, fullPage: true});
                // And at a phone's width, beside it.
                await opened.page.setViewport({width: 390, height: 844, deviceScaleFactor: 1});
                await opened.page.screenshot({path: options.screenshot.replace(/\.png$/, '-phone.png'), fullPage: true});
            }
            checkRequests(opened, `${browserName}, from disk`);
            if (browserName === 'chromium') await servedRun(browser);
        } finally {
            await browser.close();
        }
        console.log(`   ${browserName}: ${((Date.now() - started) / 1000).toFixed(0)} s`);
    }
}

try {
    await main();
} catch (error) {
    failed += 1;
    console.log(`FAILED: ${error.stack || error}`);
} finally {
    fs.rmSync(work, {recursive: true, force: true});
}
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
