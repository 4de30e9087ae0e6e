// Takes the README's screenshots of the built page, each the first screen:
//   docs/web-page.png               the sample track, by its button, 1280x800
//   docs/web-page-phone.png         the same at 390x844
//   docs/web-page-zoomed-phone.png  the sample zoomed in to a fifth of a metre, 390x844
//   docs/web-page-antimeridian.png  a boat's log across 180° near Fiji, with
//                                   its profiles and a place pointed at, 1280x1080
//
//   node tools/screenshots.js        (in web/, after the WebAssembly build)
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { launch, open_page, page_url, root, sentence, sentence_position } = require('../tests/browser.js');
const { scratch_folder } = require('../tests/scratch.js');

// A boat sailing east across the antimeridian near Fiji, a fix every ten
// seconds, told by RMC (its speed) and GGA (its height on the swell).
function boat_log() {
    const lines = [];
    for (let i = 0; i <= 60; ++i) {
        const seconds = 8 * 3600 + 10 * i;
        const time = [Math.floor(seconds / 3600), Math.floor(seconds / 60) % 60, seconds % 60]
            .map((part) => String(part).padStart(2, '0')).join('');
        const east = 179.995 + i * 0.01 / 60;
        const at = sentence_position(-17.0002 - 0.0004 * Math.sin(i / 9), east > 180 ? east - 360 : east);
        const knots = 6 + 1.5 * Math.sin(i / 7);
        lines.push(sentence('GPRMC,' + time + ',A,' + at + ',' + knots.toFixed(1) + ',92.0,150627,,'));
        lines.push(sentence('GPGGA,' + time + ',' + at + ',1,09,0.8,' + (1.5 + Math.sin(i / 2)).toFixed(1) + ',M,52.0,M,,'));
    }
    const file = path.join(scratch_folder('screenshots-'), 'fiji crossing.nmea');
    fs.writeFileSync(file, lines.join('\r\n') + '\r\n');
    return file;
}

async function main() {
    const browser = await launch();
    const sample = async (page) => {
        await page.click('#sample');
        await page.waitForSelector('#track-length[data-metres]');
    };
    const shots = [
        ['web-page.png', { width: 1280, height: 800 }, sample],
        ['web-page-phone.png', { width: 390, height: 844 }, sample],
        ['web-page-zoomed-phone.png', { width: 390, height: 844 }, async (page) => {
            await sample(page);
            await page.focus('#plot');
            for (let i = 0; i < 13; ++i)
                await page.keyboard.press('+');
            await page.waitForTimeout(300);
            await page.$eval('#plot', (plot) => plot.blur());
            await page.$eval('#status', (status) => status.scrollIntoView({ block: 'start' }));
        }],
        ['web-page-antimeridian.png', { width: 1280, height: 1080 }, async (page) => {
            await page.setInputFiles('#file-input', boat_log());
            await page.waitForSelector('#track-length[data-metres]');
            const frame = await page.$eval('#elevation .frame', (f) => f.getBoundingClientRect().toJSON());
            await page.mouse.move(frame.x + frame.width * 0.62, frame.y + frame.height / 2);
            await page.waitForTimeout(300);
        }],
    ];
    for (const [name, viewport, steps] of shots) {
        const page = await open_page(browser, page_url(), { viewport });
        await steps(page);
        await page.screenshot({ path: path.join(root, 'docs', name) });
        await page.close();
    }
    await browser.close();
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
