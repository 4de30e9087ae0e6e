// The page's speed against the native program on the same files, in one
// run, in Chromium and in Firefox, and the browser's peak memory while it
// converts:
//
//   node tests/speed.js [RECORDS] [--file FILE]... [--runs N] [--browser chromium|firefox] [--before FOLDER]
//                       [--settle SECONDS]
//
// in web/, after the release, benchmark and wasm builds. Without a file or a
// count, the benchmark's files (bench/README.md), made by generate_track in
// /tmp/page-speed/: the usual track of 10,000,000 records (210 MB), the
// receiver's log of 3,000,000 sentences (194.5 MB) and the usual track of
// 51,200,000 records (1.08 GB); RECORDS gives the usual track of that many
// records alone. Both engines unless --browser names one. With --before, a
// page built from an earlier commit (its build-wasm/web folder, copied) is
// timed too, the two taking turns, so that the figures compare on the same
// machine at the same time.
//
// A page's time is the page's own, read from its performance marks: from
// the file input's change to the results shown (the report's Blobs kept,
// the summary, the plot and the first rows drawn); the length of the
// track, measured by other workers, may come later, and its time is given
// too. The native program's is its whole run, report to /dev/null, the
// median of its runs as the page's is of its. Memory is the peak resident
// set of the largest renderer process (Firefox's content process) of the
// browsers this script started, the one that runs the page and its workers
// (the others are the browser's own, idle, or kept for later pages),
// sampled every 20 ms from /proc, up to the results and up to the end (the
// length measured). Chromium keeps Blobs in its browser process, which is
// not counted; Firefox keeps them in the content process.
//
// Each run starts a browser of its own, opens the page and chooses the file
// --settle seconds later (3 by default), as a user's file chooser takes at
// least that: in its first second or two Chromium keeps only about 520 MB
// of Blobs, and a 1 GB file chosen then waits for it (--settle 0 shows by
// how much).
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { launch, open_page, page_url, page_folder, root } = require('./browser.js');

function option(name, otherwise) {
    const at = process.argv.indexOf(name);
    return at > 0 ? process.argv[at + 1] : otherwise;
}
function options(name) {
    return process.argv.flatMap((word, at) => (word === name ? [process.argv[at + 1]] : []));
}

// This script's descendants, by their parents in /proc.
function descendants() {
    const parent = new Map();
    for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
        try {
            const stat = fs.readFileSync(`/proc/${pid}/stat`, 'latin1');
            parent.set(Number(pid), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
        } catch {
            // a process gone meanwhile
        }
    }
    const ours = new Set([process.pid]);
    for (let grown = true; grown;) {
        grown = false;
        for (const [pid, ppid] of parent) {
            if (!ours.has(pid) && ours.has(ppid)) {
                ours.add(pid);
                grown = true;
            }
        }
    }
    ours.delete(process.pid);
    return ours;
}

function is_renderer(command) {
    return command.includes('--type=renderer') || (command.includes('-contentproc') && command.includes('-isForBrowser'));
}

// The resident set of this script's browsers' largest renderer, in KiB.
function renderer_kib() {
    let most = 0;
    for (const pid of descendants()) {
        try {
            if (!is_renderer(fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1').replace(/\0/g, ' ')))
                continue;
            const rss = /VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'latin1'));
            most = Math.max(most, rss ? Number(rss[1]) : 0);
        } catch {
            // a process gone meanwhile
        }
    }
    return most;
}

// Waits in the page for a mark, or for the conversion to fail; the mark's
// time from the file chosen, in seconds.
function mark_seconds(page, name) {
    return page.evaluate((name) => new Promise((resolve, reject) => {
        const look = () => {
            const chosen = performance.getEntriesByName('file chosen')[0];
            const mark = performance.getEntriesByName(name)[0];
            const status = document.getElementById('status').textContent;
            const length = document.getElementById('track-length');
            if (chosen && mark)
                resolve((mark.startTime - chosen.startTime) / 1000);
            else if (/^The conversion failed|^The report of .* grew past|^Error/.test(status))
                reject(new Error(status));
            else if (length !== null && /^could not be measured/.test(length.textContent))
                reject(new Error('the length ' + length.textContent));
            else
                setTimeout(look, 50);
        };
        look();
    }), name);
}

async function time_page(engine, folder, file, settle) {
    const browser = await launch(engine);
    const page = await open_page(browser, page_url(folder));
    await new Promise((resolve) => setTimeout(resolve, 1000 * settle));
    let peak = renderer_kib();
    const sampler = setInterval(() => { peak = Math.max(peak, renderer_kib()); }, 20);
    try {
        await page.setInputFiles('#file-input', file);
        const seconds = await mark_seconds(page, 'results shown');
        const results_peak = peak;
        const length_seconds = await page.$('#track-length') !== null ? await mark_seconds(page, 'length shown') : null;
        const facts = await page.locator('#summary dd').allTextContents();
        const terms = await page.locator('#summary dt').allTextContents();
        const version = engine === 'firefox' ? await browser.version() : 'Chromium ' + browser.version();
        return { seconds, length_seconds, worker: facts[terms.indexOf('Time taken')], peak, results_peak,
                 rows: facts[0], browser: version };
    } finally {
        clearInterval(sampler);
        await browser.close();
    }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The benchmark's files, made once in /tmp/page-speed/.
function bench_file(name, count, shape) {
    const folder = '/tmp/page-speed';
    const file = path.join(folder, name);
    if (!fs.existsSync(file)) {
        fs.mkdirSync(folder, { recursive: true });
        const output = fs.openSync(file + '.part', 'w');
        const made = spawnSync(path.join(root, 'build-bench', 'bench', 'generate_track'), [String(count), '--shape', shape],
                               { stdio: ['ignore', output, 'inherit'] });
        fs.closeSync(output);
        if (made.status !== 0)
            throw new Error('generate_track failed: build it first (bench/README.md)');
        fs.renameSync(file + '.part', file);
    }
    return { file, label: `${count.toLocaleString('en')} ${shape === 'nmea' ? 'sentences, receiver\'s log' : 'records'}` };
}

function native_seconds(file) {
    const started = process.hrtime.bigint();
    const run = spawnSync(path.join(root, 'build', 'parse_gps_longlat'), [file], { stdio: ['ignore', 'ignore', 'ignore'] });
    if (run.status !== 0)
        throw new Error('the native program failed on ' + file + ' with status ' + run.status);
    return Number(process.hrtime.bigint() - started) / 1e9;
}

async function main() {
    const given = options('--file').map((file) => ({ file: path.resolve(file), label: path.basename(file) }));
    const first = process.argv[2];
    let files = given;
    if (files.length === 0 && first && !first.startsWith('--'))
        files = [bench_file(`usual-${first}.txt`, Number(first), 'usual')];
    if (files.length === 0)
        files = [bench_file('usual.txt', 10000000, 'usual'), bench_file('log.nmea', 3000000, 'nmea'),
                 bench_file('big.txt', 51200000, 'usual')];
    const engines = option('--browser', null) ? [option('--browser')] : ['chromium', 'firefox'];
    const runs = Number(option('--runs', 3));
    const settle = Number(option('--settle', 3));
    const before = option('--before', null);
    const pages = before === null ? [['this page', page_folder]] : [['page before', path.resolve(before)], ['this page', page_folder]];

    const rows = [];
    for (const { file, label } of files) {
        const size = fs.statSync(file).size;
        const native = [];
        const timed = {}; // by page and engine
        for (let run = 0; run < runs; ++run) {
            native.push(native_seconds(file));
            for (const engine of engines) {
                for (const [name, folder] of pages) {
                    const key = name + ' ' + engine;
                    // A run that fails is said, and left out of the medians.
                    const result = await time_page(engine, folder, file, settle).catch((error) => ({ error: String(error.message || error) }));
                    if (result.error)
                        console.log(`  ${name}, ${engine}, run ${run + 1}: failed: ${result.error.split('\n')[0]}`);
                    (timed[key] = timed[key] || []).push(result);
                }
            }
        }
        const native_median = median(native);
        console.log(`${label}, ${(size / 1e6).toFixed(1)} MB: native program ${native_median.toFixed(3)} s `
                    + `(runs: ${native.map((s) => s.toFixed(3)).join(', ')})`);
        const row = { label, size, native: native_median, engines: {} };
        for (const engine of engines) {
            for (const [name] of pages) {
                const list = timed[name + ' ' + engine].filter((r) => !r.error);
                if (list.length === 0)
                    continue;
                const seconds = median(list.map((r) => r.seconds));
                const lengths = list.map((r) => r.length_seconds).filter((s) => s !== null);
                const figures = { seconds, ratio: seconds / native_median, results_peak: median(list.map((r) => r.results_peak)) / 1024,
                                  peak: median(list.map((r) => r.peak)) / 1024, browser: list[0].browser };
                console.log(`  ${name}, ${list[0].browser}: ${seconds.toFixed(3)} s to the results, ${figures.ratio.toFixed(1)} times native `
                            + `(runs: ${list.map((r) => r.seconds.toFixed(3)).join(', ')}); worker: ${list.map((r) => r.worker).join(', ')}`
                            + (lengths.length > 0 ? `; length shown after ${median(lengths).toFixed(3)} s` : '')
                            + `; renderer's peak ${figures.results_peak.toFixed(0)} MiB to the results, ${figures.peak.toFixed(0)} MiB to the end`);
                if (name === 'this page')
                    row.engines[engine] = figures;
            }
        }
        rows.push(row);
    }

    // The table that bench/README.md keeps.
    const cell = (figures, what) => (figures ? what(figures) : '');
    console.log('');
    console.log('| file | size | native | Chromium page | times native | Firefox page | times native | renderer\'s peak, Chromium / Firefox |');
    console.log('|---|---|---|---|---|---|---|---|');
    for (const { label, size, native, engines: by } of rows) {
        const peak = ['chromium', 'firefox'].map((engine) => cell(by[engine], (f) => f.peak.toFixed(0) + ' MiB')).join(' / ');
        console.log(`| ${label} | ${(size / 1e6).toFixed(1)} MB | ${native.toFixed(3)} s `
                    + `| ${cell(by.chromium, (f) => f.seconds.toFixed(2) + ' s')} | ${cell(by.chromium, (f) => f.ratio.toFixed(1))} `
                    + `| ${cell(by.firefox, (f) => f.seconds.toFixed(2) + ' s')} | ${cell(by.firefox, (f) => f.ratio.toFixed(1))} | ${peak} |`);
    }
    const browsers = Object.values(rows[0].engines).map((f) => f.browser).join(', ');
    console.log(`\n${runs} runs of each, medians, the file chosen ${settle} s after the page opened; ${browsers}; load average ${require('node:os').loadavg().map((l) => l.toFixed(1)).join(' ')}`);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
