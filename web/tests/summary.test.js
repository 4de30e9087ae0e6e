// What the track's worker tells the page of a track, from the converter's
// numbers for each row: how many rows are fixes and records, the first and
// last times, whether there are altitudes and speeds, and the profile of
// at most 2000 samples, each against the program's CSV of the same file,
// and the profile's distances against PROJ's geod.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const helpers = require('./browser.js');
const { launch, open_page, page_url, convert, record, run_native_named, scratch_file, geod_steps, sentence } = helpers;

// A log of count fixes a second from 23:50:00, each a GGA and, where dated,
// an RMC with its date and speed; a record, south of the equator as the
// program reports it, after every 100th fix.
function log(count, dated) {
    const lines = [];
    for (let i = 0; i < count; ++i) {
        const seconds = (23 * 3600 + 50 * 60 + i) % 86400;
        const time = [Math.floor(seconds / 3600), Math.floor(seconds / 60) % 60, seconds % 60]
            .map((part) => String(part).padStart(2, '0')).join('') + '.00';
        // The minutes start again every 10,000 fixes, to stay below 60.
        const latitude = '48' + (7 + (i % 10000) * 0.0013 + Math.sin(i / 30) * 0.01).toFixed(4).padStart(7, '0');
        const longitude = '011' + (31 + (i % 10000) * 0.0017).toFixed(4).padStart(7, '0');
        lines.push(sentence('GPGGA,' + time + ',' + latitude + ',N,' + longitude + ',E,1,08,0.9,' + (500 + (i % 70) * 0.5).toFixed(1)
                            + ',M,46.9,M,,'));
        if (dated) {
            lines.push(sentence('GPRMC,' + time + ',A,' + latitude + ',N,' + longitude + ',E,' + (10 + (i % 13)).toFixed(1)
                                + ',084.4,' + (i < 600 ? '311226' : '010127') + ',,,A'));
        }
        if (i % 100 === 99)
            lines.push(record(-33.85 - i * 1e-5, 151.2));
    }
    return lines.join('\n') + '\n';
}

// The page's track summary, as the track's worker posts it, its arrays as
// arrays, and the profile's distances once the length is measured.
function keep_summaries() {
    const Started = window.Worker;
    window.Worker = function (...args) {
        const worker = new Started(...args);
        worker.addEventListener('message', (event) => {
            if (event.data && event.data.kind === 'track')
                window.track_summary = event.data;
        });
        return worker;
    };
}
async function summary_of(page) {
    await page.waitForFunction(() => document.getElementById('track-length')?.dataset.metres !== undefined);
    return page.evaluate(() => {
        const summary = window.track_summary;
        const profile = summary.profile;
        return { ...summary, points: null, positions: null,
                 profile: Object.fromEntries(Object.entries(profile).map(([key, values]) => [key, values === null ? null : [...values]])),
                 length: Number(document.getElementById('track-length').dataset.metres) };
    });
}

// The CSV's rows as numbers: time (Date.parse, or milliseconds since
// midnight for a time of day), latitude, longitude, altitude, speed.
function csv_rows(file) {
    const text = run_native_named(file, ['--format', 'csv']).stdout.toString();
    return text.split('\n').slice(1, -1).map((line) => {
        const [time, latitude, longitude, altitude, speed] = line.split(',');
        const of_day = (t) => Number(t.slice(0, 2)) * 3600000 + Number(t.slice(3, 5)) * 60000 + Number(t.slice(6)) * 1000;
        const ms = time === '' ? NaN : time.endsWith('Z') ? Date.parse(time) : of_day(time);
        const number = (cell) => (cell === '' ? NaN : Number(cell));
        return [ms, Number(latitude), Number(longitude), number(altitude), number(speed)];
    });
}

const same = (a, b) => (Number.isNaN(a) && Number.isNaN(b)) || a === b;

let browser;
test.before(async () => {
    browser = await launch();
});
test.after(async () => {
    await browser.close();
});

test('a short dated log: every position in the profile, as the CSV has it, its distances as geod sums them', async () => {
    const file = scratch_file('short.nmea', Buffer.from(log(250, true)));
    const rows = csv_rows(file);
    const page = await open_page(browser, page_url(), { init: keep_summaries });
    await convert(page, file);
    const summary = await summary_of(page);
    assert.deepStrictEqual([summary.fixes, summary.records], [250, 2]);
    const fixes = rows.filter((row) => row[1] > 0);
    assert.strictEqual(summary.start_time, fixes[0][0]);
    assert.strictEqual(summary.end_time, fixes[fixes.length - 1][0]);
    assert.strictEqual(summary.end_time - summary.start_time, 249000);
    assert.strictEqual(new Date(summary.start_time).toISOString(), '2026-12-31T23:50:00.000Z');
    assert.deepStrictEqual([summary.time_of_day, summary.has_altitude, summary.has_speed], [false, true, true]);
    const profile = summary.profile;
    assert.strictEqual(profile.latitude.length, rows.length);
    rows.forEach(([time, latitude, longitude, altitude, speed], i) => {
        assert.ok(same(profile.time[i], time) && profile.latitude[i] === latitude && profile.longitude[i] === longitude
                  && same(profile.altitude[i], altitude) && same(profile.speed[i], speed),
                  'sample ' + i + ': ' + JSON.stringify([profile.time[i], profile.latitude[i], profile.longitude[i],
                                                          profile.altitude[i], profile.speed[i]]) + ' for ' + JSON.stringify(rows[i]));
    });
    // The distance along the track, step by step as geod measures them,
    // each step to the millimetre.
    const steps = geod_steps(rows.map(([, latitude, longitude]) => [latitude, longitude]));
    let along = 0;
    const expected = [0, ...steps.map((step) => (along += step))];
    profile.distance.forEach((distance, i) => assert.ok(Math.abs(distance - expected[i]) <= 5e-4 * i + 1e-9,
                                                        i + ': ' + distance + ' ' + expected[i]));
    assert.strictEqual(profile.distance[rows.length - 1], summary.length);
    await page.close();
});

// A profile whose stride passes over the last position ends with it all the
// same, with that fix's own time, altitude and speed.
test('a long log ending in a fix: the profile\'s last sample is that fix, values and all', async () => {
    const file = scratch_file('ends.nmea', Buffer.from(log(9001, true)));
    const rows = csv_rows(file);
    const page = await open_page(browser, page_url(), { init: keep_summaries });
    await convert(page, file);
    const { profile } = await summary_of(page);
    const count = profile.latitude.length;
    assert.ok((rows.length - 1) % Math.ceil(rows.length / count) !== 0, 'the last row falls between strides');
    const [time, latitude, longitude, altitude, speed] = rows[rows.length - 1];
    assert.ok(!Number.isNaN(altitude) && !Number.isNaN(speed), 'the last row is a fix');
    assert.deepStrictEqual([profile.time[count - 1], profile.latitude[count - 1], profile.longitude[count - 1],
                            profile.altitude[count - 1], profile.speed[count - 1]], [time, latitude, longitude, altitude, speed]);
    await page.close();
});

// The longer log's report fills two parts of 8 MiB, whose rows' numbers
// each go with their own part.
test('a long log of times of day: at most 2000 samples, from the first position to the last', async () => {
    for (const fixes of [9000, 500000]) {
        const file = scratch_file('long.nmea', Buffer.from(log(fixes, false)));
        const rows = csv_rows(file);
        assert.strictEqual(fixes > 9000, run_native_named(file, []).stdout.length > 1 << 23, 'a report of more than one part');
        const page = await open_page(browser, page_url(), { init: keep_summaries });
        await convert(page, file);
        const summary = await summary_of(page);
        assert.deepStrictEqual([summary.fixes, summary.records], [fixes, fixes / 100]);
        // Since midnight: the log starts at 23:50 and passes midnight.
        assert.deepStrictEqual([summary.time_of_day, summary.start_time, summary.end_time],
                               [true, (23 * 3600 + 50 * 60) * 1000, ((23 * 3600 + 50 * 60 + fixes - 1) % 86400) * 1000]);
        assert.deepStrictEqual([summary.has_altitude, summary.has_speed], [true, false]);
        const profile = summary.profile;
        const count = profile.latitude.length;
        assert.ok(count <= 2000 && count >= 1000, String(count));
        for (const key of ['distance', 'time', 'altitude', 'speed', 'longitude'])
            assert.strictEqual(profile[key].length, count, key);
        // Every sample is a row of the CSV, in track order: the first, every
        // stride-th, and the last.
        const stride = Math.ceil(rows.length / count);
        assert.deepStrictEqual([profile.latitude[0], profile.longitude[0]], [rows[0][1], rows[0][2]]);
        assert.deepStrictEqual([profile.latitude[count - 1], profile.longitude[count - 1]], [rows[rows.length - 1][1], rows[rows.length - 1][2]]);
        for (let i = 1; i < count - 1; ++i) {
            const row = rows[i * stride];
            assert.ok(row && profile.latitude[i] === row[1] && profile.longitude[i] === row[2] && same(profile.altitude[i], row[3])
                      && same(profile.time[i], row[0]), 'sample ' + i);
        }
        assert.ok(profile.distance.every((distance, i) => i === 0 || distance >= profile.distance[i - 1]));
        assert.ok(Math.abs(profile.distance[count - 1] - summary.length) < 1e-6);
        assert.ok(profile.speed.every(Number.isNaN));
        await page.close();
    }
});
