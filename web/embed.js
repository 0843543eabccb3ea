'use strict';
// Writes SITE/embedded.js: every file the page loads through web/load.js (all but its
// scripts, styles and HTML), in base64, by its path in the site, for a page opened
// from the disk, where browsers load scripts but fetch nothing.
//   node web/embed.js SITE
const fs = require('fs');
const path = require('path');

const site = process.argv[2];
const loadedByTags = new Set(['.js', '.css', '.html']);
const files = {};
for (const entry of fs.readdirSync(site, {recursive: true, withFileTypes: true})) {
  const file = path.join(entry.parentPath ?? entry.path, entry.name);
  if (entry.isFile() && !loadedByTags.has(path.extname(entry.name))) {
    files[path.relative(site, file).split(path.sep).join('/')] =
      fs.readFileSync(file).toString('base64');
  }
}
const keys = Object.keys(files).sort();
const lines = keys.map((key) => `  ${JSON.stringify(key)}: "${files[key]}",`);
fs.writeFileSync(path.join(site, 'embedded.js'),
                 '// Written by web/embed.js from the files beside it: do not edit.\n' +
                 `window.embeddedFiles = {\n${lines.join('\n')}\n};\n`);
