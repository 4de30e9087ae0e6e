// The track: the rows of the report that are positions, from the numbers
// the converter gives for each row (the position as the report shows it,
// and a fix's time, altitude and speed; see web/converter.cpp), which come
// with each of the report's parts, and are then read back from Blobs of
// the positions that the track's worker makes of them, by workers started
// from this function's text, as the conversion's is (see workers.js). A row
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
// long the track.
//
// Other workers, as many as the computer has cores to spare, each measure
// whole parts: the sum of the geodesic distances on the WGS84 ellipsoid
// between consecutive positions, by GeographicLib (bundled in the page's
// folder as geodesic.js), the part's first and last position, so that the
// page adds the steps from one part to the next, and the distance from the
// part's first position to each of the profile's samples in it.
/* exported track_worker */
function track_worker(geographiclib_geodesic, relayed_line) {
    'use strict';
    const plot_budget = 100000;
    // The profile's samples, with the last position: at most 2000.
    const profile_budget = 1998;
    const block_rows = 4096;
    // A row's numbers, as the conversion's worker hands them on: latitude
    // and longitude in millionths of a degree (the report's six decimals,
    // whole), and 0 for a record's row, 1 for a fix's, 2 for a fix's whose
    // time has its date; and apart, for each fix, its time, altitude and
    // speed.
    const numbers_a_row = 3;
    const numbers_a_fix = 3;
    const reader = new FileReaderSync();
    const geodesic = geographiclib_geodesic();
    const wgs84 = geodesic.Geodesic.WGS84;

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
        // Of count values offered at once, the places of those that are of
        // the sample, each with its index among them: only those are
        // looked at, the others passed over, however many.
        sample.offer = (count, each) => {
            let i = 0;
            while (i < count) {
                const next = Math.ceil(sample.offered / sample.stride) * sample.stride;
                if (i + next - sample.offered >= count) {
                    sample.offered += count - i;
                    return;
                }
                i += next - sample.offered;
                sample.offered = next;
                const at = sample.place();
                if (at >= 0)
                    each(at, i);
                ++i;
            }
        };
        return sample;
    }

    // What the track's worker keeps.
    // Each part's positions: a Blob of latitude and longitude pairs in
    // millionths (Int32), the index of its first position in the track and
    // how many it has.
    const positions = [];
    const positions_kept = []; // a promise for each part's Blob
    let plotted = 0;
    let outside = 0;
    let fixes = 0;
    let records = 0;
    // The plotted latitudes' sum in millionths: whole numbers, exact below
    // 2^53 (a hundred million positions at 90 degrees), so the same in
    // whatever parts and halves the track came.
    let latitude_sum = 0;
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
    // A position's six fields of the profile, into values at at.
    const profiled = (values, at, latitude, longitude, kind, time, altitude, speed) => {
        values[at] = latitude;
        values[at + 1] = longitude;
        values[at + 2] = time;
        values[at + 3] = altitude;
        values[at + 4] = speed;
        values[at + 5] = kind === 2 ? 1 : 0;
    };
    // Blocks: the part, its positions from..to, and the bounds of them and
    // of the next position after the block, which a line from the block's
    // last position reaches; and their longitudes' bounds counted 0..360.
    const blocks = [];
    let open_block = null;

    const widen = (box, latitude, longitude) => {
        box[0] = Math.min(box[0], latitude);
        box[1] = Math.max(box[1], latitude);
        box[2] = Math.min(box[2], longitude);
        box[3] = Math.max(box[3], longitude);
    };
    const widen_counted = (block, longitude) => {
        const counted = longitude < 0 ? longitude + 360 : longitude;
        block.counted[0] = Math.min(block.counted[0], counted);
        block.counted[1] = Math.max(block.counted[1], counted);
    };
    const bounds = [Infinity, -Infinity, Infinity, -Infinity]; // south, north, west, east

    // The track's longitudes are drawn unwrapped: counted east from the
    // frame's west edge through 360 degrees, so that a track across the
    // antimeridian is one line, not two ends of the world. The edge is where
    // the widest gap in the track's longitudes ends: of the whole degrees,
    // [-180, -179) to [179, 180) (180 is the meridian of -180), those that no
    // block's longitudes reach. A block whose longitudes span more than half
    // the world may lie across the antimeridian: its longitudes counted
    // 0..360 as well (box[4] and box[5]), and the narrower of its two
    // intervals is the one it reaches. They are counted as the positions
    // come: reading back the blocks that span so much took 80 ms at the
    // track's end on a log whose fixes lie all over the world.
    let frame_west = -180;
    const unwrap = (longitude) => longitude < frame_west ? longitude + 360 : longitude;

    // The frame's west edge, and the track's west and east in it; a track
    // that reaches every degree keeps the usual frame.
    function find_frame() {
        const reached = new Uint8Array(360);
        blocks.forEach((block) => {
            const box = block.box;
            if (box[3] - box[2] > 180)
                [box[4], box[5]] = block.counted;
            const [west, east] = box.length > 4 && box[5] - box[4] < box[3] - box[2] ? [box[4], box[5]] : [box[2], box[3]];
            const first = Math.floor(west + 180);
            const last = Math.min(first + 359, Math.floor(east + 180));
            for (let degree = first; degree <= last; ++degree)
                reached[degree % 360] = 1;
        });
        let gap_end = 0;
        let widest = 0;
        for (let start = 0; start < 360; ++start) {
            // A gap of degrees not reached that ends here: how far back it
            // reaches.
            if (!reached[start] || reached[(start + 359) % 360])
                continue;
            let length = 1;
            while (!reached[(start + 359 - length) % 360])
                ++length;
            if (length > widest) {
                widest = length;
                gap_end = start;
            }
        }
        frame_west = -180;
        if (widest === 0)
            return [bounds[2], bounds[3]];
        // Every position lies east of the gap's end in the frame that
        // starts there; the frame then starts at the westernmost of them.
        frame_west = gap_end - 180;
        let west = Infinity, east = -Infinity;
        for (const block of blocks) {
            const [from, to] = unwrapped_span(block.box);
            west = Math.min(west, from);
            east = Math.max(east, to);
        }
        frame_west = west;
        return [west, east];
    }

    // A box's longitudes as an interval of the unwrapped frame: whole where
    // its raw or its 0..360 interval lies on one side of the frame's edge,
    // else the frame's whole width.
    function unwrapped_span(box) {
        for (const [west, east] of box.length > 4 ? [[box[2], box[3]], [box[4], box[5]]] : [[box[2], box[3]]]) {
            const from = unwrap(west > 180 ? west - 360 : west);
            if (from + (east - west) <= frame_west + 360)
                return [from, from + (east - west)];
        }
        return [frame_west, frame_west + 360];
    }

    // A worker that reads the second half of a file converted in halves
    // (page.js) keeps its parts' positions and hands them over, with what
    // it made of them, to the first half's track worker, which takes them
    // as its own parts' (append_second_half): so it leaves the samples to
    // that worker, which alone knows each position's place in the track,
    // and it holds every position until then. It takes records only: a
    // half of fixes is not read apart.
    let second_half = false;

    // A part's positions kept, from the track's position start on: in a
    // Blob, made by the keeper.
    function keep_positions(kept, count, start) {
        const entry = { blob: null, first: start, count };
        positions.push(entry);
        const kept_blob = kept_by_keeper(kept, 2 * count).then(({ blob, error }) => {
            if (error)
                throw new Error(error);
            if (blob === null)
                throw new Error('this browser could not keep the track\'s positions');
            entry.blob = blob;
        });
        // Said once the summary has gone, by the positions' message or a
        // view, which wait for it.
        kept_blob.catch(() => {});
        positions_kept.push(kept_blob);
    }

    // The part's numbers come with it while the conversion runs.
    function keep_part(part, numbers, fix_numbers) {
        const rows = part.rows;
        const unlike = (what) => new Error('part ' + (part.index + 1) + ' of the report came with ' + what);
        if (numbers.length !== numbers_a_row * rows)
            throw unlike(numbers.length + ' numbers for its ' + rows + (rows === 1 ? ' row' : ' rows'));
        let part_fixes = 0;
        for (let i = 2; i < numbers.length; i += numbers_a_row)
            part_fixes += numbers[i] > 0 ? 1 : 0;
        if (fix_numbers.length !== numbers_a_fix * part_fixes)
            throw unlike(fix_numbers.length + ' numbers for its ' + part_fixes + (part_fixes === 1 ? ' fix' : ' fixes'));
        if (second_half && (part_fixes > 0 || held_bytes + 8 * rows > most_held))
            throw new Error(part_fixes > 0 ? 'the second half has fixes' : 'the second half has too many positions to hold');
        fixes += part_fixes;
        records += rows - part_fixes;
        const kept = new Int32Array(2 * rows);
        let count = 0;
        let fix = 0;
        // Where the part's last position kept is among its numbers, and its
        // fix's values (-1 for a record's): the track's last once every part
        // is in.
        let last_row = -1;
        let last_fix = -1;
        // The part's sum of latitudes, its count of positions and whether it
        // has altitudes and speeds are the loop's own, added to the
        // track's after it: updated row by row in the variables that the
        // worker's functions share, they took a fifth of the part's time
        // in Chromium (a 400,000-row part in 10 to 11 ms against 13).
        let part_latitudes = 0;
        let part_altitude = false;
        let part_speed = false;
        for (let i = 0; i < numbers.length; i += numbers_a_row) {
            const latitude_millionths = numbers[i], longitude_millionths = numbers[i + 1], kind = numbers[i + 2];
            let time = NaN, altitude = NaN, speed = NaN;
            if (kind > 0) {
                time = fix_numbers[fix];
                altitude = fix_numbers[fix + 1];
                speed = fix_numbers[fix + 2];
                fix += numbers_a_fix;
            }
            if (!(latitude_millionths >= -90e6 && latitude_millionths <= 90e6
                  && longitude_millionths >= -180e6 && longitude_millionths <= 180e6)) {
                ++outside;
                continue;
            }
            // The doubles nearest the report's values: two whole numbers
            // that doubles hold exactly, divided once, which rounds once.
            const latitude = latitude_millionths / 1e6, longitude = longitude_millionths / 1e6;
            if (count % block_rows === 0) {
                if (open_block !== null) {
                    widen(open_block.box, latitude, longitude);
                    widen_counted(open_block, longitude);
                    if (open_block.part === part.index)
                        open_block.to = count;
                }
                open_block = { part: part.index, from: count, to: rows, positions: 0,
                               box: [Infinity, -Infinity, Infinity, -Infinity], counted: [Infinity, -Infinity] };
                blocks.push(open_block);
            }
            kept[2 * count] = latitude_millionths;
            kept[2 * count + 1] = longitude_millionths;
            ++count;
            ++open_block.positions;
            widen(open_block.box, latitude, longitude);
            widen_counted(open_block, longitude);
            widen(bounds, latitude, longitude);
            part_latitudes += latitude_millionths;
            if (first === null)
                first = [latitude, longitude];
            last_row = i;
            last_fix = kind > 0 ? fix - numbers_a_fix : -1;
            if (time === time) {
                const span = kind === 2 ? times.dated : times.of_day;
                if (span[0] !== span[0])
                    span[0] = time;
                span[1] = time;
            }
            part_altitude = part_altitude || altitude === altitude;
            part_speed = part_speed || speed === speed;
            if (second_half)
                continue;
            let at = overview.place();
            if (at >= 0) {
                overview.values[at] = longitude;
                overview.values[at + 1] = latitude;
            }
            at = profile.place();
            if (at >= 0)
                profiled(profile.values, at, latitude, longitude, kind, time, altitude, speed);
        }
        plotted += count;
        latitude_sum += part_latitudes;
        has_altitude = has_altitude || part_altitude;
        has_speed = has_speed || part_speed;
        if (last_row >= 0) {
            last = [numbers[last_row] / 1e6, numbers[last_row + 1] / 1e6];
            const [time, altitude, speed] = last_fix >= 0 ? fix_numbers.subarray(last_fix, last_fix + numbers_a_fix) : [NaN, NaN, NaN];
            profiled(last_profiled, 0, ...last, numbers[last_row + 2], time, altitude, speed);
        }
        const start = plotted - count;
        if (open_block !== null && open_block.part === part.index)
            open_block.to = count;
        // Its Blob, which the measuring workers read it by, and a view.
        keep_positions(kept, count, start);
    }

    // What the second half's worker made of its parts, for the first's.
    function second_half_read() {
        const held = not_given.map(({ values }, index) => ({ values, count: positions[index].count }));
        return { kind: 'handed', plotted, outside, records, latitude_sum, bounds, first, last, last_profiled,
                 blocks, positions: held };
    }

    // The second half's parts, taken after this worker's own, their part
    // indices from part_offset on: as if they had come here. Each position
    // goes through the samples in its place in the track first.
    function append_second_half(half, part_offset) {
        for (const { values, count } of half.positions) {
            overview.offer(count, (at, i) => {
                overview.values[at] = values[2 * i + 1] / 1e6;
                overview.values[at + 1] = values[2 * i] / 1e6;
            });
        }
        for (const { values, count } of half.positions)
            profile.offer(count, (at, i) => profiled(profile.values, at, values[2 * i] / 1e6, values[2 * i + 1] / 1e6, 0, NaN, NaN, NaN));
        // The line from this half's last block runs to the second's first
        // position.
        if (open_block !== null && half.first !== null) {
            widen(open_block.box, half.first[0], half.first[1]);
            widen_counted(open_block, half.first[1]);
        }
        for (const block of half.blocks) {
            block.part += part_offset;
            blocks.push(block);
            open_block = block;
        }
        for (const { values, count } of half.positions) {
            keep_positions(values, count, plotted);
            plotted += count;
        }
        outside += half.outside;
        records += half.records;
        latitude_sum += half.latitude_sum;
        if (half.plotted > 0) {
            widen(bounds, half.bounds[0], half.bounds[2]);
            widen(bounds, half.bounds[1], half.bounds[3]);
            first = first === null ? half.first : first;
            last = half.last;
            last_profiled.set(half.last_profiled);
        }
    }

    // The positions' Blobs are made by another worker, the keeper
    // (positions_keeper, below), on the line 'keeper' through the page
    // (relay.js): making one copies its bytes, 6 ms for a part's 3.2 MB in
    // Chromium, while this worker has the next part to read (a long
    // track's, below) or the summary to make. The workers that only
    // measure have none.
    const keeper = relayed_line('keeper');
    const keeping = new Map(); // the promises' resolutions, by their Blob's number
    let kept_count = 0;
    keeper.onmessage = (event) => {
        keeping.get(event.data.id)(event.data);
        keeping.delete(event.data.id);
    };
    // The positions go to the keeper once the results are shown, at most
    // most_held bytes of them: their Blobs, made while the conversion ran,
    // took the browser's process from reading the file and keeping the
    // report, and the module waited the longer for its slices (the 210 MB
    // track's results came in 0.65 s so, 0.57 s held), and made while the
    // page drew the results, they took it 15 ms longer (bench/README.md).
    // A longer track's go as they come once that many are held, so that
    // memory stays bounded.
    const most_held = 96 << 20;
    let not_given = []; // { id, values, length }, held
    let held_bytes = 0;
    let holding = true;
    const give = (message) => keeper.postMessage(message, [message.values.buffer]);
    function stop_holding() {
        holding = false;
        not_given.forEach(give);
        not_given = [];
        held_bytes = 0;
    }
    // The keeper's answer for the values: { blob, error }.
    function kept_by_keeper(values, length) {
        const id = kept_count++;
        const kept = new Promise((resolve) => keeping.set(id, resolve));
        if (holding && held_bytes + values.byteLength > most_held)
            stop_holding();
        if (holding) {
            not_given.push({ id, values, length });
            held_bytes += values.byteLength;
        } else {
            give({ id, values, length });
        }
        return kept;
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

    // The overview's longitudes, the box's, the profile's and those of the
    // ends to mark are unwrapped; first and last are as the report has them.
    function track_summary() {
        const [west, east] = plotted > 0 ? find_frame() : [0, 0];
        const points = whole_sample(overview, 2, last === null ? [] : [last[1], last[0]]);
        for (let i = 0; i < points.length; i += 2)
            points[i] = unwrap(points[i]);
        const time_of_day = times.dated[0] !== times.dated[0] && times.of_day[0] === times.of_day[0];
        const span = time_of_day ? times.of_day : times.dated;
        const drawn = (position) => position === null ? null : [position[0], unwrap(position[1])];
        const profiled = track_profile(time_of_day);
        if (profiled !== null)
            profiled.longitude = profiled.longitude.map(unwrap);
        return { kind: 'track', plotted, outside, fixes, records, bounds: [bounds[0], bounds[1], west, east],
                 across_180: east > 180, first, last, start_point: drawn(first), end_point: drawn(last),
                 stride: overview.stride, points, mean_latitude: plotted > 0 ? latitude_sum / plotted / 1e6 : 0,
                 start_time: span[0] === span[0] ? span[0] : null, end_time: span[1] === span[1] ? span[1] : null,
                 time_of_day, has_altitude, has_speed, profile: profiled,
                 profile_stride: profile.stride };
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
    //
    // The view's longitudes, and those given back, are of the unwrapped
    // frame.
    function positions_in_view(box, budget) {
        const meets = (b) => {
            if (b.positions === 0 || b.box[0] > box[1] || b.box[1] < box[0])
                return false;
            const [west, east] = unwrapped_span(b.box);
            return west <= box[3] && east >= box[2];
        };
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
            const visit = (latitude, raw_longitude) => {
                const longitude = unwrap(raw_longitude);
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
        if (keeper.took(event))
            return;
        const message = event.data;
        try {
            if (message.kind === 'part') {
                keep_part(message.part, message.numbers, message.fix_numbers);
                // Its buffer goes back to gather a later part's numbers.
                self.postMessage({ kind: 'spent', buffer: message.numbers.buffer }, [message.numbers.buffer]);
            } else if (message.kind === 'second half') {
                second_half = true;
            } else if (message.kind === 'hand over') {
                const half = second_half_read();
                self.postMessage(half, half.positions.map(({ values }) => values.buffer));
            } else if (message.kind === 'append') {
                append_second_half(message.half, message.part_offset);
            } else if (message.kind === 'end') {
                // Every part is in: the summary goes at once.
                self.postMessage(track_summary());
            } else if (message.kind === 'shown') {
                // The page has shown the results: the positions held go to
                // the keeper, and once it has kept their Blobs, to the page:
                // the length is measured from them, and a view read. A Blob
                // not kept then ends the job, its results withdrawn.
                stop_holding();
                await Promise.all(positions_kept);
                self.postMessage({ kind: 'positions', positions });
            } else if (message.kind === 'view') {
                stop_holding(); // else a view asked before 'shown' would wait for ever
                await Promise.all(positions_kept);
                const view = positions_in_view(message.box, plot_budget);
                self.postMessage({ kind: 'view', id: message.id, ...view }, [view.points.buffer]);
            } else if (message.kind === 'measure') {
                self.postMessage(measure(message));
            }
        } catch (error) {
            self.postMessage({ kind: 'failed', task: message.kind, message: String(error && error.message || error) });
        }
    };
}

// The keeper of the track's positions: a worker the page starts beside the
// track's (as it starts the conversion's helper, see worker.js), on the
// line 'keeper' to it. Told there { id, values, length }, it posts { id,
// blob, error }: the Blob of the first length values, blob null where the
// browser would not keep it, error where making it failed, why.
/* exported positions_keeper */
function positions_keeper(kept_in_blob, relayed_line) {
    'use strict';
    const line = relayed_line('keeper');
    line.onmessage = async (event) => {
        const { id, values, length } = event.data;
        const answer = await kept_in_blob([values.subarray(0, length)], 'application/octet-stream').then(
            (blob) => ({ blob, error: null }), (error) => ({ blob: null, error: String(error && error.message || error) }));
        line.postMessage({ id, ...answer }, []);
    };
    self.onmessage = line.took;
}
