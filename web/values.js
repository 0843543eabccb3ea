'use strict';
// A variable's value as the page shows it: an Integer as an integer, a Single or a Double
// as the program would write it (general notation with 6 significant digits, as the
// frame's write does), and the exact decimal value of each binary number, which is what
// the variable really holds. An Extended comes as the exact sum of two doubles.

// A double as an exact decimal: sign, digits and how many of them follow the point.
function exactOf(value) {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, value);
  const high = view.getUint32(0);
  const negative = high >>> 31 === 1;
  const exponent = (high >>> 20) & 0x7ff;
  let significand = (BigInt(high & 0xfffff) << 32n) | BigInt(view.getUint32(4));
  let power = exponent - 1075;
  if (exponent === 0) {
    power = -1074; // subnormal: no implicit bit
  } else {
    significand |= 1n << 52n;
  }
  if (power >= 0) {
    return {negative, digits: significand << BigInt(power), scale: 0};
  }
  return {negative, digits: significand * 5n ** BigInt(-power), scale: -power};
}

// The exact sum of two doubles' decimals.
function sumOf(a, b) {
  const scale = Math.max(a.scale, b.scale);
  const signed = (x) => (x.negative ? -x.digits : x.digits) * 10n ** BigInt(scale - x.scale);
  const total = signed(a) + signed(b);
  const negative = total < 0n || (total === 0n && a.negative);
  return {negative, digits: negative ? -total : total, scale};
}

function decimalText({negative, digits, scale}) {
  let text = digits.toString().padStart(scale + 1, '0');
  if (scale > 0) {
    text = (text.slice(0, -scale) + '.' + text.slice(-scale)).replace(/\.?0+$/, '');
  }
  return (negative ? '-' : '') + text;
}

// %g with 6 significant digits, rounded to nearest with ties to even on the exact value.
function generalText(exact) {
  const sign = exact.negative ? '-' : '';
  if (exact.digits === 0n) {
    return sign + '0';
  }
  let digits = exact.digits.toString();
  let exponent = digits.length - 1 - exact.scale;
  if (digits.length > 6) {
    const kept = BigInt(digits.slice(0, 6));
    const rest = digits.slice(6);
    const half = '5'.padEnd(rest.length, '0');
    const up = rest > half || (rest === half && kept % 2n === 1n);
    digits = String(up ? kept + 1n : kept);
    if (digits.length > 6) {
      digits = digits.slice(0, 6);
      exponent += 1;
    }
  } else {
    digits = digits.padEnd(6, '0');
  }
  const trimmed = (text) => (text.includes('.') ? text.replace(/\.?0+$/, '') : text);
  if (exponent < -4 || exponent >= 6) {
    const mantissa = trimmed(digits[0] + '.' + digits.slice(1));
    const power = String(Math.abs(exponent)).padStart(2, '0');
    return `${sign}${mantissa}e${exponent < 0 ? '-' : '+'}${power}`;
  }
  if (exponent < 0) {
    return sign + trimmed('0.' + '0'.repeat(-exponent - 1) + digits);
  }
  const whole = digits.slice(0, exponent + 1);
  const fraction = digits.slice(exponent + 1);
  return sign + trimmed(fraction ? whole + '.' + fraction : whole);
}

function special(value) {
  if (Number.isNaN(value)) {
    return 'nan';
  }
  if (!Number.isFinite(value)) {
    return value < 0 ? '-inf' : 'inf';
  }
  return null;
}

// What the page shows of a value of that category, and its exact value where that says
// more: {text, exact}.
function shownValue(category, high, low, literal) {
  switch (category) {
  case 'integer':
    return {text: String(high), exact: null};
  case 'bool':
    return {text: high !== 0 ? 'verdadeiro' : 'falso', exact: null};
  case 'text':
    return {text: literal, exact: null};
  default: {
    const unusual = special(high);
    if (unusual) {
      return {text: unusual, exact: null};
    }
    const exact = category === 'extended' ? sumOf(exactOf(high), exactOf(low)) : exactOf(high);
    return {text: generalText(exact), exact: decimalText(exact)};
  }
  }
}

if (typeof module === 'object') {
  module.exports = {shownValue};
}
