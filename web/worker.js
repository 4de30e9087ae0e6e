// The conversion, run in a Web Worker so that the page never freezes. The
// page starts the worker from this function's own text (see workers.js), the
// one way a page opened straight from disk may start one, and posts it the
// compiled converter module and the chosen file.
//
// The module is the program's record path (web/converter.cpp). This worker
// only feeds it the file in slices (decompressed first where the file is
// gzip, see below) and gathers what it writes: the report, in parts of
// 8 MiB (or of 65,536 fixes), the numbers of each row, and the first rows
// and warnings to show.
// Each part, once kept, goes to the page with its rows' numbers, which the
// page's track workers (track.js) plot and measure. A large file's second
// half is converted at the same time by another such worker, and joined
// to the first where that gives the whole file's bytes (see halves_from
// in page.js, and the halves below).
//
// A download in another format (CSV, GPX, GeoJSON, KML) is the same module
// run again on the same file, in a worker of its own, with the program's
// --format (and --north where chosen): its output is gathered as the
// report's is, in Blobs or into the file chosen to save it in, and goes to
// the page whole. It reads the file a slice at a time, as GeoJSON and KML
// start it again from its first byte.
//
// A helper worker (conversion_helper, below) reads the file a few slices
// ahead of the module, and makes the report's parts into Blobs, while the
// module converts; the module waits for a slice not yet read through
// WebAssembly's promise integration (JSPI). A browser without it reads one
// slice at a time here, the module waiting for each.
//
// The report's parts are Blobs, however large they grow, until the
// browser can hold no more (Chromium keeps about 2 GiB of Blobs in memory
// for a page whose Blobs it does not page to disk). Whether the browser
// kept a Blob shows only when it is read, so each part's last byte is read
// back while the conversion goes on, a few parts behind it. Or, where the
// page has a file to save the report in, the parts are written to it and
// no Blob is kept: the module then waits for each write.

// What a failed read of the file says. Firefox's FileReaderSync fails
// on a file changed since it was chosen with an exception of its own that
// has no message, only its internal text, which is no message for a user;
// its slice().arrayBuffer() of a file cut shorter gives fewer bytes, or
// none, and no error at all (error is null then).
/* exported read_failure, read_slice */
function read_failure(error) {
    'use strict';
    if ((error instanceof Error || error instanceof DOMException) && error.message)
        return error.message;
    return 'the file could not be read, as it may have changed since it was chosen';
}

// The bytes of the file from start to end, read: { kind: 'slice', buffer }
// or { kind: 'slice', error }. A slice shorter than asked for is a
// failure, not the file's end: Firefox gives fewer bytes, or none, and
// no error, for a slice of a file cut shorter since it was chosen.
function read_slice(file, start, end, read_failure) {
    'use strict';
    return file.slice(start, end).arrayBuffer().then(
        (buffer) => (buffer.byteLength === end - start ? { kind: 'slice', buffer } : { kind: 'slice', error: read_failure(null) }),
        (error) => ({ kind: 'slice', error: read_failure(error) }));
}

// The conversion's helper, a worker the page starts beside the
// conversion's, does what waits on the browser's other processes: it reads
// the file's slices, up to slices_ahead ahead of those the module has
// taken, and makes the report's parts into Blobs. The bytes of a read, and
// the answer to a Blob's reading back, come in only while the thread that
// asked is free, which the conversion's is not while the module runs; and
// making a Blob copies its bytes. (The page starts it, not the conversion's
// worker: Firefox, ESR 153, now and then never returns from a Worker
// constructor called in a worker.)
//
// It talks to the conversion's worker on the line 'helper' through the
// page (relay.js). Told there { kind: 'read', file, from, slice_size,
// slices_ahead }, and then 'taken' for each slice taken, it posts the
// slices from the byte from on in order, each as its bytes' buffer or as
// the error its read gave. Told { kind: 'keep', index, bytes }, it posts
// { kind: 'kept', index, blob, buffer }: the part's Blob, or null where
// the browser would not keep it, and its bytes' buffer given back.
/* exported conversion_helper */
function conversion_helper(read_slice, read_failure, kept_in_blob, relayed_line) {
    'use strict';
    const line = relayed_line('helper');
    let file = null;
    let slice_size = 0;
    let slices_ahead = 0;
    let next = 0;
    let asked = 0;
    let taken = 0;
    let posted = Promise.resolve();
    const ask = () => {
        while (next < file.size && asked - taken < slices_ahead) {
            const start = next;
            const end = Math.min(file.size, start + slice_size);
            next = end;
            ++asked;
            const read = read_slice(file, start, end, read_failure);
            posted = posted.then(() => read).then((got) => line.postMessage(got, got.buffer ? [got.buffer] : []));
        }
    };

    line.onmessage = async (event) => {
        const message = event.data;
        if (message === 'taken') {
            ++taken;
            ask();
        } else if (message.kind === 'read') {
            ({ file, slice_size, slices_ahead } = message);
            next = message.from;
            ask();
        } else if (message.kind === 'keep') {
            // A Blob that could not even be made is one not kept.
            const blob = await kept_in_blob([message.bytes], 'text/csv').catch(() => null);
            const buffer = message.bytes.buffer;
            line.postMessage({ kind: 'kept', index: message.index, blob, buffer }, [buffer]);
        }
    };
    self.onmessage = line.took;
}

/* exported conversion_worker */
function conversion_worker(kept_in_blob, read_slice, read_failure, relayed_line) {
    'use strict';
    // The file is read 4 MiB at a time, four slices at once, and the report
    // gathered into parts of 8 MiB: Chromium reads a File and fills a Blob
    // through its browser process, and smaller pieces each cost a round
    // trip there.
    const slice_size = 1 << 22;
    const slices_ahead = 4;
    const part_size = 1 << 23;
    // A part closes too once it holds 65,536 fixes. A log's report is
    // short (the benchmark's receiver log of 194.5 MB has 10 MB in two
    // 8 MiB parts), and a fix's numbers take the track's worker several
    // times a record's: the first part came to it near the conversion's
    // end, the second after it. In parts of fixes, the track's summary
    // comes sooner after the conversion, and the length too, measured part
    // by part by more workers at once (bench/README.md).
    const most_part_fixes = 1 << 16;
    const shown_rows = 1000;
    const progress_every = 100; // milliseconds
    // The module can wait for the browser's decompression where the browser
    // has WebAssembly's promise integration (JSPI).
    const can_wait = typeof WebAssembly.Suspending === 'function' && typeof WebAssembly.promising === 'function';

    // Buffers of the rows' numbers that the track's worker has read, and
    // gave back for later parts' numbers: memory taken anew for each part
    // costs more, page by page, than the copying into it.
    const spent_numbers = [];

    // The line to the helper, where the page gave this conversion one.
    const helper_line = relayed_line('helper');
    // The line between the conversions of a file's two halves (see
    // halves_from), where the page started a second one.
    const halves_line = relayed_line('halves');

    // A conversion that fails after the file to save in was opened aborts
    // its writing, before the failure is said: the file is let go at once,
    // as it was, with no swap file of the part written left beside it and
    // nothing holding it.
    self.onmessage = async (event) => {
        if (helper_line.took(event) || halves_line.took(event))
            return;
        if (event.data.kind === 'spent') {
            spent_numbers.push(event.data.buffer);
            return;
        }
        const { module, file, sink, format = 'report', north = false, helped = false, half = null } = event.data;
        let writable = null;
        try {
            const started = performance.now();
            if (sink)
                writable = await sink.createWritable();
            await convert(module, file, writable, started, format, north, helped, half);
        } catch (error) {
            if (writable !== null)
                await writable.abort().catch(() => {}); // the first failure is the one to say
            self.postMessage({ kind: 'failed', message: String(error && error.message || error) });
        }
    };

    // A large file (see halves_from in page.js) is converted in two halves
    // at once, where the browser has JSPI: the first half in this worker
    // (half 'first'), the rest from the first line that begins after the
    // file's middle in the other (half 'second'), as a continuation of the
    // first. The second's report, numbers and summary follow the first's
    // only where the first half's converter rests at the cut (see
    // state_between_lines): then the halves give the whole file's bytes.
    // Else, or where the second fails, this worker goes on to the file's
    // end itself, and the second's work is let go. On the line 'halves':
    // the second says where it cuts, once it has read its first slice ({
    // kind: 'cut', at }, at null where no line begins after the middle in
    // it); the first says 'go' once its first block has left nothing held
    // for good, and only then does the second read on and convert; the
    // first says { kind: 'lines', lines } where it rests at the cut (the
    // second's warnings count its lines after them), or 'alone' at any
    // time; and the page says how the second ended ({ kind: 'ended',
    // result }, its result, or null where it failed). The first's
    // 'numbered' and 'done' say whether the halves were joined (halves).

    // The first count lines of a text of lines.
    const first_lines = (text, count) => {
        let end = 0;
        for (let i = 0; i < count && end < text.length; ++i) {
            const newline = text.indexOf('\n', end);
            end = newline < 0 ? text.length : newline + 1;
        }
        return text.slice(0, end);
    };

    // The result of a file converted in halves, from the two halves'
    // results, as the whole file's conversion would have it: the counts
    // added, the first rows and warnings shown taken from the first half's
    // and then the second's, and the kinds of warning in the order they
    // first came (every kind the converter has fits in the module's list,
    // so its 'others' are those whose text it does not keep whole, added).
    function joined_halves(first, second, most_shown) {
        const others = (result) => result.kinds.filter((kind) => kind.text === 'others').reduce((sum, kind) => sum + kind.warnings, 0);
        const kinds = first.kinds.filter((kind) => kind.text !== 'others').map((kind) => ({ ...kind }));
        for (const kind of second.kinds.filter((each) => each.text !== 'others')) {
            const same = kinds.find((each) => each.text === kind.text);
            if (same)
                same.warnings += kind.warnings;
            else
                kinds.push({ ...kind });
        }
        if (others(first) + others(second) > 0)
            kinds.push({ text: 'others', warnings: others(first) + others(second) });
        const shown_warnings = Math.min(most_shown, first.shown_warnings + second.shown_warnings);
        const rows_lines = first.rows_text.split('\n').length - 1;
        return {
            ...first,
            lines: first.lines + second.lines,
            rows: first.rows + second.rows,
            warnings: first.warnings + second.warnings,
            shown_warnings,
            warned_lines: first.warned_lines + second.warned_lines,
            kinds,
            parts: first.parts + second.parts,
            rows_text: first.rows_text + first_lines(second.rows_text, Math.max(0, shown_rows + 1 - rows_lines)),
            warnings_text: first.warnings_text + first_lines(second.warnings_text, shown_warnings - first.shown_warnings),
            halves: true,
        };
    }

    // The module goes on while at most most_unchecked parts of the report
    // are still being made into Blobs and checked (see conversion_helper),
    // and else waits for the first of them, so that the parts' bytes held
    // stay few.
    const most_unchecked = 4;

    // A gzip file is decompressed by the browser's own DecompressionStream,
    // member after member as the program reads it (cat a.gz b.gz), and the
    // decompressed bytes are handed to the module as they come: the module
    // reads them as the program reads what zlib gives it.
    //
    // The stream reads one member and refuses any byte after it. So the file
    // is handed to it in pieces that each end before the next place where a
    // member may begin (the bytes 1F 8B 08): when it refuses a piece that
    // begins there, and the member's length written in the 4 bytes before it
    // (mod 2^32) is what the stream gave, the member ended there, and a new
    // stream takes the next one. A refusal anywhere else, or a last member
    // cut short, is damaged data, said in the program's words; the bytes
    // decompressed before it are handed on.
    //
    // The stream takes a piece in only once all that the pieces before it
    // gave has been read, so when it refuses one, what it gave of the member
    // is known. Of the refused piece's own bytes, it hands on the first of
    // its chunks (64 KiB) and drops the others: so a piece is sized, from what
    // the pieces so far gave, to give about half a chunk, and the bytes
    // before damaged data are kept. That also keeps what the stream holds
    // small, however well the file was compressed; memory stays bounded: a
    // slice of the file, and about a piece's bytes.
    const piece_output = 1 << 15;
    const largest_piece = 1 << 16;
    const first_piece = 1 << 13;
    const smallest_member = 20; // a header of 10 bytes, an empty deflate stream of 2, the trailer of 8
    const damaged_gzip = 'damaged gzip data';

    // The same, one slice at a time, each read before the call returns.
    function slices_read_in_turn(file, reader) {
        let next = 0;
        return () => {
            if (next >= file.size)
                return null;
            const start = next;
            next = Math.min(file.size, start + slice_size);
            try {
                const bytes = new Uint8Array(reader.readAsArrayBuffer(file.slice(start, next)));
                return { bytes, error: bytes.length === next - start ? null : read_failure(null) };
            } catch (error) {
                return { bytes: null, error: read_failure(error) };
            }
        };
    }

    function starts_gzip(file, reader) {
        try {
            const head = new Uint8Array(reader.readAsArrayBuffer(file.slice(0, 2)));
            return head.length === 2 && head[0] === 0x1f && head[1] === 0x8b;
        } catch {
            return false; // the module's own reading says what failed
        }
    }

    // The decompressed bytes of a gzip file, chunk by chunk; fed is told how
    // far the file has been read.
    async function* gzip_chunks(file, reader, fed) {
        // The file's bytes from held_start: a slice of its own, and the 2
        // bytes after it, where a member's first bytes may run on.
        let held = new Uint8Array(0);
        let held_start = 0;
        let held_own = 0;
        const from = (position) => {
            if (position < held_start || position >= held_start + held_own) {
                held = new Uint8Array(reader.readAsArrayBuffer(file.slice(position, position + slice_size + 2)));
                held_start = position;
                held_own = Math.min(slice_size, held.length);
            }
            return held.subarray(position - held_start);
        };
        // The member's length mod 2^32, in the 4 bytes before position.
        const length_before = (position) => {
            const bytes = position - 4 >= held_start ? held.subarray(position - 4 - held_start, position - held_start)
                : new Uint8Array(reader.readAsArrayBuffer(file.slice(position - 4, position)));
            return (bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24) >>> 0;
        };

        // What the file's pieces have given, and how many bytes of it
        // they were, before the member being read.
        let made_before = 0;
        let taken_before = 0;

        // Hands the member that begins at start to writer; where the next
        // one begins, the file's size after the last.
        const feed = async (start, writer, given) => {
            try {
                let at = start;
                while (at < file.size) {
                    const made = made_before + given();
                    const taken = taken_before + at - start;
                    const size = made === 0 ? first_piece
                        : Math.max(1, Math.min(largest_piece, Math.floor(piece_output * taken / made)));
                    const bytes = from(at);
                    let end = Math.min(held_own - (at - held_start), size);
                    if (end <= 0)
                        break; // the file ended before its size: a member cut short
                    const near = bytes.subarray(0, Math.min(bytes.length, end + 2));
                    for (let i = near.indexOf(0x1f, Math.max(1, start + smallest_member - at)); i >= 0 && i < end; i = near.indexOf(0x1f, i + 1)) {
                        if (near[i + 1] === 0x8b && near[i + 2] === 8) {
                            end = i;
                            break;
                        }
                    }
                    try {
                        await writer.write(bytes.subarray(0, end));
                    } catch {
                        if (at - start >= smallest_member && bytes[0] === 0x1f && bytes[1] === 0x8b && bytes[2] === 8
                            && length_before(at) === given() % 2 ** 32)
                            return at;
                        throw new Error(damaged_gzip);
                    }
                    at += end;
                    fed(at);
                }
                // Closed once every byte it gave is read (the empty write
                // waits for that), so that a member cut short fails with
                // nothing of it left unread.
                try {
                    await writer.write(new Uint8Array(0));
                    await writer.close();
                } catch {
                    throw new Error(damaged_gzip);
                }
                return file.size;
            } catch (error) {
                // The stream's reader waits no more.
                await writer.abort(error).catch(() => {});
                throw error;
            }
        };

        let start = 0;
        while (start < file.size) {
            const stream = new DecompressionStream('gzip');
            const writer = stream.writable.getWriter();
            const output = stream.readable.getReader();
            let given = 0;
            const member = feed(start, writer, () => given);
            member.catch(() => {}); // its failure is taken below, after the stream's bytes
            try {
                for (;;) {
                    const { value, done } = await output.read();
                    if (done)
                        break;
                    given += value.length;
                    if (value.length > 0)
                        yield value;
                }
            } catch {
                // The stream failed: the member's feeding says why.
            }
            const next = await member;
            made_before += given;
            taken_before += next - start;
            start = next;
        }
    }

    // The report, or the format's output, goes to writable when there is
    // one (which convert closes), else into Blobs.
    async function convert(module, file, writable, started, format, north, helped, half) {
        const exporting = format !== 'report';
        const second = half === 'second';
        const made = []; // the Blobs of a download
        const reader = new FileReaderSync();
        // The line to the helper, where the module can wait for it (a
        // download reads without one).
        const helper = can_wait && helped && !exporting ? helper_line : null;
        let instance = null;
        const memory = () => new Uint8Array(instance.exports.memory.buffer);

        // The file, a slice at a time, handed out as the module asks.
        let slice = new Uint8Array(0);
        let slice_at = 0;
        let read = 0;
        let read_error = null;
        // The report: the bytes gathered for the part being made, where it
        // starts in the report and which row is its first; the first rows
        // and warnings as bytes.
        let gathered = new Uint8Array(part_size);
        let gathered_size = 0;
        let gathered_rows = 0;
        let part_start = 0;
        let part_first_row = 0;
        let part_count = 0;
        let stored_error = null; // the bytes of the report kept before the browser could keep no more
        // The rows' numbers not yet sent with their part, numbers_a_row
        // 32-bit integers each, and those of the fixes among them,
        // numbers_a_fix doubles each (see web/converter.cpp). Each part's
        // rows' numbers are gathered in a buffer of their own, which goes
        // with the part as it is: room for the most rows a part holds (of
        // at least 19 bytes each), and for the rows of the chunk that
        // begins the next part.
        const numbers_a_row = 3;
        const numbers_a_fix = 3;
        const numbers_room = numbers_a_row * (Math.ceil(part_size / 19) + (1 << 13));
        let numbers = new Int32Array(numbers_room);
        let numbered = 0;
        let fix_numbers = new Float64Array(numbers_a_fix * (1 << 13));
        let fixes_numbered = 0;
        let rows = 0;
        let rows_text = '';
        let rows_shown = 0;
        const warning_bytes = [];
        const decoder = new TextDecoder();
        let last_progress = 0;

        // The report's first rows, whole lines of a chunk (a report chunk
        // always ends at a row's end), up to the number shown.
        const take_rows = (bytes) => {
            let end = 0;
            while (rows_shown <= shown_rows && end < bytes.length) {
                end = bytes.indexOf(10, end) + 1;
                ++rows_shown;
            }
            rows_text += decoder.decode(bytes.subarray(0, end));
        };

        // Parts being made into Blobs, in order: each went to the page with
        // its rows' numbers as it closed, and its Blob goes once kept; the
        // first that could not be kept stops the conversion.
        const unchecked = [];
        const hand_over = () => {
            while (unchecked.length > 0 && unchecked[0].kept !== null) {
                const { part, kept } = unchecked.shift();
                if (stored_error !== null)
                    continue;
                if (kept)
                    self.postMessage({ kind: 'kept', index: part.index, blob: part.blob });
                else
                    stored_error = part.start;
            }
        };
        // A part goes to the page with its rows' numbers (as it closes where
        // the helper keeps its Blob, else once kept or written), or a
        // download's part to the others.
        const post_part = (part, part_numbers) => {
            if (exporting) {
                if (part.blob)
                    made.push(part.blob);
                return true;
            }
            const { rows: row_numbers, fixes } = part_numbers;
            self.postMessage({ kind: 'part', part, numbers: row_numbers, fix_numbers: fixes }, [row_numbers.buffer, fixes.buffer]);
            return true;
        };
        // Buffers of parts that a Blob or the file holds, which gather later
        // parts.
        const spare = [];

        // The part gathered so far, closed. True when the part was kept or
        // is being checked, false when the browser could not keep it; a
        // promise of that while the module is to wait, for a write to the
        // file or for the parts checked behind it.
        const close_part = () => {
            if (gathered_size === 0)
                return true;
            const bytes = gathered.subarray(0, gathered_size);
            gathered = new Uint8Array(spare.length > 0 ? spare.pop() : part_size);
            // rows_start: the report's header, which the first part begins
            // with, is no row. first_row: how many rows the parts before it
            // hold, for naming a row of it.
            const part = { index: part_count, start: part_start, end: part_start + bytes.length,
                           rows_start: part_start === 0 && !second ? bytes.indexOf(10) + 1 : 0, first_row: part_first_row,
                           rows: gathered_rows };
            // The numbers of the part's rows go with it, which have all come
            // by now: the converter hands them on before each chunk. Its
            // fixes are all those numbered but the few of the rows after it
            // (of the chunk that begins the next part): counted from every
            // row's kind, they took 20 ms of the 210 MB track's conversion.
            let later_fixes = 0;
            for (let i = numbers_a_row * gathered_rows + 2; i < numbers_a_row * numbered; i += numbers_a_row)
                later_fixes += numbers[i] > 0 ? 1 : 0;
            const part_fixes = fixes_numbered - later_fixes;
            // A part of few rows (a log's, closed at its fixes) takes a copy
            // of its numbers, and the buffer gathers the next part's: sent
            // whole, the buffer would come back only once this worker is
            // free, which without JSPI is not before the conversion's end.
            const used = numbers_a_row * gathered_rows;
            const few = used < numbers.length / 4;
            const part_numbers = { rows: few ? numbers.slice(0, used) : numbers.subarray(0, used),
                                   fixes: fix_numbers.slice(0, numbers_a_fix * part_fixes) };
            fix_numbers.copyWithin(0, numbers_a_fix * part_fixes, numbers_a_fix * fixes_numbered);
            fixes_numbered -= part_fixes;
            if (few) {
                numbers.copyWithin(0, used, numbers_a_row * numbered);
            } else {
                const next_numbers = numbers.subarray(used, numbers_a_row * numbered);
                const spent = spent_numbers.length > 0 ? spent_numbers.pop() : null;
                numbers = spent !== null && spent.byteLength >= 4 * numbers_room ? new Int32Array(spent)
                    : new Int32Array(Math.max(numbers_room, 2 * next_numbers.length));
                numbers.set(next_numbers);
            }
            numbered -= gathered_rows;
            ++part_count;
            part_start += bytes.length;
            part_first_row += gathered_rows;
            gathered_size = 0;
            gathered_rows = 0;
            if (writable !== null) {
                return writable.write(bytes).then(() => {
                    spare.push(bytes.buffer);
                    return post_part(part, part_numbers);
                });
            }
            if (helper === null) {
                // Checked at once, as no check could end while the module runs.
                part.blob = new Blob([bytes]);
                try {
                    reader.readAsArrayBuffer(part.blob.slice(part.blob.size - 1));
                } catch {
                    stored_error = part.start;
                    return false;
                }
                return post_part(part, part_numbers);
            }
            const entry = { part, kept: null };
            entry.checked = new Promise((resolve) => { entry.settle = resolve; });
            unchecked.push(entry);
            helper.postMessage({ kind: 'keep', index: part.index, bytes }, [bytes.buffer]);
            // The numbers need not wait for the Blob: their buffer comes back
            // the sooner.
            post_part(part, part_numbers);
            if (unchecked.length > most_unchecked)
                return unchecked[0].checked.then(() => stored_error === null);
            return stored_error === null;
        };

        const take_report = (pointer, size, chunk_rows) => {
            const chunk = memory().subarray(pointer, pointer + size);
            if (rows_shown <= shown_rows && !exporting)
                take_rows(chunk);
            rows += chunk_rows;
            // Added after the part before it closes, if it does not fit.
            const add = () => {
                gathered.set(memory().subarray(pointer, pointer + size), gathered_size);
                gathered_size += size;
                gathered_rows += chunk_rows;
                return 1;
            };
            if (gathered_size === 0 || (gathered_size + size <= gathered.length && fixes_numbered < most_part_fixes))
                return add();
            const closed = close_part();
            if (closed instanceof Promise)
                return closed.then((kept) => (kept ? add() : 0)); // the module waits, its memory unchanged
            return closed ? add() : 0;
        };

        // Up to capacity bytes of the slice for the module, as it asks.
        const hand_on = (pointer, capacity) => {
            const count = Math.min(capacity, slice.length - slice_at);
            memory().set(slice.subarray(slice_at, slice_at + count), pointer);
            slice_at += count;
            const now = performance.now();
            if (now - last_progress > progress_every) {
                last_progress = now;
                self.postMessage({ kind: 'progress', read, size: file.size, rows, seconds: (now - started) / 1000 });
            }
            return count;
        };
        // The module asks for bytes: those left of the slice, else the next
        // slice's from next_slice (see slices_read_ahead), at once or, when
        // it is still being read, as a promise, for which the module waits
        // and then finds its memory as it was when it asked.
        const read_from = (next_slice) => (pointer, capacity) => {
            if (second && halves.alone)
                read_error = 'the second half was let go';
            if (read_error !== null)
                return -1;
            if (slice_at < slice.length)
                return hand_on(pointer, capacity);
            const take = (got) => {
                if (got === null)
                    return 0;
                if (got.error !== null) {
                    read_error = got.error;
                    return -1;
                }
                slice = got.bytes;
                slice_at = 0;
                if (!gzip)
                    read += slice.length;
                if (slice.length === 0) {
                    const again = next_slice();
                    return again instanceof Promise ? again.then(take) : take(again);
                }
                return hand_on(pointer, capacity);
            };
            const got = next_slice();
            return got instanceof Promise ? got.then(take) : take(got);
        };
        // The helper's messages: the file's slices, as they come, and the
        // parts kept. Where it fails, the page ends the conversion.
        const arrived = [];
        let waiting = null;
        const arrive = (got) => {
            if (waiting === null) {
                arrived.push(got);
            } else {
                waiting(got);
                waiting = null;
            }
        };
        const on_kept = (index, blob, buffer) => {
            const entry = unchecked.find((each) => each.part.index === index);
            if (buffer)
                spare.push(buffer);
            entry.part.blob = blob;
            entry.kept = blob !== null;
            entry.settle();
            hand_over();
        };
        const as_slice = (read) => (read.buffer ? { bytes: new Uint8Array(read.buffer), error: null } : { bytes: null, error: read.error });
        if (helper !== null) {
            helper.onmessage = (event) => {
                const message = event.data;
                if (message.kind === 'kept')
                    on_kept(message.index, message.blob, message.buffer);
                else
                    arrive(as_slice(message));
            };
        }
        // A gzip file: the slices are chunks of the decompressed bytes.
        const gzip = can_wait && starts_gzip(file, reader);
        // The halves: for the first, whether they may still be joined, the
        // cut once the second says it, the second's result once it has
        // ended (null where it failed), and whether they were joined; for
        // the second, the lines before it once the first says them, and
        // whether it is let go.
        const halves = { joining: half === 'first' && can_wait && helper !== null && !gzip, going: false, cut: null, second: null,
                         joined: false, alone: false, go: null, lines: null };
        const go_alone = () => {
            halves.joining = false;
            halves_line.postMessage('alone', []);
        };
        let said_cut, ended, lines_said, go_said;
        halves.go = new Promise((resolve) => { go_said = resolve; });
        halves.said = new Promise((resolve) => { said_cut = resolve; });
        halves.ended = new Promise((resolve) => { ended = resolve; });
        halves.lines = new Promise((resolve) => { lines_said = resolve; });
        halves_line.onmessage = (event) => {
            const message = event.data;
            if (message.kind === 'cut') {
                halves.cut = message.at;
                if (message.at === null)
                    halves.joining = false;
                said_cut();
            } else if (message.kind === 'ended') {
                // A second that failed may not have said its cut.
                halves.second = message.result;
                if (message.result === null)
                    halves.joining = false;
                said_cut();
                ended();
            } else if (message.kind === 'lines') {
                lines_said(message.lines);
            } else if (message === 'go') {
                go_said(true);
            } else if (message === 'alone') {
                halves.alone = true;
                go_said(false);
                lines_said(0);
            }
        };
        if (half === 'first' && !halves.joining)
            halves_line.postMessage('alone', []);
        let next_slice;
        const read_gzip = () => {
            const decompressed = gzip_chunks(file, reader, (position) => { read = position; });
            return () => decompressed.next().then(({ value, done }) => (done ? null : { bytes: value, error: null }),
                                                  (error) => ({ bytes: null, error: read_failure(error) }));
        };
        if (gzip) {
            next_slice = read_gzip();
        } else if (helper !== null) {
            // The second half's slices begin at the file's middle, and the
            // first of them at the cut.
            const from = second ? Math.floor(file.size / 2) : 0;
            const count = Math.ceil((file.size - from) / slice_size);
            let taken = 0;
            // The first slice is read here at once, while the helper starts
            // (the module waited 18 to 28 ms for it from the helper); the
            // helper reads from the second.
            let first = count === 0 ? null : read_slice(file, from, Math.min(file.size, from + slice_size), read_failure).then(as_slice);
            const read_on = () => helper.postMessage({ kind: 'read', file, from: from + slice_size, slice_size, slices_ahead }, []);
            if (!second)
                read_on();
            if (second) {
                const got = await first;
                const newline = got.error === null ? got.bytes.indexOf(10) : -1;
                const cut = newline < 0 || from + newline + 1 === file.size ? null : from + newline + 1;
                halves_line.postMessage({ kind: 'cut', at: cut }, []);
                // It reads on and converts once the first says that the
                // file's first lines leave nothing held for good: a log's
                // checksums are seen in its first block, and its second
                // half is then neither read nor converted.
                if (cut === null || !await halves.go)
                    throw new Error('the second half is not converted apart');
                read_on();
                first = { bytes: got.bytes.subarray(newline + 1), error: null };
            }
            next_slice = () => {
                if (taken === count)
                    return null;
                if (taken++ === 0)
                    return first;
                helper.postMessage('taken', []);
                return arrived.length > 0 ? arrived.shift() : new Promise((resolve) => { waiting = resolve; });
            };
        } else {
            next_slice = slices_read_in_turn(file, reader);
        }
        const read_whole = read_from(() => next_slice());
        // The first half: the module reads up to the cut, and until the
        // second half says where that is, up to the middle, before which no
        // cut lies. There, where the converter rests, the second half is
        // told the lines before it, and the module waits for the second's
        // end: its input ends at the cut where the second converted its
        // half, else it goes on.
        let handed = 0;
        const counted = (count) => {
            handed += Math.max(0, count);
            return count;
        };
        // What the converter holds of the lines before (state_between_lines).
        const rests = 0, holds_for_good = 2;
        const read_first_half = (pointer, capacity, held, lines) => {
            if (halves.joining && held === holds_for_good)
                go_alone();
            if (halves.joining && !halves.going && handed > 0) {
                halves.going = true;
                halves_line.postMessage('go', []);
            }
            if (!halves.joining) {
                const count = read_whole(pointer, capacity);
                return count instanceof Promise ? count.then(counted) : counted(count);
            }
            const limit = halves.cut === null ? Math.floor(file.size / 2) : halves.cut;
            if (handed === limit) {
                if (halves.cut === null)
                    return halves.said.then(() => read_first_half(pointer, capacity, held, lines));
                if (held !== rests) {
                    go_alone();
                } else {
                    halves_line.postMessage({ kind: 'lines', lines }, []);
                    return halves.ended.then(() => {
                        if (halves.second !== null) {
                            halves.joined = true;
                            return 0;
                        }
                        return read_first_half(pointer, capacity, held, lines);
                    });
                }
            }
            const count = read_whole(pointer, halves.joining ? Math.min(capacity, limit - handed) : capacity);
            return count instanceof Promise ? count.then(counted) : counted(count);
        };
        const read_file = half === 'first' ? read_first_half : read_whole;
        // For the formats that read the file twice: from its first byte
        // again, decompressed anew (a download reads without the helper).
        const rewind_input = () => {
            if (helper !== null)
                return 0;
            read_error = null;
            slice = new Uint8Array(0);
            slice_at = 0;
            read = 0;
            next_slice = gzip ? read_gzip() : slices_read_in_turn(file, reader);
            return 1;
        };

        const imports = {
            env: {
                read_input: can_wait ? new WebAssembly.Suspending(read_file) : read_file,
                lines_before: can_wait ? new WebAssembly.Suspending(() => halves.lines) : () => 0,
                rewind_input,
                write_report: can_wait ? new WebAssembly.Suspending(take_report) : take_report,
                write_warnings(pointer, size, shown) {
                    if (shown > 0)
                        warning_bytes.push(memory().slice(pointer, pointer + shown));
                    return 1;
                },
                write_numbers(pointer, count, fix_pointer, fixes) {
                    // Into the buffer, grown where it has no room for them.
                    const append = (buffer, used, from, size) => {
                        if (used + size > buffer.length) {
                            const grown = new buffer.constructor(Math.max(2 * buffer.length, used + size));
                            grown.set(buffer.subarray(0, used));
                            buffer = grown;
                        }
                        buffer.set(new buffer.constructor(instance.exports.memory.buffer, from, size), used);
                        return buffer;
                    };
                    numbers = append(numbers, numbers_a_row * numbered, pointer, numbers_a_row * count);
                    numbered += count;
                    fix_numbers = append(fix_numbers, numbers_a_fix * fixes_numbered, fix_pointer, numbers_a_fix * fixes);
                    fixes_numbered += fixes;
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
        const exports = instance.exports;
        exports._initialize();

        // Zero-terminated texts in the module's memory.
        const c_string = (text) => {
            const bytes = new TextEncoder().encode(text + '\0');
            const pointer = exports.malloc(bytes.length);
            memory().set(bytes, pointer);
            return pointer;
        };
        const name_pointer = c_string(file.name);
        const format_pointer = c_string(format);
        const summary = exports.new_summary();
        const run = can_wait ? WebAssembly.promising(exports.convert) : exports.convert;
        // Firefox (ESR 153) now and then leaves the module suspended for good
        // after the promise it waits on has settled: 4 of 10 conversions of
        // a 1 GB file stopped so, and none of 36 while a timer ran in this
        // worker. So one runs while the module may wait.
        const wake = can_wait ? setInterval(() => {}, 1000) : null;
        let converted;
        try {
            converted = await run(name_pointer, summary, format_pointer, north ? 1 : 0, second ? 1 : 0);
        } finally {
            clearInterval(wake);
        }
        if (converted === 0)
            throw new Error('no format ' + format);
        const closed = stored_error === null && await close_part();
        // Every part's numbers have gone to the page: the track's summary
        // can be made while the last parts' Blobs are still being kept.
        if (!exporting)
            self.postMessage({ kind: 'numbered', halves: halves.joined });
        const kept = closed && await Promise.all(unchecked.map((entry) => entry.checked)) && stored_error === null;
        if (writable !== null)
            await writable.close();

        // The warnings' chunks as one run of bytes, decoded whole: through
        // a Blob, a round trip to the browser's process, it took 3 to 9 ms
        // before the results could go.
        const joined = (chunks) => {
            const bytes = new Uint8Array(chunks.reduce((size, chunk) => size + chunk.length, 0));
            chunks.reduce((at, chunk) => {
                bytes.set(chunk, at);
                return at + chunk.length;
            }, 0);
            return bytes;
        };
        const text_of = (pointer, length) => decoder.decode(memory().subarray(pointer, pointer + length));
        // A zero-terminated text of the module's, or null for a null pointer.
        const c_text = (pointer) => (pointer === 0 ? null : text_of(pointer, memory().indexOf(0, pointer) - pointer));
        const read_failed = exports.summary_read_failed(summary) === 0 ? null
            : read_error || c_text(exports.summary_read_failure(summary)) || 'the file could not be read';
        if (exporting) {
            if (!kept)
                throw new Error('larger than this browser can keep');
            self.postMessage({ kind: 'exported', format, count: exports.summary_rows(summary), size: part_start,
                               in_file: writable !== null, blobs: made, read_error: read_failed });
            return;
        }
        const kinds = [];
        for (let kind = 0; kind < exports.summary_kind_count(summary); ++kind) {
            kinds.push({ text: text_of(exports.summary_kind_text(summary, kind), exports.summary_kind_length(summary, kind)),
                         warnings: exports.summary_kind_warnings(summary, kind) });
        }
        if (exports.summary_other_kinds(summary) > 0)
            kinds.push({ text: 'others', warnings: exports.summary_other_kinds(summary) });
        const broken = exports.summary_broken_promise(summary);
        const result = {
            kind: 'done',
            name: file.name,
            size: file.size,
            lines: exports.summary_lines(summary),
            rows: exports.summary_rows(summary),
            warnings: exports.summary_warnings(summary),
            shown_warnings: exports.summary_shown_warnings(summary),
            warned_lines: exports.summary_warned_lines(summary),
            kinds,
            read_error: read_failed,
            broken: broken === 0 ? null : text_of(broken, memory().indexOf(0, broken) - broken),
            // Where the report could not be kept: how many bytes were.
            too_large: kept ? null : stored_error,
            parts: part_count,
            in_file: writable !== null,
            rows_text,
            warnings_text: decoder.decode(joined(warning_bytes)),
            seconds: (performance.now() - started) / 1000,
        };
        const most_shown = exports.most_shown_warnings();
        exports.delete_summary(summary);
        exports.free(name_pointer);
        exports.free(format_pointer);
        self.postMessage(halves.joined ? joined_halves(result, halves.second, most_shown) : { ...result, halves: false });
    }
}
