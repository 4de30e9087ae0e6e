// The page's Blobs when the browser will not keep them. Chromium keeps
// only about 520 MB of Blobs during its first second or two, until it has
// measured what it may use, and about 2 GiB after: a page fast enough meets
// the first limit on a 1 GB file just after the browser starts, and must
// wait it out; the second is final. Neither limit can be set from a test,
// so here the page's workers are given a Blob that is refused past a
// smaller limit, as the browser refuses one (its bytes fail to be read
// back), for a while or for ever.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const helpers = require('./browser.js');

// Chromium's limit on a young browser's Blobs, met by the helper worker that
// keeps the report's parts; Firefox has no such limit, and reads without
// that helper.
const chromium_only = { skip: helpers.engine === 'firefox' && 'the young browser\'s Blob limit is Chromium\'s' };

// For a page's init: each worker the page starts, and each that those
// start, makes Blobs that are refused once it has made limit bytes of
// them, for young_for milliseconds from the first refused (an hour: for
// good); each refusal is told to the page's window.refused, by the Blob's
// type. Where only is a type, Blobs of other types are never refused;
// where throws, a Blob refused is not made at all, its constructor throws.
function limit_worker_blobs([limit, young_for, only = null, throws = false]) {
    function refusing(limit, young_for, only, throws) {
        const Kept = self.Blob;
        let refusing_since = null;
        const channel = new BroadcastChannel('blob limit');
        let kept = 0;
        const unreadable = () => Promise.reject(new DOMException('The requested file could not be read', 'NotReadableError'));
        self.Blob = class extends Kept {
            constructor(parts, options) {
                const script = options && options.type === 'text/javascript';
                super(script ? ['(' + refusing + ')(' + [limit, young_for, JSON.stringify(only), throws].join(', ') + ');\n', ...parts]
                    : parts, options);
                if (!script && (only === null || this.type === only)) {
                    if (kept + this.size > limit && refusing_since === null)
                        refusing_since = performance.now();
                    this.refused = kept + this.size > limit && performance.now() - refusing_since < young_for;
                    if (this.refused)
                        channel.postMessage(this.type);
                    else
                        kept += this.size;
                    if (this.refused && throws)
                        throw new DOMException('The browser is out of memory', 'QuotaExceededError');
                }
            }
            slice(...range) {
                const slice = super.slice(...range);
                if (this.refused)
                    slice.arrayBuffer = unreadable;
                return slice;
            }
        };
    }
    window.refused = {};
    new BroadcastChannel('blob limit').onmessage = (event) => {
        window.refused[event.data] = (window.refused[event.data] || 0) + 1;
    };
    const PageBlob = window.Blob;
    window.Blob = class extends PageBlob {
        constructor(parts, options) {
            const script = options && options.type === 'text/javascript';
            super(script ? ['(' + refusing + ')(' + [limit, young_for, JSON.stringify(only), throws].join(', ') + ');\n', ...parts]
                : parts, options);
        }
    };
}

// 2,000,000 records: a report of 46 MB, six parts of 8 MiB, and the
// track's positions, six Blobs of 2.9 MB.
const records = 2000000;
const limit = 10 * 2 ** 20; // a part of the report, three of the positions
// The type of the track's positions' Blobs.
const positions = 'application/octet-stream';

let browser;
let server;
let file;
let native;
test.before(async () => {
    browser = await helpers.launch();
    server = await helpers.serve_page();
    file = helpers.scratch_file('young.txt', Buffer.from(helpers.record(-33.85, 151.2).repeat(records)));
    native = helpers.run_native(file);
});
test.after(async () => {
    await browser.close();
    server.close();
});

test('Blobs refused while the browser is young: the page waits, and its report is the program\'s', chromium_only, async () => {
    const page = await helpers.open_page(browser, server.url, { init: limit_worker_blobs, init_arg: [limit, 1500] });
    assert.strictEqual(await helpers.convert(page, file), 'young.txt converted: 2,000,000 records.');
    // The length is measured from the positions' Blobs, made once the
    // results are shown.
    await page.waitForSelector('#track-length[data-metres]', { timeout: 60000 });
    // Both the report's parts and the track's positions met the limit.
    const refused = await page.evaluate(() => window.refused);
    assert.ok(refused['text/csv'] > 0 && refused[positions] > 0, 'refused: ' + JSON.stringify(refused));
    const report = await helpers.download_report(page);
    assert.ok(report.bytes.equals(native.stdout), 'the downloaded report differs from the program\'s');
    assert.deepStrictEqual(page.page_errors, []);
    await page.close();
});

test('Blobs refused for good: the conversion stops where they were, and says so', chromium_only, async () => {
    const page = await helpers.open_page(browser, server.url, { init: limit_worker_blobs, init_arg: [limit, 3600000] });
    await page.setInputFiles('#file-input', file);
    await page.waitForFunction(() => /grew past|failed|converted/.test(document.getElementById('status').textContent),
                               null, { timeout: 60000 });
    // The second part was refused: the one before it, 8.4 MB, was kept.
    assert.match(await page.textContent('#status'),
                 /^The report of young\.txt grew past what this browser can keep \(0\.01 GB\), so the conversion stopped/);
    assert.ok(await page.isHidden('#results'));
    assert.deepStrictEqual(page.page_errors, []);
    await page.close();
});

// The track's positions refused for good, or their Blob not made at all,
// the report kept: the results, shown as soon as the summary came, are
// withdrawn, and the page says why.
test('positions refused for good: the results are withdrawn, and the page says why', async () => {
    for (const [throws, why] of [[false, 'this browser could not keep the track\'s positions'],
                                 [true, 'The browser is out of memory']]) {
        const page = await helpers.open_page(browser, server.url, { init: limit_worker_blobs, init_arg: [limit, 3600000, positions, throws] });
        await page.setInputFiles('#file-input', file);
        await page.waitForFunction(() => /withdrawn|failed/.test(document.getElementById('status').textContent),
                                   null, { timeout: 60000 });
        assert.strictEqual(await page.textContent('#status'), 'The track could not be read: ' + why
                           + '. Its results are withdrawn: choose the file again to convert it anew.');
        assert.ok(await page.isHidden('#results'));
        const refused = await page.evaluate(() => window.refused);
        assert.deepStrictEqual(Object.keys(refused), [positions]);
        assert.deepStrictEqual(page.page_errors, []);
        await page.close();
    }
});

// A view asked for while the positions' Blobs are still refused waits for
// them: the zoomed view comes at full detail once they are kept, and the
// page says nothing of a failure.
test('a zoom while the positions wait for the browser: the view comes once they are kept', async () => {
    // 2,000,000 records on a grid of 1,000 by 2,000 steps of 1e-5 degrees,
    // so that a view zoomed in holds far fewer of them.
    const grid = helpers.scratch_file('grid.txt', Buffer.from(Array.from({ length: records },
        (_, i) => helpers.record(-33.85 - (i % 1000) * 1e-5, 151.2 + Math.floor(i / 1000) * 1e-5)).join('')));
    const page = await helpers.open_page(browser, server.url, { init: limit_worker_blobs, init_arg: [limit, 1500, positions] });
    assert.strictEqual(await helpers.convert(page, grid), 'grid.txt converted: 2,000,000 records.');
    const waiting = await page.evaluate((type) => window.refused[type] > 0, positions);
    await helpers.zoom_in_to_detail(page);
    assert.ok(waiting, 'the positions were refused when the view was asked for');
    assert.strictEqual(await page.textContent('#status'), 'grid.txt converted: 2,000,000 records.');
    await page.waitForSelector('#track-length[data-metres]', { timeout: 60000 });
    assert.deepStrictEqual(page.page_errors, []);
    await page.close();
});
