// The web page in a real browser: the report it downloads is the native
// program's standard output for the same bytes, on the sample track and on a
// large file of mixed shapes; its warnings and messages say what the program
// says, and what is left out of the track and why; a file that is not
// positions is said to be so; it works from disk and from a server, and asks
// nothing of any other origin.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const browser_helpers = require('./browser.js');
const { engine, launch, open_page, page_url, convert, download_report, report_rows, run_native, scratch_file, root, sentence } = browser_helpers;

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

test('the sample track, by its button and opened from disk: the report is the program\'s, byte for byte', async () => {
    const page = await open_page(browser, page_url());
    const sample = path.join(root, 'examples', 'input.txt');
    await page.click('#sample');
    await page.waitForSelector('#results:not([hidden])');
    assert.strictEqual(await page.textContent('#status'), 'input.txt converted: 14 records.');
    const report = await download_report(page);
    assert.strictEqual(report.name, 'input.csv');
    assert.ok(report.bytes.equals(run_native(sample).stdout), 'the downloaded report differs from the program\'s');
    assert.strictEqual(await page.textContent('#warnings-note'), 'None: every record held its two numbers.');
    assert.deepStrictEqual(page.foreign_requests, []);
    assert.deepStrictEqual(page.page_errors, []);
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
    // Its rows are records and, of the sentences among them, fixes.
    const counts = await page.$$eval('#summary dt', (terms) => terms.filter((dt) => /^(Fixes|Records)$/.test(dt.textContent))
        .map((dt) => Number(dt.nextElementSibling.textContent.replace(/,/g, ''))));
    assert.strictEqual(counts.reduce((sum, count) => sum + count, 0), rows);
    assert.strictEqual(await page.locator('#rows tbody tr').count(), 1000);
    // Most of its rows fall outside the Earth's ranges: no track.
    assert.match(await page.textContent('#status'), /^mixed log\.TXT does not look like positions/);
    assert.ok(await page.isHidden('#plot-area'));
    assert.ok(await page.isHidden('#gpx') && await page.isHidden('#geojson'));
    assert.deepStrictEqual(page.foreign_requests, []);
    await page.close();
});

// A line with a warning makes no row: the report, the first rows, the plot
// and the summary hold the same records, and the note says so. Rows
// outside the Earth's ranges are the ones left out of the track, among
// them one whose millionths would wrap round in 32 bits to a latitude
// near 0.
test('a small file: its warnings as the program gives them, and a line with a warning makes no row', async () => {
    const bytes = Buffer.from('3351.1234,15112.3456\nY\n\n4807.0380,01131.0000\n9999.9999,99999.9999\n429500.0000,01131.0000\n-2938.8404 09613.247\n', 'latin1');
    const file = scratch_file('track.nmea', bytes);
    const native = run_native(file);
    const page = await open_page(browser, page_url());
    assert.strictEqual(await convert(page, file), 'track.nmea converted: 5 records, of which 2 left out of the track.');
    assert.strictEqual(await page.textContent('#warnings'), 'track.nmea:2: not a record: no number in the latitude field');
    assert.strictEqual(native.stderr, 'input.txt:2: not a record: no number in the latitude field\n');
    assert.strictEqual(await page.textContent('#warnings-note'), 'A line with a warning makes no row, so the report, the plot, '
                       + 'the length and the GPX and GeoJSON downloads all come from the same rows, but for 2 rows outside '
                       + 'the Earth\'s ranges, which only the report has.');
    const facts = Object.fromEntries(await page.$$eval('#summary dt', (terms) => terms.map((dt) => [dt.textContent, dt.nextElementSibling.textContent])));
    assert.strictEqual(facts['Records'], '5');
    assert.strictEqual(facts['Plotted'], '3 positions');
    assert.strictEqual(facts['Left out'], '2 rows outside latitudes -90..90 or longitudes -180..180');
    assert.strictEqual(facts['Warnings'], '1 not a record: no number in the latitude field');
    assert.strictEqual(await page.getAttribute('#plot path.track', 'data-points'), '3');
    const rows = report_rows(native.stdout);
    assert.deepStrictEqual(rows, [[-33.852057, 151.20576], [-48.1173, 11.516667], [-100.666665, 1000.666665], [-4295, 11.516667], [29.64734, 96.220783]]);
    assert.ok((await download_report(page)).bytes.equals(native.stdout), 'the downloaded report differs from the program\'s');
    assert.strictEqual(facts['First'], '33.852057° S, 151.205760° E');
    assert.strictEqual(facts['Last'], '29.647340° N, 96.220783° E');
    const cells = await page.locator('#rows tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
    assert.deepStrictEqual(cells.map((row) => row.join(' ')), ['1 -33.852057 151.205760', '2 -48.117300 11.516667',
                                                               '3 -100.666665 1000.666665', '4 -4295.000000 11.516667',
                                                               '5 29.647340 96.220783']);
    await page.close();
});

// A receiver's log: position sentences of each type with checksums, the
// same fix told by GGA and RMC, other sentences, fixes missing, a wrong
// checksum, a malformed sentence, fixed-column records among them and a last
// sentence cut short. The report and the warnings are the program's; every
// row is a position, so all are plotted.
test('a receiver\'s NMEA log: the same report and warnings as the program, every row plotted', async () => {
    const lines = [];
    for (let i = 0; i < 2000; ++i) {
        const time = String(120000 + i);
        const minutes = (7.038 + i * 0.001).toFixed(3).padStart(6, '0');
        const east = (31 + i * 0.0007).toFixed(4).padStart(7, '0');
        lines.push(sentence('GPGGA,' + time + ',48' + minutes + ',N,011' + east + ',E,1,08,0.9,545.4,M,46.9,M,,'));
        lines.push(sentence('GPRMC,' + time + ',A,48' + minutes + ',N,011' + east + ',E,022.4,084.4,230394,003.1,W'));
        switch (i % 50) {
        case 3: lines.push(sentence('GNGLL,48' + minutes + ',N,011' + east + ',E,' + time + '.5,A')); break;
        case 7: lines.push(sentence('GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00')); break;
        case 11: lines.push(sentence('PGRME,15.0,M,45.0,M,25.0,M')); break;
        case 13: lines.push(sentence('GPGGA,' + time + ',,,,,0,00,,,M,,M,,')); break;
        case 17: lines.push(sentence('GPRMC,' + time + ',A,48' + minutes + ',N,011' + east + ',E,0,0,230394,,').slice(0, -2) + '00'); break;
        case 19: lines.push(sentence('GPGLL,4807.038,X,01131.000,E')); break;
        case 23: lines.push('3351.1234,15112.3456'); break;
        case 29: lines.push(sentence('GAGNS,' + time + ',48' + minutes + ',N,011' + east + ',E,AN,08,0.9,545.4,46.9,,')); break;
        case 31: lines.push('!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26'); break;
        }
    }
    const file = scratch_file('drive.nmea', Buffer.from('\ufeff' + lines.join('\r\n') + '\r\n$GPGGA,135959,4808.000,N,01132.000,E,1'));
    const native = run_native(file);
    const page = await open_page(browser, page_url());
    const status = await convert(page, file);
    const report = await download_report(page);
    assert.strictEqual(report.name, 'drive.csv');
    assert.ok(report.bytes.equals(native.stdout), 'the downloaded report differs from the program\'s');
    const program_warnings = native.stderr.trim().split('\n');
    assert.deepStrictEqual((await page.textContent('#warnings')).split('\n'),
                           program_warnings.map((line) => line.replace(/^input\.txt:/, 'drive.nmea:')));
    assert.deepStrictEqual([...new Set(program_warnings.map((line) => line.replace(/^[^ ]+ /, '')))].sort(),
                           ['malformed GLL sentence', 'sentence cut short', 'wrong checksum']);
    const rows = report_rows(native.stdout);
    // One row a fix (GGA and RMC tell the same one), a GLL of another time
    // and the records: 2,000 + 40 fixes and 40 records, all of them
    // positions.
    assert.strictEqual(rows.length, 2080);
    assert.strictEqual(status, 'drive.nmea converted: 2,040 fixes and 40 records.');
    assert.strictEqual(await page.getAttribute('#plot path.track', 'data-points'), '2080');
    assert.deepStrictEqual(rows[0], [48.1173, 11.516667]);

    // A log of which over a third of the sentences have a wrong checksum:
    // they make no rows, so every row is still a position, and it is plotted.
    const noisy = [];
    for (let i = 0; i < 300; ++i) {
        const time = String(120000 + i);
        const minutes = (7.038 + i * 0.001).toFixed(3).padStart(6, '0');
        const fix = ',48' + minutes + ',N,01131.000,E,';
        noisy.push(sentence('GPGGA,' + time + fix + '1,08,0.9,545.4,M,46.9,M,,'));
        noisy.push(sentence('GPRMC,' + time + ',A' + fix + '022.4,084.4,230394,003.1,W'));
        for (let bad = 0; bad < (i % 10 === 0 ? 2 : 1); ++bad)
            noisy.push(sentence('GPGGA,' + time + fix + '1,08,0.9,545.4,M,46.9,M,,').slice(0, -2) + (bad === 0 ? '00' : '01'));
    }
    const noisy_file = scratch_file('noisy.nmea', Buffer.from(noisy.join('\n') + '\n'));
    const noisy_native = run_native(noisy_file);
    assert.strictEqual(report_rows(noisy_native.stdout).length, 300);
    assert.strictEqual(noisy_native.stderr.trim().split('\n').filter((line) => / wrong checksum$/.test(line)).length, 330);
    assert.strictEqual(await convert(page, noisy_file), 'noisy.nmea converted: 300 fixes.');
    assert.strictEqual(await page.getAttribute('#plot path.track', 'data-points'), '300');
    assert.ok(await page.isVisible('#gpx'));
    assert.deepStrictEqual(page.page_errors, []);
    await page.close();
});

// Files that are not positions: NMEA-like lines the fixed columns cannot
// read, a binary file and a file of nothing but numbers out of range each get
// the plain message, which says that no line made a row where none did, and
// the first warnings, and no "converted"; a header line before a real track
// warns and makes no row, and the track is the rest.
test('files that are not positions say so; empty, blank and one-record files say what they are', async () => {
    const page = await open_page(browser, page_url());
    let state = 12345;
    const random_bytes = Buffer.alloc(6000, 0).map(() => {
        state = (state * 1103515245 + 12345) >>> 0;
        return state >>> 24;
    });
    const track = Array.from({ length: 50 }, (_, i) => browser_helpers.record(-33.85 - i * 1e-4, 151.2 + i * 1e-4)).join('');
    const not_positions = (why) => new RegExp('^\\S+ does not look like positions in either format '
        + '\\(fixed columns or NMEA sentences\\): ' + why + '$');
    const cases = [
        ['nmea.txt', Buffer.from('GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n'.repeat(40)),
         not_positions('no line made a row, and 40 lines warned\\.')],
        ['photo.jpg', random_bytes, not_positions('no line made a row, and [0-9]+ lines warned\\.')],
        ['far.txt', Buffer.from('9999.9999,99999.9999\n'.repeat(10)),
         not_positions('10 of its 10 rows fell outside the Earth\'s ranges, and 0 positions are left to plot\\.')],
        ['empty.txt', Buffer.alloc(0), /^empty\.txt is empty/],
        ['blank.txt', Buffer.from('\n   \n\r\n'), /^blank\.txt has no records/],
        ['one.txt', Buffer.from('3351.1234,15112.3456'), /^one\.txt converted: 1 record\.$/],
        ['columns.csv', Buffer.from('lat,lon\n'), not_positions('no line made a row, and 1 line warned\\.')],
        ['header.csv', Buffer.from('lat,lon\n' + track), /^header\.csv converted: 50 records\.$/],
    ];
    for (const [name, bytes, expected] of cases) {
        const file = scratch_file(name, bytes);
        const status = await convert(page, file);
        assert.match(status, expected, name);
        // Only a track is offered as GPX and GeoJSON.
        assert.strictEqual(await page.isHidden('#gpx') && await page.isHidden('#geojson'), !/converted/.test(status), name);
        const native = run_native(file);
        assert.ok((await download_report(page)).bytes.equals(native.stdout), name);
        const first = await page.locator('#first-warnings li').allTextContents();
        if (expected.source.includes('does not look like positions')) {
            const program_warnings = native.stderr.split('\n').filter((line) => line !== '').slice(0, 3)
                .map((line) => line.replace(/^input\.txt:/, name + ':'));
            assert.deepStrictEqual(first, program_warnings, name);
        } else {
            assert.deepStrictEqual(first, [], name);
        }
    }
    // The header made no row: every row of the report is plotted.
    assert.strictEqual(await page.getAttribute('#plot path.track', 'data-points'), '50');
    await page.close();
});

// Where the browser can save to a file, the report goes straight there as
// it is made, in several parts, with no Blob: the file holds the program's
// bytes, and the track is drawn from it.
test('the report saved to a file as it converts: the program\'s bytes', async () => {
    const file = scratch_file('saved track.txt', Buffer.from(Array.from({ length: 800000 },
        (_, i) => browser_helpers.record(-33.85 - (i % 1000) * 1e-5, 151.2 + Math.floor(i / 1000) * 1e-5)).join('')));
    const native = run_native(file);
    assert.ok(native.stdout.length > 2 * (1 << 23), 'the report spans several parts');
    // The origin storage needs an origin: the page is served.
    const server = await browser_helpers.serve_page();
    const page = await open_page(browser, server.url, { init: browser_helpers.save_into_origin_storage });
    await page.check('#save-to-file');
    await page.setInputFiles('#file-input', file);
    assert.strictEqual(await page.textContent('#save-name'), 'saved track.csv');
    await page.click('#save-button');
    await page.waitForSelector('#results:not([hidden])', { timeout: 120000 });
    assert.strictEqual(await page.textContent('#status'), 'saved track.txt converted: 800,000 records.');
    assert.strictEqual(await page.textContent('#saved-note'), 'The report was written to saved track.csv.');
    assert.ok(await page.isHidden('#download'));
    const saved = await browser_helpers.saved_file(page, 'saved track.csv');
    assert.strictEqual(saved.size, native.stdout.length);
    assert.strictEqual(saved.sha256, require('node:crypto').createHash('sha256').update(native.stdout).digest('hex'));
    const plotted = await page.$eval('#summary', (summary) => [...summary.querySelectorAll('dt')]
        .find((dt) => dt.textContent === 'Plotted').nextElementSibling.textContent);
    assert.strictEqual(plotted, '800,000 positions');
    // The GPX, read from the saved report, goes to a file of its own too.
    await page.click('#gpx');
    await page.waitForFunction(() => /written\.$/.test(document.getElementById('gpx-note').textContent), null, { timeout: 120000 });
    assert.match(await page.textContent('#gpx-note'), /^800,000 positions, [0-9,]+ bytes, written\.$/);
    const saved_gpx = await browser_helpers.saved_file(page, 'saved track.gpx');
    assert.ok(saved_gpx.size > 800000 * 40);
    await page.click('#geojson');
    await page.waitForFunction(() => /written\.$/.test(document.getElementById('geojson-note').textContent), null, { timeout: 120000 });
    const saved_geojson = await browser_helpers.saved_file(page, 'saved track.geojson');
    // With the report kept in Blobs instead, its downloads come as Blobs:
    // the same bytes as those written to files from the saved report.
    await page.uncheck('#save-to-file');
    assert.strictEqual(await browser_helpers.convert(page, file), 'saved track.txt converted: 800,000 records.');
    for (const [format, saved] of [['gpx', saved_gpx], ['geojson', saved_geojson]]) {
        const made = await browser_helpers.download(page, '#' + format);
        assert.strictEqual(made.bytes.length, saved.size, format);
        assert.strictEqual(require('node:crypto').createHash('sha256').update(made.bytes).digest('hex'), saved.sha256, format);
    }
    assert.deepStrictEqual(page.page_errors, []);
    await page.close();
    server.close();
});

test('served by a plain static server, the page works the same and asks nothing elsewhere', async () => {
    const server = await browser_helpers.serve_page();
    try {
        const page = await open_page(browser, server.url);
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

// Reads of a file's first slice in the page's workers, which the
// converter's worker makes itself: they fail, as the browser fails them,
// for a file named unread.txt, and never end for one named held.txt. The
// reader's change goes before every worker's script.
function change_first_reads() {
    const changing = () => {
        const slice = Blob.prototype.slice;
        Blob.prototype.slice = function (start, ...rest) {
            const part = slice.call(this, start, ...rest);
            if (this instanceof File && start === 0 && this.name === 'unread.txt')
                part.arrayBuffer = () => Promise.reject(new DOMException('The requested file could not be read', 'NotReadableError'));
            if (this instanceof File && start === 0 && this.name === 'held.txt')
                part.arrayBuffer = () => new Promise(() => {});
            return part;
        };
    };
    const PageBlob = window.Blob;
    window.Blob = class extends PageBlob {
        constructor(parts, options) {
            const script = options && options.type === 'text/javascript';
            super(script ? ['(' + changing + ')();\n', ...parts] : parts, options);
        }
    };
}

// A conversion held at its first slice is cancelled: the page says so,
// ends every worker it started for it, and converts the next file.
test('a conversion can be cancelled, and the page goes on', async () => {
    const file = scratch_file('held.txt', Buffer.from('3351.1234,15112.3456\n'.repeat(1000)));
    const page = await open_page(browser, page_url(), { init: [change_first_reads, watch_workers] });
    await page.setInputFiles('#file-input', file);
    await page.waitForSelector('#progress-area:not([hidden])');
    await page.click('#cancel');
    assert.strictEqual(await page.textContent('#status'), 'Cancelled.');
    assert.ok(await page.isHidden('#progress-area'));
    // The conversion's four workers, started as the page opened, are ended;
    // the next conversion's four, started then, wait. Where the module may
    // wait, which lets the page convert a large file in halves, three more
    // were started for the second half, and wait for the next conversion,
    // as this small file did not need them.
    const halving = await page.evaluate(() => typeof WebAssembly.Suspending === 'function');
    const halves = halving ? [false, false, false] : [];
    assert.deepStrictEqual(await page.evaluate(() => window.workers.map((worker) => worker.ended === true)),
                           [true, true, true, true, ...halves, false, false, false, false]);
    const sample = path.join(root, 'examples', 'input.txt');
    assert.match(await convert(page, sample), /converted: 14 records/);
    // Once its results are drawn, that conversion's worker and helper end;
    // its track's worker and keeper stay, for the views and the downloads,
    // and the next conversion's four wait, with the second half's three
    // (the workers that measure the length come after them).
    const ended = await page.evaluate(async (count) => {
        await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50)));
        return window.workers.slice(0, count).map((worker) => worker.ended === true);
    }, 12 + halves.length);
    assert.deepStrictEqual(ended, [true, true, true, true, ...halves, true, true, false, false, false, false, false, false]);
    await page.close();
});

// A file changed on disk while it is read. Chromium fails any read of a
// File whose file has changed since it was chosen. Firefox reads on in a
// file that grew, giving the bytes it had when chosen, so its conversion is
// whole; it fails a read of one cut shorter or removed.
test('a file that changes while it is read: the read error is said, and the rows before it stay', async () => {
    const line = '3351.1234,15112.3456\n';
    const count = 8000000;
    const changes = [
        // How the file changes, and in which engines its reading fails.
        ['grows', (file) => fs.appendFileSync(file, line), { chromium: true, firefox: false }],
        ['is cut shorter', (file) => fs.truncateSync(file, line.length * 1000), { chromium: true, firefox: true }],
        ['is removed', (file) => fs.unlinkSync(file), { chromium: true, firefox: true }],
    ];
    const page = await open_page(browser, page_url());
    for (const [how, change, fails] of changes) {
        const file = scratch_file('changing.txt', Buffer.from(line.repeat(count)));
        const native = run_native(file);
        await page.setInputFiles('#file-input', file);
        await page.waitForFunction(() => document.getElementById('progress').value > 0);
        change(file);
        await page.waitForSelector('#results:not([hidden])', { timeout: 120000 });
        const status = await page.textContent('#status');
        const report = await download_report(page);
        if (!fails[engine]) {
            assert.strictEqual(status, 'changing.txt converted: 8,000,000 records.', how);
            assert.ok(report.bytes.equals(native.stdout), how + ': the downloaded report differs from the program\'s');
            continue;
        }
        // The browser's message ends with a period of its own: said once.
        // It is a message, not the inner text of an exception that has none
        // (Firefox's failed reads give those).
        assert.match(status, /^Error reading file: .+[^.]\. The [0-9,]+ records converted before it stay in the report\.$/, how);
        assert.doesNotMatch(status, /\[Exception|nsresult|NS_ERROR/, how);
        const rows = Number((await page.textContent('#summary dd')).replace(/,/g, ''));
        assert.ok(rows > 0 && rows < count, how + ': rows kept: ' + rows);
        assert.strictEqual(report.bytes.toString().split('\n').length - 2, rows, how);
        assert.ok(native.stdout.subarray(0, report.bytes.length).equals(report.bytes), how + ': the rows kept are not the program\'s first rows');
    }
    await page.close();
});

// The first slice of the file, which the converter's worker reads itself,
// cannot be read: said as the browser says it, with no row made.
test('the first slice cannot be read: the browser\'s message, and no row', async () => {
    const page = await open_page(browser, page_url(), { init: change_first_reads });
    const file = scratch_file('unread.txt', Buffer.from('3351.1234,15112.3456\n'.repeat(300000)));
    assert.strictEqual(await convert(page, file), 'Error reading file: The requested file could not be read.');
    assert.strictEqual(await page.textContent('#summary dd'), '0');
    assert.deepStrictEqual(page.page_errors, []);
    await page.close();
});

// gzip files, made here by gzip: a log of several members (a long track of
// records over more than one of the worker's 4 MiB slices, an empty
// member, sentences, a record) is read member after member as the program
// reads it; the long member cut short, and a whole member followed by a
// damaged one, keep the rows before the damage and say what the program
// says; UTF-16 inside gzip is decoded, and zstd is refused by its name.
test('gzip files as the program reads them: every member, the rows before damage; zstd refused by name', async () => {
    const gzip = (text) => execFileSync('gzip', ['-c', '-n'], { input: text, maxBuffer: 1 << 30 });
    let state = 2463534242;
    const random = () => {
        state ^= state << 13;
        state ^= state >>> 17;
        state ^= state << 5;
        return (state >>> 0) / 2 ** 32;
    };
    let latitude = -33.85, longitude = 151.2;
    const track = Array.from({ length: 800000 }, () => browser_helpers.record(latitude += (random() - 0.5) / 100,
                                                                               longitude += (random() - 0.5) / 100)).join('');
    const fixes = Array.from({ length: 20 }, (_, i) => sentence('GPGGA,1200' + String(i).padStart(2, '0')
        + ',4807.' + String(38 + i).padStart(3, '0') + ',N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,') + '\r\n').join('') + 'no fix\n';
    const long = gzip(track);
    assert.ok(long.length > 1 << 22, 'the long member spans the worker\'s slices: ' + long.length);
    const damaged = gzip(fixes);
    damaged[10] = 0xff; // its first deflate block of the reserved type
    const fixtures = path.join(root, 'tests', 'fixtures');
    const cases = [
        // The file, the program's rows of it ('some' when cut short), how
        // many of them are fixes (the others records), and why it stops
        // reading, if it does.
        ['log.nmea.gz', Buffer.concat([long, gzip(''), gzip(fixes), gzip('3351.1234,15112.3456\n')]), 800000 + 20 + 1, 20, null],
        ['cut.gz', long.subarray(0, Math.floor(long.length * 0.6)), 'some', 0, 'damaged gzip data'],
        ['damaged.gz', Buffer.concat([gzip(fixes), damaged]), 20, 20, 'damaged gzip data'],
        ['utf16.gz', fs.readFileSync(path.join(fixtures, 'utf16.gz')), 1, 0, null],
        ['record.zst', fs.readFileSync(path.join(fixtures, 'record.zst')), 0, 0,
         'compressed with zstd, which this program does not read; decompress it first'],
    ];
    const page = await open_page(browser, page_url());
    for (const [name, bytes, expected_rows, fixes_of_rows, expected_error] of cases) {
        const file = scratch_file(name, bytes);
        const native = run_native(file);
        const program_lines = native.stderr.split('\n').filter((line) => line !== '');
        const error = /^Error reading file: (.*)$/.exec(program_lines.at(-1) || '');
        const rows = report_rows(native.stdout).length;
        assert.deepStrictEqual([error && error[1], native.status], [expected_error, expected_error === null ? 0 : 1], name);
        assert.ok(expected_rows === 'some' ? rows > 0 && rows < 800000 : rows === expected_rows, name + ': ' + rows + ' rows');

        const plural = (count, one, many) => count.toLocaleString('en') + (count === 1 ? one : many);
        const records = fixes_of_rows === 0 ? plural(rows, ' record', ' records') : fixes_of_rows === rows ? plural(rows, ' fix', ' fixes')
            : plural(fixes_of_rows, ' fix', ' fixes') + ' and ' + plural(rows - fixes_of_rows, ' record', ' records');
        assert.strictEqual(await convert(page, file), error === null ? name + ' converted: ' + records + '.'
            : 'Error reading file: ' + error[1] + '.' + (rows > 0 ? ' The ' + records + ' converted before it stay in the report.' : ''));
        assert.ok((await download_report(page)).bytes.equals(native.stdout), name + ': the downloaded report differs from the program\'s');
        const warnings = program_lines.filter((line) => !line.startsWith('Error '));
        assert.deepStrictEqual((await page.textContent('#warnings')).split('\n').filter((line) => line !== ''),
                               warnings.map((line) => line.replace(/^input\.txt:/, name + ':')), name);
    }
    assert.deepStrictEqual(page.page_errors, []);
    await page.close();
});

test('the controls and scrolling areas have names, and the keyboard reaches them in order', async () => {
    const page = await open_page(browser, page_url());
    assert.strictEqual(await page.getByLabel('A file of positions, of any name:').count(), 1);
    await page.keyboard.press('Tab');
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'file-input');
    await convert(page, scratch_file('names.txt', Buffer.from('3351.1234,15112.3456\nY\n')));
    assert.strictEqual(await page.getByRole('link', { name: 'Download report' }).count(), 1);
    assert.strictEqual(await page.getByRole('button', { name: 'Download GPX' }).count(), 1);
    assert.strictEqual(await page.getByRole('button', { name: 'Download GeoJSON' }).count(), 1);
    // The plot takes keys, so it is an application, not an image, and its
    // name says which keys.
    const plot = page.getByRole('application', { name: /^The track of 1 position.* \+ and -, pan .* with the arrow keys, 0 or Fit / });
    assert.strictEqual(await plot.count(), 1);
    assert.strictEqual(await plot.getAttribute('aria-roledescription'), 'zoomable plot');
    assert.strictEqual(await page.getByRole('img', { name: /^Where on Earth the track lies: around 33\.9° S, 151\.2° E/ }).count(), 1);
    assert.strictEqual(await page.getByRole('region', { name: 'Warnings' }).count(), 1);
    assert.strictEqual(await page.getByRole('region', { name: 'First rows' }).count(), 1);
    // The progress is said in live regions.
    assert.strictEqual(await page.getAttribute('#progress-text', 'aria-live'), 'polite');
    assert.strictEqual(await page.getAttribute('#status', 'role'), 'status');
    // Saving the report to a file as it converts is offered where the
    // browser has a save dialog: Chromium has one, Firefox none (there the
    // report is a download).
    const saving = { chromium: true, firefox: false }[engine];
    assert.strictEqual(await page.isVisible('#save-to-file'), saving);
    const order = ['sample', 'records-north', ...(saving ? ['save-to-file'] : []), 'plot', 'fit', 'download', 'csv', 'gpx', 'geojson', 'kml',
                   'warnings', 'table-area'];
    await page.focus('#file-input');
    const reached = [];
    for (let i = 0; i < order.length; ++i) {
        await page.keyboard.press('Tab');
        reached.push(await page.evaluate(() => document.activeElement.id || document.activeElement.className));
    }
    assert.deepStrictEqual(reached, order);
    await page.close();
});

// A warning is never cut where the warnings' chunks meet (a long name
// makes them meet inside lines); a file chosen before the converter is
// ready is converted when it is; the same file chosen again is converted
// again.
test('warnings are whole across chunks, a file chosen early waits, and the same file converts twice', async () => {
    const name = 'a rather long file name, as cameras and loggers make them, '.repeat(4) + 'track.txt';
    const file = scratch_file(name, Buffer.from('Y\n'.repeat(3000) + '3351.1234,15112.3456\n'));
    const native = run_native(file);
    // The converter held back until the test lets it be compiled.
    const page = await open_page(browser, page_url(), {
        ready: false,
        init: () => {
            const compile = WebAssembly.compile;
            WebAssembly.compile = (bytes) => new Promise((resolve) => {
                window.release_converter = () => resolve(compile(bytes));
            });
        },
    });
    await page.waitForFunction(() => typeof window.release_converter === 'function');
    await page.setInputFiles('#file-input', file);
    assert.match(await page.textContent('#status'), /will be converted as soon as it is ready\.$/);
    await page.evaluate(() => window.release_converter());
    await page.waitForSelector('#results:not([hidden])');
    const expected = native.stderr.split('\n').slice(0, 1000).map((line) => line.replace(/^input\.txt:/, name + ':'));
    assert.deepStrictEqual((await page.textContent('#warnings')).split('\n'), expected);
    // Under the long name, as the page's module writes them.
    assert.ok(expected.join('\n').length > 3 * 65536, 'the warnings span several chunks');
    // Again, the same file: the page converts it anew. Its one record makes
    // its one row; the lines "Y" make none.
    await page.evaluate(() => { document.getElementById('results').hidden = true; });
    await page.setInputFiles('#file-input', file);
    await page.waitForSelector('#results:not([hidden])');
    assert.strictEqual(await page.textContent('#status'), name + ' converted: 1 record.');
    assert.strictEqual(await page.evaluate(() => document.getElementById('file-input').value), '');

    // A name longer than a chunk of the warnings (no file system has one,
    // but a dropped File may): each warning goes in pieces, and still reads
    // whole, as the program writes it.
    const huge_name = 'n'.repeat(70000) + '.txt';
    await page.evaluate((name) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File(['Y\n3351.1234,15112.3456\n\u00ff\n'], name));
        document.getElementById('drop-zone').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
    }, huge_name);
    await page.waitForFunction((name) => document.getElementById('status').textContent.startsWith(name.slice(0, 100))
        && !document.getElementById('results').hidden, huge_name);
    const huge_native = run_native(scratch_file('huge.txt', Buffer.from('Y\n3351.1234,15112.3456\n\u00ff\n', 'utf8')));
    assert.deepStrictEqual((await page.textContent('#warnings')).split('\n'),
                           huge_native.stderr.trim().split('\n').map((line) => line.replace(/^input\.txt:/, huge_name + ':')));
    assert.strictEqual(huge_native.stderr.trim().split('\n').length, 2); // the lines "Y" and "\u00ff"
    await page.close();
});

// A new conversion lets go of the last report's Blob at once, not only when
// its own report is shown: a conversion cancelled as it starts leaves no
// link to the old report, and the next one links to its own.
test('a new conversion lets go of the last report\'s download link', async () => {
    const first = scratch_file('first.txt', Buffer.from(browser_helpers.record(-33.85, 151.2).repeat(3)));
    const second = scratch_file('second.txt', Buffer.from(browser_helpers.record(48.1, 11.5).repeat(5)));
    const page = await open_page(browser, page_url());
    await convert(page, first);
    const old_url = await page.getAttribute('#download', 'href');
    assert.match(old_url, /^blob:/);
    // The second file dropped and its conversion cancelled in the same
    // task, so that it cannot have reached its results.
    const after = await page.evaluate(async ({ url, text }) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([text], 'second.txt'));
        document.getElementById('drop-zone').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
        document.getElementById('cancel').click();
        const href = document.getElementById('download').getAttribute('href');
        try {
            await fetch(url);
            return { href, fetched: true };
        } catch {
            return { href, fetched: false };
        }
    }, { url: old_url, text: fs.readFileSync(second, 'latin1') });
    assert.deepStrictEqual(after, { href: null, fetched: false });
    await convert(page, second);
    assert.notStrictEqual(await page.getAttribute('#download', 'href'), old_url);
    assert.ok((await download_report(page)).bytes.equals(run_native(second).stdout), 'the link is not to the second report');
    await page.close();
});

// The page's save dialog stub, with the handle's getFile (the page's own
// copy; the worker writes through its own) refused or held until the test
// lets it go.
function save_with_held_read_back() {
    window.workers_started = 0;
    const Started = window.Worker;
    window.Worker = function (...args) {
        ++window.workers_started;
        return new Started(...args);
    };
    window.showSaveFilePicker = async ({ suggestedName }) => {
        const folder = await navigator.storage.getDirectory();
        const handle = await folder.getFileHandle(suggestedName, { create: true });
        const read = handle.getFile.bind(handle);
        handle.getFile = () => {
            if (window.refuse_read_back)
                return Promise.reject(new Error('the saved report could not be read back'));
            // Read at once and held after, so that once let go the page's
            // handler goes on within the same task.
            return read().then((saved) => new Promise((resolve) => {
                window.release_read_back = () => resolve(saved);
            }));
        };
        return handle;
    };
}

// A report saved to a file is read back once it is whole: a failure to
// read it is said, and a read that ends after another file was chosen
// starts nothing for the conversion no longer shown.
test('a saved report that cannot be read back is said, and one read back too late is let go', async () => {
    const file = scratch_file('read back.txt', Buffer.from(browser_helpers.record(-33.85, 151.2).repeat(20)));
    const server = await browser_helpers.serve_page();
    const page = await open_page(browser, server.url, { init: save_with_held_read_back });
    await page.check('#save-to-file');
    await page.evaluate(() => { window.refuse_read_back = true; });
    await page.setInputFiles('#file-input', file);
    await page.click('#save-button');
    // The status before the conversion starts is not the one to wait for:
    // wait for the conversion's end, failed or not.
    await page.waitForFunction(() => /^The conversion failed|converted/.test(document.getElementById('status').textContent),
                               null, { timeout: 20000 });
    assert.strictEqual(await page.textContent('#status'), 'The conversion failed: the saved report could not be read back');
    assert.ok(await page.isHidden('#progress-area'));

    // Held this time; the sample chosen meanwhile is converted and shown.
    await page.evaluate(() => { window.refuse_read_back = false; });
    await page.setInputFiles('#file-input', file);
    await page.click('#save-button');
    await page.waitForFunction(() => typeof window.release_read_back === 'function');
    await page.click('#sample');
    await page.waitForSelector('#results:not([hidden])');
    assert.strictEqual(await page.textContent('#status'), 'input.txt converted: 14 records.');
    const started = await page.evaluate(async () => {
        const before = window.workers_started;
        window.release_read_back();
        // The page's handler goes on in the tasks after the read ends.
        await new Promise((resolve) => setTimeout(resolve, 0));
        await new Promise((resolve) => setTimeout(resolve, 0));
        return window.workers_started - before;
    });
    assert.strictEqual(started, 0, 'workers started for the conversion no longer shown');
    assert.strictEqual(await page.textContent('#status'), 'input.txt converted: 14 records.');
    assert.deepStrictEqual(page.page_errors, []);
    await page.close();
    server.close();
});

// The workers the page starts, each marked when the page ends it, and a
// count of the messages posted to those it ended; the save dialog gives a
// file of the origin storage, a report's at once, a download's when the
// test lets it go.
function watch_workers() {
    window.workers = [];
    window.posts_to_ended = 0;
    const Started = window.Worker;
    window.Worker = function (...args) {
        const worker = new Started(...args);
        const post = worker.postMessage.bind(worker);
        const terminate = worker.terminate.bind(worker);
        worker.postMessage = (...message) => {
            if (worker.ended)
                ++window.posts_to_ended;
            post(...message);
        };
        worker.terminate = () => {
            worker.ended = true;
            terminate();
        };
        window.workers.push(worker);
        return worker;
    };
    window.showSaveFilePicker = async ({ suggestedName }) => {
        const handle = await (await navigator.storage.getDirectory()).getFileHandle(suggestedName, { create: true });
        if (suggestedName.endsWith('.csv'))
            return handle;
        return new Promise((resolve) => {
            window.release_picker = () => resolve(handle);
        });
    };
}

// A worker that fails once the results are shown ends the conversion: the
// page says so and takes the results away, and no download of the track
// is asked of the workers it ended, not even one whose save dialog was
// open when the failure came.
test('a worker failing after the results are shown: they are withdrawn, and no download asks an ended worker', async () => {
    const file = scratch_file('fails.txt', Buffer.from(browser_helpers.record(-33.85, 151.2).repeat(20)));
    const server = await browser_helpers.serve_page();
    for (const saved of [false, true]) {
        const page = await open_page(browser, server.url, { init: watch_workers });
        if (saved) {
            await page.check('#save-to-file');
            await page.setInputFiles('#file-input', file);
            await page.click('#save-button');
            await page.waitForSelector('#results:not([hidden])');
            await page.click('#gpx');
            await page.waitForFunction(() => typeof window.release_picker === 'function');
        } else {
            await convert(page, file);
        }
        // The track's worker, the third one started (after the
        // conversion's and its helper), fails as a worker that runs out of
        // memory does.
        await page.evaluate(() => window.workers[2].dispatchEvent(new ErrorEvent('error', { message: 'out of memory' })));
        assert.strictEqual(await page.textContent('#status'),
                           'The conversion failed: out of memory. Its results are withdrawn: choose the file again to convert it anew.');
        assert.ok(await page.isHidden('#results'), 'saved: ' + saved);
        await page.evaluate(async () => {
            if (window.release_picker)
                window.release_picker();
            document.getElementById('gpx').click();
            document.getElementById('geojson').click();
            await new Promise((resolve) => setTimeout(resolve, 0));
        });
        assert.strictEqual(await page.evaluate(() => window.posts_to_ended), 0, 'saved: ' + saved);
        assert.deepStrictEqual(page.page_errors, []);
        await page.close();
    }
    server.close();
});

// The conversion's helper and the keeper of the track's positions, which
// the page starts beside the conversion's and the track's workers, fail as
// a worker that runs out of memory does, as the conversion starts (the page
// posts the file to the conversion's worker): the page says so, and shows no
// results, as for the conversion's own worker. One that fails as it starts,
// while it waits for a file, is not given the conversion: the conversion
// goes on with workers started anew.
function fail_started_worker({ failing, when }) {
    const Started = window.Worker;
    const started = [];
    window.Worker = function (...args) {
        const worker = new Started(...args);
        started.push(worker);
        // Ended, as a worker out of memory is, and said so.
        const fail = () => {
            started[failing].terminate();
            started[failing].dispatchEvent(new ErrorEvent('error', { message: 'out of memory' }));
        };
        if (when === 'started' && started.length - 1 === failing)
            setTimeout(fail, 0);
        if (when === 'used' && started.length === 1) {
            const post = worker.postMessage.bind(worker);
            worker.postMessage = (...message) => {
                post(...message);
                worker.postMessage = post;
                setTimeout(fail, 0);
            };
        }
        return worker;
    };
}

test('the conversion\'s helper or the keeper of its positions failing: the page says so, and shows no results', async () => {
    const file = scratch_file('helped.txt', Buffer.from(browser_helpers.record(-33.85, 151.2).repeat(300000)));
    // The workers in the order the page starts them, as it opens: the
    // conversion's, its helper, the track's, its keeper.
    for (const [failing, when, status] of [[1, 'used', 'The conversion failed: out of memory'],
                                           [3, 'used', 'The conversion failed: out of memory'],
                                           [1, 'started', 'helped.txt converted: 300,000 records.'],
                                           [2, 'started', 'helped.txt converted: 300,000 records.'],
                                           [3, 'started', 'helped.txt converted: 300,000 records.']]) {
        const name = failing + ' ' + when;
        const page = await open_page(browser, page_url(), { init: fail_started_worker, init_arg: { failing, when } });
        await page.setInputFiles('#file-input', file);
        await page.waitForFunction(() => /failed|converted/.test(document.getElementById('status').textContent));
        assert.strictEqual(await page.textContent('#status'), status, name);
        assert.strictEqual(await page.isHidden('#results'), when === 'used', name);
        if (when === 'started')
            await page.waitForSelector('#track-length[data-metres]'); // measured from the keeper's Blobs
        assert.deepStrictEqual(page.page_errors, []);
        await page.close();
    }
});

// Where to save is chosen before the converter is ready: the report goes
// to that file once it is, not to a Blob.
test('a file chosen to be saved before the converter is ready is saved there', async () => {
    const file = scratch_file('early save.txt', Buffer.from(browser_helpers.record(-33.85, 151.2).repeat(50) + 'Y\n'));
    const native = run_native(file);
    const server = await browser_helpers.serve_page();
    const page = await open_page(browser, server.url, {
        ready: false,
        init: () => {
            window.showSaveFilePicker = async ({ suggestedName }) => {
                const folder = await navigator.storage.getDirectory();
                return folder.getFileHandle(suggestedName, { create: true });
            };
            const compile = WebAssembly.compile;
            WebAssembly.compile = (bytes) => new Promise((resolve) => {
                window.release_converter = () => resolve(compile(bytes));
            });
        },
    });
    await page.waitForFunction(() => typeof window.release_converter === 'function');
    await page.check('#save-to-file');
    await page.setInputFiles('#file-input', file);
    await page.click('#save-button');
    await page.waitForFunction(() => /will be converted as soon as it is ready\.$/.test(document.getElementById('status').textContent));
    await page.evaluate(() => window.release_converter());
    await page.waitForSelector('#results:not([hidden])');
    assert.strictEqual(await page.textContent('#saved-note'), 'The report was written to early save.csv.');
    assert.ok(await page.isHidden('#download'));
    const saved = await browser_helpers.saved_file(page, 'early save.csv');
    assert.strictEqual(saved.size, native.stdout.length);
    assert.strictEqual(saved.sha256, require('node:crypto').createHash('sha256').update(native.stdout).digest('hex'));
    await page.close();
    server.close();
});

// A file written as the conversion or an export goes is let go when that
// fails: no swap file stays beside it, nothing holds it, and it keeps what
// it held. Each worker is started here as the page starts it (workers.js),
// and left running after its failure, as a track's worker is after a
// failed export (the page ends a failed conversion's worker).
test('a conversion or an export that fails lets go of the file it was writing', async () => {
    const server = await browser_helpers.serve_page();
    const page = await open_page(browser, server.url);
    for (const kind of ['conversion', 'export']) {
        const after = await page.evaluate(async (kind) => {
            const folder = await navigator.storage.getDirectory();
            const file_with = async (name, text) => {
                const handle = await folder.getFileHandle(name, { create: true });
                const writable = await handle.createWritable();
                await writable.write(text);
                await writable.close();
                return handle;
            };
            const sink = await file_with(kind + '.out', 'kept\n');
            const worker = start_conversion();
            if (kind === 'conversion') {
                // A module that cannot be run: the conversion fails with the
                // file open.
                const module = await WebAssembly.compile(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]));
                worker.postMessage({ module, file: new File(['3351.1234,15112.3456\n'], 'input.txt'), sink });
            } else {
                // A download in a format the converter does not have: it
                // fails with its file open.
                const text = atob(converter_wasm);
                const module = await WebAssembly.compile(Uint8Array.from(text, (c) => c.charCodeAt(0)));
                worker.postMessage({ module, file: new File(['3351.1234,15112.3456\n'], 'input.txt'), sink, format: 'xml' });
            }
            const message = await new Promise((resolve) => worker.addEventListener('message', (event) => {
                if (event.data.kind === 'failed')
                    resolve(event.data.message);
            }));
            const names = [];
            for await (const name of folder.keys())
                names.push(name);
            let held = null;
            try {
                await (await sink.createWritable({ mode: 'exclusive' })).abort();
            } catch (error) {
                held = error.name;
            }
            const text = await (await sink.getFile()).text();
            worker.terminate();
            return { message, swap: names.filter((name) => name.startsWith(kind + '.out') && name !== kind + '.out'), held, text };
        }, kind);
        assert.ok(after.message.length > 0, kind);
        assert.deepStrictEqual({ swap: after.swap, held: after.held, text: after.text }, { swap: [], held: null, text: 'kept\n' },
                               kind + ' failed with: ' + after.message);
    }
    await page.close();
    server.close();
});
