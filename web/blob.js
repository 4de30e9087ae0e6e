// A Blob of the given parts once the browser has kept it, or null where it
// would not keep it. Whether it did shows only when the Blob is read (the
// reading fails then), so its last byte is read back; a Blob refused is
// made again while there is still hope that it will be kept: Chromium
// keeps only about 520 MB of Blobs until it has measured the memory and
// disk it may use, in its first second or two, and about 2 GiB after. The
// workers that make Blobs get this function's text, as they get their own
// (see workers.js).
/* exported kept_in_blob */
async function kept_in_blob(parts, type) {
    'use strict';
    const retry_every = 250; // milliseconds
    const keep_trying = 5000;
    const first_try = performance.now();
    for (;;) {
        const blob = new Blob(parts, type ? { type } : {});
        try {
            if (blob.size > 0)
                await blob.slice(blob.size - 1).arrayBuffer();
            return blob;
        } catch {
            if (performance.now() - first_try > keep_trying)
                return null;
        }
        await new Promise((resolve) => setTimeout(resolve, retry_every));
    }
}
