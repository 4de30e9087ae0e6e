// The conversion, run in a Web Worker so that the page never freezes. The
// page starts the worker from this function's own text (see page.js), the
// one way a page opened straight from disk may start one, and posts it the
// compiled converter module and the chosen file.
//
// The module is the program's record path (web/converter.cpp). This worker
// only feeds it the file in slices and gathers what it writes: the report,
// in a Blob of parts however large it grows, the first rows and warnings to
// show, and the points of the plot.
function conversion_worker() {
    'use strict';
    // The file is read 4 MiB at a time and the report gathered into Blob
    // parts of 8 MiB: Chromium reads a File and fills a Blob through its
    // browser process, and smaller pieces each cost a round trip there.
    const slice_size = 1 << 22;
    const blob_part_size = 1 << 23;
    const shown_rows = 1000;
    const shown_warnings = 1000;
    const progress_every = 100; // milliseconds

    self.onmessage = (event) => {
        const { module, file } = event.data;
        try {
            convert(module, file);
        } catch (error) {
            self.postMessage({ kind: 'failed', message: String(error && error.message || error) });
        }
    };

    function convert(module, file) {
        const started = performance.now();
        const reader = new FileReaderSync();
        let instance = null;
        const memory = () => new Uint8Array(instance.exports.memory.buffer);

        // The file, a slice at a time, handed out as the module asks.
        let slice = new Uint8Array(0);
        let slice_at = 0;
        let read = 0;
        let read_error = null;
        // The report, as Blob parts and the bytes gathered for the next one;
        // the first rows and warnings as text.
        const blobs = [];
        const gathered = new Uint8Array(blob_part_size);
        let gathered_size = 0;
        let rows = 0;
        let rows_text = '';
        let rows_shown = 0;
        let warnings_text = '';
        let warnings_shown = 0;
        const decoder = new TextDecoder();
        let last_progress = 0;

        const take_text = (bytes, wanted, text, shown) => {
            // Whole lines of the chunk, up to the number wanted.
            let end = 0;
            let taken = 0;
            while (shown + taken < wanted && end < bytes.length) {
                const newline = bytes.indexOf(10, end);
                if (newline < 0)
                    break;
                end = newline + 1;
                ++taken;
            }
            return { text: text + decoder.decode(bytes.subarray(0, end)), shown: shown + taken };
        };

        const imports = {
            env: {
                read_input(pointer, capacity) {
                    if (slice_at === slice.length) {
                        if (read_error !== null || read === file.size)
                            return read_error !== null ? -1 : 0;
                        try {
                            slice = new Uint8Array(reader.readAsArrayBuffer(file.slice(read, read + slice_size)));
                        } catch (error) {
                            read_error = String(error && error.message || error);
                            return -1;
                        }
                        slice_at = 0;
                        read += slice.length;
                        if (slice.length === 0)
                            return 0;
                    }
                    const count = Math.min(capacity, slice.length - slice_at);
                    memory().set(slice.subarray(slice_at, slice_at + count), pointer);
                    slice_at += count;
                    const now = performance.now();
                    if (now - last_progress > progress_every) {
                        last_progress = now;
                        self.postMessage({ kind: 'progress', read, size: file.size, rows, seconds: (now - started) / 1000 });
                    }
                    return count;
                },
                write_report(pointer, size, chunk_rows) {
                    const chunk = memory().subarray(pointer, pointer + size);
                    if (rows_shown <= shown_rows) {
                        // The header line comes first and is shown as the table's head.
                        const taken = take_text(chunk, shown_rows + 1, rows_text, rows_shown);
                        rows_text = taken.text;
                        rows_shown = taken.shown;
                    }
                    rows += chunk_rows;
                    if (gathered_size + size > gathered.length) {
                        blobs.push(new Blob([gathered.slice(0, gathered_size)], { type: 'text/csv' }));
                        gathered_size = 0;
                    }
                    gathered.set(chunk, gathered_size);
                    gathered_size += size;
                    return 1;
                },
                write_warnings(pointer, size) {
                    if (warnings_shown < shown_warnings) {
                        const taken = take_text(memory().subarray(pointer, pointer + size), shown_warnings, warnings_text,
                                                warnings_shown);
                        warnings_text = taken.text;
                        warnings_shown = taken.shown;
                    }
                    return 1;
                },
                emscripten_notify_memory_growth() {},
            },
            // The C library's system calls, which the record path never makes.
            wasi_snapshot_preview1: {
                proc_exit(code) {
                    throw new Error('the converter stopped with status ' + code);
                },
                fd_close: () => 52,
                fd_seek: () => 52,
                fd_write: () => 52,
            },
        };
        instance = new WebAssembly.Instance(module, imports);
        instance.exports._initialize();

        const name = new TextEncoder().encode(file.name + '\0');
        const name_pointer = instance.exports.malloc(name.length);
        memory().set(name, name_pointer);
        const summary_pointer = instance.exports.new_summary();
        instance.exports.convert(name_pointer, summary_pointer);

        // The summary's layout, as web/converter.cpp declares it.
        const view = new DataView(instance.exports.memory.buffer, summary_pointer);
        const point_count = view.getUint32(28, true);
        const points = new Float64Array(instance.exports.memory.buffer.slice(summary_pointer + 56,
                                                                             summary_pointer + 56 + 16 * point_count));
        const result = {
            kind: 'done',
            name: file.name,
            size: file.size,
            lines: Number(view.getBigUint64(0, true)),
            rows: Number(view.getBigUint64(8, true)),
            warnings: Number(view.getBigUint64(16, true)),
            read_error: view.getInt32(24, true) !== 0 ? read_error || 'the file could not be read' : null,
            points,
            stride: view.getUint32(32, true),
            last_point: [view.getFloat64(40, true), view.getFloat64(48, true)],
            rows_text,
            warnings_text,
            seconds: (performance.now() - started) / 1000,
        };
        instance.exports.delete_summary(summary_pointer);
        instance.exports.free(name_pointer);
        blobs.push(new Blob([gathered.slice(0, gathered_size)], { type: 'text/csv' }));
        result.report = new Blob(blobs, { type: 'text/csv' });
        self.postMessage(result, [points.buffer]);
    }
}
