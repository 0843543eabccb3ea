'use strict';
// The program's source beside its dialogue: highlighted, with line numbers that take the
// replay to the next step at that line, and the line the program stands at marked.

const source = document.getElementById('source');
const code = source.querySelector('code');
let sourceName = null;
let marked = null;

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

// A click on a line's number (a button: Enter too) goes to the next step at that line.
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
