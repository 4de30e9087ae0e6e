// A large file converted in two halves at once, where the browser lets the
// module wait (JSPI): the results and the report must be the whole file's.
// Each file is converted three times on the same page: in halves, and with
// the second half's conversion made to fail, once after it has said where
// it cuts and once before, so that the first goes on alone to the file's
// end; they must show the same, byte for byte, and the report be the
// native program's. Where the first half's converter does not rest at the
// cut, or the second half has what is not read apart, the halves are not
// joined, and the results are the same still.
//
// The views zoomed in are drawn from the track's blocks, which follow the
// report's parts, and after the cut the parts begin elsewhere: a view may
// be drawn through one position in 8 where one conversion draws one in 7
// (and the length, summed part by part, differ in its last digits). So the
// view compared here is one whose every position is drawn.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const helpers = require('./browser.js');
const { launch, open_page, page_url, download_report, record, run_native, scratch_file, zoom_in_to_detail } = helpers;

let browser;
test.before(async () => {
    browser = await launch();
});
test.after(async () => {
    await browser.close();
});

// Over 16 MiB of records, the size from which the page converts in halves:
// count lines, with a line that is no record (and warns) every 601st (some
// 1,360 warnings, of which the page shows 1,000) and the lines given by
// extra at their places; the records in two clusters,
// 0.1 degrees of longitude apart, the second from the first line after the
// file's middle, where the page cuts it, so that the line between them is
// what joins the halves.
function large_track(count, extra = {}) {
    const line = (i) => (i in extra ? extra[i] : i % 601 === 300 ? 'no fix\n' : null);
    const record_length = record(-41.3, 174.8).length;
    const sizes = Array.from({ length: count }, (_, i) => (line(i) ?? '').length || record_length);
    const middle = Math.floor(sizes.reduce((sum, size) => sum + size, 0) / 2);
    let second = 0;
    for (let end = 0; end - 1 < middle; ++second)
        end += sizes[second];
    const lines = [];
    let state = 11;
    for (let i = 0; i < count; ++i) {
        state = (state * 1103515245 + 12345) >>> 0;
        const longitude = i < second ? 174.8 : 174.9;
        lines.push(line(i) ?? record(-41.3 + ((state >>> 8) % 1000 - 500) * 1e-6, longitude + ((state >>> 16) % 1000 - 500) * 1e-6));
    }
    const bytes = Buffer.from(lines.join(''));
    assert.ok(bytes.length >= 1 << 24);
    return bytes;
}

// What the page shows of a conversion, but the time it took, and whether
// it joined two halves; the report, and the plot zoomed in to its detail.
async function converted(page, file) {
    await page.evaluate(() => performance.clearMarks());
    await page.setInputFiles('#file-input', file);
    await page.waitForFunction(() => performance.getEntriesByName('length shown').length > 0
                               || /failed|could not/.test(document.getElementById('status').textContent), null, { timeout: 60000 });
    const shown = await page.evaluate(() => ({
        joined: performance.getEntriesByName('halves joined').length > 0,
        status: document.getElementById('status').textContent,
        summary: [...document.querySelectorAll('#summary dt')].filter((dt) => dt.textContent !== 'Time taken')
            .map((dt) => dt.textContent + ': ' + dt.nextElementSibling.textContent),
        warnings: ['first-warnings', 'warnings-note', 'warnings', 'rows', 'plot', 'inset', 'elevation-area', 'speed-area']
            .map((id) => document.getElementById(id).innerHTML),
    }));
    shown.report = (await download_report(page)).bytes;
    await zoom_in_to_detail(page);
    shown.zoomed = await page.$eval('#plot', (plot) => plot.innerHTML);
    shown.zoomed_points = await page.$eval('#plot path.track', (track) => Number(track.dataset.points));
    return shown;
}

// The file converted in halves where joined, and alone, compared; where
// crossing, zoomed in between the clusters, the line from one to the other.
async function check(page, file, joined, crossing = false) {
    const halved = await converted(page, file);
    const alone = [];
    for (const when of ['after the cut', 'before the cut']) {
        await page.evaluate((when) => { window.second_half_fails = when; }, when);
        alone.push(await converted(page, file));
    }
    await page.evaluate(() => { window.second_half_fails = null; });
    assert.strictEqual(halved.joined, joined, file);
    assert.ok(halved.report.equals(run_native(file).stdout), file + ': the report is not the program\'s');
    for (const one of alone) {
        assert.strictEqual(one.joined, false, file);
        if (crossing)
            assert.strictEqual(one.zoomed_points, 2, file);
        for (const key of ['status', 'summary', 'warnings', 'report', 'zoomed'])
            assert.deepStrictEqual(halved[key], one[key], file + ': ' + key + ' differs from the whole file\'s conversion');
    }
    assert.deepStrictEqual(page.page_errors, []);
}

// Where the test says so, the page's second conversion is given no module,
// and fails once it has read its first slice and said where it cuts; or no
// file, and fails before.
const second_half_fails = () => {
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (message, transfer) {
        if (window.second_half_fails && message && message.half === 'second') {
            const broken = window.second_half_fails === 'after the cut' ? { module: null } : { file: null };
            return post.call(this, { ...message, ...broken }, transfer);
        }
        return post.call(this, message, transfer);
    };
};

test('records in halves: the whole file\'s results, warnings on both sides of the cut numbered as the whole\'s',
     async () => {
    const page = await open_page(browser, page_url(), { init: second_half_fails });
    const count = 820000;
    // Lines of other warnings near the middle, and a record off the Earth
    // (95 degrees of latitude) in each half, which the track leaves out.
    const middle = count / 2;
    const bytes = large_track(count, { [middle - 1]: '4807.03,0113\n', [middle]: 'no record\n', [middle + 1]: '12,\n',
                                       1000: '9500.0000,01000.0000\n', [count - 1000]: '9500.0000,01000.0000\n' });
    await check(page, scratch_file('in halves.txt', bytes), true, true);
    await page.close();
});

test('not joined where the first half holds what the second needs, or the second has fixes', async () => {
    const page = await open_page(browser, page_url(), { init: second_half_fails });
    const count = 820000;
    const gga_body = 'GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,';
    // A checksum seen in the first half, after its first block (the first
    // half has said 'go' by then), is asked of every sentence after it.
    await check(page, scratch_file('checked.txt', large_track(count, { 100000: helpers.sentence(gga_body) + '\n',
                                                                       [count - 10]: '$' + gga_body + '\n' })), false);
    // A run of sentences open at the cut (no checksums, no dates): the
    // record after it ends the run, whose row comes first.
    const open_run = {};
    for (let i = count / 2 - 40; i < count / 2 + 40; ++i)
        open_run[i] = '$GPGGA,1235' + String(i % 60).padStart(2, '0') + ',4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\n';
    await check(page, scratch_file('open run.txt', large_track(count, open_run)), false);
    // Fixes only in the second half, untimed and with no checksum: the
    // first rests, but the second half's track is not read apart.
    const gll = '$GPGLL,4807.038,N,01131.000,E,,A\n';
    await check(page, scratch_file('late fixes.txt', large_track(count, { [count - 100]: gll })), false);
    await page.close();
});
