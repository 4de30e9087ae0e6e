// The page: takes the chosen file, has a worker convert it (worker.js; a
// large file two, a half each) and others keep and measure the track from
// the rows' numbers (track.js), and shows the result: a summary, the track as a plot to zoom and pan, where
// on Earth it lies, the warnings, the first rows, and the downloads, each
// the program's own output for the same file and options, made by the
// converter run again. Plain script, no modules: a page opened straight
// from disk may load nothing else.
(function () {
    'use strict';
    const element = (id) => document.getElementById(id);
    const status = element('status');
    const progress_area = element('progress-area');
    const progress = element('progress');
    const progress_text = element('progress-text');
    const results = element('results');
    const number = new Intl.NumberFormat('en');
    const geodesic = geographiclib_geodesic();
    const wgs84 = geodesic.Geodesic.WGS84;
    // The report can be written to a file as it is made where the browser
    // lets a page save to a file and a module wait for it.
    const can_save = typeof window.showSaveFilePicker === 'function' && typeof WebAssembly.Suspending === 'function';
    // A file of halves_from bytes or more is converted in two halves at
    // once, where the browser lets a module wait (worker.js): the second by
    // a conversion, a helper and a track worker of its own (bench/README.md
    // has what it gains). The second half's track worker holds its
    // positions, 8 bytes each, until the first half has ended, and gives up
    // past 96 MiB of them (track.js): so a file of more than halves_up_to
    // bytes, whose half would hold more records of the usual 21 bytes than
    // that, is converted in one worker.
    const can_halve = typeof WebAssembly.Suspending === 'function' && typeof WebAssembly.promising === 'function';
    const halves_from = 1 << 24;
    const halves_up_to = 384 << 20;

    let converter = null; // the compiled module
    let waiting = null; // { file, sink } chosen before the module was ready
    let job = null; // the conversion under way or shown
    // The next conversion's workers, started while the page waits for a
    // file: started only once it was chosen, the conversion's ran its first
    // message 15 to 21 ms after that (bench/README.md).
    let workers_ahead = null;

    // The module ships as base64 in converter.wasm.js, which a page opened
    // from disk can load as a script where it could not fetch a .wasm.
    function load_converter() {
        const text = atob(converter_wasm);
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i)
            bytes[i] = text.charCodeAt(i);
        return WebAssembly.compile(bytes);
    }

    const plural = (count, one, many) => number.format(count) + ' ' + (count === 1 ? one : many);
    const records = (count) => plural(count, 'record', 'records');
    const fixes = (count) => plural(count, 'fix', 'fixes');
    // A track's rows as the page calls them: a log's are fixes, those of
    // fixed-column records records.
    const rows_text = (track) => track.fixes > 0 && track.records > 0 ? fixes(track.fixes) + ' and ' + records(track.records)
        : track.fixes > 0 ? fixes(track.fixes) : records(track.records);
    const base_name = (name) => name.replace(/(.)\.[^.]*$/, '$1');

    function say(text) {
        status.textContent = text;
    }

    // An envelope of a line between two workers, handed on (see relay.js).
    const hand_envelope = (to, envelope) => to.postMessage(envelope, envelope.moved);

    // The job's workers end, and the next conversion's are started.
    function stop_job() {
        if (job !== null) {
            for (const worker of [job.converter, job.helper, job.track, job.keeper, job.second, job.second_helper, job.second_track,
                                  ...job.measurers, ...Object.values(job.exporters)])
                if (worker !== null)
                    worker.terminate();
            job.converter = null;
        }
        progress_area.hidden = true;
        start_workers_ahead();
    }

    // The second half's workers of a conversion that did not need them, kept
    // for the next: ended as they start, Firefox (ESR 153) now and then
    // reports an uncaught exception of them.
    let unused_second = null;
    const start_second = () => {
        const workers = unused_second !== null ? unused_second
            : { second: can_halve ? start_conversion() : null, second_helper: can_halve ? start_helper() : null,
                second_track: can_halve ? start_track() : null };
        unused_second = null;
        return workers;
    };
    const start_workers = () => ({ converter: start_conversion(), helper: start_helper(), track: start_track(), keeper: start_keeper(),
                                   ...start_second() });
    // One that fails while it waits is not given the conversion: the set is
    // let go, and the conversion starts its own.
    function start_workers_ahead() {
        if (workers_ahead !== null)
            return;
        let workers;
        try {
            workers = start_workers();
        } catch {
            return; // the conversion starts its own, and fails with the reason
        }
        for (const worker of Object.values(workers).filter((each) => each !== null)) {
            worker.onerror = () => {
                if (workers_ahead !== workers)
                    return;
                workers_ahead = null;
                for (const each of Object.values(workers).filter((one) => one !== null))
                    each.terminate();
            };
        }
        workers_ahead = workers;
    }
    function take_workers() {
        const workers = workers_ahead === null ? start_workers() : workers_ahead;
        workers_ahead = null;
        return workers;
    }

    // A conversion: the worker that converts and its helper, the worker that
    // keeps the track and the keeper of its positions, and those that
    // measure its length, part by part.
    function convert(file, sink = null) {
        const north = element('records-north').checked;
        if (converter === null) {
            waiting = { file, sink };
            say('Loading the converter… ' + file.name + ' will be converted as soon as it is ready.');
            return;
        }
        stop_job();
        // The last report's Blobs are let go: its link and its plot.
        const link = element('download');
        if (link.href)
            URL.revokeObjectURL(link.href);
        link.removeAttribute('href');
        stop_views();
        element('save-step').hidden = true;
        results.hidden = true;
        say('Converting ' + file.name + '…');
        progress.value = 0;
        progress_text.textContent = '';
        progress_area.hidden = false;
        const measurers = [];
        const current = {
            file, sink, north, ...take_workers(), measurers,
            parts: [], positions: [], lengths: [], measured: 0, result: null, finished: false, summary: null, exports: {}, exporters: {}, last_spoken: 0,
        };
        job = current;
        const fail = (message) => fail_job(current, 'The conversion failed: ' + message);
        // The helper's and the keeper's messages are all envelopes of their
        // lines; the conversion's and the track's, where of the kind
        // 'helper' or 'keeper'.
        current.helper.onmessage = (event) => {
            if (current.converter !== null && current.result === null)
                hand_envelope(current.converter, event.data);
        };
        current.helper.onerror = (event) => fail(event.message);
        current.keeper.onmessage = (event) => hand_envelope(current.track, event.data);
        current.keeper.onerror = (event) => fail(event.message);
        const hand_on = (part, numbers, fix_numbers) => {
            current.parts.push(part);
            current.track.postMessage({ kind: 'part', part, numbers, fix_numbers }, [numbers.buffer, fix_numbers.buffer]);
        };
        // The length is measured once the results are shown, so that its
        // workers never take a core from the conversion: as many as there
        // are cores to spare, up to 3, each given every n-th part's
        // positions, which the track's worker keeps. Each holds some
        // 50 MiB of its own, mostly the garbage of GeographicLib's results:
        // six took Chromium's renderer from 576 to 732 MiB on a 1 GB file,
        // for a length shown 6 s sooner (10.5 s after the file was chosen
        // against 16.3 s).
        current.measure = () => {
            const track = current.summary;
            const count = Math.max(1, Math.min(3, (navigator.hardwareConcurrency || 2) - 2, current.positions.length));
            for (let i = 0; i < count; ++i) {
                const worker = start_track();
                worker.onmessage = (event) => on_length(current, event.data);
                worker.onerror = (event) => fail(event.message);
                measurers.push(worker);
            }
            current.positions.forEach((kept, index) => {
                measurers[index % count].postMessage({ kind: 'measure', index, blob: kept.blob, first: kept.first,
                                                       stride: track.profile_stride, last: track.plotted - 1 });
            });
        };
        current.converter.onmessage = async (event) => {
            const message = event.data;
            if (message.kind === 'helper') {
                hand_envelope(current.helper, message);
            } else if (message.kind === 'progress') {
                const share = message.size === 0 ? 1 : Math.min(1, (message.read + current.second_read) / message.size);
                progress.value = share;
                const now = performance.now();
                // The text is a live region: said at most once a second.
                if (now - current.last_spoken > 1000) {
                    current.last_spoken = now;
                    progress_text.textContent = Math.floor(share * 100) + '%, '
                        + number.format(Math.round(message.rows / Math.max(message.seconds, 0.001))) + ' rows a second';
                }
            } else if (message.kind === 'part') {
                hand_on(message.part, message.numbers, message.fix_numbers);
            } else if (message.kind === 'kept') {
                current.parts[message.index].blob = message.blob; // the part's Blob, once the browser kept it
            } else if (message.kind === 'numbered') {
                // The track has every part: its summary is made while the
                // conversion's worker waits for the last parts' Blobs. The
                // second half's parts come after the first's.
                if (message.halves)
                    current.track.postMessage({ kind: 'append', half: current.second_half, part_offset: current.parts.length },
                                              current.second_half.positions.map(({ values }) => values.buffer));
                current.track.postMessage({ kind: 'end' });
            } else if (message.kind === 'halves') {
                // Once the first half goes on alone, the second's reading is
                // no part of the progress. The second then stops, and fails,
                // and is let go: ended at once instead, as it starts, Firefox
                // (ESR 153) now and then reports an uncaught exception of it.
                if (message.message === 'alone') {
                    current.second_counts = false;
                    current.second_read = 0;
                }
                if (current.second !== null)
                    hand_envelope(current.second, message);
            } else if (message.kind === 'done') {
                if (message.halves) {
                    join_second_half(current);
                    performance.mark('halves joined');
                }
                current.let_second_go(); // joined or not, the second is done
                current.result = message;
                if (message.too_large !== null || message.broken !== null) {
                    stop_job();
                    show_stopped(message);
                    return;
                }
                // A report written to a file: its parts are read back from
                // the file, once it is whole, for views, the downloads and
                // the length.
                if (message.in_file) {
                    let saved;
                    try {
                        saved = await sink.getFile();
                    } catch (error) {
                        fail(error.message);
                        return;
                    }
                    // Another file may have been chosen meanwhile.
                    if (job !== current)
                        return;
                    for (const part of current.parts)
                        part.blob = saved.slice(part.start, part.end);
                }
                current.finished = true;
                show_when_ready(current);
            } else {
                fail(message.message);
            }
        };
        current.converter.onerror = (event) => fail(event.message);
        current.track.onmessage = (event) => on_track_message(current, event.data);
        current.track.onerror = (event) => fail(event.message);
        const halved = current.second !== null && sink === null && file.size >= halves_from && file.size <= halves_up_to;
        convert_second_half(current, halved);
        current.converter.postMessage({ module: converter, file, sink, north, helped: true, half: halved ? 'first' : null });
        if (halved)
            current.second.postMessage({ module: converter, file, north, helped: true, half: 'second' });
    }

    // The second half of a file converted in halves (see halves_from): its
    // report's parts wait here, and its rows' numbers are read by its own
    // track worker, until the first half's conversion says whether the two
    // are joined ('numbered' and 'done', halves). Once the second has ended
    // and its track worker has read every part, the first is told its
    // result (null where either failed, and the first goes on alone). A
    // second half that is not needed, or not joined, is let go.
    function convert_second_half(current, halved) {
        current.second_parts = [];
        current.second_read = 0;
        current.second_counts = true; // its reading is part of the progress
        current.second_half = null; // what its track worker made of it
        let result = null;
        let told = false; // the first half has the second's result
        // Its workers end, and its parts and positions, joined or not, are
        // let go: the Blobs with them, once the parts joined are the first
        // half's.
        current.let_second_go = () => {
            for (const worker of [current.second, current.second_helper, current.second_track]) {
                if (worker !== null)
                    worker.terminate();
            }
            current.second = current.second_helper = current.second_track = null;
            current.second_parts = [];
            current.second_half = null;
            current.second_read = 0;
        };
        if (!halved) {
            if (current.second !== null)
                unused_second = { second: current.second, second_helper: current.second_helper, second_track: current.second_track };
            current.second = current.second_helper = current.second_track = null;
            return;
        }
        const tell_first = (ended) => {
            told = ended !== null;
            if (current.converter !== null)
                hand_envelope(current.converter, { kind: 'halves', message: { kind: 'ended', result: ended }, moved: [] });
        };
        // Once the first has the second's result, the second's work is
        // whole, and what its workers do after is of no account.
        const failed = () => {
            if (current.second === null || told)
                return;
            current.let_second_go();
            tell_first(null);
        };
        const { second, second_helper, second_track } = current;
        second_helper.onmessage = (event) => {
            if (current.second !== null)
                hand_envelope(second, event.data);
        };
        second.onmessage = (event) => {
            const message = event.data;
            if (current.second === null)
                return;
            if (message.kind === 'helper') {
                hand_envelope(second_helper, message);
            } else if (message.kind === 'halves') {
                if (current.converter !== null)
                    hand_envelope(current.converter, message);
            } else if (message.kind === 'progress') {
                if (current.second_counts)
                    current.second_read = message.read;
            } else if (message.kind === 'part') {
                current.second_parts.push(message.part);
                second_track.postMessage({ kind: 'part', part: message.part, numbers: message.numbers, fix_numbers: message.fix_numbers },
                                         [message.numbers.buffer, message.fix_numbers.buffer]);
            } else if (message.kind === 'kept') {
                current.second_parts[message.index].blob = message.blob;
            } else if (message.kind === 'done') {
                if (message.read_error !== null || message.too_large !== null || message.broken !== null) {
                    failed();
                    return;
                }
                result = message;
                second_track.postMessage({ kind: 'hand over' });
            } else if (message.kind === 'failed') {
                failed();
            }
        };
        second_track.onmessage = (event) => {
            const message = event.data;
            if (current.second === null)
                return;
            if (message.kind === 'spent') {
                second.postMessage({ kind: 'spent', buffer: message.buffer }, [message.buffer]);
            } else if (message.kind === 'handed') {
                current.second_half = message;
                tell_first(result);
            } else if (message.kind === 'failed') {
                failed();
            }
        };
        for (const worker of [second, second_helper, second_track])
            worker.onerror = failed;
        second_track.postMessage({ kind: 'second half' });
    }

    // The second half's parts of the report, after the first's.
    function join_second_half(current) {
        const before = current.parts[current.parts.length - 1];
        const offset = current.parts.length;
        const bytes = before ? before.end : 0;
        const rows = before ? before.first_row + before.rows : 0;
        for (const part of current.second_parts) {
            current.parts.push({ ...part, index: part.index + offset, start: part.start + bytes, end: part.end + bytes,
                                 first_row: part.first_row + rows });
        }
    }

    // A conversion that cannot go on: its workers are stopped, and it is no
    // longer the page's, so that neither the downloads of its track nor the
    // plot's views ask anything of them. Results already shown are taken
    // away, and the page says so.
    function fail_job(current, text) {
        if (job !== current)
            return;
        const shown = !results.hidden;
        stop_job();
        job = null;
        if (shown) {
            results.hidden = true;
            stop_views();
            text = (text.endsWith('.') ? text : text + '.') + ' Its results are withdrawn: choose the file again to convert it anew.';
        }
        say(text);
    }

    function on_track_message(current, message) {
        if (job !== current)
            return;
        if (message.kind === 'keeper') {
            hand_envelope(current.keeper, message);
        } else if (message.kind === 'track') {
            current.summary = message;
            show_when_ready(current);
        } else if (message.kind === 'positions') {
            // Each part's positions, kept: they are measured.
            current.positions = message.positions;
            current.measure();
        } else if (message.kind === 'spent') {
            // A part's numbers, read: their buffer gathers a later part's
            // numbers while the conversion goes on.
            if (current.result === null && current.converter !== null)
                current.converter.postMessage({ kind: 'spent', buffer: message.buffer }, [message.buffer]);
        } else if (message.kind === 'view') {
            plot_view_arrived(message);
        } else if (message.kind === 'failed') {
            // A view that could not be read leaves the plot as it was; a
            // part that could not be kept leaves no track to show.
            if (message.task === 'view')
                say('The track could not be read: ' + message.message);
            else
                fail_job(current, 'The track could not be read: ' + message.message + '.');
        }
    }

    // The results, once the conversion has finished (its report kept, or
    // read back from the file it was written to) and the track's summary
    // has come, in either order.
    function show_when_ready(current) {
        if (job !== current || !current.finished || current.summary === null)
            return;
        show(current);
        current.track.postMessage({ kind: 'shown' });
        start_workers_ahead();
        // The conversion's workers end once the results are drawn (a frame
        // later; at once in a hidden tab, which draws no frames): ending
        // them, the module's memory with them, took Chromium's page 10 ms
        // (bench/README.md).
        const { converter: conversion, helper } = current;
        const end = () => {
            conversion.terminate();
            helper.terminate();
        };
        if (document.hidden)
            end();
        else
            requestAnimationFrame(() => setTimeout(end, 0));
        stop_job_converter(current);
    }

    function stop_job_converter(current) {
        progress_area.hidden = true;
        current.converter = null;
    }

    // The lengths of the parts, added in order with the steps between
    // consecutive parts' last and first positions, once all are in.
    function on_length(current, message) {
        if (job !== current)
            return;
        if (message.kind === 'failed') {
            set_length_text('could not be measured: ' + message.message);
            return;
        }
        current.lengths[message.index] = message;
        ++current.measured;
        if (current.measured < current.positions.length)
            return;
        // The profile's distances: each part's own, from where it starts.
        const profile = current.summary.profile;
        const distance = profile === null ? null : new Float64Array(profile.latitude.length);
        let marked = 0;
        let total = 0;
        let before = null;
        for (const part of current.lengths) {
            if (part.count === 0)
                continue;
            if (before !== null)
                total += wgs84.Inverse(before[0], before[1], part.first[0], part.first[1], geodesic.Geodesic.DISTANCE).s12;
            for (const mark of part.marks)
                distance[marked++] = total + mark;
            total += part.length;
            before = part.last;
        }
        if (profile !== null)
            profile.distance = distance;
        current.length = total;
        for (const worker of current.measurers)
            worker.terminate();
        current.measurers = [];
        if (current.summary !== null)
            show_length(current);
    }

    function show_stopped(result) {
        results.hidden = true;
        if (result.broken !== null) {
            say('The conversion stopped: ' + result.broken + '.');
            return;
        }
        say('The report of ' + result.name + ' grew past what this browser can keep ('
            + (result.too_large / 1e9).toFixed(2) + ' GB), so the conversion stopped and there is no report to download.'
            + (can_save ? ' Tick "Save the report to a file as it converts" and choose the file again.' : ''));
    }

    // Degrees as text: "33.852057° S".
    const latitude_text = (value) => Math.abs(value).toFixed(6) + '° ' + (value < 0 ? 'S' : 'N');
    const longitude_text = (value) => Math.abs(value).toFixed(6) + '° ' + (value < 0 ? 'W' : 'E');
    const position_text = (point) => latitude_text(point[0]) + ', ' + longitude_text(point[1]);

    function length_text(metres) {
        if (metres < 1000)
            return metres.toFixed(1) + ' m';
        return number.format(Math.round(metres)) + ' m (' + (metres / 1000).toFixed(metres < 100000 ? 3 : 1) + ' km)';
    }

    function set_length_text(text) {
        const length = element('track-length');
        if (length !== null)
            length.textContent = text;
    }

    function show_length(current) {
        const length = element('track-length');
        if (length === null)
            return;
        length.textContent = length_text(current.length);
        length.dataset.metres = String(current.length);
        profiles.distances_known();
        performance.mark('length shown');
    }

    // Whether a file holds positions: not when nothing is left to plot, or
    // when more of its rows fall outside the Earth's ranges than are
    // plotted. Lines with a warning do not count against it: they made no
    // row, and a receiver's log may have many (wrong checksums).
    function looks_like_positions(track) {
        return track.plotted > 0 && track.outside <= track.plotted;
    }

    function show(current) {
        const result = current.result;
        const track = current.summary;
        const link = element('download');
        if (result.in_file) {
            link.hidden = true;
        } else {
            link.hidden = false;
            link.href = URL.createObjectURL(new Blob(current.parts.map((part) => part.blob), { type: 'text/csv' }));
            link.download = base_name(result.name) + '.csv';
        }
        element('saved-note').textContent = result.in_file ? 'The report was written to ' + current.sink.name + '.' : '';
        const positions = looks_like_positions(track);

        // The one reason a row of the report is left out of the track.
        const left_out = track.outside;
        const facts = [
            ...(track.fixes > 0 ? [['Fixes', number.format(track.fixes)]] : []),
            ...(track.records > 0 || track.fixes === 0 ? [['Records', number.format(track.records)]] : []),
            ['Plotted', plural(track.plotted, 'position', 'positions')],
            ['Left out', left_out === 0 ? 'none'
                : plural(left_out, 'row', 'rows') + ' outside latitudes -90..90 or longitudes -180..180'],
            ['Warnings', result.warnings === 0 ? 'none'
                : result.kinds.map((kind) => number.format(kind.warnings) + ' ' + kind.text).join('; ')],
        ];
        if (track.plotted > 0) {
            facts.push(['Length', 'measuring…', 'track-length']);
            if (track.start_time !== null) {
                facts.push(['Start', time_text(track.start_time, track.time_of_day)]);
                facts.push(['End', time_text(track.end_time, track.time_of_day)]);
                facts.push(['Duration', duration_text(track.start_time, track.end_time, track.time_of_day)]);
            }
            facts.push(['Latitudes', latitude_text(track.bounds[0]) + ' to ' + latitude_text(track.bounds[1])]);
            facts.push(['Longitudes', track.across_180
                ? longitude_text(track.bounds[2]) + ' to ' + longitude_text(wrapped_longitude(track.bounds[3])) + ', across 180°'
                : longitude_text(track.bounds[2]) + ' to ' + longitude_text(track.bounds[3])]);
            facts.push(['First', position_text(track.first)]);
            facts.push(['Last', position_text(track.last)]);
        }
        facts.push(['Lines read', number.format(result.lines)]);
        facts.push(['Time taken', result.seconds.toFixed(2) + ' s']);
        const summary = element('summary');
        summary.replaceChildren();
        for (const [term, value, id] of facts) {
            const dt = document.createElement('dt');
            dt.textContent = term;
            const dd = document.createElement('dd');
            // A value in degrees wraps before it or after its letter, never
            // between the two.
            for (const piece of value.split(/(\d+\.\d+° [NSEW])/)) {
                if (/° [NSEW]$/.test(piece)) {
                    const whole = document.createElement('span');
                    whole.className = 'degrees';
                    whole.textContent = piece;
                    dd.append(whole);
                } else if (piece !== '') {
                    dd.append(piece);
                }
            }
            if (id)
                dd.id = id;
            summary.append(dt, dd);
        }
        if (current.length !== undefined)
            show_length(current);

        const first_warnings = element('first-warnings');
        first_warnings.replaceChildren();
        if (result.read_error !== null) {
            // A file refused for its format, or damaged from its start, has
            // no records before the failure to speak of.
            say('Error reading file: ' + result.read_error.replace(/\.$/, '') + '.'
                + (result.rows > 0 ? ' The ' + rows_text(track) + ' converted before it stay in the report.' : ''));
        } else if (result.size === 0) {
            say(result.name + ' is empty: the report has its header line alone.');
        } else if (result.rows === 0 && result.warnings === 0) {
            say(result.name + ' has no records: every line is blank or holds no position.');
        } else if (!positions) {
            // No row at all, only warnings; or rows, most of them off the
            // Earth.
            const why = result.rows === 0 ? 'no line made a row'
                : number.format(track.outside) + ' of its ' + plural(result.rows, 'row', 'rows') + ' fell outside the Earth\'s ranges, and '
                    + plural(track.plotted, 'position is', 'positions are') + ' left to plot';
            say(result.name + ' does not look like positions in either format (fixed columns or NMEA sentences): ' + why
                + (result.warned_lines > 0 ? (result.rows === 0 ? ', and ' : '; ') + plural(result.warned_lines, 'line', 'lines') + ' warned' : '')
                + '.');
            for (const line of result.warnings_text.split('\n').filter((text) => text !== '').slice(0, 3)) {
                const item = document.createElement('li');
                item.textContent = line;
                first_warnings.append(item);
            }
        } else {
            say(result.name + ' converted: ' + rows_text(track)
                + (left_out > 0 ? ', of which ' + number.format(left_out) + ' left out of the track.' : '.'));
        }
        first_warnings.hidden = first_warnings.childElementCount === 0;

        // A file that is not positions is not drawn as a track, nor exported
        // as one; its CSV has the report's rows.
        for (const format of downloads) {
            element(format).hidden = !positions && format !== 'csv';
            element(format).disabled = false;
            element(format + '-note').textContent = '';
        }
        show_warnings(result, track, positions);
        show_rows(result);
        results.hidden = false;
        element('plot-area').hidden = !positions;
        element('inset').hidden = !positions;
        if (positions) {
            plot.start(current);
            profiles.start(track);
            draw_inset(track);
        } else {
            stop_views();
        }
        // For timing the page from the file chosen (tests/speed.js).
        performance.mark('results shown');
    }

    // A line with a warning makes no row (the converter writes a row only
    // for a position read as it was written), so where there is a track it
    // is the report's rows, but for those off the Earth.
    function show_warnings(result, track, positions) {
        const text = result.warnings_text.replace(/\n$/, '');
        element('warnings').textContent = text;
        element('warnings').hidden = result.warnings === 0;
        const shown = result.shown_warnings;
        const rest = result.warnings - shown;
        const same_rows = !positions ? '.'
            : ', so the report, the plot, the length and the GPX and GeoJSON downloads all come from the same rows'
                + (track.outside > 0 ? ', but for ' + plural(track.outside, 'row', 'rows')
                    + ' outside the Earth\'s ranges, which only the report has.' : '.');
        element('warnings-note').textContent = result.warnings === 0
            ? (track.fixes > 0 ? 'None: every line was read.' : 'None: every record held its two numbers.')
            : 'A line with a warning makes no row' + same_rows
                + (rest > 0 ? ' The first ' + number.format(shown) + ' are shown, and '
                    + number.format(rest) + ' more are not.' : '');
    }

    function show_rows(result) {
        const lines = result.rows_text.split('\n').filter((line) => line !== '').slice(1); // the header
        const body = element('rows').tBodies[0];
        body.replaceChildren();
        lines.forEach((line, index) => {
            const row = document.createElement('tr');
            for (const text of [String(index + 1), ...line.split(', ')]) {
                const cell = document.createElement('td');
                cell.textContent = text;
                row.append(cell);
            }
            body.append(row);
        });
        element('rows-caption').textContent = result.rows > lines.length
            ? 'The first ' + number.format(lines.length) + ' of ' + number.format(result.rows) + ' rows.'
            : 'All ' + number.format(lines.length) + ' rows.';
    }

    // The downloads beside the report: the program's --format output for
    // the same file and options, made by the converter run again on the
    // file, in a worker of its own, when asked. The CSV is named apart
    // from the report, which is a .csv too.
    const downloads = ['csv', 'gpx', 'geojson', 'kml'];
    const download_types = { csv: 'text/csv', gpx: 'application/gpx+xml', geojson: 'application/geo+json',
                             kml: 'application/vnd.google-earth.kml+xml' };
    const download_name = (current, format) => base_name(current.result.name) + (format === 'csv' ? '.track.csv' : '.' + format);

    function export_track(format) {
        const current = job;
        if (current === null || !current.finished || current.summary === null)
            return;
        const name = download_name(current, format);
        const ready = current.exports[format];
        if (ready) {
            save_blob(ready, name);
            return;
        }
        // One at a time: the button waits while its download is made.
        const button = element(format);
        const note = element(format + '-note');
        button.disabled = true;
        const ask = async () => {
            let sink = null;
            if (current.result.in_file) {
                sink = await window.showSaveFilePicker({ suggestedName: name });
                // The conversion may have failed, or another begun, while
                // the browser asked where to save.
                if (job !== current)
                    return;
            }
            note.textContent = 'Writing…';
            const worker = start_conversion();
            current.exporters[format] = worker;
            const finish = () => {
                worker.terminate();
                delete current.exporters[format];
                button.disabled = false;
            };
            worker.onmessage = (event) => {
                const message = event.data;
                if (job !== current)
                    return;
                if (message.kind === 'progress') {
                    note.textContent = 'Writing… ' + Math.floor((message.size === 0 ? 1 : message.read / message.size) * 100) + '%';
                } else if (message.kind === 'exported') {
                    finish();
                    export_done(current, message);
                } else if (message.kind === 'failed') {
                    finish();
                    note.textContent = 'Could not be made: ' + message.message + '.';
                }
            };
            worker.onerror = (event) => {
                finish();
                note.textContent = 'Could not be made: ' + event.message + '.';
            };
            worker.postMessage({ module: converter, file: current.file, sink, format, north: current.north });
        };
        ask().catch((error) => {
            button.disabled = false;
            note.textContent = 'Not written: ' + error.message;
        });
    }

    function export_done(current, message) {
        const what = message.format === 'csv' ? plural(message.count, 'row', 'rows')
            : plural(message.count, 'position', 'positions');
        element(message.format + '-note').textContent = what + ', ' + number.format(message.size) + ' bytes'
            + (message.in_file ? ', written' : '')
            + (message.read_error !== null ? ', but the file could not be read again: ' + message.read_error : '') + '.';
        if (!message.in_file) {
            const blob = new Blob(message.blobs, { type: download_types[message.format] });
            current.exports[message.format] = blob;
            save_blob(blob, download_name(current, message.format));
        }
    }

    function save_blob(blob, name) {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = name;
        document.body.append(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }

    // The plot: an equirectangular view, longitudes scaled by the cosine of
    // the mean latitude (no nearer a pole than 0.01°) so that a metre east
    // and a metre north are the same length on screen. The view is its
    // centre (x, y in scaled degrees) and its scale (pixels a degree of
    // latitude). Its longitudes are the track's unwrapped ones (track.js),
    // so that a track across the antimeridian is drawn whole; the labels
    // give them as the Earth counts them.
    const plot = (function () {
        const area = element('plot');
        const top = 30, right = 12, flat_bottom = 44;
        // Longitudes' labels that are turned run down to the left, at 45°.
        const turn = Math.PI / 4;
        // The nearest view: about a millimetre a pixel, a hundred times finer
        // than the report's sixth decimal.
        const closest = 1e8;
        let current = null;
        // The parallel the plot's longitudes are true along, and their
        // squeeze, its cosine: the track's mean latitude, but no nearer a
        // pole than 0.01° (1.1 km). At a pole itself the cosine is all but
        // 0, and the longitudes a view spans all but endless: the plot of a
        // track there had no end of ticks to draw.
        let parallel = 0;
        let squeeze = 1;
        let view = null;
        let fitted = null;
        let size = { width: 640, height: 400 }; // height: the frame's, the top's and a row of labels'
        let frame = null; // the layout at the view's scale
        let points = null; // [longitude, latitude] pairs, NaN pairs where the line breaks
        let points_view = null; // the view the points were read for, or null for the overview
        let place = null; // [latitude, longitude] shown from a profile, or null
        let asked = 0;
        let detail_timer = 0;
        let drawing = false;

        const screen_x = (longitude) => frame.left + frame.room.width / 2 + (longitude * squeeze - view.x) * view.scale;
        const screen_y = (latitude) => top + frame.room.height / 2 - (latitude - view.y) * view.scale;
        const longitude_at = (x) => ((x - frame.left - frame.room.width / 2) / view.scale + view.x) / squeeze;
        const latitude_at = (y) => view.y - (y - top - frame.room.height / 2) / view.scale;
        const sample_decimals = (decimals) => decimals > 0 ? '.' + '8'.repeat(decimals) : '';
        const latitude_label_width = (step) => text_width(area, '88' + sample_decimals(step.decimals) + '°S', 'tick');
        const longitude_label_width = (step) => text_width(area, '188' + sample_decimals(step.decimals) + '°W', 'tick');

        function measure_size() {
            const width = Math.max(280, Math.round(area.parentElement.clientWidth));
            size = { width, height: Math.round(Math.min(Math.max(width * 0.62, 300), 480)) };
        }

        // The frame and the axes' ticks at a scale. The left margin is as
        // wide as the latitudes' labels; each axis has at least three
        // labelled ticks, and the longitudes' labels are turned where three
        // would not fit side by side (a phone, a deep zoom). It depends on
        // the scale alone, for the plot's size, so that a zoom keeps the
        // place under the pointer where it is.
        function layout(scale) {
            const height = size.height - top - flat_bottom;
            let latitude_step = round_step({ least: 56 / scale, degrees: true });
            if (latitude_step.value * scale > height / 3)
                latitude_step = round_step({ most: height / 3 / scale, degrees: true });
            let left = Math.ceil(28 + latitude_label_width(latitude_step));
            const per_degree = scale * squeeze;
            let step = round_step({ least: 90 / per_degree, degrees: true });
            while (step.value * per_degree < longitude_label_width(step) + 14 && step.value < 360)
                step = round_step({ bigger: step, degrees: true });
            let label_width = longitude_label_width(step);
            left = Math.max(left, Math.ceil(label_width / 2) + 2);
            let room = size.width - left - right;
            // A label centred on a tick near the right edge runs past it.
            const labelled = room - Math.max(0, label_width / 2 - right);
            const turned = Math.floor(labelled / (step.value * per_degree)) < 3;
            if (turned) {
                step = round_step({ most: room / 3 / per_degree, degrees: true });
                left = Math.max(left, Math.ceil((longitude_label_width(step) + 13) * Math.cos(turn)) + 12);
                room = size.width - left - right;
                step = round_step({ most: room / 3 / per_degree, degrees: true });
                label_width = longitude_label_width(step);
            }
            const bottom = turned ? Math.ceil((label_width + 13) * Math.sin(turn)) + 36 : flat_bottom;
            return { left, room: { width: room, height }, bottom, latitude_step, longitude_step: step, turned };
        }

        // No view reaches past a pole, unless it is taller than pole to pole.
        function settle(next) {
            const half = (size.height - top - flat_bottom) / 2 / next.scale;
            return { ...next, y: half >= 90 ? 0 : Math.min(Math.max(next.y, -90 + half), 90 - half) };
        }

        function fit() {
            const [south, north, west, east] = current.summary.bounds;
            // A single place, or a line along one axis, gets a view of about
            // 0.002 degrees (some 200 m) around it.
            const wanted_x = Math.max((east - west) * squeeze, 0.002);
            const wanted_y = Math.max(north - south, 0.002);
            // The margins depend on the scale: a few rounds find both.
            let scale = Math.min((size.width - 100) / wanted_x, (size.height - top - flat_bottom) / wanted_y);
            for (let round = 0; round < 3; ++round) {
                const { room } = layout(scale);
                scale = Math.min(0.94 * Math.min(room.width / wanted_x, room.height / wanted_y), closest);
            }
            fitted = settle({ x: (west + east) / 2 * squeeze, y: (south + north) / 2, scale });
            return { ...fitted };
        }

        // The farthest view: a quarter of the fit's scale, but no wider than
        // the world's 360 degrees of longitude (near a pole, a quarter of the
        // fit may be), unless the fit itself is.
        const farthest = () => Math.min(fitted.scale,
                                        Math.max(fitted.scale / 4, size.width / (360 * squeeze)));

        function set_view(next) {
            view = settle(next);
            frame = layout(view.scale);
        }

        function start(job_now) {
            current = job_now;
            parallel = Math.max(-89.99, Math.min(89.99, current.summary.mean_latitude));
            squeeze = Math.cos(parallel * Math.PI / 180);
            place = null;
            measure_size();
            set_view(fit());
            points = current.summary.points;
            points_view = null;
            draw();
        }

        // The scale bar: a round number of metres or kilometres, at most a
        // quarter of the plot's width, measured along the plot's parallel by
        // GeographicLib.
        function scale_bar() {
            const metres_a_degree = wgs84.Inverse(parallel, 0, parallel, 0.001, geodesic.Geodesic.DISTANCE).s12 / 0.001;
            const metres_a_pixel = metres_a_degree / (view.scale * squeeze);
            const most = metres_a_pixel * frame.room.width / 4;
            const power = Math.pow(10, Math.floor(Math.log10(most)));
            const metres = [5, 2, 1].map((m) => m * power).find((value) => value <= most);
            const label = metres >= 1000 ? number.format(metres / 1000) + ' km' : number.format(metres) + ' m';
            return { metres, pixels: metres / metres_a_pixel, label };
        }

        function draw() {
            drawing = false;
            if (current === null)
                return;
            const { left, room, bottom } = frame;
            const height = top + room.height + bottom;
            area.setAttribute('viewBox', '0 0 ' + size.width + ' ' + height);
            area.setAttribute('width', size.width);
            area.setAttribute('height', height);
            area.replaceChildren();
            area.append(svg('rect', { x: left, y: top, width: room.width, height: room.height, class: 'frame' }));
            const west = longitude_at(left), east = longitude_at(left + room.width);
            const north = latitude_at(top), south = latitude_at(top + room.height);
            area.dataset.view = [south, north, west, east].join(' ');
            const grid = svg('g', { class: 'grid' });
            const labels = svg('g', {});
            const label_y = top + room.height + (frame.turned ? 14 : 17);
            for (const value of step_marks(west, east, frame.longitude_step)) {
                const x = screen_x(value).toFixed(1);
                grid.append(svg('line', { x1: x, x2: x, y1: top, y2: top + room.height }));
                const text = degree_label(wrapped_longitude(value), frame.longitude_step.decimals, 'WE');
                labels.append(svg('text', frame.turned
                    ? { x, y: label_y, class: 'tick longitude', 'text-anchor': 'end', transform: 'rotate(-45 ' + x + ' ' + label_y + ')' }
                    : { x, y: label_y, class: 'tick longitude', 'text-anchor': 'middle' }, text));
            }
            for (const value of step_marks(Math.max(south, -90), Math.min(north, 90), frame.latitude_step)) {
                const y = screen_y(value).toFixed(1);
                grid.append(svg('line', { x1: left, x2: left + room.width, y1: y, y2: y }));
                labels.append(svg('text', { x: left - 6, y: Number(y) + 4, class: 'tick latitude', 'text-anchor': 'end' },
                                  degree_label(value, frame.latitude_step.decimals, 'SN')));
            }
            area.append(grid, labels);
            // A label centred on a tick near the plot's right edge would run
            // past it, and is left out; its line stays. (Turned labels end at
            // their ticks.)
            if (!frame.turned) {
                for (const label of [...labels.children]) {
                    const box = label.getBBox();
                    if (box.x < 0 || box.x + box.width > size.width)
                        label.remove();
                }
            }
            area.append(svg('text', { x: left + room.width / 2, y: height - 6, class: 'axis', 'text-anchor': 'middle' },
                            'longitude'));
            area.append(svg('text', { x: 14, y: top + room.height / 2, class: 'axis', 'text-anchor': 'middle',
                                      transform: 'rotate(-90 14 ' + (top + room.height / 2) + ')' }, 'latitude'));

            // A nested viewport, which clips to the frame at little cost.
            const drawn = svg('svg', { x: left, y: top, width: room.width, height: room.height,
                                       viewBox: left + ' ' + top + ' ' + room.width + ' ' + room.height });
            // The path's numbers are tenths of a pixel, whole, and the path
            // scaled down by ten (its stroke is not): in Chromium 100,000
            // points took 16 to 36 ms written by toFixed(1), the most of any
            // step from the track's summary to the results shown, and 8 to
            // 13 ms so (bench/README.md).
            let path = '';
            let count = 0;
            let move = true;
            for (let i = 0; i < points.length; i += 2) {
                if (Number.isNaN(points[i])) {
                    move = true;
                    continue;
                }
                path += (move ? 'M' : 'L') + Math.round(10 * screen_x(points[i])) + ' ' + Math.round(10 * screen_y(points[i + 1]));
                move = false;
                ++count;
            }
            drawn.append(svg('path', { d: path, transform: 'scale(0.1)', class: 'track', 'data-points': String(count) }));
            const track = current.summary;
            const [start_latitude, start_longitude] = track.start_point;
            const [end_latitude, end_longitude] = track.end_point;
            drawn.append(svg('circle', { cx: screen_x(start_longitude), cy: screen_y(start_latitude), r: 6, class: 'start' }));
            drawn.append(svg('rect', { x: screen_x(end_longitude) - 5, y: screen_y(end_latitude) - 5, width: 10, height: 10,
                                       class: 'end' }));
            if (place !== null)
                drawn.append(svg('circle', { cx: screen_x(place[1]), cy: screen_y(place[0]), r: 7, class: 'place' }));
            area.append(drawn);

            // The scale bar sits above the frame's right end.
            const bar = scale_bar();
            const bar_right = left + room.width, bar_y = top - 6;
            const bar_group = svg('g', { class: 'scale-bar', 'data-metres': String(bar.metres), 'data-pixels': String(bar.pixels) });
            bar_group.append(svg('path', { d: 'M' + (bar_right - bar.pixels).toFixed(2) + ' ' + (bar_y - 6) + 'v6h'
                                                + bar.pixels.toFixed(2) + 'v-6', class: 'scale-line' }));
            bar_group.append(svg('text', { x: bar_right - bar.pixels - 8, y: bar_y, class: 'tick', 'text-anchor': 'end' }, bar.label));
            area.append(bar_group);

            element('plot-caption').textContent = 'The track of ' + plural(track.plotted, 'position', 'positions')
                + ', from the circle to the square'
                + (points_view === null && track.stride > 1
                    ? ', drawn through one position in ' + number.format(track.stride) + '.'
                    : points_view !== null && points_view.stride > 1
                        ? '; in this view through one position in ' + number.format(points_view.stride) + '.' : '.')
                + ' Zoom with the wheel, a pinch or + and -, pan by dragging or with the arrow keys, 0 or Fit for the whole track.';
        }

        function redraw() {
            if (!drawing) {
                drawing = true;
                requestAnimationFrame(draw);
            }
        }

        // A long track is drawn through a sample of it; a view smaller than
        // the whole gets the positions in it from the track's worker, every
        // one up to the track's budget of points to draw.
        function ask_for_detail() {
            clearTimeout(detail_timer);
            if (current.summary.stride === 1)
                return;
            const whole = view.scale <= fitted.scale * 1.0001;
            if (whole) {
                if (points_view !== null) {
                    points = current.summary.points;
                    points_view = null;
                    redraw();
                }
                return;
            }
            detail_timer = setTimeout(() => {
                const box = [latitude_at(top + frame.room.height), latitude_at(top),
                             longitude_at(frame.left), longitude_at(frame.left + frame.room.width)];
                current.track.postMessage({ kind: 'view', id: ++asked, box });
            }, 120);
        }

        function view_arrived(message) {
            if (message.id !== asked || current === null)
                return;
            points = message.points;
            points_view = { stride: message.stride };
            redraw();
        }

        function change(next) {
            set_view(next);
            redraw();
            ask_for_detail();
        }

        // Zooms by factor about the screen point (x, y), which stays put
        // (but where the view would reach past a pole).
        function zoom(factor, x, y) {
            const longitude = longitude_at(x) * squeeze, latitude = latitude_at(y);
            const scale = Math.min(Math.max(view.scale * factor, farthest()), Math.max(fitted.scale, closest));
            const next = layout(scale);
            change({ scale, x: longitude - (x - next.left - next.room.width / 2) / scale,
                     y: latitude + (y - top - next.room.height / 2) / scale });
        }

        function pan(dx, dy) {
            change({ scale: view.scale, x: view.x - dx / view.scale, y: view.y + dy / view.scale });
        }

        // From a pointer's place on the page to the plot's own pixels.
        function local(event) {
            const box = area.getBoundingClientRect();
            return { x: (event.clientX - box.left) * size.width / box.width, y: (event.clientY - box.top) * size.width / box.width };
        }

        area.addEventListener('wheel', (event) => {
            if (current === null)
                return;
            event.preventDefault();
            const at = local(event);
            zoom(Math.exp(-event.deltaY * (event.deltaMode === 1 ? 0.05 : 0.002)), at.x, at.y);
        }, { passive: false });

        const pointers = new Map();
        let pinch = null;
        area.addEventListener('pointerdown', (event) => {
            if (current === null)
                return;
            area.setPointerCapture(event.pointerId);
            pointers.set(event.pointerId, local(event));
            pinch = null;
        });
        area.addEventListener('pointermove', (event) => {
            if (!pointers.has(event.pointerId))
                return;
            const at = local(event);
            const before = pointers.get(event.pointerId);
            if (pointers.size === 1) {
                pan(at.x - before.x, at.y - before.y);
            } else if (pointers.size === 2) {
                const other = [...pointers.entries()].find(([id]) => id !== event.pointerId)[1];
                const spread = Math.hypot(at.x - other.x, at.y - other.y);
                if (pinch !== null && pinch > 0)
                    zoom(spread / pinch, (at.x + other.x) / 2, (at.y + other.y) / 2);
                pinch = spread;
            }
            pointers.set(event.pointerId, at);
        });
        const lift = (event) => {
            pointers.delete(event.pointerId);
            pinch = null;
        };
        area.addEventListener('pointerup', lift);
        area.addEventListener('pointercancel', lift);

        area.addEventListener('keydown', (event) => {
            if (current === null)
                return;
            const room = frame.room;
            const middle_x = frame.left + room.width / 2, middle_y = top + room.height / 2;
            const step = Math.min(room.width, room.height) / 8;
            const keys = {
                '+': () => zoom(1.5, middle_x, middle_y), '=': () => zoom(1.5, middle_x, middle_y),
                '-': () => zoom(1 / 1.5, middle_x, middle_y),
                ArrowLeft: () => pan(step, 0), ArrowRight: () => pan(-step, 0),
                ArrowUp: () => pan(0, step), ArrowDown: () => pan(0, -step),
                '0': () => change(fit()),
            };
            if (keys[event.key]) {
                event.preventDefault();
                keys[event.key]();
            }
        });
        element('fit').addEventListener('click', () => {
            if (current !== null)
                change(fit());
        });
        new ResizeObserver(() => {
            if (current === null || results.hidden)
                return;
            const before = size.width;
            measure_size();
            if (size.width !== before) {
                const scale = view.scale;
                fit();
                set_view({ ...view, scale: Math.max(scale, farthest()) });
                redraw();
            }
        }).observe(area.parentElement);

        // A view still to be asked for is not asked of a stopped track.
        const stop = () => {
            clearTimeout(detail_timer);
            current = null;
            area.replaceChildren();
        };

        // The place a profile points at, [latitude, longitude] of the
        // unwrapped frame, marked on the plot; null takes the mark away.
        const show_place = (at) => {
            place = at;
            if (current !== null)
                redraw();
        };

        return { start, stop, view_arrived, show_place };
    })();
    const plot_view_arrived = plot.view_arrived;
    const profiles = track_profiles({ show_place: plot.show_place, number });
    const stop_views = () => {
        plot.stop();
        profiles.stop();
    };

    // The world inset: the land of Natural Earth's 1:110m map, made into one
    // path when the page was built (world.js), in the same equirectangular
    // frame, 360 by 180 units, where (longitude + 180, 90 - latitude) is a
    // place. A marker at the middle of the track's bounds, and its box when
    // that is large enough to see. What runs past the antimeridian is drawn
    // again at the map's other edge.
    function draw_inset(track) {
        const inset = element('inset');
        inset.replaceChildren();
        inset.setAttribute('viewBox', '0 0 ' + world_land.width + ' ' + world_land.height);
        inset.append(svg('rect', { x: 0, y: 0, width: world_land.width, height: world_land.height, class: 'sea' }));
        inset.append(svg('path', { d: world_land.d, class: 'land' }));
        const [south, north, west, east] = track.bounds;
        const latitude = (south + north) / 2, longitude = wrapped_longitude((west + east) / 2);
        if (east - west > 2 || north - south > 2) {
            for (const shift of east > 180 ? [0, -360] : [0])
                inset.append(svg('rect', { x: west + 180 + shift, y: 90 - north, width: east - west, height: north - south,
                                           class: 'extent' }));
        }
        const radius = 5;
        for (const shift of [0, -360, 360]) {
            const x = longitude + 180 + shift;
            if (x > -radius && x < world_land.width + radius)
                inset.append(svg('circle', { cx: x, cy: 90 - latitude, r: radius, class: 'marker' }));
        }
        inset.setAttribute('aria-label', 'Where on Earth the track lies: around ' + Math.abs(latitude).toFixed(1) + '° '
            + (latitude < 0 ? 'S' : 'N') + ', ' + Math.abs(longitude).toFixed(1) + '° ' + (longitude < 0 ? 'W' : 'E'));
    }

    // Choosing a file, by the control, by dropping it, or the sample.
    const input = element('file-input');
    const save_box = element('save-to-file');
    element('save-option').hidden = !can_save;
    function chosen(file) {
        if (can_save && save_box.checked) {
            // Saving needs a click of its own: the browser asks where.
            const step = element('save-step');
            step.hidden = false;
            element('save-name').textContent = base_name(file.name) + '.csv';
            element('save-button').onclick = async () => {
                try {
                    const sink = await window.showSaveFilePicker({ suggestedName: base_name(file.name) + '.csv' });
                    convert(file, sink);
                } catch (error) {
                    say('Not saved: ' + error.message);
                }
            };
            say('Choose where to save the report of ' + file.name + '.');
            return;
        }
        convert(file);
    }
    input.addEventListener('change', () => {
        performance.clearMarks();
        performance.mark('file chosen');
        const file = input.files.length > 0 ? input.files[0] : null;
        input.value = ''; // so that choosing the same file again converts it again
        if (file !== null)
            chosen(file);
    });
    const drop_zone = element('drop-zone');
    drop_zone.addEventListener('dragover', (event) => {
        event.preventDefault();
        drop_zone.classList.add('dragging');
    });
    drop_zone.addEventListener('dragleave', () => drop_zone.classList.remove('dragging'));
    drop_zone.addEventListener('drop', (event) => {
        event.preventDefault();
        drop_zone.classList.remove('dragging');
        if (event.dataTransfer.files.length > 0)
            chosen(event.dataTransfer.files[0]);
    });
    element('sample').addEventListener('click', () => {
        convert(new File([sample_track.text], sample_track.name, { type: 'text/plain' }));
    });
    element('cancel').addEventListener('click', () => {
        stop_job();
        job = null;
        say('Cancelled.');
    });
    for (const format of downloads)
        element(format).addEventListener('click', () => export_track(format));
    // The records' hemisphere changes every row of theirs: the file shown
    // is converted again.
    element('records-north').addEventListener('change', () => {
        if (job !== null && job.file)
            chosen(job.file);
    });

    load_converter().then((module) => {
        converter = module;
        start_workers_ahead();
        if (waiting !== null) {
            const { file, sink } = waiting;
            waiting = null;
            convert(file, sink);
        } else {
            say('Choose a file to convert.');
        }
    }, (error) => say('The converter could not be loaded: ' + error.message));
})();
