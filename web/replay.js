'use strict';
// The replay of a run, step by step (web/step-log.js keeps the steps), and the link to a
// step that replays the same keys.

const replayButton = document.getElementById('replay-toggle');
const previous = document.getElementById('previous');
const next = document.getElementById('next');
const slider = document.getElementById('slider');
const stepText = document.getElementById('step');
const stepHelp = stepText.textContent;
const first = document.getElementById('first');
const last = document.getElementById('last');
const previousOutput = document.getElementById('previous-output');
const sentence = document.getElementById('step-sentence');
const share = document.getElementById('share-step');
const shareNote = document.getElementById('share-note');
const replayKeys = document.getElementById('replay-keys');
const replaySection = document.getElementById('replay');
const variablesView = document.getElementById('variables-view');
const variableRows = document.querySelector('#variables tbody');
const noVariables = document.getElementById('no-variables');
const decoder = new TextDecoder();
let replayToken = 0;

// The step kinds, in the frame's order, and what the replay calls them and the
// statement steps.
const stepKinds = ['write', 'line_break', 'read', 'pause', 'end'];
const stepNames = {write: 'escrita', line_break: 'quebra de linha', read: 'leitura',
  pause: 'pausa final', end: 'fim', declaration: 'declaracao', expression: 'expressao',
  condition: 'condicao', increment: 'incremento', break: 'break', continue: 'continue',
  return: 'return'};
const kindOf = (step) => step.frame || step.point.kind;

// The replay: the steps of the current run, each shown as the screen after it, with the
// characters it added highlighted, its line, its verdict, its variables and its sentence.
const replayControls = [first, previous, next, last, slider, previousOutput];
let shownIndex = -1; // the step the replay shows, from 0
// What the replay's terminal holds: the log up to end, of run, the part from
// highlighted on in inverse video.
let drawn = {run: null, end: 0, highlighted: 0};

const keptOnly = (count) =>
  `So os primeiros ${count} passos foram guardados; o programa seguiu sem guardar os outros.`;

function updateReplay() {
  const count = current ? current.log.resolved : 0;
  replayButton.disabled = count === 0;
  if (!replaying) {
    updateShare(count);
    stepText.textContent = current && current.log.full ? `${stepHelp} ${keptOnly(count)}` : stepHelp;
    return;
  }
  slider.max = String(Math.max(1, count));
  next.disabled = last.disabled = shownIndex + 1 >= count;
}

function openReplay() {
  if (!current || replaying) {
    return Promise.resolve();
  }
  replaying = true;
  replayButton.setAttribute('aria-pressed', 'true');
  replayButton.textContent = 'Voltar ao programa';
  liveElement.hidden = true;
  replayElement.hidden = false;
  for (const control of replayControls) {
    control.disabled = false;
  }
  fitColumns();
  updateReplay();
  return showStep(Number(slider.max));
}

function closeReplay() {
  if (!replaying) {
    return;
  }
  replaying = false;
  replayToken++;
  replayButton.setAttribute('aria-pressed', 'false');
  replayButton.textContent = 'Ver o passo a passo';
  replayElement.hidden = true;
  liveElement.hidden = false;
  for (const control of replayControls) {
    control.disabled = true;
  }
  delete document.body.dataset.replay;
  replayKeys.hidden = true;
  keepInView();
  fitColumns();
  markLine(current ? current.sourceLine : 0);
  sentence.textContent = '';
  stepText.textContent = stepHelp;
  showLive();
  updateReplay();
}

// The part of the run's log from start to end.
function writeLog(run, start, end) {
  let at = 0;
  for (const chunk of run.chunks) {
    if (at >= end) {
      break;
    }
    const from = Math.max(start - at, 0);
    const to = Math.min(chunk.length, end - at);
    if (from < to) {
      replayTerminal.write(chunk.subarray(from, to));
    }
    at += chunk.length;
  }
}

// The screen of a step: the log up to its end, what it added in inverse video. Going on
// from a screen with nothing highlighted only adds to it.
function drawScreen(run, start, end) {
  if (drawn.run !== run || drawn.highlighted < drawn.end || start < drawn.end) {
    clearScreen(replayTerminal);
    drawn = {run, end: 0, highlighted: 0};
  }
  writeLog(run, drawn.end, start);
  if (end > start) {
    replayTerminal.write('\x1b[7m');
    writeLog(run, start, end);
    replayTerminal.write('\x1b[27m');
  }
  drawn = {run, end, highlighted: start};
}

// The text of what the log holds from start to end.
function logText(run, start, end) {
  const parts = [];
  let at = 0;
  for (const chunk of run.chunks) {
    if (at >= end) {
      break;
    }
    parts.push(chunk.subarray(Math.max(start - at, 0), Math.min(chunk.length, end - at)));
    at += chunk.length;
  }
  return parts.map((part) => decoder.decode(part, {stream: true})).join('');
}

// Shows step number (from 1) of the current run.
function showStep(number) {
  const run = current;
  const {log} = run;
  const count = log.resolved;
  if (count === 0) {
    return Promise.resolve();
  }
  const index = Math.max(1, Math.min(count, number)) - 1;
  shownIndex = index;
  const step = log.step(index);
  slider.value = String(index + 1);
  first.disabled = previous.disabled = index === 0;
  next.disabled = last.disabled = index + 1 === count;
  previousOutput.disabled = log.previousOutput(index) < 0;
  let text = `passo ${index + 1} de ${count}: ${stepNames[kindOf(step)]}, linha ${step.line}`;
  if (log.full) {
    text += '. ' + keptOnly(count);
  }
  stepText.textContent = text;
  const state = log.stateAfter(index);
  const {variables} = log.table;
  sentence.textContent = stepSentence(variables, step, state, logText(run, step.start, step.end));
  showVariables(variableRows, noVariables, variables, state);
  markLine(step.line, step.verdict);
  updateShare(index + 1);
  const token = ++replayToken;
  document.body.dataset.replay = 'drawing';
  keepInView();
  drawScreen(run, step.start, step.end);
  return new Promise((resolve) => {
    replayTerminal.write('', () => {
      if (token === replayToken) {
        document.body.dataset.replay = 'ready';
      }
      resolve();
    });
  });
}

// Narrow, the source is below the terminal, and the replay's controls stay at the bottom
// of the screen (page.css): the page is kept at the replay's screen, and the source fitted
// into the room between it and the controls, scrolled to the marked line; the variables
// below it too, where the source keeps five lines beside them.
const oneColumn = window.matchMedia('not all and (min-width: 72em)');
function keepInView() {
  source.style.maxHeight = '';
  if (!replaying || !oneColumn.matches) {
    document.body.style.removeProperty('--replay-bar');
    return;
  }
  document.body.style.setProperty('--replay-bar', `${replaySection.offsetHeight}px`);
  window.scrollBy(0, replayElement.getBoundingClientRect().top - 8);
  const room = replaySection.getBoundingClientRect().top - source.getBoundingClientRect().top - 4;
  const line = marked ? marked.offsetHeight : 20;
  const besideVariables = room - (variablesView.getBoundingClientRect().bottom -
    source.getBoundingClientRect().bottom);
  source.style.maxHeight = `${Math.max(besideVariables >= 5 * line ? besideVariables : room,
    3 * line)}px`;
  scrollToMark();
}
oneColumn.addEventListener('change', () => keepInView());

// The variables as they stand in the live run.
function showLive() {
  if (current) {
    const {log} = current;
    showVariables(variableRows, noVariables, log.table.variables, log.liveState());
  } else {
    showVariables(variableRows, noVariables, [], []);
  }
}

// The next step at a line, from the one shown (from the start when the replay is
// closed, and again from the start past the last).
function stepAtLine(line) {
  if (!current || current.log.resolved === 0) {
    return;
  }
  const {log} = current;
  const from = replaying ? shownIndex : -1;
  let found = log.nextAt(line, from);
  if (found < 0) {
    found = log.nextAt(line, -1);
  }
  const show = () => {
    if (found < 0) {
      sentence.textContent = `A linha ${line} nao rodou ate aqui.`;
      return Promise.resolve();
    }
    return showStep(found + 1);
  };
  if (replaying) {
    show();
  } else {
    openReplay().then(show);
  }
}

// The link to the step shown (or, live, to the last one): the program, the keys typed
// at each wait, and the step. Keys beyond the bound give no link.
const linkedKeys = 4096;
function updateShare(number) {
  if (!current || number === 0) {
    share.removeAttribute('href');
    shareNote.textContent = '';
    return;
  }
  const keys = encodeURIComponent(JSON.stringify(current.keys));
  if (keys.length > linkedKeys) {
    share.removeAttribute('href');
    shareNote.textContent = 'Sem ligacao: as respostas desta execucao passam de 4 KiB, mais do ' +
      'que uma ligacao guarda.';
    return;
  }
  const url = new URL(window.location.href);
  url.search = `?program=${current.name}&keys=${keys}&step=${number}`;
  share.href = url.href;
  shareNote.textContent = `(passo ${number})`;
}

// A link to a step: the keys typed again as the program waits, then that step shown.
function replayLink(name, query) {
  let script;
  try {
    script = JSON.parse(query.get('keys'));
  } catch {
    script = null;
  }
  if (!Array.isArray(script) || !script.every((entry) => Array.isArray(entry) &&
      Number.isInteger(entry[0]) && typeof entry[1] === 'string')) {
    return false;
  }
  const step = Number(query.get('step')) || 1;
  start(name, {script, done: () => openReplay().then(() => showStep(step))});
  return true;
}

// Back to the program, with the focus where its keys go: the live terminal, or once the
// run has ended "Executar de novo".
function backToProgram() {
  closeReplay();
  (current && !current.ended ? terminal : again).focus();
}

replayButton.addEventListener('click', () => (replaying ? backToProgram() : openReplay()));
first.addEventListener('click', () => showStep(1));
previous.addEventListener('click', () => showStep(Number(slider.value) - 1));
next.addEventListener('click', () => showStep(Number(slider.value) + 1));
last.addEventListener('click', () => showStep(current.log.resolved));
previousOutput.addEventListener('click', () =>
  showStep(current.log.previousOutput(shownIndex) + 1));
slider.addEventListener('input', () => showStep(Number(slider.value)));
// Left and Right step through the replay, Home and End go to its ends, wherever the
// focus is but in the terminal and on the slider, which moves by itself; Esc goes back to
// the program. A key typed as if for a program still running is said not to reach it.
document.addEventListener('keydown', (event) => {
  if (!replaying || event.altKey || event.ctrlKey || event.metaKey ||
      liveElement.contains(event.target)) {
    return;
  }
  if (event.key === 'Escape') {
    event.preventDefault();
    backToProgram();
    return;
  }
  if (event.target === slider) {
    return;
  }
  const to = {ArrowLeft: Number(slider.value) - 1, ArrowRight: Number(slider.value) + 1,
    Home: 1, End: current.log.resolved}[event.key];
  if (to !== undefined) {
    event.preventDefault();
    showStep(to);
    return;
  }
  const onControl = event.target.closest('button, a, input');
  const typed = event.key === 'Backspace' || (event.key.length === 1 && !(event.key === ' ' && onControl)) ||
    (event.key === 'Enter' && !onControl);
  if (typed && !current.ended) {
    replayKeys.textContent = `O passo a passo esta aberto: o que se digita nao vai para ${current.name}. ` +
      'Tecle Esc ou "Voltar ao programa" para responder.';
    replayKeys.hidden = false;
  }
});
