'use strict';
// What a terminal's line discipline does at a real console: typed keys are echoed and
// edited on the line (Backspace, Ctrl-U), Enter hands the line over, Ctrl-D hands over
// the line as it stands (on an empty line, the end of input), Ctrl-C interrupts.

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

class LineEditing {
  // show(text) puts the echo on the screen, handOver(text) gives a line to the program,
  // interrupt() ends it.
  constructor({show, handOver, interrupt}) {
    this.line = []; // the characters typed since the last line was handed over
    this.show = show;
    this.handOver = handOver;
    this.interrupt = interrupt;
  }

  edit(character) {
    switch (character) {
    case '\x03': // Ctrl-C
      this.show('^C');
      this.interrupt();
      return;
    case '\x04': // Ctrl-D: hands over the line as it stands; on an empty line, the end
      this.give(this.line.join(''));
      return;
    case '\r':
    case '\n':
      this.show('\r\n');
      this.give(this.line.join('') + '\n');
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

  give(text) {
    this.line = [];
    this.handOver(text);
  }

  // What was typed on the line no longer counts.
  drop() {
    this.line = [];
  }
}
