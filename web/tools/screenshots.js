// Takes the README's screenshots of the built page, after converting the
// sample track by its button: docs/web-page.png at 1280x800 and
// docs/web-page-phone.png at 390x844, each the first screen.
//
//   node tools/screenshots.js        (in web/, after the WebAssembly build)
'use strict';
const path = require('node:path');
const { launch, open_page, page_url, root } = require('../tests/browser.js');

async function main() {
    const browser = await launch();
    const shots = [['web-page.png', { width: 1280, height: 800 }], ['web-page-phone.png', { width: 390, height: 844 }]];
    for (const [name, viewport] of shots) {
        const page = await open_page(browser, page_url(), { viewport });
        await page.click('#sample');
        await page.waitForSelector('#track-length[data-metres]');
        await page.screenshot({ path: path.join(root, 'docs', name) });
        await page.close();
    }
    await browser.close();
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
