// The plot's geometry and labels: a track across the antimeridian is drawn
// whole, its box said to cross it and the world inset's marker put where it
// is, and a zoomed view of a long one reads the rows in view; no latitude
// axis runs past a pole; each axis has three labelled ticks or more, with
// labels that differ, sit on their ticks and do not overlap, at every zoom
// on a desktop and on a phone; and on a phone nothing runs past the
// screen's edge.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const helpers = require('./browser.js');
const { launch, open_page, page_url, convert, record, report_rows, run_native, scratch_file, sentence, sentence_position, root, summary_of, zoom_in_to_detail } = helpers;

let browser;
test.before(async () => {
    browser = await launch();
});
test.after(async () => {
    await browser.close();
});

// The view's [south, north, west, east], in the plot's unwrapped longitudes.
const view_of = (page) => page.$eval('#plot', (plot) => plot.dataset.view.split(' ').map(Number));

// A label's value: "179.995°W" is -179.995, "180.000°" 180.
function label_value(text) {
    const match = /^(\d+(?:\.\d+)?)°([NSEW]?)$/.exec(text);
    assert.ok(match, 'a label of degrees: ' + text);
    return Number(match[1]) * (match[2] === 'S' || match[2] === 'W' ? -1 : 1);
}

// The plot's tick labels of each axis, with where they are drawn (the
// plot's own pixels) and their boxes on screen.
const tick_labels = (page) => page.$$eval('#plot text.tick', (texts) => texts.filter((t) => !t.closest('.scale-bar'))
    .map((t) => {
        const box = t.getBoundingClientRect();
        return { text: t.textContent, axis: t.classList.contains('latitude') ? 'latitude' : 'longitude',
                 turned: t.hasAttribute('transform'), x: Number(t.getAttribute('x')), y: Number(t.getAttribute('y')),
                 height: t.getBBox().height, left: box.left, right: box.right, top: box.top, bottom: box.bottom };
    }));

// A GGA sentence of a fix at the time (hhmmss) and position.
const fix = (time, latitude, longitude) => sentence('GPGGA,' + time + ',' + sentence_position(latitude, longitude)
    + ',1,08,0.9,3.0,M,46.9,M,,');
const clock = (second) => [Math.floor(second / 3600) + 10, Math.floor(second / 60) % 60, second % 60]
    .map((part) => String(part).padStart(2, '0')).join('');

test('a track across the antimeridian: drawn whole, its box across 180°, the inset\'s marker at 180°', async () => {
    // A boat near Fiji, eastward from 179.995° E to 179.995° W, a fix a
    // second.
    const lines = [];
    for (let i = 0; i <= 20; ++i) {
        const east = 179.995 + i * 0.0005;
        lines.push(fix(clock(i), -17 - i * 1e-5, east > 180 ? east - 360 : east));
    }
    const file = scratch_file('fiji.nmea', Buffer.from(lines.join('\r\n') + '\r\n'));
    const rows = report_rows(run_native(file).stdout);
    assert.deepStrictEqual([rows[0], rows.at(-1)], [[-17, 179.995], [-17.0002, -179.995]]);
    const page = await open_page(browser, page_url());
    await convert(page, file);
    const facts = await summary_of(page);
    assert.strictEqual(facts['Longitudes'], '179.995000° E to 179.995000° W, across 180°');
    assert.strictEqual(facts['Latitudes'], '17.000200° S to 17.000000° S');
    assert.strictEqual(facts['First'], '17.000000° S, 179.995000° E');
    assert.strictEqual(facts['Last'], '17.000200° S, 179.995000° W');

    // The view is the track's 0.01 degrees around 180, not the world.
    const [south, north, west, east] = await view_of(page);
    assert.ok(west > 179.98 && west < 179.995 && east > 180.005 && east < 180.02, [west, east].join(' '));
    assert.ok(south > -17.02 && north < -16.98, [south, north].join(' '));
    const labels = await tick_labels(page);
    for (const label of labels) {
        const value = label_value(label.text);
        if (label.axis === 'longitude')
            assert.ok(Math.abs(value) > 179.98, label.text);
        else
            assert.ok(value > -17.02 && value < -16.98, label.text);
    }
    assert.ok(labels.some((label) => label.text === '180.000°'), labels.map((label) => label.text).join(' '));
    // One line across the frame, from the circle to the square, as the
    // fit draws it: 94% of the frame's width.
    const drawn = await page.evaluate(() => {
        const path = document.querySelector('#plot path.track');
        const track = path.getBBox(); // in the path's own units, which it scales to pixels
        const start = document.querySelector('#plot circle.start');
        return { width: track.width * path.transform.baseVal.consolidate().matrix.a, frame: document.querySelector('#plot .frame').getBBox().width,
                 start: Number(start.getAttribute('cx')), end: Number(document.querySelector('#plot rect.end').getAttribute('x')) + 5,
                 bar: Number(document.querySelector('#plot .scale-bar').dataset.metres) };
    });
    assert.ok(Math.abs(drawn.width / drawn.frame - 0.94) < 0.01, JSON.stringify(drawn));
    assert.ok(drawn.end - drawn.start > 0.9 * drawn.frame, JSON.stringify(drawn));
    assert.ok(drawn.bar <= 500, 'the scale bar: ' + drawn.bar + ' m');

    // The inset's marker sits on the antimeridian, at both edges of the map.
    const markers = await page.$$eval('#inset .marker', (circles) => circles.map((c) => [Number(c.getAttribute('cx')),
                                                                                          Number(c.getAttribute('cy'))]));
    assert.deepStrictEqual(markers.map(([x]) => Math.round(x)).sort((a, b) => a - b), [0, 360]);
    for (const [, y] of markers)
        assert.ok(Math.abs(y - (90 + 17.0001)) < 0.01, String(y));
    assert.match(await page.getAttribute('#inset', 'aria-label'), /around 17\.0° S, 180\.0° [EW]$/);
    assert.deepStrictEqual(page.page_errors, []);
    await page.close();
});

// 120,000 records going back and forth across 180° as they go north, so
// that the track is drawn through a sample of it and many of its blocks
// hold positions on both sides: zoomed in on 180°, every row in view is
// drawn, as the report's rows, unwrapped, say.
test('a long track across the antimeridian: a zoomed view draws every row in it', async () => {
    const count = 120000;
    const lines = [];
    for (let i = 0; i < count; ++i) {
        const swing = (i % 20000) / 10000; // 0..2, back and forth
        const east = 179.99 + 0.02 * (swing < 1 ? swing : 2 - swing);
        lines.push(record(-17.01 + 0.02 * i / count, east > 180 ? east - 360 : east));
    }
    const file = scratch_file('back and forth.txt', Buffer.from(lines.join('')));
    const rows = report_rows(run_native(file).stdout).map(([latitude, longitude]) => [latitude, longitude < 0 ? longitude + 360 : longitude]);
    assert.strictEqual(rows.length, count);
    const page = await open_page(browser, page_url());
    await convert(page, file);
    assert.match(await page.textContent('#plot-caption'), /drawn through one position in 2\./);
    const fitted = await view_of(page);
    assert.ok(fitted[2] > 179.98 && fitted[3] < 180.02, fitted.join(' '));
    await zoom_in_to_detail(page);
    const [south, north, west, east] = await view_of(page);
    assert.ok(west < 180 && east > 180, [west, east].join(' '));
    const in_view = rows.filter(([lat, lon]) => lat >= south && lat <= north && lon >= west && lon <= east).length;
    const points = Number(await page.getAttribute('#plot path.track', 'data-points'));
    assert.ok(in_view > 500, 'rows in view: ' + in_view);
    assert.ok(points >= in_view && points <= in_view * 1.2 + 20, points + ' drawn, ' + in_view + ' in view');
    assert.deepStrictEqual(page.page_errors, []);
    await page.close();
});

// A track up to the North Pole, in sentences (a record's latitude is taken
// as south): the view stops at 90°, fitted and zoomed out; zoomed out as
// far as it goes, it spans no more than the world's longitudes, so that no
// longitude's label comes twice.
test('a track by the North Pole: no latitude axis runs past 90°, no longitude labelled twice', async () => {
    const lines = Array.from({ length: 40 }, (_, i) => fix(clock(i), 89.9 + i * 0.0025, 10 + i * 2));
    const file = scratch_file('pole.nmea', Buffer.from(lines.join('\n') + '\n'));
    assert.deepStrictEqual(report_rows(run_native(file).stdout).at(-1), [89.9975, 88]);
    const page = await open_page(browser, page_url());
    await convert(page, file);
    await page.focus('#plot');
    for (const zoomed_out of [0, 1, 8]) {
        if (zoomed_out > 0) {
            const before = await view_of(page);
            for (let i = 0; i < zoomed_out; ++i)
                await page.keyboard.press('-');
            await page.waitForFunction((south) => Number(document.getElementById('plot').dataset.view.split(' ')[0]) < south,
                                       before[0]);
            // Each key's redraw comes in its own frame.
            await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        }
        const [south, north, west, east] = await view_of(page);
        assert.ok(north <= 90 + 1e-9 && south < 89.9, 'zoomed out ' + zoomed_out + ': ' + [south, north].join(' '));
        assert.ok(east - west < 360, 'zoomed out ' + zoomed_out + ': ' + [west, east].join(' '));
        const labels = await tick_labels(page);
        const latitudes = labels.filter((label) => label.axis === 'latitude').map((label) => label.text);
        assert.ok(latitudes.length >= 3, latitudes.join(' '));
        for (const text of latitudes)
            assert.ok(label_value(text) <= 90 && text.endsWith('N'), text);
        const longitudes = labels.filter((label) => label.axis === 'longitude').map((label) => label.text);
        assert.strictEqual(new Set(longitudes).size, longitudes.length, longitudes.join(' '));
    }
    await page.close();
});

// A track at a pole itself, where a degree of longitude is no distance:
// the view still spans a few degrees of longitude, with its ticks, and
// stops at the pole. (Its plot once asked for endless longitude ticks, and
// the page stopped there, the results half shown.)
test('a record at the South Pole: the plot is drawn, three ticks an axis or more', async () => {
    const file = scratch_file('pole.txt', Buffer.from('9000.0000,00000.0000\n'));
    const page = await open_page(browser, page_url());
    await convert(page, file);
    const [south, north, west, east] = await view_of(page);
    assert.ok(south === -90 && north > -90 && west < 0 && east > 0 && east - west < 360, [south, north, west, east].join(' '));
    const labels = await tick_labels(page);
    for (const axis of ['latitude', 'longitude'])
        assert.ok(labels.filter((label) => label.axis === axis).length >= 3, axis + ': ' + labels.map((label) => label.text).join(' '));
    const bar = await page.$eval('#plot .scale-bar', (group) => [group.dataset.metres, Number(group.dataset.pixels)]);
    assert.ok(/^[125]0*$/.test(bar[0]) && bar[1] > 0 && bar[1] < 1000, bar.join(' '));
    assert.ok(await page.isHidden('#progress-area'));
    assert.deepStrictEqual(page.page_errors, []);
    await page.close();
});

// The sample track zoomed in step by step from the whole track to a scale
// bar of half a metre: at every step each axis has three labels or more,
// each at its own tick (its value where the view puts it), all different,
// none over another, none past the plot's edges.
test('labels at every zoom, on a desktop and a phone: three or more an axis, on their ticks, apart', async () => {
    const sample = path.join(root, 'examples', 'input.txt');
    for (const viewport of [{ width: 1280, height: 900 }, { width: 390, height: 844 }]) {
        const page = await open_page(browser, page_url(), { viewport });
        await convert(page, sample);
        await page.focus('#plot');
        const where = 'at ' + viewport.width + ' px';
        let metres = Infinity;
        for (let zoom = 0; metres > 0.5; ++zoom) {
            assert.ok(zoom < 40, where + ': no half-metre scale bar');
            if (zoom > 0) {
                const before = await page.getAttribute('#plot .scale-bar', 'data-pixels');
                await page.keyboard.press('+');
                await page.waitForFunction((pixels) => document.querySelector('#plot .scale-bar').dataset.pixels !== pixels, before);
            }
            metres = Number(await page.getAttribute('#plot .scale-bar', 'data-metres'));
            const [south, north, west, east] = await view_of(page);
            const frame = await page.$eval('#plot .frame', (f) => ({ x: Number(f.getAttribute('x')), y: Number(f.getAttribute('y')),
                                                                      width: Number(f.getAttribute('width')),
                                                                      height: Number(f.getAttribute('height')) }));
            const plot = await page.$eval('#plot', (p) => p.getBoundingClientRect().toJSON());
            const labels = await tick_labels(page);
            const at = where + ', ' + metres + ' m: ';
            for (const axis of ['latitude', 'longitude']) {
                const of_axis = labels.filter((label) => label.axis === axis);
                const texts = of_axis.map((label) => label.text);
                assert.ok(of_axis.length >= 3, at + axis + ': ' + texts.join(' '));
                assert.strictEqual(new Set(texts).size, texts.length, at + texts.join(' '));
                for (const label of of_axis) {
                    const value = label_value(label.text);
                    // Where the view puts the label's value, to half a pixel
                    // (the label is its tick's value rounded to the step's
                    // decimals, which hold it whole).
                    const expected = axis === 'longitude' ? frame.x + (value - west) / (east - west) * frame.width
                        : frame.y + (north - value) / (north - south) * frame.height + 4;
                    assert.ok(Math.abs((axis === 'longitude' ? label.x : label.y) - expected) < 0.6,
                              at + label.text + ' drawn at ' + label.x + ', ' + label.y + ', its value at ' + expected);
                    assert.ok(label.left >= plot.left - 0.5 && label.right <= plot.right + 0.5, at + label.text + ' runs past the plot');
                }
                // In order along the axis, one clear of the next: side by
                // side, or turned, a line's height apart across their slant.
                const along = [...of_axis].sort((a, b) => axis === 'longitude' ? a.x - b.x : a.y - b.y);
                for (let i = 1; i < along.length; ++i) {
                    const [a, b] = [along[i - 1], along[i]];
                    const clear = axis === 'latitude' ? b.top >= a.bottom
                        : b.turned ? (b.x - a.x) * Math.SQRT1_2 >= b.height * 0.9 : b.left >= a.right;
                    assert.ok(clear, at + a.text + ' and ' + b.text + ' overlap');
                }
            }
        }
        await page.close();
    }
});

// Long names and warnings on a phone: they wrap, and the page is no wider
// than the screen, nor are the warnings wider than their box.
test('on a phone nothing runs past the right edge: long names and warnings wrap', async () => {
    const name = 'receiver-log-of-the-morning-drive-along-the-coast-road-to-the-harbour.nmea';
    const lines = [fix('120000', 48.1173, 11.516667), 'no fix here', fix('120001', 48.1174, 11.5168), '4807.0380,X'];
    const file = scratch_file(name, Buffer.from(lines.join('\n') + '\n'));
    assert.strictEqual(run_native(file).stderr.trim().split('\n').length, 2);
    const page = await open_page(browser, page_url(), { viewport: { width: 390, height: 844 } });
    await convert(page, file);
    const widths = await page.evaluate(() => {
        const warnings = document.getElementById('warnings');
        return { page: document.documentElement.scrollWidth, screen: window.innerWidth,
                 warnings: warnings.scrollWidth, box: warnings.clientWidth, lines: warnings.textContent.split('\n').length,
                 tall: warnings.getBoundingClientRect().height };
    });
    assert.ok(widths.page <= widths.screen, JSON.stringify(widths));
    assert.ok(widths.warnings <= widths.box, JSON.stringify(widths));
    // Two warnings, each longer than the box is wide: more than two rows.
    assert.strictEqual(widths.lines, 2);
    assert.ok(widths.tall > 3 * 18, JSON.stringify(widths));
    await page.close();
});
