// The track over time: the text of its times, and under the plot the
// profiles of its elevation and its speed, each against time, or against
// the distance along the track where its fixes have no time, drawn from the
// track's profile (track.js) where the file has such values. Pointing at a
// profile, or its arrow keys, picks one of its samples: it is marked on
// each profile, told beside them, and its place marked on the plot. Plain
// script, loaded before page.js, which starts it.
/* exported time_text, duration_text, track_profiles */

const day_milliseconds = 86400000;

// A time as the page says it: "2027-01-01 21:00:05 UTC" for a fix with a
// date, "21:00:05 UTC" for one with its time of day alone, with the
// fraction of a second where it has one.
function time_text(time, time_of_day) {
    const date = new Date(time_of_day ? ((time % day_milliseconds) + day_milliseconds) % day_milliseconds : time);
    const iso = date.toISOString(); // 2027-01-01T21:00:05.500Z
    const clock = iso.slice(11, 19) + (date.getUTCMilliseconds() !== 0 ? iso.slice(19, 23).replace(/0+$/, '') : '');
    return (time_of_day ? '' : iso.slice(0, 10) + ' ') + clock + ' UTC';
}

// The time from start to end, "1 h 02 min 05 s", under a minute with the
// fraction of a second. Times of day alone that end before they start run
// past midnight.
function duration_text(start, end, time_of_day) {
    const milliseconds = end - start + (time_of_day && end < start ? day_milliseconds : 0);
    if (milliseconds < 60000)
        return String(Number((milliseconds / 1000).toFixed(3))) + ' s';
    const whole = Math.round(milliseconds / 1000);
    const days = Math.floor(whole / 86400), hours = Math.floor(whole % 86400 / 3600);
    const minutes = Math.floor(whole % 3600 / 60), seconds = whole % 60;
    const two = (value) => String(value).padStart(2, '0');
    return (days > 0 ? days + ' d ' : '') + (days > 0 || hours > 0 ? hours + ' h ' + two(minutes) : minutes) + ' min '
        + two(seconds) + ' s';
}

// The profiles' steps of time, each with how its labels read.
const time_steps = [
    ...[1, 2, 5, 10, 15, 30].map((seconds) => [seconds * 1000, 'seconds']),
    ...[1, 2, 5, 10, 15, 30].map((minutes) => [minutes * 60000, 'minutes']),
    ...[1, 2, 3, 6, 12].map((hours) => [hours * 3600000, 'minutes']),
    ...[1, 2, 7, 14, 28, 91, 182, 364].map((days) => [days * day_milliseconds, 'days']),
].map(([value, reads]) => ({ value, reads }));

function track_profiles({ show_place, number }) {
    const area = document.getElementById('profiles');
    const readout = document.getElementById('profile-readout');
    const charts = [
        { id: 'elevation', name: 'Elevation', unit: 'm', field: 'altitude', has: 'has_altitude', factor: 1 },
        { id: 'speed', name: 'Speed', unit: 'km/h', field: 'speed', has: 'has_speed', factor: 3.6 },
    ].map((chart) => ({ ...chart, drawn: document.getElementById(chart.id), figure: document.getElementById(chart.id + '-area') }));
    const margin = { left: 64, right: 30, top: 24, bottom: 36 };
    const height = 150;
    let track = null;
    let along = null; // the samples' places along the x axis: { values, by: 'time' | 'distance' }
    let chosen = -1;
    let width = 640;

    const shown_charts = () => charts.filter((chart) => !chart.figure.hidden);
    const finite = (value) => Number.isFinite(value);

    // Against time where at least two samples have one, apart; a time of
    // day alone counts on past midnight.
    function choose_along() {
        const profile = track.profile;
        const times = Float64Array.from(profile.time);
        let after_midnight = 0;
        let before = NaN;
        let timed = 0;
        for (let i = 0; i < times.length; ++i) {
            if (!finite(times[i]))
                continue;
            if (track.time_of_day && finite(before) && times[i] + after_midnight < before - day_milliseconds / 2)
                after_midnight += day_milliseconds;
            times[i] += after_midnight;
            before = times[i];
            ++timed;
        }
        const spread = timed >= 2 && Math.max(...times.filter(finite)) > Math.min(...times.filter(finite));
        if (spread)
            return { values: times, by: 'time' };
        return profile.distance === null ? null : { values: profile.distance, by: 'distance' };
    }

    function start(summary) {
        track = summary;
        chosen = -1;
        readout.textContent = '';
        // A file whose few fixes among many records fell between the
        // profile's samples has no profile to draw.
        for (const chart of charts)
            chart.figure.hidden = track.profile === null || !track[chart.has] || !track.profile[chart.field].some(finite);
        along = track.profile === null ? null : choose_along();
        draw_all();
    }

    // The distances along the track come once it is measured.
    function distances_known() {
        if (track === null || track.profile === null || track.profile.distance === null)
            return;
        if (along === null)
            along = choose_along();
        draw_all();
        if (chosen >= 0)
            choose(chosen);
    }

    function stop() {
        track = null;
        along = null;
        area.hidden = true;
        show_place(null);
    }

    function draw_all() {
        area.hidden = along === null || shown_charts().length === 0;
        if (area.hidden)
            return;
        width = Math.max(280, Math.round(area.clientWidth));
        for (const chart of shown_charts())
            draw(chart);
    }

    // The x axis's ticks: times at a step of the clock, distances at a
    // round number of metres or kilometres; three or more.
    function along_ticks(low, high, room) {
        if (along.by === 'time') {
            const dated = !track.time_of_day;
            const least = (dated && high - low >= 3 * day_milliseconds ? 90 : 70) * (high - low) / room;
            let step = time_steps.find((s) => s.value >= least) || time_steps.at(-1);
            if (step.value > (high - low) / 3)
                step = time_steps.findLast((s) => s.value <= (high - low) / 3) || time_steps[0];
            const text = (value) => step.reads === 'days' && dated ? new Date(value).toISOString().slice(0, 10)
                : time_text(value, true).slice(0, step.reads === 'seconds' ? 8 : 5);
            return { marks: step_marks(low, high, step), text, title: 'time, UTC' };
        }
        const kilometres = high >= 2000;
        const unit = kilometres ? 1000 : 1;
        let step = round_step({ least: 70 * (high - low) / room / unit });
        if (step.value > (high - low) / 3 / unit)
            step = round_step({ most: (high - low) / 3 / unit });
        return { marks: step_marks(low / unit, high / unit, step).map((value) => value * unit),
                 text: (value) => (value / unit).toFixed(step.decimals),
                 title: 'distance along the track, ' + (kilometres ? 'km' : 'm') };
    }

    function range_of(values) {
        let low = Infinity, high = -Infinity;
        for (const value of values) {
            if (finite(value)) {
                low = Math.min(low, value);
                high = Math.max(high, value);
            }
        }
        return low === high ? [low - 1, high + 1] : [low, high];
    }

    function draw(chart) {
        const drawn = chart.drawn;
        const room = { width: width - margin.left - margin.right, height: height - margin.top - margin.bottom };
        drawn.setAttribute('viewBox', '0 0 ' + width + ' ' + height);
        drawn.setAttribute('width', width);
        drawn.setAttribute('height', height);
        drawn.replaceChildren();
        const values = track.profile[chart.field].map((value) => value * chart.factor);
        const [x_low, x_high] = range_of(along.values);
        let [y_low, y_high] = range_of(values);
        const pad = (y_high - y_low) * 0.05;
        y_low -= pad;
        y_high += pad;
        const x_of = (value) => margin.left + (value - x_low) / (x_high - x_low) * room.width;
        const y_of = (value) => margin.top + (y_high - value) / (y_high - y_low) * room.height;
        chart.x_of = x_of;
        chart.y_of = y_of;
        chart.values = values;

        drawn.append(svg('rect', { x: margin.left, y: margin.top, width: room.width, height: room.height, class: 'frame' }));
        const grid = svg('g', { class: 'grid' });
        const labels = svg('g', {});
        let y_step = round_step({ least: 28 * (y_high - y_low) / room.height });
        if (y_step.value > (y_high - y_low) / 3)
            y_step = round_step({ most: (y_high - y_low) / 3 });
        for (const value of step_marks(y_low, y_high, y_step)) {
            const y = y_of(value).toFixed(1);
            grid.append(svg('line', { x1: margin.left, x2: margin.left + room.width, y1: y, y2: y }));
            labels.append(svg('text', { x: margin.left - 6, y: Number(y) + 4, class: 'tick value', 'text-anchor': 'end' },
                              number.format(Number(value.toFixed(y_step.decimals)))));
        }
        const ticks = along_ticks(x_low, x_high, room.width);
        for (const value of ticks.marks) {
            const x = x_of(value).toFixed(1);
            grid.append(svg('line', { x1: x, x2: x, y1: margin.top, y2: margin.top + room.height }));
            labels.append(svg('text', { x, y: margin.top + room.height + 16, class: 'tick along', 'text-anchor': 'middle' },
                              ticks.text(value)));
        }
        drawn.append(grid, labels);
        // A label centred on a tick at the right edge would run past it.
        for (const label of [...labels.children]) {
            const box = label.getBBox();
            if (box.x + box.width > width)
                label.remove();
        }
        drawn.append(svg('text', { x: margin.left, y: 16, class: 'axis', 'text-anchor': 'start' }, chart.name + ', ' + chart.unit));
        drawn.append(svg('text', { x: margin.left + room.width / 2, y: height - 4, class: 'axis', 'text-anchor': 'middle' },
                         ticks.title));
        let path = '';
        let move = true;
        for (let i = 0; i < values.length; ++i) {
            if (!finite(values[i]) || !finite(along.values[i])) {
                move = true;
                continue;
            }
            path += (move ? 'M' : 'L') + x_of(along.values[i]).toFixed(1) + ' ' + y_of(values[i]).toFixed(1);
            move = false;
        }
        drawn.append(svg('path', { d: path, class: 'profile-line' }));
        chart.cursor = svg('g', { class: 'cursor' });
        drawn.append(chart.cursor);
        const against = along.by === 'time' ? 'time' : 'distance along the track';
        drawn.setAttribute('aria-label', chart.name + ' against ' + against + ', ' + number.format(Number(range_of(values)[0].toFixed(1)))
            + ' to ' + number.format(Number(range_of(values)[1].toFixed(1))) + ' ' + chart.unit
            + '. Point at it, or use the arrow keys, to see a place on the plot.');
        drawn.setAttribute('aria-valuemin', '0');
        drawn.setAttribute('aria-valuemax', String(values.length - 1));
        if (chosen >= 0)
            mark(chart);
    }

    function mark(chart) {
        chart.cursor.replaceChildren();
        if (chosen < 0 || !finite(along.values[chosen]))
            return;
        const x = chart.x_of(along.values[chosen]);
        chart.cursor.append(svg('line', { x1: x, x2: x, y1: margin.top, y2: height - margin.bottom }));
        if (finite(chart.values[chosen]))
            chart.cursor.append(svg('circle', { cx: x, cy: chart.y_of(chart.values[chosen]), r: 4 }));
    }

    // What a sample says: its time, its values and how far along it is.
    function sample_text(index) {
        const profile = track.profile;
        const said = [];
        if (finite(profile.time[index]))
            said.push(time_text(profile.time[index], track.time_of_day));
        const values = [];
        for (const chart of charts) {
            if (track[chart.has] && finite(profile[chart.field][index]))
                values.push(chart.name.toLowerCase() + ' ' + number.format(Number((profile[chart.field][index] * chart.factor).toFixed(1)))
                            + ' ' + chart.unit);
        }
        if (profile.distance !== null)
            values.push(length_along(profile.distance[index]) + ' along the track');
        const text = said.concat(values.join(', ')).filter((part) => part !== '').join(': ');
        return text.charAt(0).toUpperCase() + text.slice(1);
    }

    const length_along = (metres) => metres < 1000 ? metres.toFixed(0) + ' m' : (metres / 1000).toFixed(3) + ' km';

    function choose(index) {
        chosen = index;
        const text = index < 0 ? '' : sample_text(index);
        readout.textContent = text;
        for (const chart of shown_charts()) {
            mark(chart);
            if (index >= 0) {
                chart.drawn.setAttribute('aria-valuenow', String(index));
                chart.drawn.setAttribute('aria-valuetext', text);
            } else {
                chart.drawn.removeAttribute('aria-valuenow');
                chart.drawn.removeAttribute('aria-valuetext');
            }
        }
        show_place(index < 0 ? null : [track.profile.latitude[index], track.profile.longitude[index]]);
    }

    // The sample nearest the pointer along the x axis.
    function nearest(chart, event) {
        const box = chart.drawn.getBoundingClientRect();
        const x = (event.clientX - box.left) * width / box.width;
        let best = -1;
        for (let i = 0; i < along.values.length; ++i) {
            if (finite(along.values[i]) && (best < 0 || Math.abs(chart.x_of(along.values[i]) - x) < Math.abs(chart.x_of(along.values[best]) - x)))
                best = i;
        }
        return best;
    }

    for (const chart of charts) {
        chart.drawn.addEventListener('pointermove', (event) => {
            if (track !== null && along !== null)
                choose(nearest(chart, event));
        });
        chart.drawn.addEventListener('pointerleave', () => {
            if (track !== null && document.activeElement !== chart.drawn)
                choose(-1);
        });
        chart.drawn.addEventListener('blur', () => {
            if (track !== null)
                choose(-1);
        });
        chart.drawn.addEventListener('keydown', (event) => {
            if (track === null || along === null)
                return;
            const last = along.values.length - 1;
            const page = Math.max(1, Math.round(last / 10));
            const from = chosen < 0 ? 0 : chosen;
            const to = { ArrowRight: from + 1, ArrowUp: from + 1, ArrowLeft: from - 1, ArrowDown: from - 1,
                         PageUp: from + page, PageDown: from - page, Home: 0, End: last }[event.key];
            if (to === undefined)
                return;
            event.preventDefault();
            choose(Math.min(Math.max(chosen < 0 && event.key.startsWith('Arrow') ? 0 : to, 0), last));
        });
    }
    new ResizeObserver(() => {
        if (track !== null && !area.hidden && Math.max(280, Math.round(area.clientWidth)) !== width)
            draw_all();
    }).observe(area);

    return { start, distances_known, stop };
}
