// Test helpers: the built page opened in a browser, a file converted
// through its file control and its downloads taken, the native program run
// on the same bytes, and the independent readers the downloads are checked
// with: GDAL's ogrinfo, xmllint with the GPX 1.1 schema, and PROJ's geod
// for lengths.
//
// The browser is Debian's Chromium, driven by playwright-core, or with
// WEB_BROWSER=firefox Debian's Firefox ESR, driven by puppeteer-core over
// WebDriver BiDi (firefox.js): either way a test gets the same browser and
// page calls, Playwright's. `npm test` runs the tests in each.
'use strict';
const { chromium } = require('playwright-core');
const firefox = require('./firefox.js');
const { scratch_folder } = require('./scratch.js');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const root = path.resolve(__dirname, '..', '..');
const page_folder = process.env.WEB_PAGE || path.join(root, 'build-wasm', 'web');
const native_program = process.env.PARSE_GPS_LONGLAT || path.join(root, 'build', 'parse_gps_longlat');
if (!fs.existsSync(native_program)) {
    throw new Error('no native program at ' + native_program + ': build it first (the README\'s test command), '
                    + 'or name it in PARSE_GPS_LONGLAT');
}

// The engine the tests run in: chromium or firefox.
const engine = process.env.WEB_BROWSER || 'chromium';
if (!['chromium', 'firefox'].includes(engine))
    throw new Error('WEB_BROWSER is ' + engine + ': it may be chromium or firefox');

// The browser found on PATH, or named by CHROMIUM or FIREFOX; never one
// downloaded.
function chromium_path() {
    if (process.env.CHROMIUM)
        return process.env.CHROMIUM;
    return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}
function firefox_path() {
    if (process.env.FIREFOX)
        return process.env.FIREFOX;
    return execFileSync('sh', ['-c', 'command -v firefox-esr || command -v firefox'], { encoding: 'utf8' }).trim();
}

// This machine's network is closed: no background requests at all.
const browser_arguments = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                           '--no-first-run', '--disable-quic',
                           ...(process.env.CHROMIUM_FLAGS ? process.env.CHROMIUM_FLAGS.split(' ') : [])];

async function launch(which = engine) {
    if (which === 'firefox')
        return firefox.launch(firefox_path());
    return chromium.launch({ executablePath: chromium_path(), args: browser_arguments });
}

// A page of the browser with every request that leaves the page's own
// origin (file:// or the test's server) recorded.
async function open_page(browser, url, options = {}) {
    const page = await browser.newPage({ acceptDownloads: true, viewport: options.viewport || { width: 1280, height: 800 } });
    // One script, or several, run before the page's own.
    for (const init of [].concat(options.init || []))
        await page.addInitScript(init, options.init_arg);
    page.foreign_requests = [];
    const origin = new URL(url).origin;
    page.on('request', (request) => {
        const target = request.url();
        const own = target.startsWith('file://') ? url.startsWith('file://') : new URL(target).origin === origin;
        if (!own && !target.startsWith('blob:') && !target.startsWith('data:'))
            page.foreign_requests.push(target);
    });
    page.page_errors = [];
    page.on('pageerror', (error) => page.page_errors.push(String(error)));
    await page.goto(url);
    if (options.ready !== false)
        await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Choose a file'));
    return page;
}

function page_url(folder = page_folder) {
    return 'file://' + path.join(folder, 'index.html');
}

// Converts the file through the file control; resolves when the page shows
// the results, with the page's status line.
async function convert(page, file, timeout = 120000) {
    await page.setInputFiles('#file-input', file);
    await page.waitForSelector('#results:not([hidden])', { timeout });
    return page.textContent('#status');
}

async function download(page, selector = '#download') {
    const [taken] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }), page.click(selector)]);
    return { name: taken.suggestedFilename(), bytes: fs.readFileSync(await taken.path()) };
}
const download_report = (page) => download(page, '#download');

// The rows of a report as [latitude, longitude] numbers.
function report_rows(report) {
    return report.toString('latin1').split('\n').slice(1, -1).map((line) => line.split(', ').map(Number));
}

// A fixed-column record whose row in the report is (latitude, longitude):
// degrees and minutes to four decimals, the latitude's sign turned, as the
// program reports every latitude south.
function record(latitude, longitude) {
    const field = (value, degree_digits) => {
        const units = Math.round(Math.abs(value) * 600000); // ten-thousandths of a minute
        const degrees = Math.floor(units / 600000);
        const minutes = (units % 600000) / 10000;
        return (value < 0 ? '-' : '') + String(degrees).padStart(degree_digits, '0') + minutes.toFixed(4).padStart(7, '0');
    };
    return field(-latitude, 2).padEnd(10, ',') + field(longitude, 3) + '\n';
}

// An NMEA sentence of the body, with its checksum.
const sentence = (body) => '$' + body + '*' + [...body].reduce((x, c) => x ^ c.charCodeAt(0), 0)
    .toString(16).toUpperCase().padStart(2, '0');

// A latitude or longitude as a sentence gives it: degrees and minutes to
// four decimals, and the letter of its side.
function sentence_field(value, degree_digits, letters) {
    const units = Math.round(Math.abs(value) * 600000);
    const minutes = (units % 600000) / 10000;
    return String(Math.floor(units / 600000)).padStart(degree_digits, '0') + minutes.toFixed(4).padStart(7, '0')
        + ',' + letters[value < 0 ? 0 : 1];
}
const sentence_position = (latitude, longitude) => sentence_field(latitude, 2, 'SN') + ',' + sentence_field(longitude, 3, 'WE');

// What GDAL's ogrinfo reads in a file: its layers' feature counts, and the
// coordinates of the geometries of one layer, as [longitude, latitude].
function ogrinfo(file, layer) {
    const text = execFileSync('ogrinfo', ['-ro', '-al', '-geom=ISO_WKT', file, ...(layer ? [layer] : [])],
                              { encoding: 'utf8', maxBuffer: 1 << 30 });
    const features = Number(/Feature Count: (\d+)/.exec(text)[1]);
    const coordinates = [];
    for (const match of text.matchAll(/^\s+(POINT|LINESTRING) \(([^)]*)\)/gm))
        for (const pair of match[2].split(','))
            coordinates.push(pair.trim().split(/\s+/).map(Number));
    return { features, coordinates, text };
}

// The GPX 1.1 schema, as Debian's zoph package ships it, taken from the
// package itself (downloaded, not installed) once a run.
let schema = null;
function gpx_schema() {
    if (schema === null) {
        const folder = scratch_folder('zoph-');
        execFileSync('apt-get', ['download', 'zoph'], { cwd: folder, stdio: 'ignore' });
        const deb = fs.readdirSync(folder).find((name) => name.endsWith('.deb'));
        execFileSync('dpkg-deb', ['-x', path.join(folder, deb), path.join(folder, 'x')]);
        schema = path.join(folder, 'x', 'usr', 'share', 'zoph', 'www', 'php', 'xml', 'gpx11.xsd');
    }
    return schema;
}

// The geodesic distances between consecutive points, by PROJ's geod (the
// C library of GeographicLib's algorithms, not the page's JavaScript).
function geod_steps(points) {
    const input = points.slice(1).map((point, i) => points[i].join(' ') + ' ' + point.join(' ')).join('\n') + '\n';
    const output = execFileSync('geod', ['+ellps=WGS84', '-I', '+units=m', '-f', '%.6f'], { input, encoding: 'utf8' });
    return output.trim().split('\n').map((line) => Number(line.trim().split(/\s+/)[2]));
}

// The native program on the same bytes, as input.txt in a scratch folder.
function run_native(file) {
    const folder = scratch_folder('native-');
    fs.copyFileSync(file, path.join(folder, 'input.txt'));
    const run = spawnSync(native_program, [], { cwd: folder, maxBuffer: 1 << 30 });
    fs.rmSync(folder, { recursive: true, force: true });
    return { stdout: run.stdout, stderr: run.stderr.toString(), status: run.status };
}

// The native program's output for the file under its own name, run in its
// folder with the given options (--format F, --north), as the page's
// downloads must be: { stdout, stderr, status }.
function run_native_named(file, options = []) {
    const run = spawnSync(native_program, [...options, path.basename(file)], { cwd: path.dirname(file), maxBuffer: 1 << 30 });
    return { stdout: run.stdout, stderr: run.stderr.toString(), status: run.status };
}

// The page's folder served over HTTP on a port of the loopback, as a plain
// static server serves it: { url, close }.
async function serve_page(folder = page_folder) {
    const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
    const server = http.createServer((request, response) => {
        const file = path.join(folder, decodeURIComponent(new URL(request.url, 'http://x').pathname));
        fs.readFile(file, (error, data) => {
            response.writeHead(error ? 404 : 200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
            response.end(error ? '' : data);
        });
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    // A test that fails before it closes its server must not keep the test
    // file's process waiting for ever: the server alone holds nothing open.
    server.unref();
    return { url: 'http://127.0.0.1:' + server.address().port + '/index.html', close: () => server.close() };
}

// For a page's init: the browser's save dialog answered with a file of the
// page's own origin storage, named as the page suggests (a test cannot
// click through the dialog itself). Firefox has no save dialog at all: there
// this stands in for one, so that the page's writing to a file is tested in
// its engine too, while a Firefox user is offered downloads only.
function save_into_origin_storage() {
    window.showSaveFilePicker = async ({ suggestedName }) => {
        const folder = await navigator.storage.getDirectory();
        return folder.getFileHandle(suggestedName, { create: true });
    };
}

// A file that the page saved in its origin storage: its size and SHA-256.
function saved_file(page, name) {
    return page.evaluate(async (name) => {
        const folder = await navigator.storage.getDirectory();
        const file = await (await folder.getFileHandle(name)).getFile();
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', await file.arrayBuffer()));
        return { size: file.size, sha256: [...digest].map((byte) => byte.toString(16).padStart(2, '0')).join('') };
    }, name);
}

function scratch_file(name, bytes) {
    const folder = scratch_folder('page-');
    const file = path.join(folder, name);
    fs.writeFileSync(file, bytes);
    return file;
}

// The summary's terms and their values, as the page shows them.
const summary_of = (page) => page.$$eval('#summary dt', (terms) => Object.fromEntries(
    terms.map((dt) => [dt.textContent, dt.nextElementSibling.textContent])));

// Zooms the plot in six steps from the keyboard and waits until the view is
// drawn from the positions in it rather than from the overview's.
async function zoom_in_to_detail(page) {
    await page.focus('#plot');
    for (let i = 0; i < 6; ++i)
        await page.keyboard.press('+');
    await page.waitForFunction(() => !/one position in/.test(document.getElementById('plot-caption').textContent),
                               null, { timeout: 20000 });
    await page.waitForTimeout(300);
}

module.exports = { root, page_folder, native_program, engine, chromium_path, firefox_path, browser_arguments, launch, open_page, page_url, convert, download, download_report, report_rows, record,
                   sentence, sentence_position, summary_of, zoom_in_to_detail,
                   ogrinfo, gpx_schema, geod_steps, run_native, run_native_named, scratch_file, save_into_origin_storage, saved_file, serve_page };
