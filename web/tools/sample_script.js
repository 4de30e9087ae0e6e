// Writes sample.js: the repository's sample track, for the page's "Try the
// sample track" button.
//
//   node sample_script.js INPUT OUTPUT
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const text = fs.readFileSync(process.argv[2], 'latin1');
fs.writeFileSync(process.argv[3], '// The sample track, ' + path.basename(process.argv[2]) + ', made by tools/sample_script.js.\n'
                 + 'var sample_track = ' + JSON.stringify({ name: path.basename(process.argv[2]), text }) + ';\n');
