// Starting a worker, for the page and for the workers that start workers
// of their own. A page opened straight from disk may start a worker only
// from a Blob of its script's text, and a worker shares nothing with the
// script that started it: so a worker runs a function of these scripts
// from its text, called with the functions given (an array), from their
// text too (each must use nothing from outside itself). The workers that
// start workers of their own are given these two functions so.
/* exported worker_running, own_workers_answer */
function worker_running(body, given) {
    'use strict';
    const source = '(' + body.toString() + ')(' + given.map((each) => each.toString()).join(', ') + ')';
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    const started = new Worker(url);
    URL.revokeObjectURL(url);
    return started;
}

// Whether a worker may wait on one of its own. Firefox (ESR 153) now and
// then never wakes a worker that waits on what a worker of its own sends:
// the converter's module, suspended for the slices that its helper reads
// (timer or not), and the track's worker, once it had started the keeper
// of its positions (the page's tests stopped so, on a computer of two
// cores). There those workers do the work themselves.
function own_workers_answer() {
    'use strict';
    return !/Firefox\//.test(navigator.userAgent);
}
