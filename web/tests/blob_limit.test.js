// The report's Blobs when the browser will not keep them. Chromium keeps
// only about 520 MB of Blobs during its first second or two, until it has
// measured what it may use, and about 2 GiB after: a page fast enough meets
// the first limit on a 1 GB file just after the browser starts, and must
// wait it out; the second is final. Neither limit can be set from a test,
// so here the conversion's workers are given a Blob that is refused past a
// smaller limit, as the browser refuses one (its bytes fail to be read
// back), for a while or for ever.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const helpers = require('./browser.js');

// For a page's init: the conversion's worker, and the workers it starts,
// start with their Blobs of the report refused past limit bytes for the
// first young_for milliseconds (an hour: for good), each refusal counted
// in the page's window.refused.
function limit_report_blobs([limit, young_for]) {
    function refusing(limit, young_for) {
        const Kept = self.Blob;
        const started = performance.now();
        const channel = new BroadcastChannel('blob limit');
        let kept = 0;
        const unreadable = () => Promise.reject(new DOMException('The requested file could not be read', 'NotReadableError'));
        self.Blob = class extends Kept {
            constructor(parts, options) {
                const script = options && options.type === 'text/javascript';
                super(script ? ['(' + refusing + ')(' + limit + ', ' + young_for + ');\n', ...parts] : parts, options);
                if (options && options.type === 'text/csv') {
                    this.refused = kept + this.size > limit && performance.now() - started < young_for;
                    if (this.refused)
                        channel.postMessage('refused');
                    else
                        kept += this.size;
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
    window.refused = 0;
    new BroadcastChannel('blob limit').onmessage = () => ++window.refused;
    const PageBlob = window.Blob;
    window.Blob = class extends PageBlob {
        constructor(parts, options) {
            const conversion = options && options.type === 'text/javascript' && String(parts[0]).includes('conversion_worker');
            super(conversion ? ['(' + refusing + ')(' + limit + ', ' + young_for + ');\n', ...parts] : parts, options);
        }
    };
}

// 2,000,000 records: a report of 46 MB, six parts of 8 MiB.
const records = 2000000;
const limit = 20 * 2 ** 20; // two parts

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

test('Blobs refused while the browser is young: the conversion waits, and its report is the program\'s', async () => {
    const page = await helpers.open_page(browser, server.url, { init: limit_report_blobs, init_arg: [limit, 1500] });
    assert.strictEqual(await helpers.convert(page, file), 'young.txt converted: 2,000,000 records.');
    assert.ok(await page.evaluate(() => window.refused) > 0, 'no Blob was refused: the limit was never met');
    const report = await helpers.download_report(page);
    assert.ok(report.bytes.equals(native.stdout), 'the downloaded report differs from the program\'s');
    assert.deepStrictEqual(page.page_errors, []);
    await page.close();
});

test('Blobs refused for good: the conversion stops where they were, and says so', async () => {
    const page = await helpers.open_page(browser, server.url, { init: limit_report_blobs, init_arg: [limit, 3600000] });
    await page.setInputFiles('#file-input', file);
    await page.waitForFunction(() => /grew past|failed|converted/.test(document.getElementById('status').textContent),
                               null, { timeout: 60000 });
    // The third part was refused: the two before it, 16.8 MB, were kept.
    assert.match(await page.textContent('#status'),
                 /^The report of young\.txt grew past what this browser can keep \(0\.02 GB\), so the conversion stopped/);
    assert.ok(await page.isHidden('#results'));
    assert.deepStrictEqual(page.page_errors, []);
    await page.close();
});
