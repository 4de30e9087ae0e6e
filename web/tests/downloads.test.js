// The page's downloads are the program's own output for the same file and
// options: the report, and the CSV, GPX, GeoJSON and KML of --format, each
// compared byte for byte with the native program run on the file under its
// own name (which names its track), with --north where the page's box is
// ticked.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const helpers = require('./browser.js');
const { launch, open_page, page_url, convert, download, record, run_native_named, scratch_file, sentence } = helpers;

// A drive of fixes, each a GGA (time, altitude) and an RMC (date, speed),
// across midnight; before them, two fixes of GGA alone, the first ending
// before a ZDA dates the fixes after it.
function drive() {
    const gga = (time, minutes, east, altitude) => sentence('GPGGA,' + time + '.00,48' + minutes + ',N,01131.' + east
                                                           + ',E,1,08,0.9,' + altitude + ',M,46.9,M,,');
    const lines = [gga('235950', '07.0380', '0000', '545.4'), gga('235951', '07.0380', '0000', '545.4'),
                   sentence('GPZDA,235955.00,31,12,2026,00,00')];
    for (let i = 0; i < 30; ++i) {
        const seconds = (23 * 3600 + 59 * 60 + 56 + i) % 86400;
        const time = [Math.floor(seconds / 3600), Math.floor(seconds / 60) % 60, seconds % 60]
            .map((part) => String(part).padStart(2, '0')).join('');
        const minutes = (7.038 + i * 0.0011).toFixed(4).padStart(7, '0');
        const east = String(1000 + i * 7);
        lines.push(gga(time, minutes, east, (545 + i * 0.3).toFixed(1)));
        lines.push(sentence('GPRMC,' + time + '.00,A,48' + minutes + ',N,01131.' + east + ',E,0' + (22 + i * 0.1).toFixed(1)
                            + ',084.4,' + (seconds < 3600 ? '010127' : '311226') + ',003.1,W,A'));
    }
    return lines.join('\r\n') + '\r\n';
}

// Records that cross the antimeridian westwards and back, south of the
// equator as the program reports them (or north with --north).
function pacific() {
    const lines = [];
    for (let i = 0; i < 12; ++i)
        lines.push(record(-17.5 - i * 0.01, ((179.97 + i * 0.01 + 180) % 360) - 180));
    for (let i = 0; i < 6; ++i)
        lines.push(record(-17.62 + i * 0.01, ((180.07 - i * 0.02 + 180) % 360) - 180));
    return lines.join('');
}

// Lines of every warning the formats give, among rows: not records, a
// wrong checksum, a malformed sentence, a sentence cut short at the end,
// and a record off the Earth, which the tracks leave out with a warning.
function warned() {
    return record(-33.852057, 151.20576) + 'Y\n' + '3351.1234\n' + '9951.1234,15112.3456\n'
        + sentence('GPGGA,120000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,').slice(0, -2) + '00\n'
        + sentence('GPGLL,4807.038,X,01131.000,E,120001,A') + '\n' + record(-33.86, 151.21) + '12345.6789,1\n'
        + '$GPGGA,120002,4807.038,N,01131.000,E,1';
}

const fixtures = [
    ['drive & back.nmea', Buffer.from(drive())],
    ['records.txt', Buffer.from(Array.from({ length: 50 }, (_, i) => record(-33.85 - i * 1e-4, 151.2 + i * 2e-4)).join('')
                                + '0000.0000,00000.0000\n')],
    ['pacific.txt', Buffer.from(pacific())],
    ['warned.log', Buffer.from(warned())],
    ['drive.nmea.gz', execFileSync('gzip', ['-c', '-n'], { input: drive() })],
];
const formats = [['#download', null], ['#csv', 'csv'], ['#gpx', 'gpx'], ['#geojson', 'geojson'], ['#kml', 'kml']];
const suffix = { csv: '.track.csv', gpx: '.gpx', geojson: '.geojson', kml: '.kml' };
const base_name = (name) => name.replace(/(.)\.[^.]*$/, '$1');

let browser;
test.before(async () => {
    browser = await launch();
});
test.after(async () => {
    await browser.close();
});

test('every download is the program\'s output for the same file, byte for byte, in each format', async () => {
    // A page for each file: Chromium lets no page make an eleventh
    // download at once.
    for (const [name, bytes] of fixtures) {
        const page = await open_page(browser, page_url());
        const file = scratch_file(name, bytes);
        await convert(page, file);
        for (const [selector, format] of formats) {
            const native = run_native_named(file, format === null ? [] : ['--format', format]);
            const taken = await download(page, selector);
            assert.strictEqual(taken.name, base_name(name) + (format === null ? '.csv' : suffix[format]), name);
            assert.strictEqual(taken.bytes.toString('latin1'), native.stdout.toString('latin1'), name + ' as ' + (format || 'report'));
        }
        assert.deepStrictEqual(page.page_errors, []);
        await page.close();
    }
    // The fixtures show what they are there for.
    const across = run_native_named(scratch_file('pacific.txt', Buffer.from(pacific())), ['--format', 'geojson']);
    assert.match(across.stdout.toString(), /"MultiLineString"/);
    const warnings = run_native_named(scratch_file('warned.log', Buffer.from(warned())), ['--format', 'gpx']).stderr;
    assert.match(warnings, /left out of the track: a latitude outside -90\.\.90/);
    assert.match(warnings, /wrong checksum/);
    assert.match(warnings, /sentence cut short/);
    const times = run_native_named(scratch_file('drive & back.nmea', Buffer.from(drive())), ['--format', 'csv']).stdout.toString();
    assert.match(times, /\n2027-01-01T00:00:0\d\.00Z,48\.\d+,11\.\d+,5\d\d\.\d,1\d\.\d{3},084\.4,8,0\.9\n/);
    assert.match(times, /\n23:59:50\.00,48\.117300,11\.516667,545\.4,,,8,0\.9\n/);
});

// The box for northern records gives the program's --north in the report,
// the first rows, the plot and every download; changing it converts again.
test('records north of the equator: --north in every download, and northern latitudes shown', async () => {
    const page = await open_page(browser, page_url());
    const file = scratch_file('records.txt', fixtures[1][1]);
    assert.strictEqual(await convert(page, file), 'records.txt converted: 51 records.');
    assert.strictEqual(await page.textContent('#rows tbody tr td:nth-child(2)'), '-33.850000');
    await page.check('#records-north');
    await page.waitForFunction(() => document.querySelector('#rows tbody tr td:nth-child(2)')?.textContent === '33.850000');
    for (const [selector, format] of formats) {
        const native = run_native_named(file, ['--north', ...(format === null ? [] : ['--format', format])]);
        const taken = await download(page, selector);
        assert.strictEqual(taken.bytes.toString('latin1'), native.stdout.toString('latin1'), format || 'report');
    }
    const facts = await page.$$eval('#summary dt', (terms) => Object.fromEntries(
        terms.map((dt) => [dt.textContent, dt.nextElementSibling.textContent])));
    assert.strictEqual(facts['First'], '33.850000° N, 151.200000° E');
    assert.strictEqual(facts['Latitudes'], '0.000000° N to 33.854900° N');
    // The plot's latitudes are north: its view is centred between the
    // records' 0 and 33.85 degrees north.
    const [south, north] = (await page.getAttribute('#plot', 'data-view')).split(' ').map(Number);
    assert.ok(Math.abs((south + north) / 2 - 33.8549 / 2) < 0.01 && north > 33.85, south + ' ' + north);
    // Unticked, the records are south again.
    await page.uncheck('#records-north');
    await page.waitForFunction(() => document.querySelector('#rows tbody tr td:nth-child(2)')?.textContent === '-33.850000');
    const report = await download(page, '#download');
    assert.strictEqual(report.bytes.toString('latin1'), run_native_named(file).stdout.toString('latin1'));
    assert.deepStrictEqual(page.page_errors, []);
    await page.close();
});
