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

function serve(folder, port = 0) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const wanted = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(root, wanted.endsWith('/') ? wanted + 'index.html' : wanted);
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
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
