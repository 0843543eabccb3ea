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

function answer(root, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, {Allow: 'GET, HEAD'}).end();
    return;
  }
  const {file, status} = fileOf(root, request.url);
  if (!file) {
    response.writeHead(status).end();
    return;
  }
  fs.readFile(file, (error, bytes) => {
    if (error) {
      response.writeHead(404, {'Content-Type': 'text/plain'}).end('nao encontrado\n');
      return;
    }
    const type = types[path.extname(file)] || 'application/octet-stream';
    response.writeHead(200, {'Content-Type': type, 'Cache-Control': 'no-cache'}).end(bytes);
  });
}

function serve(folder, port = 0) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    try {
      answer(root, request, response);
    } catch {
      // Whatever a request held, the server answers it and goes on serving.
      if (!response.headersSent) {
        response.writeHead(500);
      }
      response.end();
    }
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
