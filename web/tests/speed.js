// The page's speed against the native program on the same file, in one run,
// and the browser's peak memory while it converts:
//
//   node tests/speed.js [RECORDS] [--file FILE] [--before FOLDER] [--runs N] [--browser chromium|firefox]
//
// in web/, after building both (default 10,000,000 records of
// generate_track). With --before, a page built from an earlier commit (its
// build-wasm/web folder, copied) is timed in the same run, the two taking
// turns, so that the figures compare on the same machine at the same time.
// The browser is Chromium unless --browser (or WEB_BROWSER) says firefox.
//
// A page's time runs from the moment the file is picked to the results
// shown (the report's Blob complete, the track's sample drawn); the length
// of the track, measured by other workers, may come later, and its time is
// given too. Memory is the peak resident size of the browser's renderer
// (Firefox's content process), which runs the page and its workers, sampled
// every 20 ms, up to the results and up to the end (the length measured).
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { engine, launch, open_page, page_url, page_folder, root } = require('./browser.js');

function option(name, otherwise) {
    const at = process.argv.indexOf(name);
    return at > 0 ? process.argv[at + 1] : otherwise;
}

const browser_name = option('--browser', engine);

// Whether a process is a renderer: Chromium's, or a content process of the
// Firefox whose main process is firefox_pid.
function is_renderer(pid, command, firefox_pid) {
    if (browser_name === 'chromium')
        return command.includes('chrom') && command.includes('--type=renderer');
    if (!command.includes('-contentproc') || !command.includes('-isForBrowser'))
        return false;
    const words = command.split(' ');
    return Number(words[words.indexOf('-parentPid') + 1]) === firefox_pid;
}

function renderer_kib(firefox_pid) {
    let most = 0;
    for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
        try {
            const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1').replace(/\0/g, ' ');
            if (!is_renderer(pid, command, firefox_pid))
                continue;
            const rss = /VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'latin1'));
            most = Math.max(most, rss ? Number(rss[1]) : 0);
        } catch {
            // a process gone meanwhile
        }
    }
    return most;
}

async function time_page(folder, file) {
    const browser = await launch(browser_name);
    const firefox_pid = browser_name === 'firefox' ? browser.process().pid : null;
    const page = await open_page(browser, page_url(folder));
    let peak = renderer_kib(firefox_pid);
    const sampler = setInterval(() => { peak = Math.max(peak, renderer_kib(firefox_pid)); }, 20);
    const started = process.hrtime.bigint();
    await page.setInputFiles('#file-input', file);
    await page.waitForSelector('#results:not([hidden])', { timeout: 3600000 });
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    const results_peak = peak;
    let length_seconds = null;
    if (await page.$('#track-length') !== null) {
        await page.waitForSelector('#track-length[data-metres]', { timeout: 3600000 });
        length_seconds = Number(process.hrtime.bigint() - started) / 1e9;
    }
    clearInterval(sampler);
    const facts = await page.locator('#summary dd').allTextContents();
    const terms = await page.locator('#summary dt').allTextContents();
    const worker = facts[terms.indexOf('Time taken')];
    const version = browser_name === 'firefox' ? await browser.version() : 'Chromium ' + browser.version();
    await browser.close();
    return { seconds, length_seconds, worker, peak, results_peak, rows: facts[0], browser: version };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
    let file = option('--file', null);
    if (file === null) {
        const first = process.argv[2];
        const records = Number(first && !first.startsWith('--') ? first : 10000000);
        file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'speed-')), 'track.txt');
        const generator = path.join(root, 'build-bench', 'bench', 'generate_track');
        const output = fs.openSync(file, 'w');
        spawnSync(generator, [String(records)], { stdio: ['ignore', output, 'inherit'] });
        fs.closeSync(output);
    }
    file = path.resolve(file);
    const size = fs.statSync(file).size;
    const runs = Number(option('--runs', 3));
    const before = option('--before', null);

    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'native-'));
    fs.symlinkSync(file, path.join(folder, 'input.txt'));
    const native_times = [];
    let native = null;
    const pages = { after: [], before: [] };
    for (let run = 0; run < runs; ++run) {
        const native_started = process.hrtime.bigint();
        native = spawnSync(path.join(root, 'build', 'parse_gps_longlat'), [], { cwd: folder, stdio: ['ignore', 'ignore', 'ignore'] });
        native_times.push(Number(process.hrtime.bigint() - native_started) / 1e9);
        if (before !== null)
            pages.before.push(await time_page(path.resolve(before), file));
        pages.after.push(await time_page(page_folder, file));
    }
    fs.rmSync(folder, { recursive: true, force: true });
    const native_seconds = median(native_times);

    console.log(`file: ${(size / 1e6).toFixed(1)} MB, ${pages.after[0].rows} records; ${runs} runs, medians; in ${pages.after[0].browser}`);
    console.log(`native program: ${native_seconds.toFixed(3)} s (exit status ${native.status})`);
    for (const [name, list] of Object.entries(pages)) {
        if (list.length === 0)
            continue;
        const seconds = median(list.map((r) => r.seconds));
        console.log(`${name === 'after' ? 'this page' : 'page before'}: ${seconds.toFixed(3)} s to the results, `
                    + `${(seconds / native_seconds).toFixed(1)} times the native time `
                    + `(runs: ${list.map((r) => r.seconds.toFixed(2)).join(', ')}); worker: ${list.map((r) => r.worker).join(', ')}`);
        if (list[0].length_seconds !== null)
            console.log(`  the track's length shown after ${median(list.map((r) => r.length_seconds)).toFixed(3)} s`);
        console.log(`  renderer's peak memory: ${(median(list.map((r) => r.results_peak)) / 1024).toFixed(0)} MiB to the results, `
                    + `${(median(list.map((r) => r.peak)) / 1024).toFixed(0)} MiB to the end`);
    }
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
