'use strict';
// The page: the list of programs, and the run of the one chosen in the terminal, as at a
// real console (the line editing: web/line-editing.js); at the final pause what was
// typed ahead is dropped and the next key ends it, unechoed. Each run is a fresh
// instance of the one module.
//
// Beside the dialogue, the program's source marks the line the program stands at
// (web/source-view.js), and each run is kept as steps (every statement, condition and
// increment as it starts, and every frame operation: web/step-log.js) that the replay
// shows one by one, with the screen and the variables as they were after each
// (web/replay.js).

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

const status = document.getElementById('status');
const message = document.getElementById('message');
const notice = document.getElementById('notice');
const title = document.getElementById('title');
const again = document.getElementById('again');
const list = document.getElementById('programs');
const encoder = new TextEncoder();

// The module is fetched and compiled once; every run instantiates it anew.
const compiled = siteFiles.module('console.wasm');

// Calls fn once the page has had a turn for its events and drawing: by a timer, which
// takes its turn with the terminal's own timers and those of other pages in the same
// process. A message to itself would come sooner, but Firefox runs those ahead of every
// timer, so a long run starved the terminal and the other pages.
const afterATurn = (fn) => setTimeout(fn, 0);

// One run of one program.
class Run {
  constructor(name) {
    this.name = name;
    this.editing = new LineEditing({
      show: (text) => this.show(text),
      handOver: (text) => this.input.push(encoder.encode(text)),
      interrupt: () => this.interrupt(),
    });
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
  begin(kind, buffered) {
    // At the line of the statement that called it.
    this.log.frame(kind, this.sourceLine, this.logged + buffered);
    this.keepScreens();
  }

  // What the instrumented program tells of its statement steps (web/trace.cpp).
  trace() {
    const {log} = this;
    return {
      // Past the steps kept, only the marked steps are told (those that call the frame,
      // and the returns): enough for the line and the values at a prompt and at the end.
      step: (point) => {
        log.statement(point);
        this.sourceLine = log.liveLine;
        return log.full;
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
      this.editing.edit(character);
    }
    this.serve();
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
        this.editing.drop(); // what was typed ahead does not count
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
      step: (kind, buffered) => {
        this.begin(kind, buffered);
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
  clearScreen(terminal);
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
  clearScreen(terminal);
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

// For tests: the screens, and the steps kept of the current run.
window.consolePage = {
  screen: () => screenOf(terminal),
  replayScreen: () => screenOf(replayTerminal),
  replayHighlighted: () => inverseOf(replayTerminal), // what the step shown added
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
