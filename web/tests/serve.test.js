'use strict';
// The page's server against requests no browser sends: each gets an error status, no
// file outside the folder is ever served, and the server goes on serving.
//   node --test web/tests/serve.test.js
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const {serve} = require('../serve.js');

let base;
let server;
let port;

before(async () => {
  base = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-test-'));
  fs.mkdirSync(path.join(base, 'site'));
  fs.writeFileSync(path.join(base, 'site', 'index.html'), 'a pagina\n');
  fs.writeFileSync(path.join(base, 'secret.txt'), 'outside the folder\n');
  let address;
  ({server, address} = await serve(path.join(base, 'site')));
  port = new URL(address).port;
});

after(() => {
  server.close();
  fs.rmSync(base, {recursive: true, force: true});
});

// Sends the bytes as they are, with no client to mend them; resolves to the status
// and body of the answer.
function request(bytes) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', reject);
    socket.setTimeout(5000, () => socket.destroy(new Error('no answer within 5 s')));
    socket.on('end', () => {
      const text = Buffer.concat(chunks).toString('latin1');
      const status = /^HTTP\/1\.1 (\d{3})/.exec(text);
      resolve({status: status ? Number(status[1]) : null, body: text.split('\r\n\r\n')[1] || ''});
    });
    socket.write(bytes); // kept open: the server closes it once it has answered
  });
}

const asked = (method, target) => `${method} ${target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`;

const hostile = [
  {name: 'a broken escape', bytes: asked('GET', '/%E0%A4%A'), status: 400},
  {name: 'an escape of no character', bytes: asked('GET', '/%ZZ'), status: 400},
  {name: 'an escape of no UTF-8', bytes: asked('GET', '/%FF%FE'), status: 400},
  {name: 'a NUL', bytes: asked('GET', '/index.html%00.png'), status: 400},
  {name: 'dot-dot', bytes: asked('GET', '/../secret.txt'), status: 404},
  {name: 'escaped dot-dot', bytes: asked('GET', '/%2e%2e/secret.txt'), status: 404},
  {name: 'dot-dot behind escaped slashes', bytes: asked('GET', '/%2F..%2Fsecret.txt'), status: 403},
  {name: 'dot-dot behind an escaped slash at the end', bytes: asked('GET', '/..%2Fsecret.txt'),
   status: 403},
  {name: 'a name longer than any file system takes', bytes: asked('GET', '/' + 'a'.repeat(8000)),
   status: 404},
  {name: 'a path longer than the headers may be', bytes: asked('GET', '/' + 'a'.repeat(100000)),
   status: 431},
  {name: 'POST', bytes: asked('POST', '/index.html'), status: 405},
  {name: 'PUT', bytes: asked('PUT', '/index.html'), status: 405},
  {name: 'DELETE', bytes: asked('DELETE', '/index.html'), status: 405},
  {name: 'OPTIONS', bytes: asked('OPTIONS', '*'), status: 405},
  {name: 'no request at all', bytes: 'GARBAGE\r\n\r\n', status: 400},
];

test('every hostile request gets an error status and the server serves on', async (t) => {
  for (const {name, bytes, status} of hostile) {
    await t.test(name, async () => {
      const answer = await request(bytes);
      assert.equal(answer.status, status);
      assert.doesNotMatch(answer.body, /outside the folder/);
    });
  }
  const page = await request(asked('GET', '/'));
  assert.equal(page.status, 200);
  assert.match(page.body, /a pagina/);
  const head = await request(asked('HEAD', '/index.html'));
  assert.deepEqual(head, {status: 200, body: ''});
});
