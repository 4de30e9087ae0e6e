// A report past 2 GiB, more than Chromium keeps in Blobs for a page: without
// a file to save it in, the conversion stops there with a plain message and
// no "converted" (Firefox keeps such a report, and its download is the
// program's); saved to a file as it converts, the file holds the program's
// report. The input is generated, 2.1 GB, and each conversion takes a while,
// so these run only when asked:
//
//   WEB_LARGE_REPORT=1 node --test tests/large_report.test.js
//
// (WEB_BROWSER=firefox for Firefox.)
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { chromium } = require('playwright-core');
const helpers = require('./browser.js');
const { scratch_folder } = require('./scratch.js');

const asked = process.env.WEB_LARGE_REPORT === '1';
const skip = !asked && 'a report past 2 GiB: set WEB_LARGE_REPORT=1 to run';
const records = 100000000; // 23 bytes a row: a report of 2.3 GB
const timeout = 1800000;

let folder = null;
let input = null;
let report = null; // the native program's, in a file
test.before(() => {
    if (!asked)
        return;
    folder = scratch_folder('large-report-');
    input = path.join(folder, 'big track.txt');
    // A thousand records of a wandering track, over and over.
    const block = Buffer.from(Array.from({ length: 1000 }, (_, i) =>
        helpers.record(-33.85 - (i % 37) * 1e-4, 151.2 + i * 1e-5)).join(''));
    const out = fs.openSync(input, 'w');
    for (let i = 0; i < records / 1000; ++i)
        fs.writeSync(out, block);
    fs.closeSync(out);
    report = path.join(folder, 'native.csv');
    const written = fs.openSync(report, 'w');
    const run = spawnSync(helpers.native_program, [input], { stdio: ['ignore', written, 'inherit'] });
    fs.closeSync(written);
    assert.strictEqual(run.status, 0);
    assert.ok(fs.statSync(report).size > 2 ** 31, 'the report is past 2 GiB');
});
test.after(() => {
    if (folder !== null)
        fs.rmSync(folder, { recursive: true, force: true });
});

// The SHA-256 of a file, read in pieces (a report past 2 GiB is more than
// one Buffer holds).
async function sha256_of(file) {
    const hash = require('node:crypto').createHash('sha256');
    for await (const piece of fs.createReadStream(file))
        hash.update(piece);
    return hash.digest('hex');
}

test('past 2 GiB without a file to save in: Chromium stops and says why, nothing saying "converted"; Firefox keeps the program\'s report',
     { skip, timeout }, async () => {
    const browser = await helpers.launch();
    try {
        const page = await helpers.open_page(browser, helpers.page_url());
        await page.setInputFiles('#file-input', input);
        await page.waitForFunction(() => /grew past|failed|converted/.test(document.getElementById('status').textContent),
                                   null, { timeout });
        const status = await page.textContent('#status');
        if (helpers.engine === 'firefox') {
            // Firefox keeps it all: the downloaded report is the program's.
            assert.strictEqual(status, 'big track.txt converted: 100,000,000 records.');
            const [taken] = await Promise.all([page.waitForEvent('download', { timeout }), page.click('#download')]);
            const file = await taken.path();
            assert.strictEqual(taken.suggestedFilename(), 'big track.csv');
            assert.strictEqual(fs.statSync(file).size, fs.statSync(report).size);
            assert.strictEqual(await sha256_of(file), await sha256_of(report));
            assert.deepStrictEqual(page.page_errors, []);
            return;
        }
        assert.match(status, /^The report of big track\.txt grew past what this browser can keep \(\d\.\d\d GB\), so the conversion stopped and there is no report to download\./);
        assert.doesNotMatch(status, /converted/);
        assert.ok(await page.isHidden('#results'));
        assert.deepStrictEqual(page.page_errors, []);
    } finally {
        await browser.close();
    }
});

// A profile on disk, so that the origin's storage may hold the file, as a
// user's browser does: Chromium's usual private profile for a test keeps
// it in memory; Firefox's, puppeteer-core's, is on disk.
test('past 2 GiB saved to a file as it converts: the program\'s report', { skip, timeout }, async () => {
    const profile = scratch_folder('large-profile-');
    const context = helpers.engine === 'firefox' ? await helpers.launch() : await chromium.launchPersistentContext(profile, {
        executablePath: helpers.chromium_path(), args: helpers.browser_arguments, viewport: { width: 1280, height: 800 },
    });
    const server = await helpers.serve_page();
    try {
        const page = await helpers.open_page(context, server.url, { init: helpers.save_into_origin_storage });
        await page.check('#save-to-file');
        await page.setInputFiles('#file-input', input);
        await page.click('#save-button');
        await page.waitForSelector('#results:not([hidden])', { timeout });
        assert.strictEqual(await page.textContent('#status'), 'big track.txt converted: 100,000,000 records.');
        const size = fs.statSync(report).size;
        const mib = 1 << 20;
        const saved = await page.evaluate(async ([name, size, mib]) => {
            const file = await (await (await navigator.storage.getDirectory()).getFileHandle(name)).getFile();
            const text = async (from, to) => {
                const bytes = new Uint8Array(await file.slice(from, to).arrayBuffer());
                let binary = '';
                for (let i = 0; i < bytes.length; i += 32768)
                    binary += String.fromCharCode(...bytes.subarray(i, i + 32768));
                return btoa(binary);
            };
            return { size: file.size, first: await text(0, mib), last: await text(size - mib, size) };
        }, ['big track.csv', size, mib]);
        assert.strictEqual(saved.size, size);
        const native = fs.openSync(report, 'r');
        const piece = (at) => {
            const bytes = Buffer.alloc(mib);
            fs.readSync(native, bytes, 0, mib, at);
            return bytes.toString('base64');
        };
        assert.strictEqual(saved.first, piece(0));
        assert.strictEqual(saved.last, piece(size - mib));
        fs.closeSync(native);
    } finally {
        server.close();
        await context.close();
        fs.rmSync(profile, { recursive: true, force: true });
    }
});
