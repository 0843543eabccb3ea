'use strict';
// How the page shows a variable's value, against Python's %g and its exact Decimal, which
// the C library's printf and the frame's write agree with: ties, the switch to exponents,
// subnormals, the signs of zero, an Extended as the sum of two doubles.
const {test} = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('child_process');
const {shownValue} = require('../values.js');

// Values whose %g text is easy to get wrong, then random bit patterns of every exponent.
const tricky = [0, -0, 1, -1, 0.1, 143.65, 147.95950000000002, 0.92, 1234565, 1234575, 999999.5,
  9999995, 100000, 999999, 1e6, 0.0001, 0.00001, 0.000123456789, 123456789, 1.5e300, 5e-324,
  2.2250738585072014e-308, 1.7976931348623157e308, 3.4028234663852886e38, 0.30000000000000004,
  2.5, 0.5, 1e-5, 12345.65, 1.000005, 8.5, 100.0005];
function randomDoubles(count) {
  const view = new DataView(new ArrayBuffer(8));
  const values = [];
  let seed = 12345;
  const next = () => (seed = (seed * 1103515245 + 12345) >>> 0);
  while (values.length < count) {
    view.setUint32(0, next());
    view.setUint32(4, next());
    const value = view.getFloat64(0);
    if (Number.isFinite(value)) {
      values.push(value);
    }
  }
  return values;
}

const python = (script, values) => JSON.parse(execFileSync('python3', ['-c', script],
  {input: JSON.stringify(values.map((v) => (Object.is(v, -0) ? '-0.0' : v.toPrecision(17))))}));

test('a Double as the program writes it, and its exact value', () => {
  const values = [...tricky, ...randomDoubles(2000)];
  const expected = python(`
import decimal, json, sys
values = [float(v) for v in json.load(sys.stdin)]
def exact(v):
    text = format(decimal.Decimal(v), 'f')
    return text.rstrip('0').rstrip('.') if '.' in text else text
print(json.dumps([['%g' % v, exact(v)] for v in values]))`, values);
  values.forEach((value, i) => {
    const {text, exact} = shownValue('double', value, 0);
    assert.deepEqual([text, exact], expected[i], `for ${value}`);
  });
});

test('the values that are no number, and the other kinds', () => {
  for (const [category, high, low, literal, text] of [
    ['double', NaN, 0, null, 'nan'], ['double', -Infinity, 0, null, '-inf'],
    ['single', Infinity, 0, null, 'inf'], ['integer', -2147483648, 0, null, '-2147483648'],
    ['bool', 1, 0, null, 'verdadeiro'], ['bool', 0, 0, null, 'falso'],
    ['text', 0, 0, '"Insira: "', '"Insira: "'],
  ]) {
    assert.equal(shownValue(category, high, low, literal).text, text, `${category} ${high}`);
  }
});

test('an Extended shows the exact sum of its two parts', () => {
  // 1 + 2^-60: beyond a double, within 64 significant bits.
  const {text, exact} = shownValue('extended', 1, 2 ** -60);
  assert.equal(text, '1');
  assert.equal(exact, '1.000000000000000000867361737988403547205962240695953369140625');
  assert.equal(shownValue('extended', 0.92, 0).exact,
    '0.92000000000000003996802888650563545525074005126953125');
});
