'use strict';
// The program names nearest to a word that is none of them, as the run script finds
// them (packaging/programs.sh, nearest_names): at most four of those equally near, one
// word of a longer name, the first letters of a name or of one of its words, then a slip
// of a key or two, two letters swapped, capitals. None when none is near.

// Edits that turn a into b (insert, delete, change, swap two neighbours).
function distance(a, b) {
  const d = Array.from({length: a.length + 1}, (_, i) => [i]);
  for (let j = 1; j <= b.length; j++) {
    d[0][j] = j;
  }
  for (let i = 1; i <= a.length; i++) {
    for (let j = 1; j <= b.length; j++) {
      let best = Math.min(d[i - 1][j] + 1, d[i][j - 1] + 1,
        d[i - 1][j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1));
      if (i > 1 && j > 1 && a[i - 1] === b[j - 2] && a[i - 2] === b[j - 1]) {
        best = Math.min(best, d[i - 2][j - 2] + 1);
      }
      d[i][j] = best;
    }
  }
  return d[a.length][b.length];
}

function nearestNames(typed, names) {
  const word = typed.replace(/[A-Z]/g, (letter) => letter.toLowerCase()).replace(/[_ ]/g, '-');
  if (word === '') {
    return [];
  }
  // In halves of an edit: the first letters of a name rank just before a slip.
  const score = (name) => {
    let halves = 2 * distance(word, name);
    if (word.length >= 3 && name.startsWith(word) && halves > 1) {
      halves = 1;
    }
    return halves;
  };
  const scores = names.map((name) => Math.min(score(name), ...name.split('-').map(score)));
  const allowed = 2 * (1 + Math.floor(word.length / 5));
  for (let limit = 0; limit <= allowed; limit++) {
    const shown = names.filter((_, k) => scores[k] === limit).slice(0, 4);
    if (shown.length > 0) {
      return shown;
    }
  }
  return [];
}

if (typeof module !== 'undefined') {
  module.exports = {nearestNames};
}
