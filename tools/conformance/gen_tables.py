#!/usr/bin/env python3
"""Writes the conformance checker's two case tables and the reference test's
copy of the converted AT&T data.

    gen_tables.py --refmatch BUILD/tests/reference/refmatch_cli [--att DIR] [--repo DIR]

Sources of the cases, in table order:
  1. the telling rows: cases whose expectations are fixed in advance (they
     show the rules of each policy at a glance);
  2. the AT&T regex test data (basic.dat, nullsubexpr.dat, repetition.dat),
     converted to anchored, longest-prefix matching and to the library's
     syntax (att.py), with their original POSIX expectations;
  3. cases of our own (cases.txt) for what that data does not reach;
  4. the conditional cases, which run only under some flags.
Every expected text is the reference matcher's answer (tests/reference); it
is checked against the AT&T expectation of every converted case and against
every fixed expectation, and the generator stops on any disagreement.

Outputs (all checked in):
  selfcheck/conformance_check/cases_posix.inc
  selfcheck/conformance_check/cases_leftmost.inc
  tests/reference/att_cases.inc
"""

import argparse
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import att  # noqa: E402

ATT_FILES = ['basic.dat', 'nullsubexpr.dat', 'repetition.dat']

# Table sizes and their make-up.
NPOSIX = 472
NPOSIX_ALWAYS = 457
NLEFTMOST = 387
NLEFTMOST_ALWAYS = 386
NNOMATCH = 30
NDIFFERENT = 54   # leftmost rows whose text differs from the POSIX row

TEN_A = 'a' * 10

# Telling rows: (pattern, subject, POSIX text, leftmost text); None for no
# match; leftmost 'same' repeats the POSIX text, 'absent' keeps the case out
# of the leftmost table.
TELLING = [
    ('(a+(c+))|(b+(d+))', 'ac', '(0,2),(0,2),(1,2),(?,?),(?,?)', 'absent'),
    ('(aaaa|aaa|a)+', TEN_A, '(0,10),(0,4)(4,8)(8,9)(9,10)', 'absent'),
    ('(a|aa)*', '', '(0,0),(?,?)', 'same'),
    ('(a|aa)*', 'aaa', '(0,3),(0,2)(2,3)', '(0,3),(0,1)(1,2)(2,3)'),
    ('(a|ab)(c|bcd)(d*)', 'abcd', '(0,4),(0,2),(2,3),(3,4)', '(0,4),(0,1),(1,4),(4,4)'),
    ('(.|..)(.*)', 'ab', '(0,2),(0,2),(2,2)', '(0,2),(0,1),(1,2)'),
    ('((a)|(b))*', 'ab', '(0,2),(0,1)(1,2),(0,1)(?,?),(?,?)(1,2)', 'same'),
    ('(a)|(a)', 'a', '(0,1),(0,1),(?,?)', 'same'),
    ('(a*)*(x)', 'axa', '(0,2),(0,1),(1,2)', 'same'),
    ('[]-]*', ']-', '(0,2)', 'same'),
    ('[a]', 'b', None, 'same'),
    ('(y){1,2}y', 'y', None, 'same'),
    ('X(.?){8,8}Y', 'X1234567Y', '(0,9),(1,2)(2,3)(3,4)(4,5)(5,6)(6,7)(7,8)(8,8)', 'same'),
]

FIFTY_A_EXPECT = '(0,50),(0,50),' + ''.join('(%d,%d)' % (k, k + 1) for k in range(50))

# Conditional cases of the POSIX table: (condition, pattern, subject, text),
# text None: the reference's answer.  Conditions are the checker's names.
CONDITIONAL = [
    ('NOT_BACKWARD', '(aaaa|aaa|a){3,4}', 'a' * 8, None),
    ('NOT_BACKWARD', '(aaaaaa|aaaaa|aaaa|aa|a){3,4}', 'a' * 12, None),
    ('NOT_BACKWARD', '(aaaaa?a?|aa?){1,4}', TEN_A, None),
    ('NOT_BACKWARD', '(((a){3,4}a?)()a|aa?){1,4}', TEN_A, None),
    ('NOT_BACKWARD', '(((aaaa?|a?)){1,4})+', TEN_A, None),
    ('NOT_BACKWARD', '((((a){2,3}(()|a)(()|a?)a|a?)){2,5})*', TEN_A, None),
    ('NOT_BACKWARD_GTOP', '(((((a){3,3}a?|a?)){0,4})?)*', TEN_A, None),
    ('NOT_BACKWARD_GTOP', '(((((a){3,4}|a?)){1,4}|((a)+(a|())){1,2}))*', TEN_A, None),
    ('NOT_BACKWARD_GOR1', '((a?|a?(a?a?)((())+)+))*', 'aaaaaa', None),
    ('NOT_BACKWARD_GOR1', '((a?)|(b?)){2,3}', 'ab', None),
    ('DFA_ONLY', '((a?){1,300})*', 'a' * 50, FIFTY_A_EXPECT),
    # The next three give only the last pair of each group: they run only
    # under NFA flags, where regexec alone is compared.
    ('NFA_PLAIN', '((a?){1,1000})*', 'aaaa', '(0,4),(0,4),(3,4)'),
    ('NFA_PLAIN', '(((((aa)|((a?)*))*){0,10}){0,10}){0,10}', '',
     '(0,0),(0,0),(0,0),(0,0),(0,0),(?,?),(0,0),(0,0)'),
    ('NFA_PLAIN_NOT_BACKWARD_GOR1', '(((((aa)|((a?)*))*){0,10}){0,10}){0,10}', 'aaa',
     '(0,3),(0,3),(0,3),(0,3),(0,3),(?,?),(0,3),(2,3)'),
    ('NFA_PLAIN_NOT_BACKWARD_GOR1', '(((((aa)|((a?)*))*){0,10}){0,10}){0,10}', 'aaaaa',
     '(0,5),(0,5),(0,5),(0,5),(0,5),(?,?),(0,5),(4,5)'),
]
LAST_PAIRS_ONLY = {('((a?){1,1000})*', 'aaaa'),
                   ('(((((aa)|((a?)*))*){0,10}){0,10}){0,10}', 'aaa'),
                   ('(((((aa)|((a?)*))*){0,10}){0,10}){0,10}', 'aaaaa')}

# The conditional case of the leftmost table; its text is built by the
# checker at run time.
LEFTMOST_CONDITIONAL = ('NOT_STADFA', '((a?){1,1000})*', 'aaaa', 'ITERATED_EMPTY_EXPECT')

# AT&T cases that expect no match are many more than the tables hold; these
# are the ones kept (the others stay in the reference test's data).
ATT_NOMATCH_KEPT = 22


def fail(msg):
    sys.stderr.write('gen_tables: %s\n' % msg)
    sys.exit(1)


def hexs(s):
    return s.encode('latin-1').hex()


class Reference:
    def __init__(self, path):
        self.path = path
        self.cache = {}

    def ask(self, queries):
        """queries: list of (mode, pattern, subject); answers, in order."""
        todo = [q for q in queries if q not in self.cache]
        if todo:
            inp = ''.join('%s\t%s\t%s\n' % (m, hexs(p), hexs(s)) for m, p, s in todo)
            out = subprocess.run([self.path], input=inp, capture_output=True, text=True, check=True)
            lines = out.stdout.splitlines()
            if len(lines) != len(todo):
                fail('reference answered %d of %d queries' % (len(lines), len(todo)))
            for q, a in zip(todo, lines):
                self.cache[q] = a
        return [self.cache[q] for q in queries]

    def texts(self, pattern, subject):
        """(POSIX text, leftmost text), None for no match."""
        res = []
        for a in self.ask([('posix', pattern, subject), ('leftmost', pattern, subject)]):
            if a == 'NOMATCH':
                res.append(None)
            elif a.startswith('OK '):
                res.append(a[3:])
            else:
                fail('reference cannot run %r on %r: %s' % (pattern, subject, a))
        return tuple(res)


def groups_of(text):
    return [re.findall(r'\([^)]*\)', g) for g in re.split(r'(?<=\)),', text)]


def last_pairs(text):
    return ','.join(g[-1] for g in groups_of(text))


def att_notation(text, nmatch):
    if text is None:
        return ''
    last = [g[-1] for g in groups_of(text)]
    if nmatch:
        last = last[:nmatch]
    else:
        while last and last[-1] == '(?,?)':
            last.pop()
    return ''.join(last)


def strip_unset_tail(s):
    while s.endswith('(?,?)'):
        s = s[:-5]
    return s


def decode_escapes(s):
    """\\\\, \\t, \\n and \\xHH in cases.txt."""
    out, i = [], 0
    while i < len(s):
        if s[i] == '\\' and i + 1 < len(s):
            n = s[i + 1]
            if n == '\\':
                out.append('\\')
                i += 2
                continue
            if n == 'n':
                out.append('\n')
                i += 2
                continue
            if n == 't':
                out.append('\t')
                i += 2
                continue
            if n == 'x':
                out.append(chr(int(s[i + 2:i + 4], 16)))
                i += 4
                continue
        out.append(s[i])
        i += 1
    return ''.join(out)


def read_own(path):
    """Groups of (comment, [(tables, pattern, subject)]) from cases.txt."""
    groups = []
    with open(path, encoding='latin-1') as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            if line.startswith('@'):
                groups.append((line[1:].strip(), []))
                continue
            fields = line.split('\t')
            if len(fields) != 3 or fields[0] not in ('B', 'P'):
                fail('%s:%d: expected "B|P<TAB>pattern<TAB>subject"' % (path, lineno))
            groups[-1][1].append((fields[0], decode_escapes(fields[1]), decode_escapes(fields[2]), lineno))
    return groups


def c_string(s):
    """A C string literal; octal escapes would swallow following digits, so
    bytes outside printable ASCII become hex escapes followed by a string
    break when a hex digit comes next."""
    out = ['"']
    prev_hex = False
    for ch in s:
        o = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == '\\':
            out.append('\\\\')
        elif ch == '\n':
            out.append('\\n')
        elif ch == '\t':
            out.append('\\t')
        elif ch == '?':
            out.append('?')  # no trigraphs in C++17
        elif 0x20 <= o < 0x7F:
            if prev_hex and ch in '0123456789abcdefABCDEF':
                out.append('" "')
            out.append(ch)
        else:
            out.append('\\x%02x' % o)
            prev_hex = True
            continue
        prev_hex = False
    out.append('"')
    return ''.join(out)


class Row:
    def __init__(self, pattern, subject, posix, leftmost, cond='ALWAYS', in_leftmost=True):
        self.pattern = pattern
        self.subject = subject
        self.posix = posix
        self.leftmost = leftmost
        self.cond = cond
        self.in_leftmost = in_leftmost


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--refmatch', required=True, help='the refmatch_cli program')
    ap.add_argument('--att', default='/usr/share/go-1.19/src/regexp/testdata')
    ap.add_argument('--repo', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
    args = ap.parse_args()
    ref = Reference(args.refmatch)
    here = os.path.dirname(os.path.abspath(__file__))

    # POSIX table, grouped: (comment, [Row]).
    table = []
    seen = set()

    def add_row(group, row):
        key = (row.pattern, row.subject)
        if key in seen:
            return False
        seen.add(key)
        group.append(row)
        return True

    # 1. Telling rows.
    rows = []
    for pattern, subject, posix, leftmost in TELLING:
        rp, rl = ref.texts(pattern, subject)
        lm = posix if leftmost in ('same', 'absent') else leftmost
        if rp != posix or (leftmost != 'absent' and rl != lm):
            fail('reference disagrees with telling row %r on %r: %r, %r' % (pattern, subject, rp, rl))
        add_row(rows, Row(pattern, subject, posix, lm, in_leftmost=leftmost != 'absent'))
    table.append(('Telling rows: each shows a rule of the POSIX or the leftmost-greedy policy.', rows))

    # 2. AT&T data.
    att_out = []   # rows of att_cases.inc
    att_stats = {}
    att_nomatch = 0
    for name in ATT_FILES:
        cases = list(att.read(os.path.join(args.att, name), name))
        rows = []
        nconv = nexcl = 0
        for c in cases:
            att.convert(c)
            if c.excluded:
                nexcl += 1
                att_out.append('// %s: %s on %s excluded: %s' % (
                    c.origin, c_string(c.att_pattern), c_string(c.att_subject), c.excluded))
                continue
            nconv += 1
            rp, rl = ref.texts(c.pattern, c.subject)
            expect = c.expect or ''
            want = expect if c.nmatch else strip_unset_tail(expect)
            if att_notation(rp, c.nmatch) != want:
                fail('%s: reference %r disagrees with %r for %r on %r'
                     % (c.origin, rp, c.expect, c.pattern, c.subject))
            att_out.append('{%s, %s, %s, %s, %d},' % (
                c_string(c.origin), c_string(c.pattern), c_string(c.subject), c_string(expect), c.nmatch))
            if rp is None:
                if att_nomatch >= ATT_NOMATCH_KEPT:
                    continue
                if add_row(rows, Row(c.pattern, c.subject, rp, rl)):
                    att_nomatch += 1
                continue
            add_row(rows, Row(c.pattern, c.subject, rp, rl))
        att_stats[name] = (len(cases), nconv, nexcl, len(rows))
        table.append(('AT&T %s, converted to anchored matching, with the original POSIX expectations '
                      'and full histories.' % name, rows))

    # 3. Our own cases.
    for comment, items in read_own(os.path.join(here, 'cases.txt')):
        rows = []
        for tables, pattern, subject, lineno in items:
            rp, rl = ref.texts(pattern, subject)
            if not add_row(rows, Row(pattern, subject, rp, rl, in_leftmost=tables == 'B')):
                fail('cases.txt:%d: %r on %r is already in the table' % (lineno, pattern, subject))
        table.append((comment, rows))

    # 4. Conditional cases.
    rows = []
    for cond, pattern, subject, text in CONDITIONAL:
        rp, rl = ref.texts(pattern, subject)
        if text is not None:
            mine = last_pairs(rp) if (pattern, subject) in LAST_PAIRS_ONLY else rp
            if mine != text:
                fail('reference disagrees with conditional row %r on %r: %r' % (pattern, subject, rp))
        if not add_row(rows, Row(pattern, subject, text or rp, rl, cond=cond, in_leftmost=False)):
            fail('conditional case %r on %r is already in the table' % (pattern, subject))
    table.append(('Cases that run only under some flags (see case_applies).', rows))

    # Leftmost rows hold only cases on which the first parse in priority
    # order and the automata's depth-first closure agree (they differ where
    # a parse passes one automaton state twice without consuming input).
    leftmost_rows = [r for _, g in table for r in g if r.cond == 'ALWAYS' and r.in_leftmost]
    answers = ref.ask([('closure', r.pattern, r.subject) for r in leftmost_rows])
    for r, a in zip(leftmost_rows, answers):
        closure = None if a == 'NOMATCH' else a[3:]
        if closure != r.leftmost:
            fail('leftmost row %r on %r: first parse %r, closure %r; keep it out of the leftmost table'
                 % (r.pattern, r.subject, r.leftmost, closure))

    # Leftmost table: the same groups, restricted.
    _, lpattern, lsubject, _ = LEFTMOST_CONDITIONAL
    lp_ref = ref.texts(lpattern, lsubject)[1]
    if lp_ref != '(0,4),(0,4),(0,1)(1,2)(2,3)(3,4)' + '(4,4)' * 996:
        fail('reference disagrees with the leftmost conditional row: %r' % lp_ref[:80])

    # Counts.
    allrows = [r for _, g in table for r in g]
    always = [r for r in allrows if r.cond == 'ALWAYS']
    lrows = [r for r in always if r.in_leftmost]
    report = []
    report.append('POSIX table: %d rows, %d always, %d no match' % (
        len(allrows), len(always), sum(1 for r in allrows if r.posix is None)))
    ndiff = sum(1 for r in lrows if r.leftmost != r.posix) + 1
    report.append('leftmost table: %d rows, %d always, %d no match, %d differ' % (
        len(lrows) + 1, len(lrows), sum(1 for r in lrows if r.leftmost is None), ndiff))
    for name in ATT_FILES:
        report.append('%s: %d lines read, %d converted, %d excluded, %d rows in the tables' % (
            (name,) + att_stats[name]))
    sys.stderr.write('\n'.join(report) + '\n')
    if (len(allrows), len(always), NNOMATCH) != (NPOSIX, NPOSIX_ALWAYS, sum(1 for r in allrows if r.posix is None)):
        fail('POSIX table has the wrong size')
    if (len(lrows) + 1, sum(1 for r in lrows if r.leftmost is None), ndiff) != (NLEFTMOST, NNOMATCH, NDIFFERENT):
        fail('leftmost table has the wrong size')

    # Output.
    gen = 'tools/conformance/gen_tables.py'
    head = '// Generated by %s from the sources it names; do not edit.\n' % gen

    def emit(path, lines):
        with open(os.path.join(args.repo, path), 'w', encoding='latin-1') as f:
            f.write(head)
            f.write('\n'.join(lines) + '\n')

    def row_line(r, text, cond):
        return '{%s, %s, %s, %s},' % (c_string(r.pattern), c_string(r.subject),
                                       'nullptr' if text is None else c_string(text), cond)

    posix_lines, leftmost_lines = [], []
    for comment, rows in table:
        posix_lines.append('')
        posix_lines.append('// ' + comment)
        posix_lines.extend(row_line(r, r.posix, r.cond) for r in rows)
        lrs = [r for r in rows if r.cond == 'ALWAYS' and r.in_leftmost]
        if lrs:
            leftmost_lines.append('')
            leftmost_lines.append('// ' + comment)
            leftmost_lines.extend(row_line(r, r.leftmost, r.cond) for r in lrs)
    cond, pattern, subject, ident = LEFTMOST_CONDITIONAL
    leftmost_lines.append('')
    leftmost_lines.append('// Runs only without staDFA; the expected text is built at run time.')
    leftmost_lines.append('{%s, %s, %s, %s},' % (c_string(pattern), c_string(subject), ident, cond))

    emit('selfcheck/conformance_check/cases_posix.inc', posix_lines)
    emit('selfcheck/conformance_check/cases_leftmost.inc', leftmost_lines)
    emit('tests/reference/att_cases.inc',
         ['// AT&T regex test data converted to anchored matching: origin, pattern,',
          '// subject, expected last pairs in AT&T notation ("" for no match), groups',
          '// checked (0: all).  Excluded lines are listed with the reason.'] + att_out)


if __name__ == '__main__':
    main()
