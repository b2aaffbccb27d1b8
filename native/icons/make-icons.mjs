// Regenerates the bundle icons from the page's icon (web/public/favicon.png):
//   node native/icons/make-icons.mjs
// Needs ImageMagick's `convert`. Writes the PNG sizes, icon.ico, whose six images
// (16, 24, 32, 48, 64, 256 pixels) are stored as PNG, and icon.icns.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));
const source = join(here, "../../web/public/favicon.png");
const tmp = mkdtempSync(join(tmpdir(), "lumora-icons-"));

function png(size, out) {
  execFileSync("convert", [source, "-filter", "Lanczos", "-resize", `${size}x${size}`, "-strip", `PNG32:${out}`]);
  return readFileSync(out);
}

png(32, join(here, "32x32.png"));
png(128, join(here, "128x128.png"));
png(256, join(here, "128x128@2x.png"));

const sizes = [16, 24, 32, 48, 64, 256];
const images = sizes.map((s) => png(s, join(tmp, `${s}.png`)));
const header = Buffer.alloc(6 + 16 * images.length);
header.writeUInt16LE(0, 0); // reserved
header.writeUInt16LE(1, 2); // icon
header.writeUInt16LE(images.length, 4);
let offset = header.length;
images.forEach((image, i) => {
  const e = 6 + 16 * i;
  header.writeUInt8(sizes[i] >= 256 ? 0 : sizes[i], e); // 0 stands for 256
  header.writeUInt8(sizes[i] >= 256 ? 0 : sizes[i], e + 1);
  header.writeUInt8(0, e + 2); // no palette
  header.writeUInt8(0, e + 3);
  header.writeUInt16LE(1, e + 4); // planes
  header.writeUInt16LE(32, e + 6); // bits per pixel
  header.writeUInt32LE(image.length, e + 8);
  header.writeUInt32LE(offset, e + 12);
  offset += image.length;
});
writeFileSync(join(here, "icon.ico"), Buffer.concat([header, ...images]));

// icon.icns: the PNG flavours of the Apple icon format ("icp4" 16, "icp5" 32, "icp6" 64,
// "ic07" 128, "ic08" 256), each a four-letter type, a big-endian length and the PNG.
const icnsEntries = [["icp4", 16], ["icp5", 32], ["icp6", 64], ["ic07", 128], ["ic08", 256]].map(([type, size]) => {
  const data = png(size, join(tmp, `icns-${size}.png`));
  const head = Buffer.alloc(8);
  head.write(type, 0, "ascii");
  head.writeUInt32BE(data.length + 8, 4);
  return Buffer.concat([head, data]);
});
const icnsHead = Buffer.alloc(8);
icnsHead.write("icns", 0, "ascii");
icnsHead.writeUInt32BE(8 + icnsEntries.reduce((n, e) => n + e.length, 0), 4);
writeFileSync(join(here, "icon.icns"), Buffer.concat([icnsHead, ...icnsEntries]));
rmSync(tmp, { recursive: true, force: true });
console.log("icons written to", here);
