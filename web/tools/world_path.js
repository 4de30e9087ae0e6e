// Writes world.js: the land of Natural Earth's 1:110m map (npm's world-atlas,
// public domain) as one SVG path, in an equirectangular frame 360 units by
// 180 where a place is at (longitude + 180, 90 - latitude), so that the page
// draws the world inset from a static path and ships no map library.
//
//   node world_path.js OUTPUT
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const topojson = require('topojson-client');
const d3 = require('d3-geo');

const modules = path.join(__dirname, '..', 'node_modules');
const topology = JSON.parse(fs.readFileSync(path.join(modules, 'world-atlas', 'land-110m.json'), 'utf8'));
const land = topojson.feature(topology, topology.objects.land);
// d3's equirectangular projection at a scale of 180/pi units a radian,
// centred on (0, 0) at (180, 90): one unit a degree.
const projection = d3.geoEquirectangular().scale(180 / Math.PI).translate([180, 90]).precision(0.1);
const d = d3.geoPath(projection).digits(1)(land);
fs.writeFileSync(process.argv[2],
                 '// Made by tools/world_path.js from Natural Earth\'s 1:110m land (world-atlas, public domain).\n'
                 + 'var world_land = ' + JSON.stringify({ width: 360, height: 180, d }) + ';\n');
