'use strict';
// The page: the list of programs, a terminal, and between them what a terminal's line
// discipline does at a real console. Typed keys are echoed and edited on the line
// (Backspace, Ctrl-U), Enter hands the line to the program, Ctrl-D ends the input, Ctrl-C
// ends the program; at the final pause what was typed ahead is dropped and the next key
// ends it, unechoed. Each run is a fresh instance of the one module.
//
// Beside the dialogue, the program's source marks the line the program stands at, and
// each run is kept as steps (every statement, condition and increment as it starts, and
// every frame operation: web/step-log.js) that the replay shows one by one, with the
// screen and the variables as they were after each.

const columns = 80; // the most the programs are written for; fewer on a narrow screen
const rows = 24;
const keptSteps = 1000000;
const keptBytes = 4 << 20; // what the screens of the kept steps may hold, at most
// Flow control: a program can write far faster than the terminal takes it in, which
// drops what it cannot hold. After every so many bytes written the terminal is asked to
// say when it has taken them in; with too many such answers outstanding the program is
// held at its next operation until the terminal is nearly through. It is also held
// after a slice of time, so that the page goes on drawing and taking keys meanwhile.
const bytesPerCheck = 100000;
const checksAhead = {most: 5, goOn: 2};
const sliceMs = 10;
const stepsPerClock = 1024; // the clock is read at every so many operations, not at each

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
const stepHelp = stepText.textContent;
const first = document.getElementById('first');
const last = document.getElementById('last');
const previousOutput = document.getElementById('previous-output');
const sentence = document.getElementById('step-sentence');
const share = document.getElementById('share-step');
const shareNote = document.getElementById('share-note');
const variableRows = document.querySelector('#variables tbody');
const noVariables = document.getElementById('no-variables');
const liveElement = document.getElementById('terminal');
const replayElement = document.getElementById('replay-terminal');
const encoder = new TextEncoder();
const decoder = new TextDecoder();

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

// Calls fn once the page has had a turn for its events and drawing: sooner than a
// timer, which browsers delay by 4 ms once nested.
const turns = new MessageChannel();
const afterTurn = [];
turns.port1.onmessage = () => afterTurn.shift()();
function afterATurn(fn) {
  afterTurn.push(fn);
  turns.port2.postMessage(null);
}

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
    this.input = new InputQueue(); // the lines Enter or Ctrl-D handed over, and the read
    this.keyWaiter = null; // the pause waiting for a key
    this.ended = false;
    // What the terminal was given, in order (the program's output and the echo), as
    // chunks, kept only as far as the kept steps need it.
    this.chunks = [];
    this.logged = 0;
    this.needed = Infinity; // how much of the log the kept steps show
    this.log = new StepLog(consoleSteps[name], keptSteps);
    this.sourceLine = 0; // the line of the step the program is in
    // The keys typed, each with the number of the wait it was typed at (a read that
    // waited, or the pause), so that a link can replay them.
    this.keys = [];
    this.waits = 0;
    this.unchecked = 0; // bytes written since the terminal was last asked to say
    this.checks = 0; // the terminal's answers still to come
    this.held = null; // the way on of a program held until the terminal catches up
    this.sliceStart = 0;
    this.unclocked = 0;
  }

  // Everything the terminal shows of a run goes through here.
  show(data) {
    if (this.ended) {
      return;
    }
    this.unchecked += data.length;
    if (this.unchecked < bytesPerCheck) {
      terminal.write(data);
    } else {
      this.unchecked = 0;
      this.checks++;
      terminal.write(data, () => this.caughtUp());
    }
    if (this.logged >= this.needed) {
      return;
    }
    const bytes = typeof data === 'string' ? encoder.encode(data) : data;
    const part = bytes.subarray(0, Math.min(bytes.length, this.needed - this.logged));
    this.chunks.push(part);
    this.logged += part.length;
    if (!this.log.full && this.logged > keptBytes) {
      this.keepOnly();
    }
  }

  caughtUp() {
    this.checks--;
    if (this.held && this.checks <= checksAhead.goOn) {
      const goOn = this.held;
      this.held = null;
      goOn();
    }
  }

  // As an operation begins: what to call with the program's way on if it is to be held
  // there, or null.
  hold() {
    if (this.checks <= checksAhead.most) {
      if (++this.unclocked < stepsPerClock) {
        return null;
      }
      this.unclocked = 0;
      if (performance.now() - this.sliceStart < sliceMs) {
        return null;
      }
    }
    return (goOn) => {
      if (this.checks > checksAhead.most) {
        this.held = goOn;
      } else {
        afterATurn(goOn);
      }
    };
  }

  // An operation begins: the steps before it have ended, with what they had written
  // and the buffer still holds.
  begin(kind, line, buffered) {
    this.log.frame(kind, line, this.logged + buffered);
    this.sourceLine = line;
    this.keepScreens();
  }

  // What the instrumented program tells of its statement steps (web/trace.cpp).
  trace() {
    const {log} = this;
    return {
      step: (point) => {
        log.statement(point);
        this.sourceLine = log.liveLine;
      },
      verdict: (value) => log.verdict(value),
      value: (slot, high, low) => log.value(slot, high, low),
      leave: (slot) => log.leave(slot),
    };
  }

  // Once no more steps are kept, only the log their screens show.
  keepScreens() {
    const {log} = this;
    if (log.full && this.needed === Infinity && log.resolved === log.count) {
      this.keepOnly();
    }
  }

  // Stops keeping steps: those kept so far whose screens are complete stay, with the
  // part of the log they show.
  keepOnly() {
    const {log} = this;
    let count = log.resolved;
    while (count > 0 && log.ends[count - 1] > keptBytes) {
      count--;
    }
    log.keepOnly(count);
    const needed = count > 0 ? log.ends[count - 1] : 0;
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

  // The run has ended: its last step too. A return from main and end_now() are steps
  // of their own; an end from within a read (the input ran out) is one more, there.
  closeSteps(code) {
    const {log} = this;
    const last = log.count > 0 ? log.step(log.count - 1) : null;
    const ended = last && (last.frame === 'end' || (last.point && last.point.kind === 'return'));
    if (code !== null && !ended && !log.full) {
      log.frame(stepKinds.indexOf('end'), this.sourceLine, this.logged);
    }
    log.resolve(log.count, this.logged);
    this.keepScreens();
  }

  // Keys from the terminal, as the bytes it sends.
  type(data) {
    if (this.ended) {
      return;
    }
    const wait = this.input.waiting || this.keyWaiter ? this.waits - 1 : this.waits;
    if (this.keys.length > 0 && this.keys.at(-1)[0] === wait) {
      this.keys.at(-1)[1] += data;
    } else {
      this.keys.push([wait, data]);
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
    this.input.push(encoder.encode(text));
  }

  // A read takes at most what is left of the first line handed over, as a terminal's
  // read does; an empty line is the end of input.
  serve() {
    if (!this.input.ready()) {
      return;
    }
    document.body.dataset.state = 'running';
    status.textContent = 'Executando ' + this.name + '...';
    this.input.serve();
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
      markLine(this.sourceLine);
    }
    this.input.waiting = null;
    this.keyWaiter = null;
    status.textContent = message;
    document.body.dataset.state = 'ended';
    this.settled();
    if (!replaying) {
      again.focus();
    }
  }

  // The program waits, or has ended: the page catches up with it.
  settled() {
    updateReplay();
    if (!replaying) {
      showLive();
    }
    if (this.script && this.script.length === 0) {
      const done = this.scriptDone;
      this.script = null;
      done();
    }
  }

  // A wait begins: the keys a link gives for it are typed, as a person would.
  waited() {
    this.waits++;
    const wait = this.waits - 1;
    while (this.script && this.script.length > 0 && this.script[0][0] <= wait) {
      const [, keys] = this.script.shift();
      setTimeout(() => this.type(keys), 0);
      return;
    }
    this.settled();
  }

  // What the module calls, through platform-web.
  host() {
    return {
      isTerminal: () => true,
      read: (size, deliver) => {
        this.input.wait(size, deliver);
        this.serve();
        if (this.input.waiting) {
          markLine(this.sourceLine);
          document.body.dataset.state = 'waiting';
          status.textContent = this.name + ' espera uma resposta: digite-a e tecle Enter.';
          this.waited();
        }
      },
      waitForKey: (done) => {
        this.line = []; // what was typed ahead does not count
        this.input.drop();
        this.keyWaiter = done;
        // The pause writes nothing: its screen is complete as it starts waiting.
        this.log.resolve(this.log.count, this.logged);
        markLine(this.sourceLine);
        document.body.dataset.state = 'pause';
        status.textContent = this.name + ' terminou o trabalho e espera uma tecla para terminar.';
        this.waited();
      },
      write: (stream, bytes) => {
        this.show(bytes);
        return 0;
      },
      step: (kind, line, buffered) => {
        this.begin(kind, line, buffered);
        return this.hold();
      },
      trace: this.trace(),
      // The program may end while it runs on from a read: onExit has said so.
      resume: (wakeUp, value) => {
        if (this.ended) {
          return; // interrupted: the instance is dropped where it stands
        }
        this.sliceStart = performance.now();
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

// The step kinds, in the frame's order, and what the replay calls them and the
// statement steps.
const stepKinds = ['write', 'line_break', 'read', 'pause', 'end'];
const stepNames = {write: 'escrita', line_break: 'quebra de linha', read: 'leitura',
  pause: 'pausa final', end: 'fim', declaration: 'declaracao', expression: 'expressao',
  condition: 'condicao', increment: 'incremento', break: 'break', continue: 'continue',
  return: 'return'};
const kindOf = (step) => step.frame || step.point.kind;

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
  const fragment = document.createDocumentFragment();
  sourceLines(text).forEach((html, index) => {
    const element = document.createElement('span');
    element.className = 'line';
    element.dataset.line = String(index + 1);
    // A line's number takes the replay to the next step at that line.
    const number = document.createElement('button');
    number.type = 'button';
    number.className = 'number';
    number.tabIndex = -1;
    number.setAttribute('aria-label', `Linha ${index + 1}: a proxima vez que ela roda`);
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

// Marks the line the program stands at, with the verdict of the condition tested there
// if it is one (1 or 0), and scrolls the source, not the page, to it.
function markLine(line, verdict = -1) {
  pendingMark = line;
  if (marked) {
    marked.removeAttribute('aria-current');
    delete marked.dataset.verdict;
    marked.querySelector('.number').tabIndex = -1;
    marked = null;
  }
  const element = code.querySelector(`[data-line="${line}"]`);
  if (!element) {
    return;
  }
  pendingMark = 0;
  element.setAttribute('aria-current', 'step');
  if (verdict >= 0) {
    element.dataset.verdict = verdict === 1 ? 'verdadeiro' : 'falso';
  }
  element.querySelector('.number').tabIndex = 0;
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

// Runs a program; keys.script, when given, is what a link types at each wait, and
// keys.done what follows once it is typed.
async function start(name, keys = null) {
  if (current) {
    current.ended = true; // the run it replaces is dropped
  }
  const run = new Run(name);
  current = run;
  if (keys) {
    run.script = keys.script;
    run.scriptDone = keys.done;
  }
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
  showLive();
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

// The replay: the steps of the current run, each shown as the screen after it, with the
// characters it added highlighted, its line, its verdict, its variables and its sentence.
const replayControls = [first, previous, next, last, slider, previousOutput];
let shownIndex = -1; // the step the replay shows, from 0
// What the replay's terminal holds: the log up to end, of run, the part from
// highlighted on in inverse video.
let drawn = {run: null, end: 0, highlighted: 0};

function updateReplay() {
  const count = current ? current.log.resolved : 0;
  replayButton.disabled = count === 0;
  if (!replaying) {
    updateShare(count);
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
    replayTerminal.write(freshScreen);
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
    text += `. So os primeiros ${count} passos foram guardados; o programa seguiu sem guardar` +
      ' os outros.';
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

code.addEventListener('click', (event) => {
  const number = event.target.closest('.number');
  if (number) {
    stepAtLine(Number(number.parentElement.dataset.line));
  }
});
// Up and Down move among the line numbers, which Tab reaches at the marked one.
code.addEventListener('keydown', (event) => {
  const number = event.target.closest('.number');
  if (!number || !['ArrowUp', 'ArrowDown'].includes(event.key)) {
    return;
  }
  const line = number.parentElement[event.key === 'ArrowUp' ? 'previousElementSibling' :
    'nextElementSibling'];
  if (line) {
    event.preventDefault();
    line.querySelector('.number').focus();
  }
});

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

replayButton.addEventListener('click', () => (replaying ? closeReplay() : openReplay()));
first.addEventListener('click', () => showStep(1));
previous.addEventListener('click', () => showStep(Number(slider.value) - 1));
next.addEventListener('click', () => showStep(Number(slider.value) + 1));
last.addEventListener('click', () => showStep(current.log.resolved));
previousOutput.addEventListener('click', () =>
  showStep(current.log.previousOutput(shownIndex) + 1));
slider.addEventListener('input', () => showStep(Number(slider.value)));
// Left and Right step through the replay, Home and End go to its ends, wherever the
// focus is but in the terminal and on the slider, which moves by itself.
document.addEventListener('keydown', (event) => {
  if (!replaying || event.target === slider || event.altKey || event.ctrlKey || event.metaKey ||
      liveElement.contains(event.target)) {
    return;
  }
  const to = {ArrowLeft: Number(slider.value) - 1, ArrowRight: Number(slider.value) + 1,
    Home: 1, End: current.log.resolved}[event.key];
  if (to !== undefined) {
    event.preventDefault();
    showStep(to);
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
    const query = new URL(window.location.href).searchParams;
    const asked = query.get('program');
    if (asked && known.has(asked)) {
      if (!(query.has('keys') && replayLink(asked, query))) {
        start(asked);
      }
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
  steps: () => {
    const log = current ? current.log : null;
    return log ? Array.from({length: log.resolved}, (_, i) => log.step(i))
      .map((step) => ({kind: kindOf(step), line: step.line})) : [];
  },
  stepCount: () => (current ? current.log.resolved : 0),
  begun: () => (current ? current.log.count : 0), // with the one in progress
  full: () => Boolean(current && current.log.full),
  // What the log of steps takes, in bytes, beside what the screens take.
  logBytes: () => (current ? current.log.bytes() : 0),
  keptBytes: () => (current ? current.logged : 0),
  openReplay,
  closeReplay,
  showStep,
  columns: () => terminal.cols,
  cursorRow: () => terminal.buffer.active.cursorY,
};
