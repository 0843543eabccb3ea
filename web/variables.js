'use strict';
// The panel of variables beside the source, and the one sentence that says what a step
// did, both in the page's Portuguese: "first recebe 7", "write(sum) escreveu 12",
// "candidate <= number / candidate: 7 <= 36 / 7 e falso".

// The text of a variable's value, from the run's table.
function valueText(variables, {slot, high, low}) {
  const variable = variables[slot];
  return shownValue(variable.category, high, low, variable.text || '');
}

// Shows state ([{slot, high, low, changed}]) in the panel's table body.
function showVariables(body, empty, variables, state) {
  const rows = state.map((entry) => {
    const variable = variables[entry.slot];
    const {text, exact} = valueText(variables, entry);
    const row = document.createElement('tr');
    row.dataset.variable = variable.name;
    row.dataset.value = text;
    if (entry.changed) {
      row.dataset.changed = '';
    }
    const name = document.createElement('th');
    name.scope = 'row';
    name.textContent = variable.name;
    const type = document.createElement('td');
    type.textContent = variable.type;
    const value = document.createElement('td');
    const shown = document.createElement('span');
    shown.className = 'value';
    shown.textContent = text;
    if (exact !== null && exact !== text) {
      // The exact value on hover and on focus: what the binary number really is.
      shown.tabIndex = 0;
      shown.title = 'valor exato: ' + exact;
      shown.dataset.exact = exact;
      shown.setAttribute('aria-label', `${text}, valor exato ${exact}`);
    }
    value.append(shown);
    row.append(name, type, value);
    return row;
  });
  body.replaceChildren(...rows);
  empty.hidden = rows.length > 0;
}

// What a terminal got, as a sentence quotes it: line feeds as \n, and in quotes when
// spaces at its ends would not show.
function quoted(text) {
  const escaped = text.replace(/\r?\n/g, '\\n').replace(/\t/g, '\\t');
  return /^\s|\s$/.test(escaped) || escaped === '' ? `"${escaped}"` : escaped;
}

// The sentence of a step: step is StepLog.step(index), state the variables after it,
// written what it added to the terminal.
function stepSentence(variables, step, state, written) {
  const {point} = step;
  const text = point ? point.text : '';
  const changes = state.filter((entry) => entry.changed)
    .map((entry) => `${variables[entry.slot].name} recebe ${valueText(variables, entry).text}`)
    .join(', ');
  if (point && point.kind === 'condition') {
    const values = new Map(state.map((entry) => [entry.slot, valueText(variables, entry).text]));
    const substituted = point.template.map((piece) =>
      (typeof piece === 'number' ? values.get(piece) ?? variables[piece].name : piece)).join('');
    return `${text}: ${substituted} e ${step.verdict === 1 ? 'verdadeiro' : 'falso'}`;
  }
  switch (step.frame) {
  case 'write':
    return `${text || 'write'} escreveu ${quoted(written)}`;
  case 'line_break':
    return `${text || 'line_break()'} escreveu uma quebra de linha`;
  case 'read':
    return changes || `${text || 'a leitura'} espera uma resposta`;
  case 'pause':
    return `${text || 'final_pause()'} espera uma tecla para terminar`;
  case 'end':
    return point ? `${text} termina o programa` : 'o programa termina';
  default:
  }
  if (changes) {
    return point.kind === 'declaration' ? changes : `${text}: ${changes}`;
  }
  switch (point && point.kind) {
  case 'break':
    return 'break sai do laco';
  case 'continue':
    return 'continue volta ao teste do laco';
  case 'return':
    return `${text}: main termina`;
  default:
    return text;
  }
}

if (typeof module === 'object') {
  module.exports = {stepSentence};
}
