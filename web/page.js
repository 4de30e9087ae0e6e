// The page: takes the chosen file, has a worker convert it (worker.js), and
// shows the result: a summary, the track as a plot, the warnings, the first
// rows, and the whole report to download. Plain script, no modules: a page
// opened straight from disk may load nothing else.
(function () {
    'use strict';
    const element = (id) => document.getElementById(id);
    const status = element('status');
    const progress_area = element('progress-area');
    const progress = element('progress');
    const progress_text = element('progress-text');
    const results = element('results');
    const number = new Intl.NumberFormat('en');

    let converter = null; // the compiled module
    let worker = null;
    let download_url = null;

    // The module ships as base64 in converter.wasm.js, which a page opened
    // from disk can load as a script where it could not fetch a .wasm.
    function load_converter() {
        const text = atob(converter_wasm);
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i)
            bytes[i] = text.charCodeAt(i);
        return WebAssembly.compile(bytes);
    }

    const records = (count) => number.format(count) + (count === 1 ? ' record' : ' records');

    function say(text) {
        status.textContent = text;
    }

    function start_worker() {
        const source = new Blob(['(' + conversion_worker.toString() + ')()'], { type: 'text/javascript' });
        const url = URL.createObjectURL(source);
        const started = new Worker(url);
        URL.revokeObjectURL(url);
        return started;
    }

    function stop_worker() {
        if (worker !== null) {
            worker.terminate();
            worker = null;
        }
        progress_area.hidden = true;
    }

    function convert(file) {
        if (converter === null)
            return;
        stop_worker();
        results.hidden = true;
        say('Converting ' + file.name + '…');
        progress.value = 0;
        progress_text.textContent = '';
        progress_area.hidden = false;
        worker = start_worker();
        worker.onmessage = (event) => {
            const message = event.data;
            if (message.kind === 'progress') {
                const share = message.size === 0 ? 1 : message.read / message.size;
                progress.value = share;
                progress_text.textContent = Math.floor(share * 100) + '%, '
                    + number.format(Math.round(message.rows / Math.max(message.seconds, 0.001))) + ' records a second';
            } else if (message.kind === 'done') {
                stop_worker();
                show(message);
            } else {
                stop_worker();
                say('The conversion failed: ' + message.message);
            }
        };
        worker.onerror = (event) => {
            stop_worker();
            say('The conversion failed: ' + event.message);
        };
        worker.postMessage({ module: converter, file });
    }

    function show(result) {
        if (download_url !== null)
            URL.revokeObjectURL(download_url);
        download_url = URL.createObjectURL(result.report);
        const download = element('download');
        download.href = download_url;
        download.download = result.name.replace(/\.[^.]*$/, '') + '.csv';

        const blank = result.lines - result.rows;
        const facts = [
            ['Records', number.format(result.rows)],
            ['Blank lines skipped', number.format(blank)],
            ['Warnings', number.format(result.warnings)],
            ['Time taken', result.seconds.toFixed(2) + ' s'],
        ];
        const summary = element('summary');
        summary.replaceChildren();
        for (const [term, value] of facts) {
            const dt = document.createElement('dt');
            dt.textContent = term;
            const dd = document.createElement('dd');
            dd.textContent = value;
            summary.append(dt, dd);
        }

        if (result.read_error !== null)
            say('Error reading file: ' + result.read_error + '. The ' + records(result.rows)
                + ' converted before it stay in the report.');
        else if (result.size === 0)
            say(result.name + ' is empty: the report has its header line alone.');
        else if (result.rows === 0)
            say(result.name + ' has no records: every line is blank.');
        else if (result.warnings >= 2 * result.rows)
            say(result.name + ': no field holds a number; it may not be a file of positions. See the warnings.');
        else
            say(result.name + ' converted: ' + records(result.rows) + '.');

        show_warnings(result);
        show_rows(result);
        draw_plot(result);
        results.hidden = false;
    }

    function show_warnings(result) {
        const lines = result.warnings_text.split('\n').filter((line) => line !== '');
        element('warnings').textContent = lines.join('\n');
        element('warnings').hidden = lines.length === 0;
        const rest = result.warnings - lines.length;
        element('warnings-note').textContent = result.warnings === 0
            ? 'None: every field held a number.'
            : 'A field without a number converts to 0; its record is still in the report.'
                + (rest > 0 ? ' The first ' + number.format(lines.length) + ' are shown, and '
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

    // Tick marks at a round step, about five along the range.
    function ticks(low, high) {
        const rough = (high - low) / 5;
        const power = Math.pow(10, Math.floor(Math.log10(rough)));
        const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= rough);
        const marks = [];
        for (let value = Math.ceil(low / step) * step; value <= high + step * 1e-9; value += step)
            marks.push(value);
        const decimals = Math.max(0, -Math.floor(Math.log10(step)));
        return marks.map((value) => ({ value, label: value.toFixed(decimals) }));
    }

    function svg(name, attributes, text) {
        const node = document.createElementNS('http://www.w3.org/2000/svg', name);
        for (const [key, value] of Object.entries(attributes))
            node.setAttribute(key, value);
        if (text !== undefined)
            node.textContent = text;
        return node;
    }

    function draw_plot(result) {
        const plot = element('plot');
        plot.replaceChildren();
        const count = result.points.length / 2;
        const caption = element('plot-caption');
        if (count === 0) {
            caption.textContent = 'No records to plot.';
            return;
        }
        // Longitude across, latitude up, the last row's point always drawn.
        const xs = [], ys = [];
        for (let i = 0; i < count; ++i) {
            xs.push(result.points[2 * i]);
            ys.push(result.points[2 * i + 1]);
        }
        if (xs[count - 1] !== result.last_point[0] || ys[count - 1] !== result.last_point[1] || result.stride > 1) {
            xs.push(result.last_point[0]);
            ys.push(result.last_point[1]);
        }
        const range = (values) => {
            let low = Math.min(...values), high = Math.max(...values);
            const pad = high > low ? (high - low) * 0.05 : Math.max(Math.abs(low) * 1e-6, 0.001);
            return [low - pad, high + pad];
        };
        const [x_low, x_high] = range(xs);
        const [y_low, y_high] = range(ys);
        const left = 80, right = 620, top = 20, bottom = 360;
        const x_of = (x) => left + (x - x_low) / (x_high - x_low) * (right - left);
        const y_of = (y) => bottom - (y - y_low) / (y_high - y_low) * (bottom - top);

        plot.append(svg('rect', { x: left, y: top, width: right - left, height: bottom - top, class: 'frame' }));
        for (const tick of ticks(x_low, x_high)) {
            const x = x_of(tick.value).toFixed(1);
            plot.append(svg('line', { x1: x, x2: x, y1: top, y2: bottom, class: 'grid' }));
            plot.append(svg('text', { x, y: bottom + 18, class: 'tick', 'text-anchor': 'middle' }, tick.label));
        }
        for (const tick of ticks(y_low, y_high)) {
            const y = y_of(tick.value).toFixed(1);
            plot.append(svg('line', { x1: left, x2: right, y1: y, y2: y, class: 'grid' }));
            plot.append(svg('text', { x: left - 6, y: Number(y) + 4, class: 'tick', 'text-anchor': 'end' }, tick.label));
        }
        plot.append(svg('text', { x: (left + right) / 2, y: bottom + 40, class: 'axis', 'text-anchor': 'middle' },
                        'longitude (degrees)'));
        plot.append(svg('text', { x: 16, y: (top + bottom) / 2, class: 'axis', 'text-anchor': 'middle',
                                  transform: 'rotate(-90 16 ' + (top + bottom) / 2 + ')' }, 'latitude (degrees)'));

        let path = '';
        for (let i = 0; i < xs.length; ++i)
            path += (i === 0 ? 'M' : 'L') + x_of(xs[i]).toFixed(2) + ' ' + y_of(ys[i]).toFixed(2);
        plot.append(svg('path', { d: path, class: 'track', 'data-points': String(xs.length) }));
        const first_x = x_of(xs[0]), first_y = y_of(ys[0]);
        const last_x = x_of(xs[xs.length - 1]), last_y = y_of(ys[ys.length - 1]);
        plot.append(svg('circle', { cx: first_x, cy: first_y, r: 6, class: 'start' }, ''));
        plot.append(svg('rect', { x: last_x - 5, y: last_y - 5, width: 10, height: 10, class: 'end' }));
        caption.textContent = 'The track of ' + records(result.rows) + ', from the circle to the square'
            + (result.stride > 1 ? ', drawn through one row in ' + number.format(result.stride) + '.' : '.');
    }

    const input = element('file-input');
    input.addEventListener('change', () => {
        if (input.files.length > 0)
            convert(input.files[0]);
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
            convert(event.dataTransfer.files[0]);
    });
    element('cancel').addEventListener('click', () => {
        stop_worker();
        say('Cancelled.');
    });

    load_converter().then((module) => {
        converter = module;
        say('Choose a file to convert.');
    }, (error) => say('The converter could not be loaded: ' + error.message));
})();
