// Writes geodesic.js: GeographicLib's geodesic routines (npm's
// geographiclib-geodesic, Charles Karney's own JavaScript, MIT license) in
// a function, geographiclib_geodesic(), that returns the library. The page
// calls it, and passes its text to the track's workers, which a page opened
// from disk can start only from text.
//
//   node wrap_geodesic.js OUTPUT
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const folder = path.join(__dirname, '..', 'node_modules', 'geographiclib-geodesic');
const version = JSON.parse(fs.readFileSync(path.join(folder, 'package.json'), 'utf8')).version;
const library = fs.readFileSync(path.join(folder, 'geographiclib-geodesic.min.js'), 'utf8');
// The library ends by handing itself to module.exports where there is one.
fs.writeFileSync(process.argv[2],
                 '// geographiclib-geodesic ' + version + ', by Charles Karney, under the MIT license'
                 + ' (geographiclib-LICENSE.txt beside this file).\n'
                 + 'function geographiclib_geodesic() {\n'
                 + 'var module = { exports: {} };\n'
                 + library + '\n'
                 + 'return module.exports;\n'
                 + '}\n');
