// The track as the page shows and exports it, checked against independent
// readers and computations: GPX and GeoJSON read by GDAL's ogrinfo and the
// GPX validated by xmllint against the GPX 1.1 schema; the plot's shape and
// scale bar against the WGS84 ellipsoid's own formulas; the length against
// GeographicLib's published example and PROJ's geod; zoom and pan, the
// full detail of a zoomed view, the world inset's marker, and the page's
// layout on a desktop and a phone.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const helpers = require('./browser.js');
const { launch, open_page, page_url, convert, download, report_rows, record, run_native, scratch_file, root, summary_of, zoom_in_to_detail } = helpers;

let browser;
test.before(async () => {
    browser = await launch();
});
test.after(async () => {
    await browser.close();
});

// A wandering track of count lines around (latitude, longitude): records,
// and a line of junk every 97th, which warns and makes no row. records: how
// many records it has.
function wandering_track(count, latitude, longitude) {
    const lines = [];
    let records = 0;
    let state = 7;
    for (let i = 0; i < count; ++i) {
        state = (state * 1103515245 + 12345) >>> 0;
        if (i % 97 === 50) {
            lines.push('no fix\n');
            continue;
        }
        latitude += ((state >>> 8) % 200 - 90) * 1e-6;
        longitude += ((state >>> 16) % 200 - 80) * 1e-6;
        lines.push(record(latitude, longitude));
        ++records;
    }
    return { bytes: Buffer.from(lines.join('')), records };
}

test('GPX and GeoJSON downloads: ogrinfo reads the plotted rows, xmllint finds the GPX valid', async () => {
    // 3,000 lines, 31 of them junk: the report's rows are the records, and
    // the downloads hold every one.
    const { bytes, records } = wandering_track(3000, -33.85, 151.2);
    const file = scratch_file('harbour walk.log', bytes);
    const plotted = report_rows(run_native(file).stdout);
    assert.strictEqual(plotted.length, records);
    const page = await open_page(browser, page_url());
    assert.strictEqual(await convert(page, file), 'harbour walk.log converted: 2,969 records.');
    const folder = path.dirname(file);

    const gpx = await download(page, '#gpx');
    assert.strictEqual(gpx.name, 'harbour walk.gpx');
    const gpx_file = path.join(folder, gpx.name);
    fs.writeFileSync(gpx_file, gpx.bytes);
    execFileSync('xmllint', ['--noout', '--schema', helpers.gpx_schema(), gpx_file], { stdio: 'pipe' });
    const points = helpers.ogrinfo(gpx_file, 'track_points');
    assert.strictEqual(points.features, plotted.length);
    assert.deepStrictEqual(points.coordinates, plotted.map(([latitude, longitude]) => [longitude, latitude]));
    assert.strictEqual(helpers.ogrinfo(gpx_file, 'tracks').features, 1);

    const geojson = await download(page, '#geojson');
    assert.strictEqual(geojson.name, 'harbour walk.geojson');
    const geojson_file = path.join(folder, geojson.name);
    fs.writeFileSync(geojson_file, geojson.bytes);
    const line = helpers.ogrinfo(geojson_file);
    assert.strictEqual(line.features, 1);
    assert.match(line.text, /Geometry: Line String/);
    assert.deepStrictEqual(line.coordinates, plotted.map(([latitude, longitude]) => [longitude, latitude]));
    // The track is named after the file, as the program names it.
    assert.deepStrictEqual(JSON.parse(geojson.bytes).features[0].properties, { name: 'harbour walk.log' });
    // Six decimals, as the report has them.
    assert.match(geojson.bytes.toString(), /,\[151\.\d{6},-33\.\d{6}\],/);
    assert.match(gpx.bytes.toString(), /<trkpt lat="-33\.\d{6}" lon="151\.\d{6}"><\/trkpt>/);

    // One position: a Point in GeoJSON, one trkpt in a valid GPX.
    const one = scratch_file('one.txt', Buffer.from('lat,lon\n3351.1234,15112.3456\n'));
    await convert(page, one);
    const point = await download(page, '#geojson');
    fs.writeFileSync(path.join(folder, 'one.geojson'), point.bytes);
    const read = helpers.ogrinfo(path.join(folder, 'one.geojson'));
    assert.match(read.text, /Geometry: Point/);
    assert.deepStrictEqual(read.coordinates, [[151.20576, -33.852057]]);
    const one_gpx = await download(page, '#gpx');
    fs.writeFileSync(path.join(folder, 'one.gpx'), one_gpx.bytes);
    execFileSync('xmllint', ['--noout', '--schema', helpers.gpx_schema(), path.join(folder, 'one.gpx')], { stdio: 'pipe' });
    assert.strictEqual(helpers.ogrinfo(path.join(folder, 'one.gpx'), 'track_points').features, 1);

    // Two clicks at once make one download: the button waits while its
    // file is written, and is ready again after.
    await convert(page, one);
    let downloads = 0;
    page.on('download', () => ++downloads);
    await page.evaluate(() => {
        const button = document.getElementById('gpx');
        button.click();
        button.click();
    });
    await page.waitForFunction(() => /bytes\.$/.test(document.getElementById('gpx-note').textContent));
    await page.waitForTimeout(500);
    assert.strictEqual(downloads, 1);
    assert.ok(await page.isEnabled('#gpx'));
    await page.close();
});

// The track's worker takes each part's rows' numbers as the converter
// gives them, three whole numbers a row (its latitude and longitude in
// millionths of a degree, and its kind), and three for each fix among
// them. Numbers that are not those of the part's rows end the reading with
// a message that names the part: never a wait for ever, nor a position
// made of them.
// Positions at the edges of the Earth's ranges are plotted, and one past
// them is left out. Here the rows' numbers handed to the track's worker are
// replaced.
test('numbers not those of the part\'s rows: the track is said to be unreadable, and nothing is drawn', async () => {
    const page = await open_page(browser, page_url(), {
        init: () => {
            const post = Worker.prototype.postMessage;
            Worker.prototype.postMessage = function (message, transfer) {
                if (message && message.kind === 'part' && Array.isArray(window.numbers_instead)) {
                    const numbers = Int32Array.from(window.numbers_instead);
                    return post.call(this, { ...message, numbers }, [numbers.buffer]);
                }
                return post.call(this, message, transfer);
            };
        },
    });
    const file = scratch_file('two.txt', Buffer.from(record(-33.852057, 151.20576) + record(48.1173, 11.516667)));
    const row = (latitude, longitude, kind = 0) => [Math.round(latitude * 1e6), Math.round(longitude * 1e6), kind];
    const cases = [
        // The numbers, and what the page says.
        [row(-33.852057, 151.20576), 'The track could not be read: part 1 of the report came with 3 numbers for its 2 rows.'],
        // The converter's number for a value beyond any position's (each
        // case's status differs from the one before it).
        [[-(2 ** 31), 0, 0, ...row(48.1173, 11.516667)], 'two.txt converted: 2 records, of which 1 left out of the track.'],
        [[...row(-33.852057, 151.20576), ...row(48.1173, 11.516667), 0], 'The track could not be read: part 1 of the report came with 7 numbers for its 2 rows.'],
        // A fix among the rows, whose time, altitude and speed are not there.
        [[...row(-33.852057, 151.20576, 1), ...row(48.1173, 11.516667)], 'The track could not be read: part 1 of the report came with 0 numbers for its 1 fix.'],
        [[...row(90.000001, 0), ...row(48.1173, 11.516667)], 'two.txt converted: 2 records, of which 1 left out of the track.'],
        [[...row(-0.000001, -180), ...row(90, 0)], 'two.txt converted: 2 records.'],
    ];
    for (const [numbers, expected] of cases) {
        await page.evaluate((numbers) => { window.numbers_instead = numbers; }, numbers);
        await page.setInputFiles('#file-input', file);
        await page.waitForFunction(() => /could not|converted/.test(document.getElementById('status').textContent),
                                   null, { timeout: 10000 });
        assert.strictEqual(await page.textContent('#status'), expected, JSON.stringify(numbers));
        assert.strictEqual(await page.isHidden('#results'), !/converted/.test(expected), JSON.stringify(numbers));
        assert.ok(await page.isHidden('#progress-area'), JSON.stringify(numbers));
    }
    assert.deepStrictEqual(await summary_of(page).then((facts) => [facts['First'], facts['Last']]),
                           ['0.000001° S, 180.000000° W', '90.000000° N, 0.000000° E']);
    assert.deepStrictEqual(page.page_errors, []);
    await page.close();
});

// A square of 0.02 degrees of latitude by 0.04 of longitude at 60 degrees
// north, where the cosine is 1/2: as long as it is wide on the ground, and
// drawn so. The scale bar's pixels a metre match the ellipsoid's parallel
// at 60 degrees, from its own formula.
test('a square track is square on screen within a pixel, and the scale bar is true', async () => {
    const corners = [[59.99, 10.98], [59.99, 11.02], [60.01, 11.02], [60.01, 10.98]];
    const file = scratch_file('square.txt', Buffer.from(corners.map(([lat, lon]) => record(lat, lon)).join('')));
    assert.deepStrictEqual(report_rows(run_native(file).stdout), corners);
    const page = await open_page(browser, page_url());
    await convert(page, file);
    const box = await page.$eval('#plot path.track', (track) => {
        const b = track.getBBox(); // in the path's own units, which it scales to pixels
        const scale = track.transform.baseVal.consolidate().matrix.a;
        return { width: b.width * scale, height: b.height * scale };
    });
    assert.ok(box.height > 200, 'drawn large: ' + box.height);
    assert.ok(Math.abs(box.width - box.height) <= 1, JSON.stringify(box));

    const bar = await page.$eval('#plot .scale-bar', (g) => ({ metres: Number(g.dataset.metres), pixels: Number(g.dataset.pixels),
                                                            label: g.textContent }));
    assert.match(String(bar.metres), /^[125]0*$/);
    assert.strictEqual(bar.label, bar.metres >= 1000 ? bar.metres / 1000 + ' km' : bar.metres + ' m');
    const a = 6378137, f = 1 / 298.257223563, e2 = f * (2 - f);
    const phi = 60 * Math.PI / 180;
    const metres_a_degree_east = a * Math.cos(phi) / Math.sqrt(1 - e2 * Math.sin(phi) ** 2) * Math.PI / 180;
    const pixels_a_degree_east = box.width / 0.04;
    const expected = pixels_a_degree_east / metres_a_degree_east;
    assert.ok(Math.abs(bar.pixels / bar.metres / expected - 1) < 1e-3, bar.pixels / bar.metres + ' against ' + expected);
    const frame = await page.$eval('#plot .frame', (frame) => frame.getBBox().width);
    assert.ok(bar.pixels <= frame / 4 && bar.pixels > frame / 10, bar.pixels + ' of ' + frame);

    // Up to the equator and the prime meridian from the south-west, in
    // steps (of 0.1 and 0.2 degrees) whose sums from -0.4 miss zero: the
    // ticks at zero are plain, and the others take the letter of their side.
    await convert(page, scratch_file('across.txt', Buffer.from([[-0.42, -0.42], [0.03, 0.03]]
        .map(([lat, lon]) => record(lat, lon)).join(''))));
    const tick_texts = await page.$$eval('#plot text.tick', (texts) => texts.filter((t) => !t.closest('.scale-bar')).map((t) => ({
        text: t.textContent, along: t.getAttribute('text-anchor') === 'middle' ? 'x' : 'y' })));
    for (const along of ['x', 'y']) {
        const texts = tick_texts.filter((t) => t.along === along).map((t) => t.text);
        assert.ok(texts.some((text) => /^0(\.0+)?°$/.test(text)), texts.join(' '));
        for (const text of texts) {
            const value = parseFloat(text);
            if (value !== 0)
                assert.match(text, along === 'x' ? /°[EW]$/ : /°[NS]$/);
        }
        assert.ok(texts.some((text) => text.endsWith(along === 'x' ? 'W' : 'S')), texts.join(' '));
    }
    await page.close();
});

// Wellington to Salamanca, GeographicLib's own example of an inverse
// problem: 19,959,679.267 m. And a wandering track against the sum of
// PROJ's geod over the rows of its report, which its junk lines have none of.
test('the track\'s length: GeographicLib\'s published geodesic, and a track measured by PROJ\'s geod', async () => {
    const page = await open_page(browser, page_url());
    const pair = scratch_file('far.txt', Buffer.from(record(-41.32, 174.81) + record(40.96, -5.5)));
    await convert(page, pair);
    await page.waitForSelector('#track-length[data-metres]');
    const metres = Number(await page.getAttribute('#track-length', 'data-metres'));
    assert.ok(Math.abs(metres - 19959679.267) < 0.001, String(metres));
    assert.strictEqual(await page.textContent('#track-length'), '19,959,679 m (19959.7 km)');

    const { bytes, records } = wandering_track(5000, 48.117, 11.516);
    const file = scratch_file('walk.txt', bytes);
    const rows = report_rows(run_native(file).stdout);
    assert.strictEqual(rows.length, records);
    const expected = helpers.geod_steps(rows).reduce((sum, step) => sum + step, 0);
    await convert(page, file);
    await page.waitForSelector('#track-length[data-metres]');
    const length = Number(await page.getAttribute('#track-length', 'data-metres'));
    assert.ok(Math.abs(length - expected) < 0.001 * (rows.length - 1), length + ' against ' + expected);
    assert.ok(expected > 100, String(expected));
    await page.close();
});

// Where the plot's start circle is on screen, and its pixels a metre.
const plot_state = (page) => page.evaluate(() => {
    const circle = document.querySelector('#plot circle.start');
    const bar = document.querySelector('#plot .scale-bar');
    return { x: Number(circle.getAttribute('cx')), y: Number(circle.getAttribute('cy')),
             scale: Number(bar.dataset.pixels) / Number(bar.dataset.metres),
             points: Number(document.querySelector('#plot path.track').dataset.points),
             ticks: [...document.querySelectorAll('#plot text.tick')].map((t) => t.textContent).join(' ') };
});
const near = (a, b, what) => assert.ok(Math.abs(a - b) < 0.05 + 1e-9 * Math.abs(b), what + ': ' + a + ' against ' + b);

// The track's worker gives the keeper its parts' positions, 8 bytes a
// row, once the results are shown, holding at most 96 MiB of them: a
// long track's go as they come once that many are held. Here the worker is
// started as the page starts it (workers.js), and given parts of
// 400,000 rows (3.2 MB of positions each, 31 of them in 96 MiB); the
// keeper's answers come from the test, a Blob for each.
test('the track\'s positions go to the keeper once the results are shown, at most 96 MiB of them held', async () => {
    const page = await open_page(browser, page_url());
    const rows = 400000;
    for (const parts of [10, 40]) {
        const seen = await page.evaluate(async ([parts, rows]) => {
            const worker = start_track();
            const waiting = {};
            const next = (kind) => new Promise((resolve) => { waiting[kind] = resolve; });
            let given_to_keeper = 0;
            worker.onmessage = (event) => {
                const message = event.data;
                if (message.kind === 'keeper') {
                    ++given_to_keeper;
                    worker.postMessage({ kind: 'keeper', message: { id: message.message.id, blob: new Blob([]), error: null }, moved: [] });
                } else if (waiting[message.kind]) {
                    waiting[message.kind](message);
                }
            };
            let numbers = new Int32Array(3 * rows);
            for (let i = 0; i < rows; ++i) {
                numbers[3 * i] = -33850000 + i;
                numbers[3 * i + 1] = 151200000;
            }
            // A part's numbers come back once it is read, after what it
            // gave the keeper.
            let most_held = 0;
            for (let index = 0; index < parts; ++index) {
                const spent = next('spent');
                worker.postMessage({ kind: 'part', part: { index, rows }, numbers, fix_numbers: new Float64Array(0) }, [numbers.buffer]);
                numbers = new Int32Array((await spent).buffer);
                most_held = Math.max(most_held, index + 1 - given_to_keeper);
            }
            const summary = next('track');
            worker.postMessage({ kind: 'end' });
            const track = await summary;
            // The page shows the results, then tells the worker so; until
            // then, nothing more goes to the keeper.
            await new Promise((resolve) => setTimeout(resolve, 200));
            const given_before_end = given_to_keeper;
            const kept = next('positions');
            worker.postMessage({ kind: 'shown' });
            const positions = (await kept).positions;
            worker.terminate();
            return { given_before_end, most_held, given: given_to_keeper, plotted: track.plotted,
                     kept: positions.filter((entry) => entry.blob !== null).length };
        }, [parts, rows]);
        assert.deepStrictEqual({ plotted: seen.plotted, given: seen.given, kept: seen.kept },
                               { plotted: parts * rows, given: parts, kept: parts }, parts + ' parts');
        if (parts === 10) {
            assert.strictEqual(seen.given_before_end, 0, 'a short track\'s positions wait for the results shown');
        } else {
            assert.ok(seen.most_held <= 31, 'parts held at once: ' + seen.most_held);
            assert.ok(seen.given_before_end >= parts - 31, 'given before the end: ' + seen.given_before_end);
        }
    }
    await page.close();
});

test('zoom by wheel about the pointer and by keys, pan, fit; a zoomed view of a long track at full detail', async () => {
    const generator = path.join(root, 'build-bench', 'bench', 'generate_track');
    const bytes = fs.existsSync(generator) ? execFileSync(generator, ['300000'], { maxBuffer: 1 << 30 })
        : wandering_track(300000, 48.117, 11.516).bytes;
    const file = scratch_file('long.txt', bytes);
    const rows = report_rows(run_native(file).stdout);
    const page = await open_page(browser, page_url());
    await convert(page, file);
    const fitted = await plot_state(page);
    assert.ok(fitted.points <= 100000 && fitted.points >= 50000, 'points: ' + fitted.points);
    assert.match(await page.textContent('#plot-caption'), /drawn through one position in [24]\./);

    // The wheel: the point under the pointer stays, the others move away
    // from it by the scale's ratio.
    const frame = await page.$eval('#plot .frame', (f) => {
        const b = f.getBoundingClientRect();
        return { x: b.x, y: b.y, width: b.width, height: b.height };
    });
    const plot_box = await page.$eval('#plot', (p) => p.getBoundingClientRect().toJSON());
    // Whole pixels: a mouse event's clientX and clientY are whole numbers.
    const pointer = { x: Math.round(frame.x + frame.width * 0.3), y: Math.round(frame.y + frame.height * 0.6) };
    await page.mouse.move(pointer.x, pointer.y);
    await page.mouse.wheel(0, -300);
    await page.waitForFunction((before) => Number(document.querySelector('#plot .scale-bar').dataset.pixels)
        / Number(document.querySelector('#plot .scale-bar').dataset.metres) > before * 1.01, fitted.scale);
    const wheeled = await plot_state(page);
    const ratio = wheeled.scale / fitted.scale;
    assert.ok(ratio > 1.5, 'zoomed by ' + ratio);
    const px = pointer.x - plot_box.x, py = pointer.y - plot_box.y;
    near(wheeled.x - px, (fitted.x - px) * ratio, 'x about the pointer');
    near(wheeled.y - py, (fitted.y - py) * ratio, 'y about the pointer');
    assert.notStrictEqual(wheeled.ticks, fitted.ticks);

    // Keys: 0 fits, + zooms by 1.5 about the middle, an arrow pans, - zooms out.
    await page.focus('#plot');
    await page.keyboard.press('0');
    await page.waitForFunction((x) => Number(document.querySelector('#plot circle.start').getAttribute('cx')) === x, fitted.x);
    near((await plot_state(page)).scale, fitted.scale, 'fitted again');
    await page.keyboard.press('+');
    await page.waitForFunction((s) => Number(document.querySelector('#plot .scale-bar').dataset.pixels)
        / Number(document.querySelector('#plot .scale-bar').dataset.metres) > s * 1.2, fitted.scale);
    const plus = await plot_state(page);
    near(plus.scale / fitted.scale, 1.5, 'one +');
    await page.keyboard.press('ArrowLeft');
    await page.waitForFunction((x) => Number(document.querySelector('#plot circle.start').getAttribute('cx')) !== x, plus.x);
    const panned = await plot_state(page);
    assert.ok(panned.x > plus.x + 10, 'panned right by ' + (panned.x - plus.x));
    near(panned.y, plus.y, 'no move up or down');
    await page.keyboard.press('-');
    await page.waitForFunction((s) => Number(document.querySelector('#plot .scale-bar').dataset.pixels)
        / Number(document.querySelector('#plot .scale-bar').dataset.metres) < s * 0.8, plus.scale);
    near((await plot_state(page)).scale, fitted.scale, 'back out');

    // Zoomed in far, the rows in view are all drawn: as many as the report
    // has within the view's bounds, and a few just outside it.
    await page.click('#fit');
    await page.focus('#plot');
    for (let i = 0; i < 6; ++i)
        await page.keyboard.press('+');
    await page.waitForFunction(() => /in this view/.test(document.getElementById('plot-caption').textContent)
        || !/one position in/.test(document.getElementById('plot-caption').textContent), null, { timeout: 20000 });
    await page.waitForTimeout(300);
    const view = await page.$eval('#plot', (p) => p.dataset.view.split(' ').map(Number));
    const [south, north, west, east] = view;
    const in_view = rows.filter(([lat, lon]) => lat >= south && lat <= north && lon >= west && lon <= east).length;
    const zoomed = await plot_state(page);
    assert.ok(in_view > 1000, 'rows in view: ' + in_view);
    assert.ok(zoomed.points >= in_view && zoomed.points <= in_view * 1.2 + 20, zoomed.points + ' drawn, ' + in_view + ' in view');
    assert.doesNotMatch(await page.textContent('#plot-caption'), /one position in/);
    await page.close();
});

// Two clusters 0.1 degrees of longitude apart, long enough to be drawn
// through a sample when whole: zoomed onto the middle of the line between
// them, where no position lies, the line is still drawn across the view.
test('a zoomed view between two clusters draws the line that crosses it', async () => {
    const lines = [];
    let state = 11;
    for (const longitude of [11.0, 11.1]) {
        for (let i = 0; i < 60000; ++i) {
            state = (state * 1103515245 + 12345) >>> 0;
            lines.push(record(48 + ((state >>> 8) % 1000 - 500) * 1e-6, longitude + ((state >>> 16) % 1000 - 500) * 1e-6));
        }
    }
    const page = await open_page(browser, page_url());
    await convert(page, scratch_file('two clusters.txt', Buffer.from(lines.join(''))));
    assert.match(await page.textContent('#plot-caption'), /drawn through one position in 2\./);
    // The sample of the whole track, every other position of 120,000, ends
    // at the last one, where the square is.
    const ends = await page.evaluate(() => {
        const track = document.querySelector('#plot path.track');
        const scale = track.transform.baseVal.consolidate().matrix.a;
        const end = document.querySelector('#plot rect.end');
        return { path: track.getAttribute('d').match(/L(-?[\d.]+) (-?[\d.]+)$/).slice(1).map((n) => Number(n) * scale),
                 square: [Number(end.getAttribute('x')) + 5, Number(end.getAttribute('y')) + 5] };
    });
    // To the path's tenth of a pixel.
    assert.ok(Math.abs(ends.path[0] - ends.square[0]) <= 0.051 && Math.abs(ends.path[1] - ends.square[1]) <= 0.051,
              JSON.stringify(ends));
    await zoom_in_to_detail(page);
    const [south, north, west, east] = await page.$eval('#plot', (p) => p.dataset.view.split(' ').map(Number));
    assert.ok(west > 11.0005 && east < 11.0995 && south < 48 && north > 48, [south, north, west, east].join(' '));
    const drawn = await page.$eval('#plot path.track', (track) => ({
        points: Number(track.dataset.points), d: track.getAttribute('d'), scale: track.transform.baseVal.consolidate().matrix.a }));
    const frame = await page.$eval('#plot .frame', (f) => ({ left: Number(f.getAttribute('x')),
                                                              right: Number(f.getAttribute('x')) + Number(f.getAttribute('width')) }));
    // The last position of the first cluster and the first of the second,
    // on either side of the frame.
    assert.strictEqual(drawn.points, 2, drawn.d);
    const xs = [...drawn.d.matchAll(/[ML](-?[\d.]+) /g)].map((m) => Number(m[1]) * drawn.scale);
    assert.ok(xs[0] < frame.left && xs[1] > frame.right, drawn.d + ' across ' + JSON.stringify(frame));
    await page.close();
});

test('the world inset puts its marker where the track is, on land or, for a latitude turned south, at sea', async () => {
    const page = await open_page(browser, page_url());
    const inset_state = () => page.evaluate(() => {
        const marker = document.querySelector('#inset .marker');
        const land = document.querySelector('#inset .land');
        const x = Number(marker.getAttribute('cx')), y = Number(marker.getAttribute('cy'));
        return { x, y, on_land: land.isPointInFill(new DOMPoint(x, y)) };
    });
    // Near Alice Springs, and the same track with its latitude's sign lost:
    // the marker falls in the Pacific, north of Australia's latitudes.
    const inland = [[-23.70, 133.87], [-23.71, 133.89], [-23.72, 133.88]];
    await convert(page, scratch_file('alice.txt', Buffer.from(inland.map(([a, b]) => record(a, b)).join(''))));
    const centre = [(-23.70 + -23.72) / 2, (133.87 + 133.89) / 2];
    let inset = await inset_state();
    near(inset.x, centre[1] + 180, 'x');
    near(inset.y, 90 - centre[0], 'y');
    assert.ok(inset.on_land, 'in Australia');
    await convert(page, scratch_file('flipped.txt', Buffer.from(inland.map(([a, b]) => record(-a, b)).join(''))));
    inset = await inset_state();
    near(inset.y, 90 + centre[0], 'y');
    assert.ok(!inset.on_land, 'at sea');
    // A place of each hemisphere, to show the land is where it should be.
    const land_at = (latitude, longitude) => page.$eval('#inset .land', (land, [x, y]) => land.isPointInFill(new DOMPoint(x, y)),
                                                        [longitude + 180, 90 - latitude]);
    assert.deepStrictEqual([await land_at(48.1, 11.5), await land_at(-15, -55), await land_at(0, -150), await land_at(40, -40)],
                           [true, true, false, false]);
    await page.close();
});

test('readable: above the fold at 1280x800, plot texts of 11 px or more on a phone', async () => {
    const sample = path.join(root, 'examples', 'input.txt');
    const desktop = await open_page(browser, page_url());
    await desktop.click('#sample');
    await desktop.waitForSelector('#results:not([hidden])');
    for (const id of ['plot', 'summary']) {
        const box = await desktop.$eval('#' + id, (e) => e.getBoundingClientRect().toJSON());
        assert.ok(box.bottom <= 800 && box.height > 100, id + ' ends at ' + box.bottom);
    }
    const explanation = await desktop.$eval('header p', (p) => p.getBoundingClientRect().height);
    assert.ok(explanation <= 4 * 24, 'the explanation is ' + explanation + ' px tall');
    await desktop.close();

    const phone = await open_page(browser, page_url(), { viewport: { width: 390, height: 844 } });
    await convert(phone, sample);
    // The font's size times the text's scale on screen (the latitude's name
    // is turned a quarter).
    const sizes = await phone.$$eval('#plot text', (texts) => texts.map((t) => {
        const matrix = t.getScreenCTM();
        return parseFloat(getComputedStyle(t).fontSize) * Math.hypot(matrix.a, matrix.b);
    }));
    assert.ok(sizes.length >= 5, sizes.length + ' texts: ticks, axis names and the scale bar');
    assert.ok(sizes.every((size) => size >= 11), sizes.join(' '));
    const width = await phone.$eval('#plot', (p) => p.getBoundingClientRect().right);
    assert.ok(width <= 390, 'the plot fits the phone: ' + width);
    // And no text runs past the plot's edges.
    const outside = await phone.$$eval('#plot text', (texts) => {
        const plot = document.getElementById('plot').getBoundingClientRect();
        return texts.filter((t) => {
            const box = t.getBoundingClientRect();
            return box.left < plot.left - 0.5 || box.right > plot.right + 0.5;
        }).map((t) => t.textContent);
    });
    assert.deepStrictEqual(outside, []);
    await phone.close();
});
