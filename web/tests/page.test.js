// The web page in a real browser: the report it downloads is the native
// program's standard output for the same bytes, on the sample track and on a
// large file of mixed shapes; its warnings, plot and messages say what the
// program says; it works from disk and from a server, and asks nothing of any
// other origin.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const browser_helpers = require('./browser.js');
const { launch, open_page, page_url, convert, download_report, run_native, scratch_file, root } = browser_helpers;

// A file of mixed shapes, as real logs and accidents make them: usual
// records with four or five decimals, signed ones, CR LF ends, blank and junk
// lines, long lines, exponents, fields without a number and binary bytes.
function mixed_file(records) {
    let state = 0x9e3779b9;
    const random = (n) => {
        state ^= state << 13;
        state ^= state >>> 17;
        state ^= state << 5;
        return (state >>> 0) % n;
    };
    const digits = (count) => Array.from({ length: count }, () => String(random(10))).join('');
    const sign = () => ['-', '+', ' '][random(3)];
    const lines = [];
    for (let i = 0; i < records; ++i) {
        let line;
        switch (random(12)) {
        case 0: line = sign() + digits(4) + '.' + digits(4) + sign() + digits(5) + '.' + digits(3); break;
        case 1: line = digits(4) + '.' + digits(4) + ',' + digits(4) + '.' + digits(5); break;
        case 2: line = ''; break;
        case 3: line = '$GPGGA,085450,' + digits(4) + '.' + digits(4) + ',N,' + digits(5) + '.' + digits(4) + ',E,1'; break;
        case 4: line = digits(4) + '.' + digits(4) + ',' + digits(5) + '.' + digits(4) + 'x'.repeat(random(3000)); break;
        case 5: line = '3.3511234e3 ' + digits(1) + '.5112345e' + digits(1); break;
        case 6: line = 'junk ' + digits(3) + ' \t '; break;
        case 7: line = String.fromCharCode(random(256), random(256), random(256)) + digits(7); break;
        case 8: line = digits(2); break;
        default: line = digits(4) + '.' + digits(4) + ',' + digits(5) + '.' + digits(4);
        }
        lines.push(line + (random(4) === 0 ? '\r\n' : '\n'));
    }
    return Buffer.from(lines.join(''), 'latin1');
}

let browser;
test.before(async () => {
    browser = await launch();
});
test.after(async () => {
    await browser.close();
});

test('the sample track, opened from disk: the report is the program\'s, byte for byte', async () => {
    const page = await open_page(browser, page_url());
    const sample = path.join(root, 'examples', 'input.txt');
    const status = await convert(page, sample);
    assert.match(status, /input\.txt converted: 14 records/);
    const report = await download_report(page);
    assert.strictEqual(report.name, 'input.csv');
    assert.ok(report.bytes.equals(run_native(sample).stdout), 'the downloaded report differs from the program\'s');
    assert.strictEqual(await page.textContent('#warnings-note'), 'None: every field held a number.');
    assert.deepStrictEqual(page.foreign_requests, []);
    assert.deepStrictEqual(page.page_errors, []);
    if (process.env.SCREENSHOT)
        await page.screenshot({ path: process.env.SCREENSHOT, fullPage: true });
    await page.close();
});

test('300,000 records of mixed shapes: the same report and warnings as the program', async () => {
    const file = scratch_file('mixed log.TXT', mixed_file(300000));
    const native = run_native(file);
    const page = await open_page(browser, page_url());
    await convert(page, file);
    const report = await download_report(page);
    assert.strictEqual(report.name, 'mixed log.csv');
    assert.strictEqual(report.bytes.length, native.stdout.length);
    assert.ok(report.bytes.equals(native.stdout), 'the downloaded report differs from the program\'s');
    // The first 1,000 warnings, under the chosen file's name, and a count of the rest.
    const program_warnings = native.stderr.split('\n').filter((line) => line !== '');
    const shown = (await page.textContent('#warnings')).split('\n');
    assert.deepStrictEqual(shown, program_warnings.slice(0, 1000).map((line) => line.replace(/^input\.txt:/, 'mixed log.TXT:')));
    const note = await page.textContent('#warnings-note');
    assert.ok(note.includes((program_warnings.length - 1000).toLocaleString('en') + ' more'), note);
    const rows = native.stdout.toString('latin1').split('\n').length - 2;
    assert.strictEqual(await page.textContent('#summary dd'), rows.toLocaleString('en'));
    assert.strictEqual(await page.locator('#rows tbody tr').count(), 1000);
    const points = Number(await page.getAttribute('#plot path.track', 'data-points'));
    assert.ok(points > 50000 && points <= 100001, 'points drawn: ' + points);
    assert.deepStrictEqual(page.foreign_requests, []);
    await page.close();
});

test('a small file: its warnings as the program gives them, one plot point for each row', async () => {
    const bytes = Buffer.from('3351.1234,15112.3456\nY\n\n4807.0380,01131.0000\n-2938.8404 09613.247\n', 'latin1');
    const file = scratch_file('track.nmea', bytes);
    const native = run_native(file);
    const page = await open_page(browser, page_url());
    await convert(page, file);
    assert.strictEqual(await page.textContent('#warnings'),
                       'track.nmea:2: no number in the latitude field\ntrack.nmea:2: no number in the longitude field');
    assert.strictEqual(native.stderr, 'input.txt:2: no number in the latitude field\ninput.txt:2: no number in the longitude field\n');
    assert.strictEqual(await page.getAttribute('#plot path.track', 'data-points'), '4');
    assert.strictEqual(await page.locator('#plot circle.start').count(), 1);
    assert.strictEqual(await page.locator('#plot rect.end').count(), 1);
    assert.ok((await page.locator('#plot text.tick').count()) >= 4);
    const cells = await page.locator('#rows tbody tr:first-child td').allTextContents();
    assert.deepStrictEqual(cells, ['1', '-33.852057', '151.205760']);
    await page.close();
});

test('an empty file, a file with no records, a binary file and one record say so', async () => {
    const page = await open_page(browser, page_url());
    const cases = [
        ['empty.txt', Buffer.alloc(0), /empty\.txt is empty/],
        ['blank.txt', Buffer.from('\n   \n\r\n'), /blank\.txt has no records/],
        ['photo.jpg', Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x0a, 0x00, 0x01]), /no field holds a number/],
        ['one.txt', Buffer.from('3351.1234,15112.3456'), /one\.txt converted: 1 record\./],
    ];
    for (const [name, bytes, expected] of cases) {
        const file = scratch_file(name, bytes);
        assert.match(await convert(page, file), expected);
        const report = await download_report(page);
        assert.ok(report.bytes.equals(run_native(file).stdout), name);
    }
    // One record still draws a plot: a point, with ticks around it.
    assert.strictEqual(await page.getAttribute('#plot path.track', 'data-points'), '1');
    assert.ok((await page.locator('#plot text.tick').count()) >= 4);
    await page.close();
});

test('served by a plain static server, the page works the same and asks nothing elsewhere', async () => {
    const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
    const server = http.createServer((request, response) => {
        const file = path.join(browser_helpers.page_folder, decodeURIComponent(new URL(request.url, 'http://x').pathname));
        fs.readFile(file, (error, data) => {
            response.writeHead(error ? 404 : 200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
            response.end(error ? '' : data);
        });
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    try {
        const page = await open_page(browser, 'http://127.0.0.1:' + server.address().port + '/index.html');
        const sample = path.join(root, 'examples', 'input.txt');
        await convert(page, sample);
        assert.ok((await download_report(page)).bytes.equals(run_native(sample).stdout));
        assert.deepStrictEqual(page.foreign_requests, []);
        assert.deepStrictEqual(page.page_errors, []);
        await page.close();
    } finally {
        server.close();
    }
});

test('a conversion can be cancelled, and the page goes on', async () => {
    const file = scratch_file('large.txt', Buffer.from('3351.1234,15112.3456\n'.repeat(4000000)));
    const page = await open_page(browser, page_url());
    await page.setInputFiles('#file-input', file);
    await page.waitForSelector('#progress-area:not([hidden])');
    await page.click('#cancel');
    assert.strictEqual(await page.textContent('#status'), 'Cancelled.');
    assert.ok(await page.isHidden('#progress-area'));
    const sample = path.join(root, 'examples', 'input.txt');
    assert.match(await convert(page, sample), /converted: 14 records/);
    await page.close();
});

test('a file that changes while it is read: the read error is said, and the rows before it stay', async () => {
    const file = scratch_file('growing.txt', Buffer.from('3351.1234,15112.3456\n'.repeat(8000000)));
    const page = await open_page(browser, page_url());
    await page.setInputFiles('#file-input', file);
    await page.waitForFunction(() => document.getElementById('progress').value > 0);
    fs.appendFileSync(file, '3351.1234,15112.3456\n'); // the browser's snapshot of the file no longer holds
    await page.waitForSelector('#results:not([hidden])', { timeout: 120000 });
    const status = await page.textContent('#status');
    assert.match(status, /^Error reading file: .+\. The [0-9,]+ records converted before it stay in the report\.$/);
    const rows = Number((await page.textContent('#summary dd')).replace(/,/g, ''));
    assert.ok(rows > 0 && rows < 8000000, 'rows kept: ' + rows);
    const report = await download_report(page);
    assert.strictEqual(report.bytes.toString().split('\n').length - 2, rows);
    await page.close();
});

test('the controls have names and are reached by the keyboard', async () => {
    const page = await open_page(browser, page_url());
    assert.strictEqual(await page.getByLabel('A file of positions, of any name:').count(), 1);
    await page.keyboard.press('Tab');
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'file-input');
    await convert(page, path.join(root, 'examples', 'input.txt'));
    assert.strictEqual(await page.getByRole('link', { name: 'Download report' }).count(), 1);
    assert.strictEqual(await page.getByRole('img', { name: /Track/ }).count(), 1);
    // From the file control, Tab goes on to the download, then to the table,
    // which scrolls by the keyboard (the sample has no warnings to show).
    await page.focus('#file-input');
    const reached = [];
    for (let i = 0; i < 2; ++i) {
        await page.keyboard.press('Tab');
        reached.push(await page.evaluate(() => document.activeElement.id || document.activeElement.className));
    }
    assert.deepStrictEqual(reached, ['download', 'table-area']);
    await page.close();
});
