// Debian's Firefox driven by puppeteer-core over WebDriver BiDi, behind the
// same calls the tests make of a Chromium page through playwright-core: a
// browser whose newPage gives a page with Playwright's methods, so that a
// test runs unchanged in either engine. Only what the tests use is here:
// CSS selectors (as puppeteer reads them), locators, roles and labels,
// the keyboard and the mouse, files for a file control, and downloads.
//
// Playwright's own rules are followed where a test depends on them: an
// action waits (30 s by default) for its element to be there, and to be
// visible and enabled for a click; a locator's single-element methods
// refuse a selector that matches several elements; waitForSelector waits
// for a visible element unless told otherwise; a role's name, given as a
// string, matches any accessible name that contains it, ignoring case.
'use strict';
const puppeteer = require('puppeteer-core');
const fs = require('node:fs');
const path = require('node:path');
const { scratch_folder } = require('./scratch.js');

const default_timeout = 30000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const normal = (text) => String(text === null || text === undefined ? '' : text).replace(/\s+/g, ' ').trim();

// Whether a text matches what a test asked for: a regular expression, or
// a string found in it (ignoring case and runs of white space), or equal
// to it (exact).
function text_matches(text, wanted, exact) {
    if (wanted instanceof RegExp)
        return wanted.test(normal(text));
    return exact ? normal(text) === normal(wanted) : normal(text).toLowerCase().includes(normal(wanted).toLowerCase());
}

// Waits until find() gives a value other than undefined; fails after
// timeout milliseconds, saying what was waited for.
async function poll(find, timeout, what) {
    const end = Date.now() + (timeout === undefined ? default_timeout : timeout);
    for (;;) {
        const found = await find();
        if (found !== undefined)
            return found;
        if (Date.now() > end)
            throw new Error('Timeout ' + (timeout === undefined ? default_timeout : timeout) + ' ms exceeded waiting for ' + what);
        await sleep(50);
    }
}

// Run in the page: whether an element is visible as Playwright means it
// (a box of some size, and not visibility: hidden), and whether it is
// enabled.
function element_state(element) {
    const box = element.getBoundingClientRect();
    const style = getComputedStyle(element);
    return {
        visible: box.width > 0 && box.height > 0 && style.visibility !== 'hidden',
        enabled: !(element.disabled || element.closest('fieldset[disabled]') || element.getAttribute('aria-disabled') === 'true'),
        checked: element.checked === true || element.getAttribute('aria-checked') === 'true',
    };
}

// Run in the page: the accessible name of each element, by the common
// rules of the accessible name computation (aria-labelledby, aria-label,
// labels, alt, title, a caption or legend, the content of roles named by
// their content). Used only to choose which elements of a role to ask
// Firefox about: Firefox's own name for each is what decides.
function accessible_names(...elements) {
    const normal = (text) => String(text || '').replace(/\s+/g, ' ').trim();
    const from_content = new Set(['button', 'link', 'heading', 'cell', 'columnheader', 'rowheader', 'checkbox', 'radio',
                                  'switch', 'tab', 'menuitem', 'option', 'treeitem', 'tooltip', 'row']);
    const tag_roles = { A: 'link', BUTTON: 'button', SUMMARY: 'button', OPTION: 'option', TD: 'cell', TH: 'columnheader',
                        H1: 'heading', H2: 'heading', H3: 'heading', H4: 'heading', H5: 'heading', H6: 'heading' };
    const content = (node, visited) => {
        if (node.nodeType === Node.TEXT_NODE)
            return node.textContent;
        if (node.nodeType !== Node.ELEMENT_NODE || visited.has(node))
            return '';
        visited.add(node);
        const style = getComputedStyle(node);
        if (style.display === 'none' || style.visibility === 'hidden' || node.getAttribute('aria-hidden') === 'true')
            return '';
        if (normal(node.getAttribute('aria-label')))
            return node.getAttribute('aria-label');
        if (node.tagName === 'IMG')
            return node.alt || '';
        if (node.tagName === 'INPUT' || node.tagName === 'TEXTAREA')
            return node.value;
        const inline = style.display.startsWith('inline');
        const inner = [...node.childNodes].map((child) => content(child, visited)).join('');
        return inline ? inner : ' ' + inner + ' ';
    };
    const name = (element) => {
        const labelled_by = element.getAttribute('aria-labelledby');
        if (labelled_by) {
            const parts = labelled_by.split(/\s+/).map((id) => document.getElementById(id)).filter((e) => e !== null)
                .map((e) => normal(e.getAttribute('aria-label')) || normal(content(e, new Set())));
            if (normal(parts.join(' ')))
                return normal(parts.join(' '));
        }
        if (normal(element.getAttribute('aria-label')))
            return normal(element.getAttribute('aria-label'));
        if (element.labels && element.labels.length > 0)
            return normal([...element.labels].map((label) => content(label, new Set())).join(' '));
        if (element.tagName === 'IMG' || element.tagName === 'AREA')
            return normal(element.alt) || normal(element.title);
        if (element instanceof SVGElement) {
            const title = element.querySelector(':scope > title');
            if (title !== null)
                return normal(title.textContent);
        }
        const captions = { TABLE: 'caption', FIGURE: 'figcaption', FIELDSET: 'legend' };
        if (captions[element.tagName]) {
            const caption = element.querySelector(':scope > ' + captions[element.tagName]);
            if (caption !== null)
                return normal(content(caption, new Set()));
        }
        if (element.tagName === 'INPUT' && ['button', 'submit', 'reset'].includes(element.type))
            return normal(element.value) || { submit: 'Submit', reset: 'Reset' }[element.type] || '';
        const role = element.getAttribute('role') || tag_roles[element.tagName];
        if (from_content.has(role) && normal(content(element, new Set())))
            return normal(content(element, new Set()));
        return normal(element.title);
    };
    return elements.map(name);
}

// Run in the page: the elements whose label (a <label> of theirs, the
// elements of aria-labelledby, or aria-label) matches.
function labelled_elements(wanted, flags, exact) {
    const normal = (text) => String(text || '').replace(/\s+/g, ' ').trim();
    const matches = (text) => (flags !== null ? new RegExp(wanted, flags).test(normal(text))
        : exact ? normal(text) === normal(wanted) : normal(text).toLowerCase().includes(normal(wanted).toLowerCase()));
    return [...document.querySelectorAll('*')].filter((element) => {
        const labels = [...(element.labels || [])].map((label) => label.textContent);
        const labelled_by = element.getAttribute('aria-labelledby');
        if (labelled_by) {
            labels.push(labelled_by.split(/\s+/).map((id) => document.getElementById(id)).filter((e) => e !== null)
                .map((e) => e.textContent).join(' '));
        }
        if (element.hasAttribute('aria-label'))
            labels.push(element.getAttribute('aria-label'));
        return labels.some(matches);
    });
}

// Run in the page: the innermost elements whose text matches.
function elements_with_text(wanted, flags, exact) {
    const normal = (text) => String(text || '').replace(/\s+/g, ' ').trim();
    const matches = (text) => (flags !== null ? new RegExp(wanted, flags).test(normal(text))
        : exact ? normal(text) === normal(wanted) : normal(text).toLowerCase().includes(normal(wanted).toLowerCase()));
    const skipped = new Set(['SCRIPT', 'STYLE', 'TEMPLATE', 'HEAD', 'TITLE', 'NOSCRIPT']);
    return [...document.body.querySelectorAll('*')].filter((element) => !skipped.has(element.tagName)
        && matches(element.textContent) && ![...element.children].some((child) => matches(child.textContent)));
}

// The wanted text of a label or text query as the page's functions above
// take it.
const text_query = (wanted) => (wanted instanceof RegExp ? [wanted.source, wanted.flags] : [String(wanted), null]);

// Elements found by a query, a locator's way: found again on every call,
// as Playwright's are.
class Locator {
    constructor(page, find, what) {
        this._page = page;
        this._find = find; // () => Promise of an array of element handles
        this._what = what;
    }

    async elementHandles() {
        return this._find();
    }

    // The one element, once there is one; several are an error.
    async _one(timeout) {
        const handles = await poll(async () => {
            const found = await this._find();
            return found.length > 0 ? found : undefined;
        }, timeout, this._what);
        if (handles.length > 1)
            throw new Error('strict mode violation: ' + this._what + ' resolved to ' + handles.length + ' elements');
        return handles[0];
    }

    async elementHandle(options = {}) {
        return this._one(options.timeout);
    }

    async count() {
        return (await this._find()).length;
    }

    nth(index) {
        return new Locator(this._page, async () => {
            const found = (await this._find()).at(index);
            return found === undefined ? [] : [found];
        }, this._what + ' >> nth=' + index);
    }

    first() {
        return this.nth(0);
    }

    last() {
        return this.nth(-1);
    }

    async all() {
        return (await this._find()).map((_, i) => this.nth(i));
    }

    locator(selector) {
        return new Locator(this._page, async () => {
            const inner = await Promise.all((await this._find()).map((handle) => handle.$$(selector)));
            return inner.flat();
        }, this._what + ' >> ' + selector);
    }

    async evaluate(fn, arg, options = {}) {
        return (await this._one(options.timeout)).evaluate(fn, arg);
    }

    async evaluateAll(fn, arg) {
        const handles = await this._find();
        const array = await this._page._page.evaluateHandle((...elements) => elements, ...handles);
        return array.evaluate(fn, arg);
    }

    async textContent(options) {
        return this.evaluate((element) => element.textContent, undefined, options);
    }

    async innerText(options) {
        return this.evaluate((element) => element.innerText, undefined, options);
    }

    async innerHTML(options) {
        return this.evaluate((element) => element.innerHTML, undefined, options);
    }

    async inputValue(options) {
        return this.evaluate((element) => element.value, undefined, options);
    }

    async getAttribute(name, options) {
        return this.evaluate((element, name) => element.getAttribute(name), name, options);
    }

    async allTextContents() {
        return this.evaluateAll((elements) => elements.map((element) => element.textContent));
    }

    async allInnerTexts() {
        return this.evaluateAll((elements) => elements.map((element) => element.innerText));
    }

    // Not waiting, as in Playwright: no element is not visible.
    async isVisible() {
        const [handle] = await this._find();
        return handle === undefined ? false : (await handle.evaluate(element_state)).visible;
    }

    async isHidden() {
        return !(await this.isVisible());
    }

    async isEnabled(options) {
        return (await this.evaluate(element_state, undefined, options)).enabled;
    }

    async isDisabled(options) {
        return !(await this.isEnabled(options));
    }

    async isChecked(options) {
        return (await this.evaluate(element_state, undefined, options)).checked;
    }

    async boundingBox(options) {
        return (await this._one(options && options.timeout)).boundingBox();
    }

    async waitFor(options = {}) {
        const state = options.state || 'visible';
        await poll(async () => {
            const [handle] = await this._find();
            const shown = handle !== undefined && (await handle.evaluate(element_state)).visible;
            const done = { attached: handle !== undefined, detached: handle === undefined, visible: shown, hidden: !shown }[state];
            return done ? true : undefined;
        }, options.timeout, this._what + ' to be ' + state);
    }

    // A click once the element is visible and enabled, at its middle.
    async click(options = {}) {
        const handle = await poll(async () => {
            const [found] = await this._find();
            if (found === undefined)
                return undefined;
            const state = await found.evaluate(element_state);
            return state.visible && state.enabled ? found : undefined;
        }, options.timeout, this._what + ' to be visible and enabled');
        await handle.click({ button: options.button, count: options.clickCount, delay: options.delay });
    }

    async setChecked(checked, options = {}) {
        if ((await this.isChecked(options)) !== checked)
            await this.click(options);
        if ((await this.isChecked(options)) !== checked)
            throw new Error('clicking ' + this._what + ' did not ' + (checked ? 'check' : 'uncheck') + ' it');
    }

    async check(options) {
        return this.setChecked(true, options);
    }

    async uncheck(options) {
        return this.setChecked(false, options);
    }

    // Any element that takes the focus, an SVG element among them (which
    // puppeteer's own focus refuses).
    async focus(options = {}) {
        await this.evaluate((element) => element.focus(), undefined, options);
    }

    async hover(options = {}) {
        await (await this._one(options.timeout)).hover();
    }

    async press(key, options = {}) {
        await this.focus(options);
        await this._page.keyboard.press(key);
    }

    async fill(value, options = {}) {
        await this.evaluate((element, value) => {
            element.focus();
            element.value = value;
            element.dispatchEvent(new Event('input', { bubbles: true }));
            element.dispatchEvent(new Event('change', { bubbles: true }));
        }, value, options);
    }

    async dispatchEvent(type, init, options = {}) {
        await this.evaluate((element, [type, init]) => element.dispatchEvent(new Event(type, { bubbles: true, ...init })),
                            [type, init || {}], options);
    }

    // Files for a file control: paths, or { name, mimeType, buffer } written
    // to files of those names first.
    async setInputFiles(files, options = {}) {
        const list = (Array.isArray(files) ? files : [files]).map((file) => {
            if (typeof file === 'string')
                return path.resolve(file);
            const folder = scratch_folder('input-file-');
            fs.writeFileSync(path.join(folder, file.name), file.buffer);
            return path.join(folder, file.name);
        });
        await (await this._one(options.timeout)).uploadFile(...list);
    }

    async screenshot(options = {}) {
        return Buffer.from(await (await this._one(options.timeout)).screenshot(options));
    }
}

// A download: its name as the page suggested it, and its file once whole,
// moved out of the browser's download folder (where another of the same
// name would be renamed) into a folder of its own.
class Download {
    constructor(suggested, url) {
        this._suggested = suggested;
        this._url = url;
        this._failure = null;
        this._ended = new Promise((resolve) => {
            this._end = resolve;
        });
    }

    suggestedFilename() {
        return this._suggested;
    }

    url() {
        return this._url;
    }

    _finished(event, folder) {
        if (event.status !== 'complete' || !event.filepath) {
            this._failure = event.status || 'failed';
            this._end(null);
            return;
        }
        const kept = fs.mkdtempSync(path.join(folder, 'download-'));
        const file = path.join(kept, path.basename(event.filepath));
        fs.renameSync(event.filepath, file);
        this._end(file);
    }

    async path() {
        return this._ended;
    }

    async failure() {
        await this._ended;
        return this._failure;
    }

    async saveAs(destination) {
        const file = await this._ended;
        if (file === null)
            throw new Error('the download failed: ' + this._failure);
        fs.copyFileSync(file, destination);
    }
}

// Splits Playwright's "Shift+Tab" into keys held and the key pressed;
// "+" alone is the key "+".
function key_chord(chord) {
    if (chord.length <= 1)
        return { held: [], key: chord };
    const parts = chord.split('+');
    if (parts.at(-1) === '') {
        parts.splice(-2, 2, '+');
    }
    return { held: parts.slice(0, -1), key: parts.at(-1) };
}

class Keyboard {
    constructor(page) {
        this._keyboard = page.keyboard;
    }

    async press(chord, options = {}) {
        const { held, key } = key_chord(chord);
        for (const modifier of held)
            await this._keyboard.down(modifier);
        await this._keyboard.press(key, { delay: options.delay });
        for (const modifier of held.reverse())
            await this._keyboard.up(modifier);
    }

    async down(key) {
        await this._keyboard.down(key);
    }

    async up(key) {
        await this._keyboard.up(key);
    }

    async type(text, options = {}) {
        await this._keyboard.type(text, { delay: options.delay });
    }

    async insertText(text) {
        await this._keyboard.sendCharacter(text);
    }
}

class Mouse {
    constructor(page) {
        this._mouse = page.mouse;
    }

    async move(x, y, options = {}) {
        await this._mouse.move(x, y, { steps: options.steps });
    }

    async down(options = {}) {
        await this._mouse.down({ button: options.button });
    }

    async up(options = {}) {
        await this._mouse.up({ button: options.button });
    }

    async click(x, y, options = {}) {
        await this._mouse.click(x, y, { button: options.button, count: options.clickCount, delay: options.delay });
    }

    async wheel(deltaX, deltaY) {
        await this._mouse.wheel({ deltaX, deltaY });
    }
}

const download_events = ['browsingContext.downloadWillBegin', 'browsingContext.downloadEnd'];

class Page {
    constructor(context, page) {
        this._context = context;
        this._page = page;
        this.keyboard = new Keyboard(page);
        this.mouse = new Mouse(page);
        this._download_handlers = [];
        this._downloads = new Map(); // by URL, those begun and not ended
        this._download_folder = scratch_folder('firefox-downloads-');
    }

    // Downloads are told by WebDriver BiDi's events, which puppeteer-core
    // does not pass on: they are taken from its session, for this page's
    // browsing context.
    async _watch_downloads() {
        const context = this._page.mainFrame().browsingContext;
        this._session = context.userContext.browser.session;
        this._context_id = context.id;
        this._on_begin = (event) => {
            if (event.context !== this._context_id)
                return;
            const download = new Download(event.suggestedFilename, event.url);
            if (!this._downloads.has(event.url))
                this._downloads.set(event.url, []);
            this._downloads.get(event.url).push(download);
            for (const handler of [...this._download_handlers])
                handler(download);
        };
        this._on_end = (event) => {
            const waiting = this._downloads.get(event.url);
            if (event.context !== this._context_id || !waiting || waiting.length === 0)
                return;
            waiting.shift()._finished(event, this._download_folder);
        };
        this._session.on(download_events[0], this._on_begin);
        this._session.on(download_events[1], this._on_end);
        await this._session.subscribe(download_events, [this._context_id]);
    }

    context() {
        return this._context;
    }

    url() {
        return this._page.url();
    }

    async title() {
        return this._page.title();
    }

    async content() {
        return this._page.content();
    }

    async goto(url, options = {}) {
        return this._page.goto(url, { waitUntil: options.waitUntil || 'load', timeout: options.timeout });
    }

    async reload(options = {}) {
        return this._page.reload({ waitUntil: options.waitUntil || 'load', timeout: options.timeout });
    }

    async addInitScript(script, arg) {
        if (typeof script === 'function')
            return this._page.evaluateOnNewDocument(script, arg);
        if (typeof script === 'string')
            return this._page.evaluateOnNewDocument(script);
        if (script.path)
            return this._page.evaluateOnNewDocument(fs.readFileSync(script.path, 'utf8'));
        return this._page.evaluateOnNewDocument(script.content);
    }

    on(event, handler) {
        if (event === 'download')
            this._download_handlers.push(handler);
        else
            this._page.on(event, handler);
        return this;
    }

    off(event, handler) {
        if (event === 'download')
            this._download_handlers = this._download_handlers.filter((h) => h !== handler);
        else
            this._page.off(event, handler);
        return this;
    }

    async waitForEvent(event, options = {}) {
        const { predicate, timeout } = typeof options === 'function' ? { predicate: options } : options;
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => {
                this.off(event, handler);
                reject(new Error('Timeout ' + (timeout || default_timeout) + ' ms exceeded waiting for event "' + event + '"'));
            }, timeout || default_timeout);
            const handler = async (value) => {
                if (predicate && !(await predicate(value)))
                    return;
                clearTimeout(timer);
                this.off(event, handler);
                resolve(value);
            };
            this.on(event, handler);
        });
    }

    async waitForTimeout(ms) {
        await sleep(ms);
    }

    async waitForFunction(fn, arg, options = {}) {
        const polling = options.polling === undefined || options.polling === 'raf' ? 'raf' : options.polling;
        return this._page.waitForFunction(fn, { timeout: options.timeout === undefined ? default_timeout : options.timeout, polling }, arg);
    }

    async waitForSelector(selector, options = {}) {
        const state = options.state || 'visible';
        const timeout = options.timeout === undefined ? default_timeout : options.timeout;
        if (state === 'detached') {
            await this._page.waitForFunction((selector) => document.querySelector(selector) === null, { timeout }, selector);
            return null;
        }
        return this._page.waitForSelector(selector, { timeout, visible: state === 'visible', hidden: state === 'hidden' });
    }

    async evaluate(fn, arg) {
        return this._page.evaluate(fn, arg);
    }

    async evaluateHandle(fn, arg) {
        return this._page.evaluateHandle(fn, arg);
    }

    async $(selector) {
        return this._page.$(selector);
    }

    async $$(selector) {
        return this._page.$$(selector);
    }

    async $eval(selector, fn, arg) {
        return this._page.$eval(selector, fn, arg);
    }

    async $$eval(selector, fn, arg) {
        return this._page.$$eval(selector, fn, arg);
    }

    locator(selector) {
        return new Locator(this, () => this._page.$$(selector), selector);
    }

    // The elements of a role, as Firefox's accessibility tree has them,
    // with a name as Firefox gives it. ARIA's role img is "image" in
    // Firefox's tree (ARIA 1.3's name for it).
    getByRole(role, options = {}) {
        const known = new Set(['name', 'exact']);
        for (const option of Object.keys(options)) {
            if (!known.has(option))
                throw new Error('getByRole in Firefox takes no option ' + option);
        }
        const firefox_role = role === 'img' ? 'image' : role;
        const what = 'getByRole(' + JSON.stringify(role) + (options.name !== undefined ? ', name ' + String(options.name) : '') + ')';
        return new Locator(this, async () => {
            const root = await this._page.$(':root');
            const query = async (name) => {
                const found = [];
                for await (const handle of root.queryAXTree(name, firefox_role))
                    found.push(handle);
                return found;
            };
            const of_role = await query(undefined);
            if (options.name === undefined || of_role.length === 0)
                return of_role;
            const names = await this._page.evaluate(accessible_names, ...of_role);
            const kept = [];
            for (const [i, handle] of of_role.entries()) {
                if (!text_matches(names[i], options.name, options.exact))
                    continue;
                // Firefox's own name for it must be the same.
                const named = await query(names[i]);
                if (named.length > 0 && await this._page.evaluate((element, ...named) => named.includes(element), handle, ...named))
                    kept.push(handle);
            }
            return kept;
        }, what);
    }

    getByLabel(text, options = {}) {
        const [wanted, flags] = text_query(text);
        return new Locator(this, async () => {
            const list = await this._page.evaluateHandle(labelled_elements, wanted, flags, options.exact === true);
            return list_handles(list);
        }, 'getByLabel(' + String(text) + ')');
    }

    getByText(text, options = {}) {
        const [wanted, flags] = text_query(text);
        return new Locator(this, async () => {
            const list = await this._page.evaluateHandle(elements_with_text, wanted, flags, options.exact === true);
            return list_handles(list);
        }, 'getByText(' + String(text) + ')');
    }

    async textContent(selector, options) {
        return this.locator(selector).first().textContent(options);
    }

    async innerText(selector, options) {
        return this.locator(selector).first().innerText(options);
    }

    async innerHTML(selector, options) {
        return this.locator(selector).first().innerHTML(options);
    }

    async inputValue(selector, options) {
        return this.locator(selector).first().inputValue(options);
    }

    async getAttribute(selector, name, options) {
        return this.locator(selector).first().getAttribute(name, options);
    }

    async isVisible(selector) {
        return this.locator(selector).first().isVisible();
    }

    async isHidden(selector) {
        return this.locator(selector).first().isHidden();
    }

    async isEnabled(selector, options) {
        return this.locator(selector).first().isEnabled(options);
    }

    async isDisabled(selector, options) {
        return this.locator(selector).first().isDisabled(options);
    }

    async isChecked(selector, options) {
        return this.locator(selector).first().isChecked(options);
    }

    async click(selector, options) {
        return this.locator(selector).first().click(options);
    }

    async check(selector, options) {
        return this.locator(selector).first().check(options);
    }

    async uncheck(selector, options) {
        return this.locator(selector).first().uncheck(options);
    }

    async focus(selector, options) {
        return this.locator(selector).first().focus(options);
    }

    async hover(selector, options) {
        return this.locator(selector).first().hover(options);
    }

    async press(selector, key, options) {
        return this.locator(selector).first().press(key, options);
    }

    async fill(selector, value, options) {
        return this.locator(selector).first().fill(value, options);
    }

    async type(selector, text, options = {}) {
        await this.focus(selector, options);
        await this.keyboard.type(text, options);
    }

    async dispatchEvent(selector, type, init, options) {
        return this.locator(selector).first().dispatchEvent(type, init, options);
    }

    async setInputFiles(selector, files, options) {
        return this.locator(selector).first().setInputFiles(files, options);
    }

    viewportSize() {
        const viewport = this._page.viewport();
        return viewport === null ? null : { width: viewport.width, height: viewport.height };
    }

    async setViewportSize(size) {
        await this._page.setViewport({ width: size.width, height: size.height });
    }

    async screenshot(options = {}) {
        const { path: file, fullPage, clip, type, omitBackground } = options;
        return Buffer.from(await this._page.screenshot({ path: file, fullPage, clip, type, omitBackground }));
    }

    isClosed() {
        return this._page.isClosed();
    }

    async close() {
        if (this._session) {
            this._session.off(download_events[0], this._on_begin);
            this._session.off(download_events[1], this._on_end);
        }
        await this._page.close();
        if (this._context._own_page === this)
            await this._context.close();
        fs.rmSync(this._download_folder, { recursive: true, force: true });
    }
}

// The elements of an array held in the page, as handles.
async function list_handles(list) {
    const properties = await list.getProperties();
    const handles = [];
    for (const [key, value] of properties) {
        if (/^\d+$/.test(key))
            handles[Number(key)] = value.asElement();
    }
    return handles.filter((handle) => handle !== null && handle !== undefined);
}

// A browser context: its own storage, and its own folder for downloads.
class Context {
    constructor(context, options, folder) {
        this._context = context;
        this._options = options;
        this._folder = folder;
        this._pages = [];
        this._own_page = null;
    }

    async newPage() {
        const page = new Page(this, await this._context.newPage());
        const viewport = this._options.viewport === undefined ? { width: 1280, height: 720 } : this._options.viewport;
        if (viewport !== null) {
            await page._page.setViewport({ width: viewport.width, height: viewport.height,
                                           deviceScaleFactor: this._options.deviceScaleFactor });
        }
        await page._watch_downloads();
        this._pages.push(page);
        return page;
    }

    pages() {
        return this._pages.filter((page) => !page.isClosed());
    }

    async close() {
        await this._context.close();
        fs.rmSync(this._folder, { recursive: true, force: true });
    }
}

class Browser {
    constructor(browser) {
        this._browser = browser;
        this._contexts = [];
    }

    // Each context downloads into a folder that its pages take the files
    // from; the page's own acceptDownloads is Playwright's default.
    async newContext(options = {}) {
        const unknown = Object.keys(options).filter((option) => !['viewport', 'deviceScaleFactor', 'acceptDownloads'].includes(option));
        if (unknown.length > 0)
            throw new Error('a Firefox context takes no option ' + unknown.join(', '));
        const folder = scratch_folder('firefox-download-folder-');
        const policy = options.acceptDownloads === false ? { policy: 'deny' } : { policy: 'allow', downloadPath: folder };
        const context = new Context(await this._browser.createBrowserContext({ downloadBehavior: policy }), options, folder);
        this._contexts.push(context);
        return context;
    }

    async newPage(options = {}) {
        const context = await this.newContext(options);
        const page = await context.newPage();
        context._own_page = page;
        return page;
    }

    version() {
        return this._browser.version();
    }

    // Firefox's main process, the parent of the content processes.
    process() {
        return this._browser.process();
    }

    // The download folders go too, of pages left open as of those closed.
    async close() {
        await this._browser.close();
        for (const context of this._contexts) {
            fs.rmSync(context._folder, { recursive: true, force: true });
            for (const page of context._pages)
                fs.rmSync(page._download_folder, { recursive: true, force: true });
        }
    }
}

// Firefox at executable_path, headless, its profile puppeteer-core's
// (which keeps Firefox from the network: no updates, no telemetry).
async function launch(executable_path, args = []) {
    const browser = await puppeteer.launch({ browser: 'firefox', executablePath: executable_path, headless: true, args });
    return new Browser(browser);
}

module.exports = { launch };
