'use strict';
// The page's server against requests no browser sends: each gets an error status, no
// file outside the folder is ever served, also through a symbolic link, and the server
// goes on serving. A second visit is answered 304, without the file, while it is
// unchanged.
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
  fs.mkdirSync(path.join(base, 'site', 'inner'));
  fs.writeFileSync(path.join(base, 'site', 'inner', 'kept.txt'), 'dentro\n');
  // Links out of the site, to a file and to a folder, and one that stays inside it.
  fs.symlinkSync(path.join(base, 'secret.txt'), path.join(base, 'site', 'leak.txt'));
  fs.symlinkSync('../secret.txt', path.join(base, 'site', 'relative.txt'));
  fs.symlinkSync(base, path.join(base, 'site', 'up'));
  fs.symlinkSync('inner/kept.txt', path.join(base, 'site', 'kept.txt'));
  fs.symlinkSync('inner', path.join(base, 'site', 'also-inner'));
  let address;
  ({server, address} = await serve(path.join(base, 'site')));
  port = new URL(address).port;
});

after(() => {
  server.close();
  fs.rmSync(base, {recursive: true, force: true});
});

// Sends the bytes as they are, with no client to mend them; resolves to the status,
// body and headers (lower-case names) of the answer.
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
      const [head, body = ''] = text.split('\r\n\r\n');
      const headers = Object.fromEntries(head.split('\r\n').slice(1).map((line) =>
        [line.slice(0, line.indexOf(':')).toLowerCase(), line.slice(line.indexOf(':') + 1).trim()]));
      resolve({status: status ? Number(status[1]) : null, body, headers});
    });
    socket.write(bytes); // kept open: the server closes it once it has answered
  });
}

const asked = (method, target, headers = '') =>
  `${method} ${target} HTTP/1.1\r\nHost: x\r\n${headers}Connection: close\r\n\r\n`;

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
  {name: 'a link to a file outside', bytes: asked('GET', '/leak.txt'), status: 403},
  {name: 'a relative link to a file outside', bytes: asked('GET', '/relative.txt'), status: 403},
  {name: 'a file through a link to a folder outside', bytes: asked('GET', '/up/secret.txt'),
   status: 403},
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
  assert.deepEqual([head.status, head.body], [200, '']);
  // Links that stay inside the site are followed.
  for (const target of ['/kept.txt', '/also-inner/kept.txt']) {
    const kept = await request(asked('GET', target));
    assert.deepEqual([kept.status, kept.body], [200, 'dentro\n'], target);
  }
});

test('a second visit is answered 304 while the file is unchanged, 200 once it changed', async () => {
  const first = await request(asked('GET', '/inner/kept.txt'));
  assert.equal(first.status, 200);
  const {etag, 'last-modified': modified} = first.headers;
  assert.ok(etag && modified, 'validators sent');
  const again = async (headers) => request(asked('GET', '/inner/kept.txt', headers));
  const cases = [
    {name: 'its tag', headers: `If-None-Match: ${etag}\r\n`, status: 304},
    {name: 'its tag among others, weak', headers: `If-None-Match: "x", W/${etag}\r\n`, status: 304},
    {name: 'its date', headers: `If-Modified-Since: ${modified}\r\n`, status: 304},
    {name: 'another tag', headers: 'If-None-Match: "0-0"\r\n', status: 200},
    {name: 'another tag, though the date is its', headers:
      `If-None-Match: "0-0"\r\nIf-Modified-Since: ${modified}\r\n`, status: 200},
    {name: 'an earlier date', headers: 'If-Modified-Since: Thu, 01 Jan 1970 00:00:00 GMT\r\n',
     status: 200},
  ];
  for (const {name, headers, status} of cases) {
    const answer = await again(headers);
    assert.equal(answer.status, status, name);
    assert.equal(answer.body, status === 304 ? '' : 'dentro\n', name);
    assert.equal(answer.headers.etag, etag, name);
  }
  // Changed, the file is sent again with a new tag.
  fs.writeFileSync(path.join(base, 'site', 'inner', 'kept.txt'), 'dentro, mudado\n');
  const changed = await again(`If-None-Match: ${etag}\r\n`);
  assert.deepEqual([changed.status, changed.body], [200, 'dentro, mudado\n']);
  assert.notEqual(changed.headers.etag, etag);
});
