'use strict';
// The page's two terminals, the live one and the replay's, sized to the screen and
// following its colour scheme, and the screen-reader mode.

const columns = 80; // the most the programs are written for; fewer on a narrow screen
const rows = 24;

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
// Nothing is typed into the replay: a tap on it must not bring up a touch keyboard.
replayTerminal.textarea.disabled = true;

let replaying = false; // the replay's terminal is shown in place of the live one
const reader = document.getElementById('reader');
const liveElement = document.getElementById('terminal');
const replayElement = document.getElementById('replay-terminal');

// A screen afresh, queued after what the terminal has still to show: the attributes, the
// screen and the rows scrolled off cleared, the cursor home, the view at the bottom. Not
// a reset (ESC c): after one the terminal knows no row height until the next frame is
// drawn, and a scroll of its element in between leaves it showing nothing for good.
// Backspace there goes back over the end of a wrapped line (reverse wraparound), so that
// the echo of an erased answer longer than a row is erased whole.
function clearScreen(shown) {
  shown.scrollToBottom();
  shown.write('\x1b[0m\x1b[H\x1b[2J\x1b[3J\x1b[?45h');
}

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

// The rows of a terminal's screen, once it has taken in everything written. The screen is
// the buffer's last rows (from baseY), which the parser keeps: the rows scrolled to
// (viewportY) follow the element's scrolling, which can lag behind a reset of the buffer.
// Whatever fails rejects: a callback that throws would stop the terminal's writing for good.
const afterWrites = (shown, read) =>
  new Promise((resolve, reject) => {
    shown.write('', () => {
      try {
        resolve(read(shown.buffer.active));
      } catch (error) {
        reject(error);
      }
    });
  });

const screenOf = (shown) => afterWrites(shown, (buffer) => {
  const screen = [];
  for (let row = 0; row < rows; row++) {
    screen.push(buffer.getLine(buffer.baseY + row).translateToString(true).trimEnd());
  }
  return screen;
});

// The characters of a terminal's screen in inverse video, row by row.
const inverseOf = (shown) => afterWrites(shown, (buffer) => {
  const found = [];
  for (let row = 0; row < rows; row++) {
    const line = buffer.getLine(buffer.baseY + row);
    let text = '';
    for (let column = 0; column < shown.cols; column++) {
      const cell = line.getCell(column);
      text += cell.isInverse() ? cell.getChars() || ' ' : '';
    }
    found.push(text);
  }
  return found.filter(Boolean);
});
