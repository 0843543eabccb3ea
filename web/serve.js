'use strict';
// Serves a folder of static files on 127.0.0.1, for the page and its tests:
//   node web/serve.js FOLDER [PORT]   (no port, 0, or one taken: any free port)
// prints the page's address once it is listening.
const fs = require('fs');
const http = require('http');
const path = require('path');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
};

// The file a request's path names inside root, or the status that refuses it.
function fileOf(root, url) {
  let wanted;
  try {
    wanted = decodeURIComponent(new URL(url, 'http://localhost').pathname);
  } catch {
    return {status: 400}; // a broken escape, or no URL at all
  }
  if (wanted.includes('\0')) {
    return {status: 400};
  }
  const file = path.join(root, wanted.endsWith('/') ? wanted + 'index.html' : wanted);
  if (!file.startsWith(root + path.sep)) {
    return {status: 403};
  }
  return {file};
}

// A validator of the file's bytes as they stand: a second visit asks with it and is
// answered 304, without the file, while nothing changed.
const tagOf = (stats) => `"${stats.size.toString(16)}-${Math.floor(stats.mtimeMs).toString(16)}"`;

// Whether the browser's copy, named by its validators, is still the file's.
function stillFresh(request, tag, stats) {
  const tags = request.headers['if-none-match'];
  if (tags !== undefined) {
    return tags.split(',').map((each) => each.trim()).some((each) =>
      each === '*' || each.replace(/^W\//, '') === tag);
  }
  const since = Date.parse(request.headers['if-modified-since'] ?? '');
  return Number.isFinite(since) && Math.floor(stats.mtimeMs / 1000) * 1000 <= since;
}

async function answer(root, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, {Allow: 'GET, HEAD'}).end();
    return;
  }
  const {file, status} = fileOf(root, request.url);
  if (!file) {
    response.writeHead(status).end();
    return;
  }
  let real;
  let stats;
  let bytes;
  try {
    real = await fs.promises.realpath(file);
    // A symbolic link is followed only as far as the site: none leads out of it.
    if (!real.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    stats = await fs.promises.stat(real);
    bytes = await fs.promises.readFile(real);
  } catch {
    response.writeHead(404, {'Content-Type': 'text/plain'}).end('nao encontrado\n');
    return;
  }
  const tag = tagOf(stats);
  const headers = {
    'Cache-Control': 'no-cache', // asked again each time, answered 304 while unchanged
    'ETag': tag,
    'Last-Modified': stats.mtime.toUTCString(),
  };
  if (stillFresh(request, tag, stats)) {
    response.writeHead(304, headers).end();
    return;
  }
  headers['Content-Type'] = types[path.extname(file)] || 'application/octet-stream';
  headers['Content-Length'] = bytes.length;
  response.writeHead(200, headers).end(bytes);
}

function serve(folder, port = 0) {
  // Its real path: what the files' real paths must start with.
  const root = fs.realpathSync(path.resolve(folder));
  const server = http.createServer((request, response) => {
    answer(root, request, response).catch(() => {
      // Whatever a request held, the server answers it and goes on serving.
      if (!response.headersSent) {
        response.writeHead(500);
      }
      response.end();
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', (error) => {
      if (error.code === 'EADDRINUSE' && port !== 0) {
        server.listen(0, '127.0.0.1'); // the port asked for is taken: any free one
      } else {
        reject(error);
      }
    });
    server.listen(port, '127.0.0.1', () => {
      resolve({server, address: `http://127.0.0.1:${server.address().port}/`});
    });
  });
}

module.exports = {serve};

if (require.main === module) {
  const [folder, port] = process.argv.slice(2);
  serve(folder, Number(port || 0)).then(({address}) => {
    console.log(`The page is at ${address} (Ctrl-C stops it)`);
  }, (error) => {
    console.error(`serve: ${error.message}`);
    process.exit(1);
  });
}
