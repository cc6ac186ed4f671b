// The peer as a scripting user writes it: every file of a folder handed to sharp at once with
// Promise.all, at the same settings as tolvane-batch's run of the same workload.
//
//   node bench/sharp-batch.js KIND SRC DST
//
// KIND: jpeg (fit 1920x1080 → JPEG), avif (fit → AVIF), small (fit 230x130 → JPEG), webp (fit →
// WebP), pad (pad 1080x1080 on white → PNG); with "-exact" after it (jpeg-exact ...), the same
// without shrinking on load beyond what the kernel leaves exact, as tolvane-batch resamples.
// SHARP names the module folder; SHARP_CONCURRENCY, when set, is sharp.concurrency(): the libvips
// threads of each image (a batch tuned for throughput sets 1 and sizes UV_THREADPOOL_SIZE, the
// number of images converted at once, to the cores).
const fs = require("fs");
const path = require("path");
const sharp = require(process.env.SHARP || "sharp");

if (process.env.SHARP_CONCURRENCY) sharp.concurrency(Number(process.env.SHARP_CONCURRENCY));
const [kindArg, src, dst] = process.argv.slice(2);
// sharp by default decodes JPEGs at a fraction of their size and leaves less to Lanczos: faster,
// softer. "-exact" is the same pipeline at tolvane-batch's quality.
const exact = kindArg !== undefined && kindArg.endsWith("-exact");
const kind = exact ? kindArg.slice(0, -"-exact".length) : kindArg;
const shrink = exact ? { fastShrinkOnLoad: false } : {};
const fit = (w, h) => ({ width: w, height: h, fit: "inside", withoutEnlargement: true, ...shrink });
// Lanczos 3 is sharp's default kernel; optimised Huffman tables are its default for JPEG.
const recipes = {
    jpeg: { ext: ".jpg", make: (img) => img.resize(fit(1920, 1080)).jpeg({ quality: 85 }) },
    small: { ext: ".jpg", make: (img) => img.resize(fit(230, 130)).jpeg({ quality: 85 }) },
    // Effort 0 and half-resolution chroma, as tolvane-batch writes AVIF (sharp's default of full
    // chroma made files 1.6 times larger); eight bits per sample is sharp's default.
    avif: {
        ext: ".avif",
        make: (img) =>
            img.resize(fit(1920, 1080)).avif({ quality: 85, effort: 0, chromaSubsampling: "4:2:0" }),
    },
    // Alpha at 99 as tolvane-batch writes it, not sharp's lossless default.
    webp: {
        ext: ".webp",
        make: (img) => img.resize(fit(1920, 1080)).webp({ quality: 85, effort: 6, alphaQuality: 99 }),
    },
    pad: {
        ext: ".png",
        make: (img) =>
            img
                .resize({
                    width: 1080,
                    height: 1080,
                    fit: "contain",
                    background: "#ffffff",
                    ...shrink,
                })
                .png({ compressionLevel: 9, adaptiveFiltering: true }),
    },
};
const recipe = recipes[kind];
if (!recipe || !src || !dst) {
    console.error("usage: sharp-batch.js jpeg|small|avif|webp|pad[-exact] SRC DST");
    process.exit(2);
}

const files = fs.readdirSync(src).filter((name) => !name.startsWith("."));
Promise.all(
    files.map((name) => {
        const out = path.join(dst, path.parse(name).name + recipe.ext);
        return recipe.make(sharp(path.join(src, name))).toFile(out);
    }),
).catch((error) => {
    console.error(error.message);
    process.exit(1);
});
