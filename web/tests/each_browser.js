// `npm test`: the page's tests in Chromium, then in Firefox, each run whole
// whatever the other gave; the run fails if either did. Arguments go to
// node --test (`npm test -- --test-name-pattern=gzip`). `npm run
// test:chromium` and `npm run test:firefox` run one.
'use strict';
const { spawnSync } = require('node:child_process');
const path = require('node:path');

const failed = [];
for (const browser of ['chromium', 'firefox']) {
    console.log('# the page\'s tests in ' + browser);
    const run = spawnSync(process.execPath, ['--test', ...process.argv.slice(2), 'tests/'],
                          { cwd: path.join(__dirname, '..'), stdio: 'inherit', env: { ...process.env, WEB_BROWSER: browser } });
    if (run.status !== 0)
        failed.push(browser);
}
if (failed.length > 0) {
    console.log('# failed in ' + failed.join(' and '));
    process.exit(1);
}
