// The page's converter module alone in Chromium, on a file held in memory:
// what a change to the C++ code does to the module's own time, apart from
// the page's reading, workers and drawing, whose spread hides a few tens of
// milliseconds in speed.js:
//
//   node tests/module_speed.js FILE [--runs N] [--before FOLDER]
//
// in web/, after the release and wasm builds. The module is the page's
// (its converter.wasm.js), and with --before also that of a page built
// from an earlier commit (its build-wasm/web folder, copied: one that hands
// on the rows' numbers as this one does, three 32-bit integers a row, or
// its copying is timed wrong); the two take turns, five rounds of N
// conversions each (5 by default, at least 2), each in a browser of its
// own, the one that goes first changing from round to round. Each conversion writes the report and the rows' and fixes'
// numbers, each chunk or batch copied out of the module's memory (over the
// last one, where the page keeps them all: only the copying is the
// module's time). Prints the medians of each round's first conversion and
// of the fastest of the rest. The same module against itself differs by up
// to 20 ms in the first conversions' medians, by a few in the others.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { launch, page_folder } = require('./browser.js');

function option(name, otherwise) {
    const at = process.argv.indexOf(name);
    return at > 0 ? process.argv[at + 1] : otherwise;
}

// The module's bytes, from the base64 text the page ships it as.
function module_of(folder) {
    const text = fs.readFileSync(path.join(folder, 'converter.wasm.js'), 'utf8');
    return Buffer.from(text.slice(text.indexOf('"') + 1, text.lastIndexOf('"')), 'base64');
}

// In the page: the module converts the file's bytes to a report, runs times
// over; the time of each in milliseconds.
async function convert_in_page([module_url, runs]) {
    const module = await WebAssembly.compile(await (await fetch(module_url)).arrayBuffer());
    const file = new Uint8Array(await (await fetch('/file')).arrayBuffer());
    const times = [];
    for (let run = 0; run < runs; ++run) {
        let instance = null;
        let read = 0;
        let report = new Uint8Array(0);
        let numbers = new Int32Array(0);
        let fix_numbers = new Float64Array(0);
        const memory = () => new Uint8Array(instance.exports.memory.buffer);
        const env = {
            read_input(pointer, room) {
                const size = Math.min(room, file.length - read);
                memory().set(file.subarray(read, read + size), pointer);
                read += size;
                return size;
            },
            rewind_input() {
                read = 0;
                return 1;
            },
            write_report(pointer, size) {
                if (report.length < size)
                    report = new Uint8Array(size);
                report.set(memory().subarray(pointer, pointer + size));
                return 1;
            },
            write_warnings: () => 1,
            write_numbers(pointer, count, fix_pointer, fixes) {
                if (numbers.length < 3 * count)
                    numbers = new Int32Array(3 * count);
                if (fix_numbers.length < 3 * fixes)
                    fix_numbers = new Float64Array(3 * fixes);
                numbers.set(new Int32Array(instance.exports.memory.buffer, pointer, 3 * count));
                fix_numbers.set(new Float64Array(instance.exports.memory.buffer, fix_pointer, 3 * fixes));
            },
            emscripten_notify_memory_growth() {},
        };
        const unused = () => 52;
        instance = new WebAssembly.Instance(module, {
            env, wasi_snapshot_preview1: { proc_exit: () => { throw new Error('exit'); }, fd_close: unused, fd_seek: unused, fd_write: unused },
        });
        const exports = instance.exports;
        exports._initialize();
        const text = (value) => {
            const bytes = new TextEncoder().encode(value + '\0');
            const pointer = exports.malloc(bytes.length);
            memory().set(bytes, pointer);
            return pointer;
        };
        const started = performance.now();
        if (exports.convert(text('input.txt'), exports.new_summary(), text('report'), 0) === 0)
            throw new Error('the module converted nothing');
        times.push(performance.now() - started);
    }
    return times;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
    const file = process.argv[2];
    if (!file || !fs.existsSync(file)) {
        console.error('usage: node tests/module_speed.js FILE [--runs N] [--before FOLDER]');
        process.exit(2);
    }
    const runs = Number(option('--runs', 5));
    if (!Number.isInteger(runs) || runs < 2) {
        console.error('module_speed: --runs takes a whole number of 2 or more');
        process.exit(2);
    }
    const before = option('--before', null);
    const modules = [['this module', module_of(page_folder)]];
    if (before !== null)
        modules.unshift(['module before', module_of(before)]);
    const server = http.createServer((request, response) => {
        if (request.url === '/file') {
            response.writeHead(200, { 'content-type': 'application/octet-stream' });
            fs.createReadStream(file).pipe(response);
            return;
        }
        const asked = /^\/module\/(\d+)$/.exec(request.url);
        if (asked !== null && modules[Number(asked[1])]) {
            response.writeHead(200, { 'content-type': 'application/wasm' });
            response.end(modules[Number(asked[1])][1]);
            return;
        }
        response.writeHead(200, { 'content-type': 'text/html' });
        response.end('<!doctype html><title>module speed</title>');
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    // A browser of its own for each round and module, as each run of the
    // page has: the first conversion is the one a user waits for, before
    // the engine has optimised the module's functions called once; the
    // fastest of the rest shows the code at its best.
    const url = 'http://127.0.0.1:' + server.address().port + '/';
    const first = modules.map(() => []);
    const fastest = modules.map(() => []);
    let version = '';
    for (let round = 0; round < 5; ++round) {
        const order = round % 2 === 0 ? [...modules.keys()] : [...modules.keys()].reverse();
        for (const i of order) {
            const [name] = modules[i];
            const browser = await launch('chromium');
            let times;
            try {
                version = browser.version();
                const page = await browser.newPage();
                await page.goto(url);
                times = await page.evaluate(convert_in_page, ['/module/' + i, runs]);
            } finally {
                await browser.close();
            }
            first[i].push(times[0]);
            fastest[i].push(Math.min(...times.slice(1)));
            console.log(`round ${round + 1}, ${name}: ${times.map((time) => time.toFixed(0)).join(', ')} ms`);
        }
    }
    server.close();
    const listed = (times) => times.map((time) => time.toFixed(0)).join(', ');
    console.log(`${path.basename(file)}, ${(fs.statSync(file).size / 1e6).toFixed(1)} MB, Chromium ${version}, medians of 5 rounds:`);
    for (const [i, [name]] of modules.entries())
        console.log(`  ${name}: first ${median(first[i]).toFixed(0)} ms (${listed(first[i])}), `
                    + `fastest after it ${median(fastest[i]).toFixed(0)} ms (${listed(fastest[i])})`);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
