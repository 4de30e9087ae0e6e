// What Chromium itself takes to move a file's bytes as the page moves them,
// with no conversion at all: the floor under the page's time.
//
//   node tests/browser_floor.js [FILE] [--runs N]
//
// in web/, after the release build (the native program gives the report's
// size). FILE is the benchmark's usual track of 10,000,000 records by
// default (/tmp/page-speed/usual.txt, see speed.js). Each run starts a
// browser of its own, gives a page the file through a file control, waits
// 2.5 s as speed.js does, and times in workers:
// - reading the file as the page's helper does (web/worker.js): slices of
//   4 MiB, four at a time;
// - keeping as many bytes as the file's report in Blobs of 8 MiB, each
//   read back at its last byte a few behind, as the page keeps the
//   report's parts;
// - both at once, each in a worker of its own, as on the page.
// It prints the medians and each run's times, and the native program's
// time on the file for the ratio (its report to /dev/null, the median of
// as many runs). Chromium reads a File and keeps a Blob through its
// browser process, which does the two in turn with each other as much as
// with itself (bench/README.md).
'use strict';
const { spawnSync } = require('node:child_process');
const { launch, native_program } = require('./browser.js');

function option(name, otherwise) {
    const at = process.argv.indexOf(name);
    return at > 0 ? process.argv[at + 1] : otherwise;
}
const words = process.argv.slice(2).filter((word, at, all) => !word.startsWith('--') && (at === 0 || all[at - 1] !== '--runs'));
const file = words[0] || '/tmp/page-speed/usual.txt';
const runs = Number(option('--runs', 5));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The workers' bodies, started from their text.
function reader() {
    self.onmessage = async (event) => {
        const { file, slice_size, slices_ahead } = event.data;
        const started = performance.now();
        let next = 0;
        const reads = [];
        const ask = () => {
            while (next < file.size && reads.length < slices_ahead) {
                const start = next;
                next = Math.min(file.size, start + slice_size);
                reads.push(file.slice(start, next).arrayBuffer());
            }
        };
        ask();
        while (reads.length > 0) {
            await reads.shift();
            ask();
        }
        self.postMessage(performance.now() - started);
    };
}
function keeper() {
    self.onmessage = async (event) => {
        const { size, part_size, behind } = event.data;
        const bytes = new Uint8Array(part_size).fill(0x30);
        const started = performance.now();
        const kept = [];
        for (let made = 0; made < size; made += part_size) {
            kept.push(new Blob([bytes.subarray(0, Math.min(part_size, size - made))]));
            if (kept.length > behind)
                await kept[kept.length - 1 - behind].slice(-1).arrayBuffer();
        }
        await Promise.all(kept.map((blob) => blob.slice(-1).arrayBuffer()));
        self.postMessage(performance.now() - started);
    };
}

async function one_run(report_size) {
    const browser = await launch('chromium');
    try {
        const page = await browser.newPage();
        await page.setContent('<input type="file" id="file">');
        await page.setInputFiles('#file', file);
        await new Promise((resolve) => setTimeout(resolve, 2500));
        return await page.evaluate(async ({ reader_text, keeper_text, report_size }) => {
            const chosen = document.getElementById('file').files[0];
            const run = (body, message) => {
                const url = URL.createObjectURL(new Blob(['(' + body + ')()'], { type: 'text/javascript' }));
                const worker = new Worker(url);
                return new Promise((resolve) => {
                    worker.onmessage = (event) => {
                        worker.terminate();
                        resolve(event.data);
                    };
                    worker.postMessage(message);
                });
            };
            const read = () => run(reader_text, { file: chosen, slice_size: 1 << 22, slices_ahead: 4 });
            const keep = () => run(keeper_text, { size: report_size, part_size: 1 << 23, behind: 4 });
            const alone_read = await read();
            const alone_keep = await keep();
            const started = performance.now();
            await Promise.all([read(), keep()]);
            return { read: alone_read, keep: alone_keep, both: performance.now() - started };
        }, { reader_text: reader.toString(), keeper_text: keeper.toString(), report_size });
    } finally {
        await browser.close();
    }
}

(async () => {
    const report = spawnSync('sh', ['-c', '"$0" "$1" | wc -c', native_program, file], { encoding: 'utf8' });
    const report_size = Number(report.stdout.trim());
    if (report.status !== 0 || !(report_size > 0))
        throw new Error('the native program gave no report of ' + file + ': ' + report.stderr);
    const native = [];
    for (let i = 0; i < runs; ++i) {
        const started = process.hrtime.bigint();
        spawnSync(native_program, [file], { stdio: ['ignore', 'ignore', 'ignore'] });
        native.push(Number(process.hrtime.bigint() - started) / 1e6);
    }
    const times = [];
    for (let i = 0; i < runs; ++i)
        times.push(await one_run(report_size));
    const native_ms = median(native);
    console.log(`${file}: report of ${report_size} bytes; native program ${native_ms.toFixed(0)} ms`);
    for (const what of ['read', 'keep', 'both']) {
        const each = times.map((time) => time[what]);
        console.log(`  ${what}: ${median(each).toFixed(0)} ms, ${(median(each) / native_ms).toFixed(1)} times native `
                    + `(runs: ${each.map((ms) => ms.toFixed(0)).join(', ')})`);
    }
})().catch((error) => {
    console.error(error);
    process.exit(1);
});
