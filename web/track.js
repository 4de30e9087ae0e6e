// The track: the rows of the report that are positions, from the numbers
// the converter gives for each row (the position as the report shows it,
// and a fix's time, altitude and speed; see web/converter.cpp), which come
// with each of the report's parts, and are then read back from Blobs of
// the positions that the track's worker makes of them, by workers started
// from this function's text, as the conversion's is (see page.js). A row
// is a position when its latitude is within -90..90 and its longitude
// within -180..180; only those are plotted, measured and exported.
//
// One worker keeps the track. As the parts arrive it gathers what the plot
// and the summary need: the count of fixes and records, the bounds and
// mean latitude of the positions, their first and last, the first and last
// times, every position of a short track and every stride-th of a long one
// and its last (the stride doubling as it grows, at most plot_budget), a
// profile sampled the same way (at most profile_budget, with each sample's
// time, altitude and speed), and an index of blocks of block_rows
// positions with the bounds of each. It keeps each part's positions in a
// Blob, as millionths of a degree, and for a zoomed view reads again only
// the blocks in view, so that the rows kept in memory stay bounded however
// long the track. It also writes the GPX and GeoJSON downloads, when asked,
// from the report's parts.
//
// Other workers, as many as the computer has cores to spare, each measure
// whole parts: the sum of the geodesic distances on the WGS84 ellipsoid
// between consecutive positions, by GeographicLib (bundled in the page's
// folder as geodesic.js), the part's first and last position, so that the
// page adds the steps from one part to the next, and the distance from the
// part's first position to each of the profile's samples in it.
/* exported track_worker */
function track_worker(geographiclib_geodesic, kept_in_blob) {
    'use strict';
    const plot_budget = 100000;
    // The profile's samples, with the last position: at most 2000.
    const profile_budget = 1998;
    const block_rows = 4096;
    // A row's numbers, as the conversion's worker hands them on: latitude,
    // longitude, time, altitude, speed, and 0 for a record's row, 1 for a
    // fix's, 2 for a fix's whose time has its date.
    const numbers_a_row = 6;
    const reader = new FileReaderSync();
    const geodesic = geographiclib_geodesic();
    const wgs84 = geodesic.Geodesic.WGS84;

    // Calls visit(latitude, longitude, at, row, comma, newline) for each
    // position among the rows of bytes, whole rows of the report
    // "<lat>, <lon>\n" that start at the part's row first_row. at is where
    // the row starts in bytes, comma and newline where its comma and its
    // newline are, row its number in the part. Returns how many rows were
    // out of range.
    //
    // A row of another form (each number has six decimals, as the
    // converter writes it) ends the reading with an error that names it:
    // bytes read back wrong, or a slice that ends within a row, give no
    // position and are never read past their end.
    function each_position(bytes, part, first_row, visit) {
        let at = 0;
        let row = first_row;
        let outside = 0;
        const end = bytes.length;
        while (at < end) {
            const row_start = at;
            let negative = bytes[at] === 45;
            at += negative ? 1 : 0;
            let digits_start = at;
            let point = -1;
            let value = 0;
            // A digit, tested as one unsigned comparison, or the number's
            // one point (a byte 2 below "0"); anything else, or the end of
            // bytes, ends the number, which the comma must end.
            for (; at < end; ++at) {
                const digit = bytes[at] - 48;
                if (digit >>> 0 < 10)
                    value = value * 10 + digit;
                else if (digit === -2 && point < 0)
                    point = at;
                else
                    break;
            }
            if (bytes[at] !== 44 || bytes[at + 1] !== 32 || point !== at - 7 || point === digits_start)
                throw unlike_report(bytes, part, row, row_start);
            // The millionths, exact in a double below 2^53, divided once: the
            // double nearest the report's decimal text.
            const latitude = (negative ? -value : value) / 1e6;
            const comma = at;
            at += 2; // ", "
            negative = bytes[at] === 45;
            at += negative ? 1 : 0;
            digits_start = at;
            point = -1;
            value = 0;
            for (; at < end; ++at) {
                const digit = bytes[at] - 48;
                if (digit >>> 0 < 10)
                    value = value * 10 + digit;
                else if (digit === -2 && point < 0)
                    point = at;
                else
                    break;
            }
            if (bytes[at] !== 10 || point !== at - 7 || point === digits_start)
                throw unlike_report(bytes, part, row, row_start);
            const longitude = (negative ? -value : value) / 1e6;
            const newline = at;
            ++at;
            if (latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180)
                visit(latitude, longitude, row_start, row, comma, newline);
            else
                ++outside;
            ++row;
        }
        return outside;
    }

    // The row that each_position could not read, by its number in the
    // report and its text, cut short when long.
    function unlike_report(bytes, part, row, row_start) {
        const newline = bytes.indexOf(10, row_start);
        const row_end = newline < 0 ? bytes.length : newline;
        const shown = bytes.subarray(row_start, Math.min(row_end, row_start + 60));
        const text = String.fromCharCode(...shown) + (row_end > row_start + 60 ? '…' : '');
        return new Error('row ' + (part.first_row + row + 1) + ' of the report, ' + JSON.stringify(text)
                         + ', is not a position as the converter writes it');
    }

    // A part's rows as bytes, its header left out: all of them, or those of
    // bytes from..to of the rows.
    function part_rows(part, from = 0, to = part.blob.size - part.rows_start) {
        return new Uint8Array(reader.readAsArrayBuffer(part.blob.slice(part.rows_start + from, part.rows_start + to)));
    }

    // Every stride-th of the values offered, fields numbers each, the stride
    // doubling whenever budget of them are kept: at most budget are, and
    // they are those whose index is a multiple of the stride.
    function sampler(fields, budget) {
        const sample = { values: new Float64Array(fields * budget), count: 0, stride: 1, offered: 0 };
        // Where the next value's fields go, or -1 where it is not one of
        // the sample.
        sample.place = () => {
            const index = sample.offered++;
            if (index % sample.stride !== 0)
                return -1;
            if (sample.count === budget) {
                for (let i = 0; i < budget / 2; ++i)
                    sample.values.copyWithin(fields * i, fields * 2 * i, fields * (2 * i + 1));
                sample.count = budget / 2;
                sample.stride *= 2;
                if (index % sample.stride !== 0)
                    return -1;
            }
            return fields * sample.count++;
        };
        return sample;
    }

    // The track's keeper.
    const parts = [];
    // Each part's positions: a Blob of latitude and longitude pairs in
    // millionths (Int32), the index of its first position in the track and
    // how many it has.
    const positions = [];
    const positions_kept = []; // a promise for each part's Blob
    let plotted = 0;
    let outside = 0;
    let fixes = 0;
    let records = 0;
    let latitude_sum = 0;
    const bounds = [Infinity, -Infinity, Infinity, -Infinity]; // south, north, west, east
    let first = null;
    let last = null;
    // The first and last times, of fixes with a date and of those without.
    const times = { dated: [NaN, NaN], of_day: [NaN, NaN] };
    let has_altitude = false;
    let has_speed = false;
    const overview = sampler(2, plot_budget); // longitude, latitude
    // latitude, longitude, time, altitude, speed, whether the time is dated
    const profile = sampler(6, profile_budget);
    const last_profiled = new Float64Array(6);
    // Blocks: the part, its positions from..to, and the bounds of them and
    // of the next position after the block, which a line from the block's
    // last position reaches.
    const blocks = [];
    let open_block = null;

    const widen = (box, latitude, longitude) => {
        box[0] = Math.min(box[0], latitude);
        box[1] = Math.max(box[1], latitude);
        box[2] = Math.min(box[2], longitude);
        box[3] = Math.max(box[3], longitude);
    };

    // The part's numbers come with it while the conversion runs; its Blob is
    // there for the report's downloads (for a report saved to a file, it
    // comes once the file is whole).
    function keep_part(part, numbers) {
        const rows = part.rows;
        if (numbers.length !== numbers_a_row * rows)
            throw new Error('part ' + (part.index + 1) + ' of the report came with ' + numbers.length + ' numbers for its '
                            + rows + (rows === 1 ? ' row' : ' rows'));
        parts.push(part);
        const kept = new Int32Array(2 * rows);
        let count = 0;
        for (let i = 0; i < numbers.length; i += numbers_a_row) {
            const latitude = numbers[i], longitude = numbers[i + 1];
            const time = numbers[i + 2], altitude = numbers[i + 3], speed = numbers[i + 4], kind = numbers[i + 5];
            if (kind > 0)
                ++fixes;
            else
                ++records;
            if (!(latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180)) {
                ++outside;
                continue;
            }
            if (count % block_rows === 0) {
                if (open_block !== null) {
                    widen(open_block.box, latitude, longitude);
                    if (open_block.part === part.index)
                        open_block.to = count;
                }
                open_block = { part: part.index, from: count, to: rows, positions: 0,
                               box: [Infinity, -Infinity, Infinity, -Infinity] };
                blocks.push(open_block);
            }
            // The millionths of the report's six decimals, which give back
            // the same doubles when divided.
            kept[2 * count] = Math.round(latitude * 1e6);
            kept[2 * count + 1] = Math.round(longitude * 1e6);
            ++count;
            ++open_block.positions;
            widen(open_block.box, latitude, longitude);
            widen(bounds, latitude, longitude);
            latitude_sum += latitude;
            if (first === null)
                first = [latitude, longitude];
            last = [latitude, longitude];
            if (time === time) {
                const span = kind === 2 ? times.dated : times.of_day;
                if (span[0] !== span[0])
                    span[0] = time;
                span[1] = time;
            }
            has_altitude = has_altitude || altitude === altitude;
            has_speed = has_speed || speed === speed;
            let at = overview.place();
            if (at >= 0) {
                overview.values[at] = longitude;
                overview.values[at + 1] = latitude;
            }
            last_profiled[0] = latitude;
            last_profiled[1] = longitude;
            last_profiled[2] = time;
            last_profiled[3] = altitude;
            last_profiled[4] = speed;
            last_profiled[5] = kind === 2 ? 1 : 0;
            at = profile.place();
            if (at >= 0)
                profile.values.set(last_profiled, at);
            ++plotted;
        }
        const start = plotted - count;
        if (open_block !== null && open_block.part === part.index)
            open_block.to = count;
        // Its Blob is kept before the track's summary goes, which the
        // measuring workers read it by.
        const entry = { blob: null, first: start, count };
        positions.push(entry);
        const kept_blob = kept_in_blob([kept.subarray(0, 2 * count)]).then((blob) => {
            if (blob === null)
                throw new Error('this browser could not keep the track\'s positions');
            entry.blob = blob;
        });
        kept_blob.catch(() => {}); // said when the summary is asked for
        positions_kept.push(kept_blob);
    }

    // A sample ends at the last position, which is not a stride-th one when
    // the count is not one more than a multiple of the stride: the sample's
    // values, fields each, and the last one's where it ends so.
    function whole_sample(sample, fields, last_values) {
        const ends = plotted > 0 && (plotted - 1) % sample.stride !== 0;
        const values = new Float64Array(fields * (sample.count + (ends ? 1 : 0)));
        values.set(sample.values.subarray(0, fields * sample.count));
        if (ends)
            values.set(last_values, fields * sample.count);
        return values;
    }

    // The profile's samples, field by field. Where some fixes have a date,
    // the times are theirs, and those of the fixes without one are NaN.
    function track_profile(time_of_day) {
        if (plotted === 0)
            return null;
        const values = whole_sample(profile, 6, last_profiled);
        const count = values.length / 6;
        const field = (k) => Float64Array.from({ length: count }, (_, i) => values[6 * i + k]);
        const time = field(2);
        for (let i = 0; i < count; ++i) {
            if ((values[6 * i + 5] === 1) === time_of_day)
                time[i] = NaN;
        }
        // The distances come from the workers that measure the length.
        return { distance: null, time, altitude: field(3), speed: field(4), latitude: field(0), longitude: field(1) };
    }

    function track_summary() {
        const points = whole_sample(overview, 2, last === null ? [] : [last[1], last[0]]);
        const time_of_day = times.dated[0] !== times.dated[0] && times.of_day[0] === times.of_day[0];
        const span = time_of_day ? times.of_day : times.dated;
        return { kind: 'track', plotted, outside, fixes, records, bounds, first, last, stride: overview.stride, points,
                 mean_latitude: plotted > 0 ? latitude_sum / plotted : 0,
                 start_time: span[0] === span[0] ? span[0] : null, end_time: span[1] === span[1] ? span[1] : null,
                 time_of_day, has_altitude, has_speed, profile: track_profile(time_of_day),
                 profile_stride: profile.stride, positions };
    }

    // A part's positions from..to, as latitude and longitude pairs in
    // millionths.
    function part_positions(index, from = 0, to = positions[index].count) {
        return new Int32Array(reader.readAsArrayBuffer(positions[index].blob.slice(8 * from, 8 * to)));
    }

    // The positions in view, box = [south, north, west, east]: every one
    // while the blocks in view hold at most budget of them, else every
    // stride-th, and the positions just outside, from which lines run into
    // or across the view. As [longitude, latitude] pairs, a pair of NaN where the
    // line breaks.
    function positions_in_view(box, budget) {
        const meets = (b) => b.positions > 0 && b.box[0] <= box[1] && b.box[1] >= box[0]
            && b.box[2] <= box[3] && b.box[3] >= box[2];
        // The blocks in view, and the block after each, which holds the next
        // position of a line leaving the view.
        const chosen = new Uint8Array(blocks.length);
        let rows_chosen = 0;
        for (let i = 0; i < blocks.length; ++i) {
            if (meets(blocks[i])) {
                chosen[i] = 1;
                if (i + 1 < blocks.length)
                    chosen[i + 1] = 1;
            }
        }
        for (let i = 0; i < blocks.length; ++i)
            rows_chosen += chosen[i] ? blocks[i].positions : 0;
        const pass = (step) => {
            let points = new Float64Array(2 * Math.min(rows_chosen + 16, 2 * budget + 16));
            let count = 0;
            let in_view = 0;
            const push = (longitude, latitude) => {
                if (2 * count + 2 > points.length) {
                    const grown = new Float64Array(points.length * 2);
                    grown.set(points);
                    points = grown;
                }
                points[2 * count] = longitude;
                points[2 * count + 1] = latitude;
                ++count;
            };
            // One position behind: whether it is kept depends on the next.
            // A position outside is kept when the line to the one before it
            // or after it may cross the view: when that line's bounds meet
            // the view's, though neither end is in it.
            const line_meets = (a, b) => a !== null && b !== null
                && Math.min(a[0], b[0]) <= box[1] && Math.max(a[0], b[0]) >= box[0]
                && Math.min(a[1], b[1]) <= box[3] && Math.max(a[1], b[1]) >= box[2];
            let before_inside = false;
            let before = null; // [latitude, longitude, inside]
            let held = null;
            let broken = true;
            const decide = (next) => {
                const [latitude, longitude, inside] = held;
                const next_inside = next !== null && next[2];
                const keep = inside ? (in_view % step === 0 || !before_inside || !next_inside)
                    : (line_meets(before, held) || line_meets(held, next));
                if (inside)
                    ++in_view;
                if (keep) {
                    if (broken && count > 0)
                        push(NaN, NaN);
                    push(longitude, latitude);
                    broken = false;
                } else if (!inside) {
                    broken = true;
                }
                before_inside = inside;
                before = held;
            };
            const visit = (latitude, longitude) => {
                const inside = latitude >= box[0] && latitude <= box[1] && longitude >= box[2] && longitude <= box[3];
                const next = [latitude, longitude, inside];
                if (held !== null)
                    decide(next);
                held = next;
            };
            for (let i = 0; i < blocks.length;) {
                if (!chosen[i]) {
                    ++i;
                    continue;
                }
                // A run of chosen blocks of one part, read at once.
                let j = i;
                while (j + 1 < blocks.length && chosen[j + 1] && blocks[j + 1].part === blocks[i].part)
                    ++j;
                const kept = part_positions(blocks[i].part, blocks[i].from, blocks[j].to);
                for (let k = 0; k < kept.length; k += 2)
                    visit(kept[k] / 1e6, kept[k + 1] / 1e6);
                const next_chosen = j + 1 < blocks.length && chosen[j + 1];
                if (!next_chosen) {
                    if (held !== null)
                        decide(null);
                    held = null;
                    before = null;
                    before_inside = false;
                    broken = true;
                }
                i = j + 1;
            }
            return { points: points.slice(0, 2 * count), in_view };
        };
        let step = Math.max(1, Math.ceil(rows_chosen / budget));
        let result = pass(step);
        if (step > 1 && result.in_view / step < budget / 2) {
            const finer = Math.max(1, Math.ceil(result.in_view / budget));
            if (finer < step) {
                step = finer;
                result = pass(step);
            }
        }
        return { points: result.points, stride: step, in_view: result.in_view };
    }

    // The downloads, made from the parts: "gpx" or "geojson", named for the
    // track. Written to the file sink when there is one, else gathered in
    // Blob parts, each read back at its last byte, as the report's are.
    async function export_track(format, name, sink) {
        const writable = sink ? await sink.createWritable() : null;
        try {
            return await write_track(format, name, writable);
        } catch (error) {
            // The file is let go at once, as it was, with no swap file of
            // the part written left beside it and nothing holding it: this
            // worker lives on after a failed download.
            if (writable !== null)
                await writable.abort().catch(() => {}); // the first failure is the one to say
            throw error;
        }
    }

    async function write_track(format, name, writable) {
        const encoder = new TextEncoder();
        let out = new Uint8Array(1 << 16);
        let used = 0;
        const blobs = [];
        let written = 0;
        const type = format === 'gpx' ? 'application/gpx+xml' : 'application/geo+json';
        const flush = async () => {
            const bytes = out.slice(0, used);
            written += used;
            used = 0;
            if (writable !== null) {
                await writable.write(bytes);
                return;
            }
            const blob = new Blob([bytes], { type });
            try {
                reader.readAsArrayBuffer(blob.slice(blob.size - 1));
            } catch (error) {
                // The browser reads back no byte of a Blob it could not keep.
                throw new Error('larger than this browser can keep (' + error.message + ')');
            }
            blobs.push(blob);
        };
        const put_text = async (text) => {
            const bytes = encoder.encode(text);
            for (let i = 0; i < bytes.length; ++i) {
                if (used === out.length)
                    await flush();
                out[used++] = bytes[i];
            }
        };
        const xml_text = (text) => text.replace(/[^\t\n\r\u0020-\uD7FF\uE000-\uFFFD\u{10000}-\u{10FFFF}]/gu, '')
            .replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
        const single = plotted === 1;
        if (format === 'gpx') {
            await put_text('<?xml version="1.0" encoding="UTF-8"?>\n'
                + '<gpx version="1.1" creator="parse_gps_longlat" xmlns="http://www.topografix.com/GPX/1/1">\n'
                + '<trk><name>' + xml_text(name) + '</name><trkseg>\n');
        } else {
            await put_text('{"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":'
                + JSON.stringify(name) + '},"geometry":{"type":"' + (single ? 'Point' : 'LineString')
                + '","coordinates":' + (single ? '' : '[\n'));
        }
        // GPX takes longitudes below 180: 180.000000 is the same meridian
        // as -180.000000.
        const minus_180 = encoder.encode('-180.000000');
        const gpx_open = encoder.encode('<trkpt lat="');
        const gpx_middle = encoder.encode('" lon="');
        const gpx_close = encoder.encode('"/>\n');
        let count = 0;
        for (let p = 0; p < parts.length; ++p) {
            const bytes = part_rows(parts[p]);
            // Room for the part's rows as written: less than 2.5 times their
            // bytes (GPX adds 20 bytes to a row of at least 19).
            const room = 3 * bytes.length + 64;
            if (used + room > out.length) {
                if (used > 0)
                    await flush();
                if (room > out.length)
                    out = new Uint8Array(room);
            }
            const target = out;
            let at = used;
            const copy = (from, to) => {
                target.set(bytes.subarray(from, to), at);
                at += to - from;
            };
            const put = (constant) => {
                target.set(constant, at);
                at += constant.length;
            };
            each_position(bytes, parts[p], 0, (latitude, longitude, row_start, row, comma, newline) => {
                if (format === 'gpx') {
                    put(gpx_open);
                    copy(row_start, comma);
                    put(gpx_middle);
                    if (longitude === 180)
                        put(minus_180);
                    else
                        copy(comma + 2, newline);
                    put(gpx_close);
                } else {
                    if (count > 0) {
                        target[at++] = 44;
                        target[at++] = 10;
                    }
                    target[at++] = 91; // [
                    copy(comma + 2, newline);
                    target[at++] = 44;
                    copy(row_start, comma);
                    target[at++] = 93; // ]
                }
                ++count;
            });
            used = at;
            self.postMessage({ kind: 'export_progress', format, share: (p + 1) / parts.length });
        }
        if (format === 'gpx')
            await put_text('</trkseg></trk>\n</gpx>\n');
        else
            await put_text((single ? '' : '\n]') + '}}]}\n');
        await flush();
        if (writable !== null) {
            await writable.close();
            return { kind: 'exported', format, count, size: written, in_file: true };
        }
        return { kind: 'exported', format, count, size: written, blob: new Blob(blobs, { type }) };
    }

    // A part's length, for the page to add up, and the distances from its
    // first position to the profile's samples in it: the positions whose
    // index in the track is a multiple of stride, and the track's last.
    function measure(task) {
        const kept = new Int32Array(reader.readAsArrayBuffer(task.blob));
        const marks = [];
        let length = 0;
        let before_latitude = 0;
        let before_longitude = 0;
        const count = kept.length / 2;
        for (let i = 0; i < count; ++i) {
            const latitude = kept[2 * i] / 1e6, longitude = kept[2 * i + 1] / 1e6;
            if (i > 0 && (latitude !== before_latitude || longitude !== before_longitude))
                length += wgs84.Inverse(before_latitude, before_longitude, latitude, longitude, geodesic.Geodesic.DISTANCE).s12;
            const index = task.first + i;
            if (index % task.stride === 0 || index === task.last)
                marks.push(length);
            before_latitude = latitude;
            before_longitude = longitude;
        }
        return { kind: 'length', index: task.index, length, count, first: count > 0 ? [kept[0] / 1e6, kept[1] / 1e6] : null,
                 last: count > 0 ? [before_latitude, before_longitude] : null, marks: Float64Array.from(marks) };
    }

    self.onmessage = async (event) => {
        const message = event.data;
        try {
            if (message.kind === 'part') {
                keep_part(message.part, message.numbers);
                // Its buffer goes back to gather a later part's numbers.
                self.postMessage({ kind: 'spent', buffer: message.numbers.buffer }, [message.numbers.buffer]);
            } else if (message.kind === 'blob') {
                parts[message.index].blob = message.blob;
            } else if (message.kind === 'end') {
                await Promise.all(positions_kept);
                self.postMessage(track_summary());
            } else if (message.kind === 'view') {
                const view = positions_in_view(message.box, plot_budget);
                self.postMessage({ kind: 'view', id: message.id, ...view }, [view.points.buffer]);
            } else if (message.kind === 'export') {
                const result = await export_track(message.format, message.name, message.sink);
                self.postMessage(result);
            } else if (message.kind === 'measure') {
                self.postMessage(measure(message));
            }
        } catch (error) {
            self.postMessage({ kind: 'failed', task: message.kind, format: message.format,
                               message: String(error && error.message || error) });
        }
    };
}
