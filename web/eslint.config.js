// eslint's checks of the page's scripts, its build tools and its tests:
// `npx eslint .` in web/, as CI runs it.
'use strict';
const js = require('@eslint/js');
const globals = require('globals');

const page_names = {
    converter_wasm: 'readonly',
    geographiclib_geodesic: 'readonly',
    world_land: 'readonly',
    sample_track: 'readonly',
    conversion_worker: 'readonly',
    track_worker: 'readonly',
    kept_in_blob: 'readonly',
    conversion_helper: 'readonly',
    read_slice: 'readonly',
    read_failure: 'readonly',
    positions_keeper: 'readonly',
    relayed_line: 'readonly',
};
// What workers.js defines, for the page and the tests.
const starter_names = {
    start_conversion: 'readonly',
    start_helper: 'readonly',
    start_track: 'readonly',
    start_keeper: 'readonly',
};
// What drawing.js defines, for the scripts that draw, and profile.js.
const drawing_names = {
    svg: 'readonly',
    text_width: 'readonly',
    round_step: 'readonly',
    step_marks: 'readonly',
    wrapped_longitude: 'readonly',
    degree_label: 'readonly',
};
const profile_names = {
    time_text: 'readonly',
    duration_text: 'readonly',
    track_profiles: 'readonly',
};

module.exports = [
    { ignores: ['node_modules/'] },
    js.configs.recommended,
    {
        // The page: plain scripts loaded in order by index.html. worker.js
        // and track.js define the functions that workers run from their
        // text, blob.js and relay.js ones that those workers are given, and
        // workers.js starts them.
        files: ['page.js', 'drawing.js', 'profile.js', 'blob.js', 'relay.js', 'worker.js', 'track.js', 'workers.js'],
        languageOptions: { sourceType: 'script', globals: { ...globals.browser, ...globals.worker } },
    },
    {
        // page.js uses what the scripts before it define, those made by the
        // build (tools/) among them; profile.js what drawing.js does.
        files: ['page.js'],
        languageOptions: { globals: { ...page_names, ...starter_names, ...drawing_names, ...profile_names } },
    },
    {
        // workers.js starts the workers that worker.js and track.js define.
        files: ['workers.js'],
        languageOptions: { globals: { ...page_names } },
    },
    {
        files: ['profile.js'],
        languageOptions: { globals: { ...drawing_names } },
    },
    {
        files: ['tools/**/*.js', 'tests/**/*.js', 'eslint.config.js'],
        languageOptions: { sourceType: 'commonjs', globals: { ...globals.node } },
    },
    {
        // Page code that the tests run inside the browser.
        files: ['tests/**/*.js'],
        languageOptions: { globals: { ...globals.browser, ...page_names, ...starter_names, ...drawing_names, ...profile_names } },
    },
];
