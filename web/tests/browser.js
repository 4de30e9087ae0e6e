// Test helpers: the built page opened in Debian's Chromium through
// playwright-core, a file converted through its file control and its report
// downloaded, and the native program run on the same bytes.
'use strict';
const { chromium } = require('playwright-core');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..', '..');
const page_folder = process.env.WEB_PAGE || path.join(root, 'build-wasm', 'web');
const native_program = process.env.PARSE_GPS_LONGLAT || path.join(root, 'build', 'parse_gps_longlat');
if (!fs.existsSync(native_program)) {
    throw new Error('no native program at ' + native_program + ': build it first (the README\'s test command), '
                    + 'or name it in PARSE_GPS_LONGLAT');
}

// The browser found on PATH, or named by CHROMIUM; never one downloaded.
function chromium_path() {
    if (process.env.CHROMIUM)
        return process.env.CHROMIUM;
    return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

async function launch() {
    return chromium.launch({
        executablePath: chromium_path(),
        // This machine's network is closed: no background requests at all.
        args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
               '--disable-quic', ...(process.env.CHROMIUM_FLAGS ? process.env.CHROMIUM_FLAGS.split(' ') : [])],
    });
}

// A page of the browser with every request that leaves the page's own
// origin (file:// or the test's server) recorded.
async function open_page(browser, url) {
    const page = await browser.newPage({ acceptDownloads: true });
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
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Choose a file'));
    return page;
}

function page_url() {
    return 'file://' + path.join(page_folder, 'index.html');
}

// Converts the file through the file control; resolves when the page shows
// the results, with the page's status line.
async function convert(page, file, timeout = 120000) {
    await page.setInputFiles('#file-input', file);
    await page.waitForSelector('#results:not([hidden])', { timeout });
    return page.textContent('#status');
}

async function download_report(page) {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
}

// The native program on the same bytes, as input.txt in a scratch folder.
function run_native(file) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'native-'));
    fs.copyFileSync(file, path.join(folder, 'input.txt'));
    const run = spawnSync(native_program, [], { cwd: folder, maxBuffer: 1 << 30 });
    fs.rmSync(folder, { recursive: true, force: true });
    return { stdout: run.stdout, stderr: run.stderr.toString(), status: run.status };
}

function scratch_file(name, bytes) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'page-'));
    const file = path.join(folder, name);
    fs.writeFileSync(file, bytes);
    return file;
}

module.exports = { root, page_folder, launch, open_page, page_url, convert, download_report, run_native, scratch_file };
