// The track over time: the summary gives a log's first and last time and
// the time between, and under the plot its elevation and its speed against
// time (or against the distance along the track where the fixes have no
// time), drawn only where the file has those values; pointing at a
// profile, or its keys, marks the same place on the plot. And the rows are
// called what they are: a log's fixes, fixed-column records.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const helpers = require('./browser.js');
const { launch, open_page, page_url, convert, record, report_rows, run_native, scratch_file, sentence, sentence_position, summary_of } = helpers;

let browser;
test.before(async () => {
    browser = await launch();
});
test.after(async () => {
    await browser.close();
});

// The i-th place of a drive north-east from Munich.
const place = (i) => [48.1173 + i * 1e-4, 11.5167 + i * 2e-4];
// The time of day, seconds after midnight, as a sentence gives it.
const hhmmss = (seconds) => [Math.floor(seconds / 3600) % 24, Math.floor(seconds / 60) % 60, seconds % 60]
    .map((part) => String(part).padStart(2, '0')).join('');
const gga = (seconds, at, altitude) => sentence('GPGGA,' + (seconds === null ? '' : hhmmss(seconds)) + ','
    + sentence_position(...at) + ',1,08,0.9,' + altitude.toFixed(1) + ',M,46.9,M,,');
// An RMC of 2027-01-01 or, past midnight, of the next day.
const rmc = (seconds, at, knots) => sentence('GPRMC,' + hhmmss(seconds) + ',A,' + sentence_position(...at) + ','
    + knots.toFixed(1) + ',84.4,' + (seconds < 86400 ? '010127' : '020127') + ',,');

// 21 fixes told by RMC and GGA, from 23:30:00 on 2027-01-01 every 186 s,
// climbing a metre and gaining half a knot each.
const dated_drive = () => Array.from({ length: 21 }, (_, i) => [rmc(84600 + 186 * i, place(i), 10 + i / 2),
                                                                  gga(84600 + 186 * i, place(i), 500 + i)]).flat();
const dated_time = (i) => {
    const seconds = 84600 + 186 * i;
    return (seconds < 86400 ? '2027-01-01 ' : '2027-01-02 ') + hhmmss(seconds).replace(/(..)(..)(..)/, '$1:$2:$3') + ' UTC';
};
// A speed as the page says it, to a tenth of a kilometre an hour.
const knots_in_kmh = (knots) => Number((knots * 1.852).toFixed(1)).toLocaleString('en');

test('the summary\'s times, and the profiles only where the file has their values; fixes and records named', async () => {
    const cases = [
        // The file's name, lines and rows, and what the page says: its status,
        // facts of the summary (null: not there), and the profiles drawn,
        // each by the start of its name.
        ['records.txt', Array.from({ length: 5 }, (_, i) => record(...place(i)).trim()), 5,
         { status: 'records.txt converted: 5 records.', Records: '5', Fixes: null, Start: null, Duration: null },
         { elevation: null, speed: null }],
        ['of day.nmea', Array.from({ length: 21 }, (_, i) => gga(43200 + i, place(i), 500 + i)), 21,
         { status: 'of day.nmea converted: 21 fixes.', Fixes: '21', Records: null, Start: '12:00:00 UTC', End: '12:00:20 UTC',
           Duration: '20 s' },
         { elevation: 'Elevation against time, 500 to 520 m.', speed: null }],
        ['dated.nmea', dated_drive(), 21,
         { status: 'dated.nmea converted: 21 fixes.', Fixes: '21', Start: '2027-01-01 23:30:00 UTC', End: '2027-01-02 00:32:00 UTC',
           Duration: '1 h 02 min 00 s' },
         { elevation: 'Elevation against time, 500 to 520 m.',
           speed: 'Speed against time, ' + knots_in_kmh(10) + ' to ' + knots_in_kmh(20) + ' km/h.' }],
        ['midnight.nmea', Array.from({ length: 21 }, (_, i) => gga((86390 + i) % 86400, place(i), 20 - i)), 21,
         { status: 'midnight.nmea converted: 21 fixes.', Start: '23:59:50 UTC', End: '00:00:10 UTC', Duration: '20 s' },
         { elevation: 'Elevation against time, 0 to 20 m.', speed: null }],
        ['no time.nmea', Array.from({ length: 10 }, (_, i) => gga(null, place(i), 500 + 2 * i)), 10,
         { status: 'no time.nmea converted: 10 fixes.', Start: null },
         { elevation: 'Elevation against distance along the track, 500 to 518 m.', speed: null }],
        // Long enough for the conversion to hand the track its fixes in
        // several parts (at most 65,536 fixes each), a record after every
        // tenth fix.
        ['long.nmea', Array.from({ length: 140000 }, (_, i) => [rmc(3600 + i, place(i), 10), gga(3600 + i, place(i), 500 + i / 100),
                                                                 ...(i % 10 === 9 ? [record(...place(i)).trim()] : [])]).flat(), 154000,
         { status: 'long.nmea converted: 140,000 fixes and 14,000 records.', Fixes: '140,000', Records: '14,000',
           Start: '2027-01-01 01:00:00 UTC', End: '2027-01-02 15:53:19 UTC', Duration: '1 d 14 h 53 min 19 s' },
         { elevation: 'Elevation against time, 500 to ', speed: 'Speed against time, ' }],
        ['both.nmea', [...Array.from({ length: 5 }, (_, i) => gga(43200 + i, place(i), 500 + i)),
                       ...Array.from({ length: 3 }, (_, i) => record(...place(5 + i)).trim())], 8,
         { status: 'both.nmea converted: 5 fixes and 3 records.', Fixes: '5', Records: '3', Start: '12:00:00 UTC', End: '12:00:04 UTC' },
         { elevation: 'Elevation against time, 500 to 504 m.', speed: null }],
    ];
    // The parts the page hands the track's worker, counted.
    const page = await open_page(browser, page_url(), {
        init: () => {
            window.parts_handed = 0;
            const post = Worker.prototype.postMessage;
            Worker.prototype.postMessage = function (message, transfer) {
                if (message && message.kind === 'part')
                    ++window.parts_handed;
                return post.call(this, message, transfer);
            };
        },
    });
    for (const [name, lines, rows, facts, profiles] of cases) {
        const file = scratch_file(name, Buffer.from(lines.join('\r\n') + '\r\n'));
        assert.strictEqual(report_rows(run_native(file).stdout).length, rows, name);
        await page.evaluate(() => { window.parts_handed = 0; });
        const status = await convert(page, file);
        // At most 65,536 fixes a part.
        const parts = await page.evaluate(() => window.parts_handed);
        assert.ok(parts >= Math.ceil(Number((facts.Fixes || '0').replace(/,/g, '')) / 65536), name + ': ' + parts + ' parts');
        await page.waitForSelector('#track-length[data-metres]');
        const shown = await summary_of(page);
        assert.strictEqual(status, facts.status, name);
        for (const [term, value] of Object.entries(facts)) {
            if (term !== 'status')
                assert.strictEqual(shown[term] === undefined ? null : shown[term], value, name + ': ' + term);
        }
        for (const [id, label] of Object.entries(profiles)) {
            assert.strictEqual(await page.isVisible('#' + id), label !== null, name + ': ' + id);
            if (label !== null)
                assert.ok((await page.getAttribute('#' + id, 'aria-label')).startsWith(label), name + ': ' + await page.getAttribute('#' + id, 'aria-label'));
        }
        assert.strictEqual(await page.isVisible('#profiles'), Object.values(profiles).some((label) => label !== null), name);
    }
    assert.deepStrictEqual(page.page_errors, []);
    await page.close();
});

// Where a place of the drive is on the plot, by the view it says it shows.
const on_plot = (page, [latitude, longitude]) => page.evaluate(([latitude, longitude]) => {
    const [south, north, west, east] = document.getElementById('plot').dataset.view.split(' ').map(Number);
    const frame = document.querySelector('#plot .frame');
    const [x, y, width, height] = ['x', 'y', 'width', 'height'].map((key) => Number(frame.getAttribute(key)));
    return [x + (longitude - west) / (east - west) * width, y + (north - latitude) / (north - south) * height];
}, [latitude, longitude]);
// The plot's mark of a place, once the plot has drawn its next frame.
const marked = (page) => page.evaluate(async () => {
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const mark = document.querySelector('#plot circle.place');
    return mark === null ? null : [Number(mark.getAttribute('cx')), Number(mark.getAttribute('cy'))];
});
const close_to = (a, b, what) => assert.ok(a !== null && Math.hypot(a[0] - b[0], a[1] - b[1]) < 0.6,
                                           what + ': ' + JSON.stringify(a) + ' against ' + JSON.stringify(b));

test('pointing at a profile, or its keys, marks the same place on the plot, and says the fix\'s values', async () => {
    const file = scratch_file('drive.nmea', Buffer.from(dated_drive().join('\n') + '\n'));
    const page = await open_page(browser, page_url());
    await convert(page, file);
    await page.waitForSelector('#track-length[data-metres]');
    const length = Number(await page.getAttribute('#track-length', 'data-metres'));
    const readout = (i) => new RegExp('^' + dated_time(i) + ': elevation ' + (500 + i) + ' m, speed ' + knots_in_kmh(10 + i / 2)
        + ' km/h, ([0-9.]+) (k?m) along the track$');
    await page.$eval('#speed', (speed) => speed.scrollIntoView({ block: 'center' }));
    const frame = await page.$eval('#elevation .frame', (f) => f.getBoundingClientRect().toJSON());
    let before = -1;
    for (const share of [0.1, 0.5, 0.9]) {
        // The fixes are evenly spaced in time: the nearest is the share's.
        const i = Math.round(share * 20);
        await page.mouse.move(frame.x + share * frame.width, frame.y + frame.height / 2);
        const said = await page.textContent('#profile-readout');
        const match = readout(i).exec(said);
        assert.ok(match, share + ': ' + said);
        const along = Number(match[1]) * (match[2] === 'km' ? 1000 : 1);
        assert.ok(along > before && along < length, said);
        before = along;
        close_to(await marked(page), await on_plot(page, place(i)), 'fix ' + i);
        // The speed profile marks the same fix, at the same time.
        const cursors = await page.$$eval('.profile .cursor line', (lines) => lines.map((line) => Number(line.getAttribute('x1'))));
        assert.strictEqual(cursors.length, 2);
        assert.ok(Math.abs(cursors[0] - cursors[1]) < 1e-9, String(cursors));
    }
    await page.mouse.move(1, 1);
    assert.strictEqual(await marked(page), null);

    // By the keyboard: a slider over the fixes, its value said.
    const slider = page.getByRole('slider', { name: /^Elevation against time/ });
    assert.strictEqual(await slider.count(), 1);
    assert.strictEqual(await page.getByRole('slider', { name: /^Speed against time/ }).count(), 1);
    await page.focus('#elevation');
    const circle = await page.$eval('#plot circle.start', (c) => [Number(c.getAttribute('cx')), Number(c.getAttribute('cy'))]);
    const square = await page.$eval('#plot rect.end', (r) => [Number(r.getAttribute('x')) + 5, Number(r.getAttribute('y')) + 5]);
    for (const [key, i, at] of [['End', 20, square], ['Home', 0, circle], ['ArrowRight', 1, null], ['PageUp', 3, null],
                                ['ArrowLeft', 2, null]]) {
        await page.keyboard.press(key);
        const said = await page.textContent('#profile-readout');
        assert.match(said, readout(i), key);
        assert.strictEqual(await page.getAttribute('#elevation', 'aria-valuetext'), said, key);
        assert.strictEqual(await page.getAttribute('#elevation', 'aria-valuenow'), String(i), key);
        close_to(await marked(page), at || await on_plot(page, place(i)), key);
    }
    await page.focus('#fit');
    assert.strictEqual(await marked(page), null);
    assert.deepStrictEqual(page.page_errors, []);
    await page.close();
});
