// A line between two workers through the page, which starts every worker
// (see workers.js) and hands each envelope of the line, { kind: name,
// message, moved }, to the other worker as it is, its buffers moved. It
// serves where a MessagePort between the two would: through ports, Firefox
// (ESR 153) took some 10 ms to move each 4 MiB slice of the file, and
// 1.4 s for the benchmark's 210 MB track against 0.68 s so
// (bench/README.md). Each end is given this function's text, as it is
// given its own.
/* exported relayed_line */
function relayed_line(name) {
    'use strict';
    const line = {
        onmessage: null,
        postMessage(message, moved) {
            self.postMessage({ kind: name, message, moved }, moved);
        },
        // Whether the event brings an envelope of this line, which then
        // goes to its onmessage.
        took(event) {
            if (!event.data || event.data.kind !== name)
                return false;
            line.onmessage({ data: event.data.message });
            return true;
        },
    };
    return line;
}
