'use strict';
// The page: the list of programs, a terminal, and between them what a terminal's line
// discipline does at a real console. Typed keys are echoed and edited on the line
// (Backspace, Ctrl-U), Enter hands the line to the program, Ctrl-D ends the input, Ctrl-C
// ends the program; at the final pause what was typed ahead is dropped and the next key
// ends it, unechoed. Each run is a fresh instance of the one module.
//
// Beside the dialogue, the program's source marks the line the program stands at, and
// each run is kept as steps (every frame operation: a write, a line break, a read, the
// pause, the end) that the replay shows one by one, the screen as it was after each.

const columns = 80; // the most the programs are written for; fewer on a narrow screen
const rows = 24;
const keptSteps = 20000;
const keptBytes = 4 << 20; // what the screens of the kept steps may hold, at most

const dark = window.matchMedia('(prefers-color-scheme: dark)');
const themes = {
  dark: {background: '#000000', foreground: '#e8e8e8', cursor: '#e8e8e8'},
  light: {background: '#ffffff', foreground: '#1a1a1a', cursor: '#1a1a1a',
    selectionBackground: '#b4d0f0'},
};
const theme = () => (dark.matches ? themes.dark : themes.light);
// A phone's screen takes a smaller type, so that more of each line fits.
const phone = window.matchMedia('(max-width: 30em)');
const fontSize = () => (phone.matches ? 13 : 15);

function makeTerminal(element) {
  const made = new Terminal({
    cols: columns,
    rows,
    convertEol: true, // a program's line feed starts a new line, as a terminal's output does
    cursorBlink: true,
    fontFamily: 'monospace',
    fontSize: fontSize(),
    theme: theme(),
  });
  const fit = new FitAddon.FitAddon();
  made.loadAddon(fit);
  made.open(element);
  return {terminal: made, fit};
}

const live = makeTerminal(document.getElementById('terminal'));
const terminal = live.terminal;
const replayView = makeTerminal(document.getElementById('replay-terminal'));
const replayTerminal = replayView.terminal;
replayTerminal.options.disableStdin = true;
replayTerminal.options.cursorBlink = false;

const status = document.getElementById('status');
const message = document.getElementById('message');
const notice = document.getElementById('notice');
const title = document.getElementById('title');
const again = document.getElementById('again');
const list = document.getElementById('programs');
const source = document.getElementById('source');
const code = source.querySelector('code');
const reader = document.getElementById('reader');
const replayButton = document.getElementById('replay-toggle');
const previous = document.getElementById('previous');
const next = document.getElementById('next');
const slider = document.getElementById('slider');
const stepText = document.getElementById('step');
const liveElement = document.getElementById('terminal');
const replayElement = document.getElementById('replay-terminal');
const encoder = new TextEncoder();

// A screen afresh, queued after what the terminal has still to show. Backspace there
// goes back over the end of a wrapped line (reverse wraparound), so that the echo of an
// erased answer longer than a row is erased whole.
const freshScreen = '\x1bc\x1b[?45h';

// The columns follow the terminal's width, up to the programs' 80; the rows stay.
function fitColumns() {
  const element = replaying ? replayElement : liveElement;
  const view = replaying ? replayView : live;
  if (element.hidden || element.clientWidth === 0) {
    return;
  }
  const proposed = view.fit.proposeDimensions();
  if (!proposed || !Number.isFinite(proposed.cols)) {
    return;
  }
  const fitted = Math.max(20, Math.min(columns, proposed.cols));
  for (const each of [terminal, replayTerminal]) {
    if (each.cols !== fitted) {
      each.resize(fitted, rows);
    }
  }
}
new ResizeObserver(() => fitColumns()).observe(document.getElementById('run'));

phone.addEventListener('change', () => {
  terminal.options.fontSize = fontSize();
  replayTerminal.options.fontSize = fontSize();
  fitColumns();
});

dark.addEventListener('change', () => {
  terminal.options.theme = theme();
  replayTerminal.options.theme = theme();
});

reader.addEventListener('change', () => {
  terminal.options.screenReaderMode = reader.checked;
  replayTerminal.options.screenReaderMode = reader.checked;
});

// A tap on the terminal gives it the focus, which brings up a touch screen's keyboard.
liveElement.addEventListener('click', () => terminal.focus());

// The module is fetched and compiled once; every run instantiates it anew.
const compiled = siteFiles.module('console.wasm');

// What the terminal shows for a typed character: control characters as ^X.
function echoOf(character) {
  const code = character.charCodeAt(0);
  if (code < 0x20 && character !== '\t') {
    return '^' + String.fromCharCode(code + 0x40);
  }
  if (code === 0x7f) {
    return '^?';
  }
  return character;
}

// One run of one program.
class Run {
  constructor(name) {
    this.name = name;
    this.line = []; // the characters typed since the last line was handed over
    this.lines = []; // what Enter or Ctrl-D handed over, not yet read: byte arrays
    this.reader = null; // a read waiting for a line: {size, deliver}
    this.keyWaiter = null; // the pause waiting for a key
    this.ended = false;
    // What the terminal was given, in order (the program's output and the echo), as
    // chunks, kept only as far as the kept steps need it.
    this.chunks = [];
    this.logged = 0;
    this.full = false; // no more steps are kept
    this.needed = Infinity; // how much of the log the kept steps show
    this.steps = []; // {kind, line, end}: end is where its screen ends in the log
    this.sourceLine = 0; // the line of the operation the program is in
    this.lastKind = -1;
  }

  // Everything the terminal shows of a run goes through here.
  show(data) {
    if (this.ended) {
      return;
    }
    terminal.write(data);
    if (this.logged >= this.needed) {
      return;
    }
    const bytes = typeof data === 'string' ? encoder.encode(data) : data;
    const part = bytes.subarray(0, Math.min(bytes.length, this.needed - this.logged));
    this.chunks.push(part);
    this.logged += part.length;
    if (!this.full && this.logged > keptBytes) {
      this.keepOnly(this.steps.length);
    }
  }

  // An operation begins: the one before it has ended, with what it had written and
  // the buffer still holds.
  begin(kind, line, buffered) {
    this.closeStep(this.logged + buffered);
    this.sourceLine = line;
    this.lastKind = kind;
    if (!this.full) {
      if (this.steps.length === keptSteps) {
        this.keepOnly(keptSteps);
      } else {
        this.steps.push({kind, line, end: -1});
      }
    }
  }

  closeStep(end) {
    const last = this.steps.at(-1);
    if (last && last.end < 0) {
      last.end = end;
    }
  }

  // Stops keeping steps: those kept so far stay, with the part of the log they show.
  keepOnly(count) {
    this.full = true;
    this.steps.length = Math.min(this.steps.length, count);
    while (this.steps.length > 0 && (this.steps.at(-1).end < 0 ||
           this.steps.at(-1).end > keptBytes)) {
      this.steps.pop();
    }
    const needed = this.steps.length > 0 ? this.steps.at(-1).end : 0;
    this.needed = needed;
    let total = 0;
    const kept = [];
    for (const chunk of this.chunks) {
      if (total >= needed) {
        break;
      }
      const part = chunk.subarray(0, Math.min(chunk.length, needed - total));
      kept.push(part);
      total += part.length;
    }
    this.chunks = kept;
    this.logged = total;
  }

  // Where a run that ended with this status ended: at an early end's call, at main's
  // return, or where the input ran out.
  endLine(code) {
    return this.lastKind !== stepKinds.indexOf('end') && code === 0 ? returnLine : this.sourceLine;
  }

  // The run has ended: its last step too. A return from main is a step of its own,
  // at the return; so is an end from within a read, there.
  closeSteps(code) {
    if (this.full) {
      return;
    }
    this.closeStep(this.logged);
    if (this.lastKind !== stepKinds.indexOf('end') && code !== null) {
      if (this.steps.length < keptSteps) {
        this.steps.push({kind: stepKinds.indexOf('end'), line: this.endLine(code),
          end: this.logged});
      } else {
        this.full = true;
      }
    }
  }

  // Keys from the terminal, as the bytes it sends.
  type(data) {
    if (this.ended) {
      return;
    }
    if (this.keyWaiter) {
      this.pauseKey(data);
      return;
    }
    // All of a paste is edited and echoed before the program reads any of it, as a
    // terminal takes in what arrives before the program is scheduled.
    for (const character of data) {
      if (this.ended) {
        return;
      }
      this.edit(character);
    }
    this.serve();
  }

  edit(character) {
    switch (character) {
    case '\x03': // Ctrl-C
      this.show('^C');
      this.interrupt();
      return;
    case '\x04': // Ctrl-D: hands over the line as it stands; on an empty line, the end
      this.handOver(this.line.join(''));
      return;
    case '\r':
    case '\n':
      this.show('\r\n');
      this.handOver(this.line.join('') + '\n');
      return;
    case '\x7f': // Backspace
    case '\b':
      this.erase(1);
      return;
    case '\x15': // Ctrl-U: the whole line
      this.erase(this.line.length);
      return;
    default:
      this.line.push(character);
      this.show(echoOf(character));
    }
  }

  erase(count) {
    for (let i = 0; i < count && this.line.length > 0; i++) {
      const width = echoOf(this.line.pop()).length;
      this.show('\b \b'.repeat(width));
    }
  }

  handOver(text) {
    this.line = [];
    this.lines.push(encoder.encode(text));
  }

  // A read takes at most what is left of the first line handed over, as a terminal's
  // read does; an empty line is the end of input.
  serve() {
    if (!this.reader || this.lines.length === 0) {
      return;
    }
    const {size, deliver} = this.reader;
    this.reader = null;
    document.body.dataset.state = 'running';
    status.textContent = 'Executando ' + this.name + '...';
    const first = this.lines[0];
    if (first.length <= size) {
      this.lines.shift();
      deliver(first);
    } else {
      this.lines[0] = first.subarray(size);
      deliver(first.subarray(0, size));
    }
  }

  pauseKey(data) {
    if (data === '\x03') {
      this.interrupt(); // Ctrl-C still interrupts, unechoed as the key would be
      return;
    }
    const done = this.keyWaiter;
    this.keyWaiter = null;
    document.body.dataset.state = 'running';
    status.textContent = 'Executando ' + this.name + '...';
    done();
  }

  interrupt() {
    this.finish('O programa ' + this.name + ' foi interrompido (Ctrl-C).', null);
  }

  exited(code) {
    this.finish('O programa ' + this.name + ' terminou com status ' + code + '.', code);
  }

  finish(message, code) {
    if (this.ended) {
      return;
    }
    this.closeSteps(code);
    this.ended = true;
    if (code !== null) {
      this.sourceLine = this.endLine(code);
      markLine(this.sourceLine);
    }
    this.reader = null;
    this.keyWaiter = null;
    status.textContent = message;
    document.body.dataset.state = 'ended';
    updateReplay();
    if (!replaying) {
      again.focus();
    }
  }

  // What the module calls, through platform-web.
  host() {
    return {
      isTerminal: () => true,
      read: (size, deliver) => {
        this.reader = {size, deliver};
        this.serve();
        if (this.reader) {
          markLine(this.sourceLine);
          document.body.dataset.state = 'waiting';
          status.textContent = this.name + ' espera uma resposta: digite-a e tecle Enter.';
          updateReplay();
        }
      },
      waitForKey: (done) => {
        this.line = []; // what was typed ahead does not count
        this.lines = [];
        this.keyWaiter = done;
        // The pause writes nothing: its screen is complete as it starts waiting.
        this.closeStep(this.logged);
        markLine(this.sourceLine);
        document.body.dataset.state = 'pause';
        status.textContent = this.name + ' terminou o trabalho e espera uma tecla para terminar.';
        updateReplay();
      },
      write: (stream, bytes) => {
        this.show(bytes);
        return 0;
      },
      step: (kind, line, buffered) => this.begin(kind, line, buffered),
      // The program may end while it runs on from a read: onExit has said so.
      resume: (wakeUp, value) => {
        if (this.ended) {
          return; // interrupted: the instance is dropped where it stands
        }
        try {
          wakeUp(value);
        } catch (error) {
          if (!error || error.name !== 'ExitStatus') {
            throw error;
          }
        }
      },
    };
  }
}

// The step kinds, in the frame's order, and what the replay calls them.
const stepKinds = ['write', 'line_break', 'read', 'pause', 'end'];
const stepNames = ['escrita', 'quebra de linha', 'leitura', 'pausa final', 'fim'];

// The chapters: the programs' folders, in the order of programs.txt.
const chapters = {
  'calculations': ['Calculos',
    'Leem numeros, fazem contas e mostram o resultado, um passo depois do outro.'],
  'decisions': ['Decisoes',
    'Comparam o que foi digitado e escolhem o que mostrar: if e else.'],
  'fixed-loops': ['Repeticoes de contagem fixa',
    'Repetem os mesmos passos um numero de vezes conhecido desde o inicio.'],
  'bounded-loops': ['Repeticoes ate um limite digitado',
    'O numero de voltas do laco depende de um numero que o usuario digita.'],
  'sentinel-loops': ['Repeticoes ate um valor de parada',
    'O laco continua ate que seja digitado o valor que o faz parar.'],
};

let current = null;
let returnLine = 0; // the line of main's return in the program shown
let sourceName = null;
let marked = null;
let replaying = false;
let replayToken = 0;

// The source, highlighted as a whole (a comment may span lines), then cut into lines
// whose open highlights are closed at each end and opened again on the next.
function sourceLines(text) {
  const html = hljs.highlight(text.replace(/\n$/, ''), {language: 'cpp'}).value;
  const lines = [];
  const open = [];
  let line = '';
  for (const [, start, close, newline, plain] of
    html.matchAll(/(<span[^>]*>)|(<\/span>)|(\n)|([^<\n]+)/g)) {
    if (start) {
      open.push(start);
      line += start;
    } else if (close) {
      open.pop();
      line += close;
    } else if (newline) {
      lines.push(line + '</span>'.repeat(open.length));
      line = open.join('');
    } else {
      line += plain;
    }
  }
  lines.push(line);
  return lines;
}

async function showSource(name) {
  if (sourceName === name) {
    return;
  }
  sourceName = name;
  marked = null;
  code.replaceChildren();
  if (name === null) {
    source.setAttribute('aria-label', 'Arquivo do programa');
    return;
  }
  // Named for its file: the section around it is the one called Codigo-fonte.
  source.setAttribute('aria-label', name + '.cpp');
  const text = await siteFiles.text('source/' + name + '.cpp');
  if (sourceName !== name) {
    return;
  }
  const texts = text.replace(/\n$/, '').split('\n');
  // main's return is its last one: the programs return nowhere else.
  returnLine = texts.findLastIndex((line) => /^\s*return\b/.test(line)) + 1;
  const fragment = document.createDocumentFragment();
  sourceLines(text).forEach((html, index) => {
    const element = document.createElement('span');
    element.className = 'line';
    element.dataset.line = String(index + 1);
    const number = document.createElement('span');
    number.className = 'number';
    number.setAttribute('aria-hidden', 'true');
    number.textContent = String(index + 1);
    const body = document.createElement('span');
    body.innerHTML = html; // the highlighter's output: the source's text escaped
    element.append(number, body, '\n');
    fragment.append(element);
  });
  code.append(fragment);
  if (pendingMark) {
    markLine(pendingMark);
  }
}

let pendingMark = 0;

// Marks the line the program stands at, and scrolls the source, not the page, to it.
function markLine(line) {
  pendingMark = line;
  if (marked) {
    marked.removeAttribute('aria-current');
    marked = null;
  }
  const element = code.querySelector(`[data-line="${line}"]`);
  if (!element) {
    return;
  }
  pendingMark = 0;
  element.setAttribute('aria-current', 'step');
  marked = element;
  const top = element.offsetTop - source.offsetTop;
  if (top < source.scrollTop || top + element.offsetHeight > source.scrollTop + source.clientHeight) {
    source.scrollTop = Math.max(0, top - source.clientHeight / 3);
  }
}

// The program chosen in the list, or none.
function markChosen(name) {
  for (const link of list.querySelectorAll('a')) {
    if (link.dataset.program === name) {
      link.setAttribute('aria-current', 'page');
    } else {
      link.removeAttribute('aria-current');
    }
  }
}

// No program chosen, as at the bare address or at a name that is no program: a run
// still going is dropped where it stands.
function showList(asked) {
  if (current) {
    current.ended = true;
    current = null;
  }
  notice.hidden = true;
  closeReplay();
  terminal.write(freshScreen);
  title.textContent = 'Nenhum programa escolhido';
  status.textContent = 'Escolha um programa.';
  document.body.dataset.state = 'idle';
  siteFiles.sayFailure(); // what could not be loaded stays said
  again.disabled = true;
  markChosen(null);
  showSource(null);
  updateReplay();
  if (asked === null) {
    message.hidden = true;
  } else {
    sayUnknown(asked);
  }
}

async function start(name) {
  if (current) {
    current.ended = true; // the run it replaces is dropped
  }
  const run = new Run(name);
  current = run;
  message.hidden = true;
  notice.hidden = true;
  closeReplay();
  terminal.write(freshScreen);
  title.textContent = name;
  status.textContent = 'Executando ' + name + '...';
  document.body.dataset.state = 'running';
  again.disabled = false;
  markChosen(name);
  fitColumns();
  markLine(0);
  showSource(name);
  updateReplay();
  terminal.focus();
  const module = await compiled.catch(() => null);
  if (current !== run) {
    return;
  }
  if (!module) {
    siteFiles.sayFailure();
    return;
  }
  createConsole({
    thisProgram: name,
    arguments: [],
    host: run.host(),
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
      return {};
    },
    onExit: (code) => run.exited(code),
    quit: (code, thrown) => {
      throw thrown;
    },
    printErr: (text) => console.warn(text),
  });
}

terminal.onData((data) => {
  if (current) {
    current.type(data);
  }
});

// Tab leaves the terminal when no program is running, so the page stays usable from
// the keyboard; during a run it is a key for the program like any other. Esc, which
// no program reads, always leaves it.
terminal.attachCustomKeyEventHandler((event) => {
  if (event.key === 'Escape') {
    if (event.type === 'keydown') {
      (again.disabled ? list.querySelector('a') : again).focus();
    }
    return false;
  }
  return !(event.key === 'Tab' && (!current || current.ended));
});

// The replay: the steps of the current run, each shown as the screen after it.
function updateReplay() {
  const count = current ? current.steps.filter((step) => step.end >= 0).length : 0;
  replayButton.disabled = count === 0;
  if (!replaying) {
    return;
  }
  slider.max = String(Math.max(1, count));
}

function openReplay() {
  if (!current || replaying) {
    return;
  }
  replaying = true;
  replayButton.setAttribute('aria-pressed', 'true');
  replayButton.textContent = 'Voltar ao programa';
  liveElement.hidden = true;
  replayElement.hidden = false;
  for (const control of [previous, next, slider]) {
    control.disabled = false;
  }
  fitColumns();
  updateReplay();
  showStep(Number(slider.max));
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
  for (const control of [previous, next, slider]) {
    control.disabled = true;
  }
  delete document.body.dataset.replay;
  fitColumns();
  markLine(current ? current.sourceLine : 0);
  stepText.textContent = 'Cada escrita, quebra de linha, leitura, pausa e fim do programa e um ' +
    'passo. Com as setas para a esquerda e para a direita se anda de um passo a outro.';
}

// Shows the screen after step number (from 1): the log up to where that step ended.
function showStep(number) {
  const run = current;
  const steps = run.steps.filter((step) => step.end >= 0);
  if (steps.length === 0) {
    return Promise.resolve();
  }
  const index = Math.max(1, Math.min(steps.length, number));
  const step = steps[index - 1];
  slider.value = String(index);
  previous.disabled = index === 1;
  next.disabled = index === steps.length;
  let text = `passo ${index} de ${steps.length}: ${stepNames[step.kind]}, linha ${step.line}`;
  if (run.full) {
    text += `. So os primeiros ${steps.length} passos foram guardados.`;
  }
  stepText.textContent = text;
  markLine(step.line);
  const token = ++replayToken;
  document.body.dataset.replay = 'drawing';
  replayTerminal.write(freshScreen);
  let left = step.end;
  for (const chunk of run.chunks) {
    if (left <= 0) {
      break;
    }
    replayTerminal.write(chunk.subarray(0, Math.min(chunk.length, left)));
    left -= chunk.length;
  }
  return new Promise((resolve) => {
    replayTerminal.write('', () => {
      if (token === replayToken) {
        document.body.dataset.replay = 'ready';
      }
      resolve();
    });
  });
}

replayButton.addEventListener('click', () => (replaying ? closeReplay() : openReplay()));
previous.addEventListener('click', () => showStep(Number(slider.value) - 1));
next.addEventListener('click', () => showStep(Number(slider.value) + 1));
slider.addEventListener('input', () => showStep(Number(slider.value)));
// Left and Right step through the replay, wherever the focus is but in the terminal and
// on the slider, which moves by itself.
document.addEventListener('keydown', (event) => {
  if (!replaying || event.target === slider || event.altKey || event.ctrlKey || event.metaKey ||
      liveElement.contains(event.target)) {
    return;
  }
  if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
    event.preventDefault();
    showStep(Number(slider.value) + (event.key === 'ArrowLeft' ? -1 : 1));
  }
});

// On a narrow screen the terminal is below the list: brought into view with its program.
function showRun() {
  document.getElementById('run').scrollIntoView({block: 'nearest'});
}

function choose(name) {
  const url = new URL(window.location.href);
  url.searchParams.set('program', name);
  window.history.pushState({program: name}, '', url);
  start(name);
  showRun();
}

again.addEventListener('click', () => {
  if (current) {
    start(current.name);
  }
});

// Back and Forward show what the address names: the list, or a program run afresh. A
// run still going is ended on the way, and the page says so.
window.addEventListener('popstate', () => {
  const name = new URL(window.location.href).searchParams.get('program');
  const going = current && !current.ended ? current.name : null;
  if (name !== null && known.has(name)) {
    start(name);
  } else {
    showList(name);
  }
  if (going) {
    notice.textContent = `Ao navegar no historico, o programa ${going} foi encerrado antes de terminar.`;
    notice.hidden = false;
  }
});

// A link that runs a program here, and can be opened apart as well.
function programLink(name) {
  const link = document.createElement('a');
  link.href = '?program=' + name;
  link.textContent = name;
  link.addEventListener('click', (event) => {
    event.preventDefault();
    choose(name);
  });
  return link;
}

// Said at the top of the page: no program has the name asked for; the names nearest to
// it, if any, as the run script gives them.
function sayUnknown(asked) {
  const shown = asked.length > 60 ? asked.slice(0, 60) + '...' : asked;
  message.replaceChildren(`O programa "${shown}" nao existe. `);
  const nearest = nearestNames(asked, [...known]);
  if (nearest.length > 0) {
    message.append('Voce quis dizer: ');
    nearest.forEach((name, i) => message.append(i > 0 ? ', ' : '', programLink(name)));
    message.append('?');
  } else {
    message.append('Escolha um na lista.');
  }
  message.hidden = false;
}

// The programs grouped by folder, each with its description in Portuguese (the build
// makes programs.json of programs.txt).
const known = new Set();
siteFiles.text('programs.json').then(JSON.parse)
  .then((programs) => {
    let chapter = null;
    let items = null;
    for (const {name, folder, description} of programs) {
      if (folder !== chapter) {
        chapter = folder;
        const [heading, about] = chapters[folder] || [folder, ''];
        const section = document.createElement('section');
        const h3 = document.createElement('h3');
        h3.textContent = heading;
        const p = document.createElement('p');
        p.textContent = about;
        items = document.createElement('ul');
        section.append(h3, p, items);
        list.append(section);
      }
      known.add(name);
      const item = document.createElement('li');
      const link = programLink(name);
      link.dataset.program = name;
      item.append(link, ' ' + description);
      items.append(item);
    }
    fitColumns();
    const asked = new URL(window.location.href).searchParams.get('program');
    if (asked && known.has(asked)) {
      start(asked);
      showRun(); // a link handed out for one program opens at it
    } else {
      showList(asked);
    }
  });

// The rows of a terminal's screen, once it has taken in everything written.
const screenOf = (shown) =>
  new Promise((resolve) => {
    shown.write('', () => {
      const buffer = shown.buffer.active;
      const screen = [];
      for (let row = 0; row < rows; row++) {
        screen.push(buffer.getLine(buffer.viewportY + row).translateToString(true).trimEnd());
      }
      resolve(screen);
    });
  });

// For tests: the screens, and the steps kept of the current run.
window.consolePage = {
  screen: () => screenOf(terminal),
  replayScreen: () => screenOf(replayTerminal),
  steps: () => (current ? current.steps.filter((step) => step.end >= 0)
    .map(({kind, line}) => ({kind: stepKinds[kind], line})) : []),
  begun: () => (current ? current.steps.length : 0), // with the one in progress
  full: () => Boolean(current && current.full),
  keptBytes: () => (current ? current.logged : 0),
  openReplay,
  closeReplay,
  showStep,
  columns: () => terminal.cols,
  cursorRow: () => terminal.buffer.active.cursorY,
};
