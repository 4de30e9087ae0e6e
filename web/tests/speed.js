// The page's speed against the native program on the same file, in one run,
// and the browser's peak memory while it converts:
//
//   node tests/speed.js [RECORDS]        (in web/, after building both; default 10000000)
//   node tests/speed.js --file FILE      (any file, such as a 1 GiB one)
//
// The page's time runs from the moment the file is picked to the end of the
// report (the results shown, the report's Blob complete). Memory is the
// peak resident size of the browser's renderer, which runs the page and its
// worker, sampled every 20 ms.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { launch, open_page, page_url, root } = require('./browser.js');

function renderer_kib() {
    let most = 0;
    for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
        try {
            const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1');
            if (!command.includes('chrom') || !command.includes('--type=renderer'))
                continue;
            const rss = /VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'latin1'));
            most = Math.max(most, rss ? Number(rss[1]) : 0);
        } catch (error) {
            // a process gone meanwhile
        }
    }
    return most;
}

async function main() {
    const argument = process.argv[2];
    let file;
    if (argument === '--file') {
        file = path.resolve(process.argv[3]);
    } else {
        const records = Number(argument || 10000000);
        file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'speed-')), 'track.txt');
        const generator = path.join(root, 'build-bench', 'bench', 'generate_track');
        const output = fs.openSync(file, 'w');
        spawnSync(generator, [String(records)], { stdio: ['ignore', output, 'inherit'] });
        fs.closeSync(output);
    }
    const size = fs.statSync(file).size;

    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'native-'));
    fs.symlinkSync(file, path.join(folder, 'input.txt'));
    const native_started = process.hrtime.bigint();
    const native = spawnSync(path.join(root, 'build', 'parse_gps_longlat'), [], { cwd: folder, stdio: ['ignore', 'ignore', 'ignore'] });
    const native_seconds = Number(process.hrtime.bigint() - native_started) / 1e9;
    fs.rmSync(folder, { recursive: true, force: true });

    const browser = await launch();
    const page = await open_page(browser, page_url());
    let peak = renderer_kib();
    const sampler = setInterval(() => { peak = Math.max(peak, renderer_kib()); }, 20);
    const started = process.hrtime.bigint();
    await page.setInputFiles('#file-input', file);
    await page.waitForSelector('#results:not([hidden])', { timeout: 3600000 });
    const page_seconds = Number(process.hrtime.bigint() - started) / 1e9;
    clearInterval(sampler);
    const rows = await page.textContent('#summary dd');
    const worker_time = (await page.locator('#summary dd').allTextContents())[3];
    await browser.close();

    console.log(`file: ${(size / 1e6).toFixed(1)} MB, ${rows} records`);
    console.log(`native program: ${native_seconds.toFixed(3)} s (exit status ${native.status})`);
    console.log(`page in headless Chromium: ${page_seconds.toFixed(3)} s, ${(page_seconds / native_seconds).toFixed(1)} times the native time`);
    console.log(`of which in the worker: ${worker_time}`);
    console.log(`renderer's peak memory: ${(peak / 1024).toFixed(0)} MiB`);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
