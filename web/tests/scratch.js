// Scratch folders for one test file's process, all inside one folder that is
// removed when the process exits: the page's tests write files of up to
// hundreds of megabytes, and a machine running them again and again must not
// fill its disk with them.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

let run_folder = null;

// Removed at the process's exit, and where it is interrupted (Ctrl-C, or
// the test runner's SIGTERM) before it dies of the signal.
function remove_run_folder() {
    fs.rmSync(run_folder, { recursive: true, force: true, maxRetries: 3 });
}

// A new empty folder, its name starting with the prefix.
function scratch_folder(prefix) {
    if (run_folder === null) {
        run_folder = fs.mkdtempSync(path.join(os.tmpdir(), 'page-tests-'));
        process.on('exit', remove_run_folder);
        for (const signal of ['SIGINT', 'SIGTERM']) {
            process.once(signal, () => {
                remove_run_folder();
                process.kill(process.pid, signal);
            });
        }
    }
    return fs.mkdtempSync(path.join(run_folder, prefix));
}

module.exports = { scratch_folder };
