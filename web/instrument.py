#!/usr/bin/python3
"""Instruments a program's source for the page's statement steps, from clang's reading of it.

    instrument.py SOURCE OUTPUT.cpp OUTPUT.json DEPFILE [-- COMPILER FLAGS]
    instrument.py --script OUTPUT.js NAME=TABLE.json...

The first form writes a copy of SOURCE in which every statement step calls the trace
runtime (web/trace.hpp), and the table of those steps and of the variables that the
page shows, and the headers it read for the build's dependencies. Every line of the copy holds what the same line of SOURCE holds, with the
calls added on it, so the compiler's messages and the page's line numbers are SOURCE's.
A source it cannot instrument is an error with its file and line, and no output.
The second form gathers the tables into one script for the page.
"""
import bisect
import json
import os
import re
import sys

import clang.cindex as cindex

K = cindex.CursorKind
TRACE = '::console::trace::'

# The frame's operations, and the kind of step each is on the page.
FRAME_CALLS = {'write': 'write', 'line_break': 'line_break', 'read_integer': 'read',
               'read_single': 'read', 'read_double': 'read', 'final_pause': 'pause',
               'end_now': 'end'}

# How the page shows a variable of each type, by the type's canonical spelling.
CATEGORIES = {'console::Integer': 'integer', 'float': 'single', 'double': 'double',
              'console::Extended': 'extended', 'bool': 'bool', 'int': 'integer',
              'long': 'integer', 'long long': 'integer',
              'std::basic_string_view<char>': 'text'}

STATEMENTS = {K.DECL_STMT: 'declaration', K.BREAK_STMT: 'break',
              K.CONTINUE_STMT: 'continue', K.RETURN_STMT: 'return'}


class Refused(Exception):
    def __init__(self, cursor, why):
        super().__init__(why)
        self.line = cursor.extent.start.line
        self.column = cursor.extent.start.column


class Instrumenter:
    def __init__(self, path, text, unit):
        self.path = path
        self.text = text
        self.tokens = [token for token in unit.get_tokens(extent=unit.cursor.extent)
                       if token.location.file and token.location.file.name == path]
        self.starts = [token.extent.start.offset for token in self.tokens]
        self.insertions = []  # (offset, order, text): applied from the end
        self.removals = []  # (start, end)
        self.points = []
        self.variables = []
        self.slots = {}  # a variable's declaration, by its offset, to its slot

    # Tokens and text.
    def token_at(self, offset):
        index = bisect.bisect_left(self.starts, offset)
        if index == len(self.starts) or self.starts[index] != offset:
            raise ValueError('no token at %d' % offset)
        return index

    def spelled(self, index):
        return self.tokens[index].spelling

    def start(self, index):
        return self.tokens[index].extent.start.offset

    def end(self, index):
        return self.tokens[index].extent.end.offset

    def matching(self, index):
        """The index of the bracket that closes the one at index."""
        depth = 0
        for at in range(index, len(self.tokens)):
            if self.spelled(at) in '([{':
                depth += 1
            elif self.spelled(at) in ')]}':
                depth -= 1
                if depth == 0:
                    return at
        raise ValueError('unbalanced')

    def statement_end(self, offset):
        """The index of the semicolon that ends the statement starting at offset."""
        depth = 0
        for at in range(self.token_at(offset), len(self.tokens)):
            spelling = self.spelled(at)
            if spelling in '([{':
                depth += 1
            elif spelling in ')]}':
                depth -= 1
            elif spelling == ';' and depth == 0:
                return at
        raise ValueError('no end')

    def plain(self, start, end):
        return re.sub(r'\s+', ' ', self.text[start:end]).strip()

    def insert(self, offset, text, order=0):
        self.insertions.append((offset, order, text))

    # The table.
    def point(self, cursor, kind, start, end, call=None, template=None):
        self.points.append({'line': cursor.extent.start.line, 'kind': kind,
                            'text': self.plain(start, end), 'call': call,
                            'template': template})
        return len(self.points) - 1

    def probe(self, point):
        """The call that makes point a step. A step that calls the frame, or returns, is
        marked: the host hears of it even once it keeps no more steps, so that the line
        and the values it shows at a prompt and at the end are the program's."""
        entry = self.points[point]
        marked = entry['call'] is not None or entry['kind'] == 'return'
        return '%s%s(%d)' % (TRACE, 'mark' if marked else 'step', point)

    def frame_call(self, cursor):
        """The kind of the frame operation the statement calls, if it calls one."""
        found = None
        for each in cursor.walk_preorder():
            if each.kind == K.CALL_EXPR and each.referenced is not None:
                function = each.referenced
                parent = function.semantic_parent
                if (function.spelling in FRAME_CALLS and parent is not None and
                        parent.kind == K.NAMESPACE and parent.spelling == 'console'):
                    if found is not None:
                        raise Refused(each, 'two frame operations in one statement')
                    found = FRAME_CALLS[function.spelling]
        return found

    def template(self, start, end, within):
        """The text from start to end, the variables it names as their slots."""
        pieces = []
        at = start
        references = []
        for each in within.walk_preorder():
            if each.kind != K.DECL_REF_EXPR or each.referenced is None:
                continue
            slot = self.slots.get(each.referenced.location.offset)
            offset = each.extent.start.offset
            if slot is None or not start <= offset < end:
                continue
            index = self.token_at(offset)
            stop = self.end(index)
            # An Integer's value() is its value.
            if (index + 4 < len(self.tokens) and self.spelled(index + 1) == '.' and
                    self.spelled(index + 2) == 'value' and self.spelled(index + 3) == '(' and
                    self.spelled(index + 4) == ')'):
                stop = self.end(index + 4)
            references.append((offset, stop, slot))
        for offset, stop, slot in sorted(set(references)):
            if offset < at:
                continue
            pieces += [re.sub(r'\s+', ' ', self.text[at:offset]), slot]
            at = stop
        pieces.append(re.sub(r'\s+', ' ', self.text[at:end]))
        pieces[0] = pieces[0].lstrip()
        pieces[-1] = pieces[-1].rstrip()
        return pieces

    def declare(self, variable, statement_start):
        category = CATEGORIES.get(variable.type.get_canonical().spelling.replace('const ', ''))
        if category is None:
            raise Refused(variable, 'a variable of type %s cannot be shown' %
                          variable.type.spelling)
        name_index = self.token_at(variable.location.offset)
        first = self.token_at(statement_start)
        written = [self.spelled(i) for i in range(first, name_index)
                   if self.spelled(i) not in ('const', 'constexpr', 'static', ',')]
        written = ' '.join(written).replace(' :: ', '::').replace(':: ', '::')
        entry = {'name': variable.spelling, 'type': written or variable.type.spelling,
                 'category': category, 'line': variable.location.line}
        if category == 'text':
            literal = [each for each in variable.get_children()
                       if each.kind == K.STRING_LITERAL or
                       any(c.kind == K.STRING_LITERAL for c in each.walk_preorder())]
            if not literal:
                raise Refused(variable, 'a text variable needs a literal to be shown')
            strings = [c for c in literal[0].walk_preorder() if c.kind == K.STRING_LITERAL]
            entry['text'] = strings[0].spelling
        self.variables.append(entry)
        slot = len(self.variables) - 1
        self.slots[variable.location.offset] = slot
        return '%sWatch console_trace_watch_%d{%d, %s}; ' % (TRACE, slot, slot, variable.spelling)

    # Statements.
    def body(self, cursor):
        """A statement that is the body of a loop or a branch."""
        if cursor.kind == K.COMPOUND_STMT or not self.is_step(cursor):
            self.statement(cursor)
            return
        start = cursor.extent.start.offset
        self.insert(start, '{ ', order=-1)
        end = self.statement(cursor)
        self.insert(end, ' }', order=1)

    def is_step(self, cursor):
        return cursor.kind in STATEMENTS or cursor.kind.is_expression()

    def statement(self, cursor):
        """Instruments one statement; returns the offset just past it."""
        kind = cursor.kind
        if kind == K.COMPOUND_STMT:
            for child in cursor.get_children():
                self.statement(child)
            return cursor.extent.end.offset
        if kind == K.NULL_STMT:
            return cursor.extent.end.offset
        if self.is_step(cursor):
            return self.step(cursor)
        if kind in (K.IF_STMT, K.WHILE_STMT):
            return self.branch(cursor)
        if kind == K.DO_STMT:
            return self.do_loop(cursor)
        if kind == K.FOR_STMT:
            return self.for_loop(cursor)
        if kind == K.CXX_FOR_RANGE_STMT:
            return self.range_loop(cursor)
        raise Refused(cursor, 'no steps for a statement of kind %s' % kind.name.lower())

    def step(self, cursor):
        start = cursor.extent.start.offset
        semicolon = self.statement_end(start)
        end = self.start(semicolon)
        kind = STATEMENTS.get(cursor.kind, 'expression')
        point = self.point(cursor, kind, start, end, call=self.frame_call(cursor))
        self.insert(start, '%s; ' % self.probe(point))
        if cursor.kind == K.DECL_STMT:
            watches = ''.join(self.declare(variable, start) for variable in cursor.get_children()
                              if variable.kind == K.VAR_DECL)
            self.insert(self.end(semicolon), ' ' + watches.rstrip())
        return self.end(semicolon)

    def condition(self, cursor, open_index, close_index):
        """Makes the test between the brackets a step with its verdict."""
        start, end = self.end(open_index), self.start(close_index)
        if start == end:
            return
        # A test that reads or writes is that operation's step as well.
        point = self.point(cursor, 'condition', start, end, call=self.frame_call(cursor),
                           template=self.template(start, end, cursor))
        self.points[point]['line'] = self.tokens[open_index].location.line
        self.insert(start, '(%s, %sverdict(static_cast<bool>(' % (self.probe(point), TRACE),
                    order=1)
        self.insert(end, ')))', order=-1)

    def branch(self, cursor):
        keyword = self.token_at(cursor.extent.start.offset)
        if self.spelled(keyword + 1) != '(':
            raise Refused(cursor, 'an if constexpr or consteval has no steps')
        close = self.matching(keyword + 1)
        children = list(cursor.get_children())
        inner = [c for c in children if c.extent.start.offset >= self.end(close)]
        header = [c for c in children if c.extent.start.offset < self.end(close)]
        if len(header) != 1 or header[0].kind in (K.DECL_STMT, K.VAR_DECL):
            raise Refused(cursor, 'a condition with a declaration has no steps')
        self.condition(header[0], keyword + 1, close)
        for child in inner:
            self.body(child)
        return cursor.extent.end.offset

    def do_loop(self, cursor):
        children = list(cursor.get_children())
        self.body(children[0])
        # do BODY while ( COND ) ;
        index = bisect.bisect_left(self.starts, children[0].extent.end.offset)
        while self.spelled(index) != 'while':
            index += 1
        self.condition(children[1], index + 1, self.matching(index + 1))
        return cursor.extent.end.offset

    def for_loop(self, cursor):
        keyword = self.token_at(cursor.extent.start.offset)
        close = self.matching(keyword + 1)
        semicolons = []
        depth = 0
        for at in range(keyword + 1, close):
            spelling = self.spelled(at)
            depth += spelling in '([{'
            depth -= spelling in ')]}'
            if spelling == ';' and depth == 1:
                semicolons.append(at)
        first, second = semicolons
        children = list(cursor.get_children())
        body = children[-1]
        header = children[:-1]
        of = lambda lo, hi: [c for c in header if lo <= c.extent.start.offset < hi]
        init = of(self.end(keyword + 1), self.start(first))
        test = of(self.end(first), self.start(second))
        step = of(self.end(second), self.start(close))
        if init:
            # The initialisation moves to a block of its own around the loop, on the same
            # line, where it is a step as any declaration or expression is.
            start, end = self.end(keyword + 1), self.start(first)
            if '\n' in self.text[start:end]:
                raise Refused(cursor, "a loop's initialisation over several lines")
            moved = self.text[start:end].strip()
            kind = STATEMENTS.get(init[0].kind, 'expression')
            point = self.point(init[0], kind, start, end, call=self.frame_call(init[0]))
            watches = ''
            if init[0].kind == K.DECL_STMT:
                watches = ''.join(self.declare(v, start) for v in init[0].get_children()
                                  if v.kind == K.VAR_DECL)
            self.insert(cursor.extent.start.offset, '{ %s; %s; %s' %
                        (self.probe(point), moved, watches), order=-2)
            self.removals.append((start, end))
            self.insert(cursor.extent.end.offset, ' }', order=2)
        if test:
            self.condition(test[0], first, second)
        if step:
            start, end = self.end(second), self.start(close)
            point = self.point(step[0], 'increment', start, end, call=self.frame_call(step[0]))
            self.insert(self.start(self.token_at(step[0].extent.start.offset)),
                        '%s, ' % self.probe(point))
        self.body(body)
        return cursor.extent.end.offset

    def range_loop(self, cursor):
        children = list(cursor.get_children())
        variable, body = children[0], children[-1]
        keyword = self.token_at(cursor.extent.start.offset)
        start = self.end(keyword + 1)
        end = variable.extent.end.offset
        point = self.point(variable, 'declaration', start, end)
        # Each turn declares the variable anew: a step, then its value.
        probe = '%s; %s' % (self.probe(point), self.declare(variable, start))
        if body.kind == K.COMPOUND_STMT:
            self.insert(body.extent.start.offset + 1, ' ' + probe.rstrip())
            self.statement(body)
        else:
            self.insert(body.extent.start.offset, '{ ' + probe, order=-1)
            self.insert(self.statement(body), ' }', order=1)
        return cursor.extent.end.offset

    def run(self, unit):
        for cursor in unit.cursor.walk_preorder():
            if not (cursor.location.file and cursor.location.file.name == self.path):
                continue
            if cursor.kind == K.LAMBDA_EXPR:
                raise Refused(cursor, 'a lambda has no steps')
            if cursor.kind in (K.FUNCTION_DECL, K.CXX_METHOD) and cursor.is_definition():
                for child in cursor.get_children():
                    if child.kind == K.COMPOUND_STMT:
                        self.statement(child)
        text = self.text
        edits = [(offset, order, piece) for offset, order, piece in self.insertions]
        edits += [(start, 0, None, end) for start, end in self.removals]
        for edit in sorted(edits, key=lambda e: (e[0], e[1]), reverse=True):
            if edit[2] is None:
                text = text[:edit[0]] + text[edit[3]:]
            else:
                text = text[:edit[0]] + edit[2] + text[edit[0]:]
        return text


def instrument(source, flags):
    with open(source, encoding='utf-8') as file:
        text = file.read()
    index = cindex.Index.create()
    unit = index.parse(source, args=['-xc++', '-std=c++20'] + flags,
                       unsaved_files=[(source, text)])
    errors = [d for d in unit.diagnostics if d.severity >= cindex.Diagnostic.Error]
    if errors:
        first = errors[0]
        raise SystemExit('%s:%d:%d: error: cannot instrument: %s' % (
            first.location.file.name if first.location.file else source,
            first.location.line, first.location.column, first.spelling))
    instrumenter = Instrumenter(source, text, unit)
    try:
        traced = instrumenter.run(unit)
    except Refused as refused:
        raise SystemExit('%s:%d:%d: error: cannot instrument: %s' % (
            source, refused.line, refused.column, refused))
    if traced.count('\n') != text.count('\n'):
        raise SystemExit('%s:1:1: error: cannot instrument: the lines moved' % source)
    # Each header by its real path: clang names the library's headers through a folder of
    # its own ("/../lib/gcc/.../include/c++/12/array"), which read as written is nowhere,
    # and a dependency that is nowhere makes the build instrument the program every time.
    headers = sorted({os.path.realpath(each.include.name) for each in unit.get_includes()})
    headers = [header for header in headers if os.path.exists(header)]
    return traced, {'points': instrumenter.points, 'variables': instrumenter.variables}, headers


def main(arguments):
    if arguments[:1] == ['--script']:
        tables = {}
        for pair in arguments[2:]:
            name, path = pair.split('=', 1)
            with open(path, encoding='utf-8') as file:
                tables[name] = json.load(file)
        with open(arguments[1], 'w', encoding='utf-8') as file:
            file.write('// Made by web/instrument.py: the statement steps of every program.\n')
            file.write('var consoleSteps = %s;\n' % json.dumps(tables, separators=(',', ':')))
        return
    source, output, table, depfile = arguments[:4]
    flags = arguments[5:] if arguments[4:5] == ['--'] else []
    traced, steps, headers = instrument(source, flags)
    for path in (output, table, depfile):
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    # Included first: the trace runtime, then the source as itself for line numbers.
    header = '#include "trace.hpp"\n#line 1 "%s"\n' % os.path.abspath(source)
    with open(output, 'w', encoding='utf-8') as file:
        file.write(header + traced)
    with open(table, 'w', encoding='utf-8') as file:
        json.dump(steps, file, indent=1)
    with open(depfile, 'w', encoding='utf-8') as file:
        file.write('%s: %s\n' % (output, ' \\\n '.join([source] + headers)))


if __name__ == '__main__':
    main(sys.argv[1:])
