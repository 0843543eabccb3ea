'use strict';
// The page: the list of programs, a terminal, and between them what a terminal's line
// discipline does at a real console. Typed keys are echoed and edited on the line
// (Backspace, Ctrl-U), Enter hands the line to the program, Ctrl-D ends the input, Ctrl-C
// ends the program; at the final pause what was typed ahead is dropped and the next key
// ends it, unechoed. Each run is a fresh instance of the one module.

const columns = 80;
const rows = 24;
const terminal = new Terminal({
  cols: columns,
  rows,
  convertEol: true, // a program's line feed starts a new line, as a terminal's output does
  cursorBlink: true,
  fontFamily: 'monospace',
  fontSize: 15,
});
terminal.open(document.getElementById('terminal'));

const status = document.getElementById('status');
const title = document.getElementById('title');
const again = document.getElementById('again');
const list = document.getElementById('programs');
const encoder = new TextEncoder();

// The module is fetched and compiled once; every run instantiates it anew.
const compiled = fetch('console.wasm')
  .then((response) => response.arrayBuffer())
  .then((bytes) => WebAssembly.compile(bytes));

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
      terminal.write('^C');
      this.interrupt();
      return;
    case '\x04': // Ctrl-D: hands over the line as it stands; on an empty line, the end
      this.handOver(this.line.join(''));
      return;
    case '\r':
    case '\n':
      terminal.write('\r\n');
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
      terminal.write(echoOf(character));
    }
  }

  erase(count) {
    for (let i = 0; i < count && this.line.length > 0; i++) {
      const width = echoOf(this.line.pop()).length;
      terminal.write('\b \b'.repeat(width));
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
    done();
  }

  interrupt() {
    this.finish('O programa ' + this.name + ' foi interrompido (Ctrl-C).');
  }

  exited(code) {
    this.finish('O programa ' + this.name + ' terminou com status ' + code + '.');
  }

  finish(message) {
    if (this.ended) {
      return;
    }
    this.ended = true;
    this.reader = null;
    this.keyWaiter = null;
    status.textContent = message;
    document.body.dataset.state = 'ended';
    again.focus();
  }

  // What the module calls, through platform-web.
  host() {
    return {
      isTerminal: () => true,
      read: (size, deliver) => {
        this.reader = {size, deliver};
        this.serve();
        if (this.reader) {
          document.body.dataset.state = 'waiting';
        }
      },
      waitForKey: (done) => {
        this.line = []; // what was typed ahead does not count
        this.lines = [];
        this.keyWaiter = done;
        document.body.dataset.state = 'pause';
      },
      write: (stream, bytes) => {
        if (!this.ended) {
          terminal.write(bytes);
        }
        return 0;
      },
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

let current = null;

async function start(name) {
  if (current) {
    current.ended = true; // the run it replaces is dropped
  }
  const run = new Run(name);
  current = run;
  terminal.reset();
  title.textContent = name;
  status.textContent = 'Executando ' + name + '...';
  document.body.dataset.state = 'running';
  again.disabled = false;
  for (const link of list.querySelectorAll('a')) {
    if (link.dataset.program === name) {
      link.setAttribute('aria-current', 'page');
    } else {
      link.removeAttribute('aria-current');
    }
  }
  terminal.focus();
  const module = await compiled;
  if (current !== run) {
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
// the keyboard; during a run it is a key for the program like any other.
terminal.attachCustomKeyEventHandler((event) => {
  return !(event.key === 'Tab' && (!current || current.ended));
});

function choose(name) {
  const url = new URL(window.location.href);
  url.searchParams.set('program', name);
  window.history.pushState({program: name}, '', url);
  start(name);
}

again.addEventListener('click', () => {
  if (current) {
    start(current.name);
  }
});

window.addEventListener('popstate', () => {
  const name = new URL(window.location.href).searchParams.get('program');
  if (name && known.has(name)) {
    start(name);
  }
});

// The programs and their descriptions in Portuguese, one line each: "name description".
const known = new Set();
fetch('descriptions.txt')
  .then((response) => response.text())
  .then((text) => {
    for (const line of text.split('\n')) {
      const match = /^([a-z0-9-]+)\s+(.+)$/.exec(line);
      if (!match) {
        continue;
      }
      const [, name, description] = match;
      known.add(name);
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.href = '?program=' + name;
      link.textContent = name;
      link.dataset.program = name;
      link.addEventListener('click', (event) => {
        event.preventDefault();
        choose(name);
      });
      item.append(link, ' ' + description);
      list.append(item);
    }
    const asked = new URL(window.location.href).searchParams.get('program');
    if (asked && known.has(asked)) {
      start(asked);
    } else {
      status.textContent = asked ? 'Programa desconhecido: ' + asked : 'Escolha um programa.';
      document.body.dataset.state = 'idle';
    }
  });

// For tests: the rows of the screen, once the terminal has taken in everything written.
window.consolePage = {
  screen: () =>
    new Promise((resolve) => {
      terminal.write('', () => {
        const buffer = terminal.buffer.active;
        const screen = [];
        for (let row = 0; row < rows; row++) {
          screen.push(buffer.getLine(buffer.viewportY + row).translateToString(true).trimEnd());
        }
        resolve(screen);
      });
    }),
};
