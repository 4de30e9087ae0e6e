// Starting the page's workers, each running a function of the page's
// scripts from its text: a page opened straight from disk may start a
// worker only from a Blob of its script's text, and a worker shares
// nothing with the script that started it. The page (page.js) starts every
// worker here, the conversion's helper and the track's keeper too, which
// talk to the workers they serve through the page (relay.js): Firefox (ESR
// 153) now and then never returns from a Worker constructor called in a
// worker. The tests start workers here as the page does.
/* exported start_conversion, start_helper, start_track, start_keeper */

// A worker running body, called with the functions given, from their text
// too (each uses nothing from outside itself).
function worker_running(body, given) {
    'use strict';
    const source = '(' + body.toString() + ')(' + given.map((each) => each.toString()).join(', ') + ')';
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    const started = new Worker(url);
    URL.revokeObjectURL(url);
    return started;
}

const start_conversion = () => worker_running(conversion_worker, [kept_in_blob, read_slice, read_failure, relayed_line]);
const start_helper = () => worker_running(conversion_helper, [read_slice, read_failure, kept_in_blob, relayed_line]);
const start_track = () => worker_running(track_worker, [geographiclib_geodesic, relayed_line]);
const start_keeper = () => worker_running(positions_keeper, [kept_in_blob, relayed_line]);
