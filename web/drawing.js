// What the plot and the profiles under it draw with: SVG elements, the
// widths of texts, and the ticks of their axes, at round steps with labels
// of as many decimals as the step needs. Plain script, loaded before the
// scripts that draw.
/* exported svg, text_width, round_step, step_marks, wrapped_longitude, degree_label */

function svg(name, attributes, text) {
    const node = document.createElementNS('http://www.w3.org/2000/svg', name);
    for (const [key, value] of Object.entries(attributes))
        node.setAttribute(key, value);
    if (text !== undefined)
        node.textContent = text;
    return node;
}

// The width of a text as the SVG element drawn (it must be shown) draws it
// with the class given, measured once.
const text_widths = new Map();
function text_width(drawn, text, class_name) {
    const key = class_name + ' ' + text;
    if (!text_widths.has(key)) {
        const probe = svg('text', { x: 0, y: -100, class: class_name }, text);
        drawn.append(probe);
        text_widths.set(key, probe.getComputedTextLength());
        probe.remove();
    }
    return text_widths.get(key);
}

// A round step, 1, 2, 2.5 or 5 times a power of ten (of degrees, above 10:
// 15, 30, 45, 90, 180 or 360): the least at or above least, the greatest
// at or below most, or the next above bigger. Its decimals are those that
// its multiples need: 0.25 needs 2.
function make_step(mantissa, exponent) {
    return { value: mantissa * Math.pow(10, exponent), decimals: Math.max(0, -exponent + (mantissa === 2.5 ? 1 : 0)) };
}
function round_step({ least, most, bigger, degrees = false }) {
    const around = least !== undefined ? least : most !== undefined ? most : bigger.value;
    const exponent = around > 0 && around < Infinity ? Math.floor(Math.log10(around)) : 0;
    let steps = [];
    for (let e = exponent - 1; e <= exponent + 1; ++e)
        steps.push(...[1, 2, 2.5, 5].map((mantissa) => make_step(mantissa, e)));
    if (degrees)
        steps = steps.filter((step) => step.value <= 10).concat([15, 30, 45, 90, 180, 360].map((value) => make_step(value, 0)));
    // Widened a little against rounding.
    if (least !== undefined)
        return steps.find((step) => step.value >= least * (1 - 1e-9)) || steps.at(-1);
    if (most !== undefined)
        return steps.findLast((step) => step.value <= most * (1 + 1e-9)) || steps[0];
    return steps.find((step) => step.value > bigger.value * (1 + 1e-9)) || steps.at(-1);
}

// The multiples of the step from low to high, each a whole number of steps,
// so that no error adds up from one to the next.
function step_marks(low, high, step) {
    const marks = [];
    for (let k = Math.ceil(low / step.value - 1e-9); k * step.value <= high + step.value * 1e-9; ++k)
        marks.push(k * step.value);
    return marks;
}

// A longitude of the unwrapped frame (see track.js) as the Earth counts it,
// in -180..180; 180 stays 180.
const wrapped_longitude = (value) => value - 360 * Math.ceil((value - 180) / 360);

// A tick's label: "33.85°S". Zero, and a meridian of 180, take no letter.
function degree_label(value, decimals, letters) {
    const text = Math.abs(value).toFixed(decimals);
    const shown = Number(text);
    const letter = shown === 0 || shown === 180 && letters === 'WE' ? '' : letters[value < 0 ? 0 : 1];
    return text + '°' + letter;
}
