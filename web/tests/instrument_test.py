#!/usr/bin/python3
"""web/instrument.py: the copies it makes keep every line where it was, its tables name
the lines of the statements, it writes nothing but its outputs, and a source it cannot
instrument is refused with its file and line.
    instrument_test.py PYTHON ROOT COMPILER FLAGS...
"""
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

PYTHON, ROOT, FLAGS = sys.argv[1], sys.argv[2], sys.argv[3:]
TOOL = os.path.join(ROOT, 'web', 'instrument.py')


def programs():
    with open(os.path.join(ROOT, 'programs.txt'), encoding='utf-8') as file:
        for line in file:
            if line[:1].isalpha():
                name, folder = line.split()[:2]
                yield name, os.path.join(ROOT, folder, name + '.cpp')


def instrument(source, folder):
    base = os.path.join(folder, os.path.basename(source))
    done = subprocess.run([PYTHON, TOOL, source, base + '.cpp', base + '.json', base + '.d',
                           '--'] + FLAGS, capture_output=True, text=True)
    return done, base


def snapshot(root):
    """Every file of the tree but the build folders, with its bytes and time."""
    seen = {}
    for folder, folders, files in os.walk(root):
        folders[:] = [f for f in folders if not f.startswith(('build', '.git', 'node_modules'))]
        for name in files:
            path = os.path.join(folder, name)
            with open(path, 'rb') as file:
                seen[path] = (os.stat(path).st_mtime_ns, hashlib.sha256(file.read()).hexdigest())
    return seen


class Copies(unittest.TestCase):
    def test_every_program_keeps_its_lines_and_the_tree_is_untouched(self):
        before = snapshot(ROOT)
        with tempfile.TemporaryDirectory() as folder:
            listed = list(programs())
            with ThreadPoolExecutor(max_workers=4) as pool:
                made = pool.map(lambda each: instrument(each[1], folder), listed)
            for (name, source), (done, base) in zip(listed, made):
                with self.subTest(program=name):
                    self.assertEqual(done.returncode, 0, done.stderr)
                    with open(source, encoding='utf-8') as file:
                        original = file.read().split('\n')
                    with open(base + '.cpp', encoding='utf-8') as file:
                        copy = file.read().split('\n')
                    # Two lines ahead (the runtime, and the line count set back to 1).
                    self.assertEqual(len(copy) - 2, len(original))
                    with open(base + '.json', encoding='utf-8') as file:
                        table = json.load(file)
                    for point in table['points']:
                        line = original[point['line'] - 1]
                        # A statement's text starts on its line (a for's header, moved
                        # init and all, stays on its line too).
                        self.assertIn(point['text'].split(' ')[0], line, point)
                        self.assertRegex(copy[point['line'] + 1], r'(step|mark)\(%d\)' %
                                         table['points'].index(point))
        self.assertEqual(snapshot(ROOT), before)

    def test_the_steps_of_a_straight_program_are_its_statements(self):
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(ROOT, 'calculations', 'sum-two.cpp')
            done, base = instrument(source, folder)
            with open(base + '.json', encoding='utf-8') as file:
                table = json.load(file)
        with open(source, encoding='utf-8') as file:
            lines = file.read().split('\n')
        body = lines[lines.index('int main() {'):]
        statements = [lines.index(text) + 1 for text in body if text.rstrip().endswith(';')]
        self.assertEqual([p['line'] for p in table['points']], statements)
        self.assertEqual([p['call'] for p in table['points']],
                         ['read', 'read', None] + ['write'] * 6 + ['pause', None])
        self.assertEqual([(v['name'], v['type']) for v in table['variables']],
                         [('first', 'Integer'), ('second', 'Integer'), ('sum', 'Integer')])

    def test_a_condition_names_its_variables(self):
        with tempfile.TemporaryDirectory() as folder:
            done, base = instrument(os.path.join(ROOT, 'bounded-loops', 'divisors.cpp'), folder)
            with open(base + '.json', encoding='utf-8') as file:
                table = json.load(file)
        slot = {v['name']: i for i, v in enumerate(table['variables'])}
        first = next(p for p in table['points'] if p['kind'] == 'condition')
        self.assertEqual(first['text'], 'candidate <= number / candidate')
        self.assertEqual(first['template'], ['', slot['candidate'], ' <= ', slot['number'], ' / ',
                                             slot['candidate'], ''])


    def test_the_dependencies_are_files_that_exist(self):
        # The build reads each path as written: one that is nowhere would make it
        # instrument the program again on every build.
        with tempfile.TemporaryDirectory() as folder:
            done, base = instrument(os.path.join(ROOT, 'calculations', 'sum-two.cpp'), folder)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(base + '.d', encoding='utf-8') as file:
                target, _, rest = file.read().partition(': ')
        needed = rest.replace('\\\n', ' ').split()
        self.assertEqual(target, base + '.cpp')
        self.assertIn(os.path.join(ROOT, 'console', 'include', 'console', 'console.hpp'),
                      needed)
        self.assertIn('array', [os.path.basename(path) for path in needed])
        for path in needed:
            self.assertEqual(os.path.normpath(path), path)
            self.assertTrue(os.path.isfile(path), path)

    def test_a_test_that_reads_is_that_reads_step(self):
        text = ('#include "console/console.hpp"\nusing namespace console;\nint main() {\n'
                '    while (read_integer("n: ") != 0) {\n        line_break();\n    }\n}\n')
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, 'reads.cpp')
            with open(source, 'w', encoding='utf-8') as file:
                file.write(text)
            done, base = instrument(source, folder + '/out')
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(base + '.json', encoding='utf-8') as file:
                table = json.load(file)
        self.assertEqual([(p['line'], p['kind'], p['call']) for p in table['points']],
                         [(4, 'condition', 'read'), (5, 'expression', 'line_break')])


class Refusals(unittest.TestCase):
    cases = [
        ('switch', 'int main() {\n    int n = 1;\n    switch (n) {\n    case 1:\n        break;\n    }\n}\n',
         3, 'switch'),
        ('lambda', 'int main() {\n    auto f = [] { return 1; };\n    return f();\n}\n', 2, 'lambda'),
        ('broken', 'int main() {\n    int n = ;\n}\n', 2, 'expected expression'),
        ('goto', 'int main() {\nagain:\n    goto again;\n}\n', 2, 'label'),
        ('condition declaring', 'int main() {\n    if (int n = 1) {\n        return n;\n    }\n}\n',
         2, 'declaration'),
    ]

    def test_refused_with_file_and_line(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, text, line, why in self.cases:
                with self.subTest(case=name):
                    source = os.path.join(folder, name.replace(' ', '-') + '.cpp')
                    with open(source, 'w', encoding='utf-8') as file:
                        file.write(text)
                    done, base = instrument(source, folder + '/out')
                    self.assertNotEqual(done.returncode, 0)
                    self.assertRegex(done.stderr, r'^%s:%d:\d+: error: cannot instrument: .*%s' %
                                     (source, line, why))
                    self.assertFalse(os.path.exists(base + '.cpp'), 'no copy is left')


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1])
