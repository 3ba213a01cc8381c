"""Reading and converting the AT&T regex test data (basic.dat, nullsubexpr.dat,
repetition.dat, as shipped with testregex.c).

Every ERE test line becomes a case of this library's matching: anchored at
offset 0, the longest matching prefix, the library's syntax.  A line either
converts or is excluded with a stated reason.
"""

import re

# Metacharacters that an escape outside brackets makes literal, and how the
# library writes them (it has no escapes outside bracket expressions).
LITERAL_FORMS = {
    '(': '[(]', ')': '[)]', '*': '[*]', '+': '[+]', '?': '[?]', '.': '[.]',
    '[': '[[]', '|': '[|]', '{': '[{]', '$': '[$]', '^': '[\\x5e]', '\\': '[\\\\]',
    '}': '}', ']': ']',
}

C_ESCAPES = {'n': '\n', 't': '\t', 'r': '\r', 'f': '\f', 'v': '\v', 'a': '\a', 'b': '\b', '\\': '\\'}


class Case:
    def __init__(self, origin, flags, pattern, subject, expect, nmatch):
        self.origin = origin      # "basic.dat:123"
        self.flags = flags        # mode and flag letters of the line
        self.att_pattern = pattern
        self.att_subject = subject
        self.att_expect = expect  # "NOMATCH", an error code, or "(0,1)(?,?)..."
        self.nmatch = nmatch      # groups the line checks (0: all)
        self.pattern = None       # converted
        self.subject = None
        self.expect = None        # converted: None for no match, else AT&T pairs
        self.excluded = None      # reason, when not converted


def expand_c_escapes(s):
    out, i = [], 0
    while i < len(s):
        c = s[i]
        if c == '\\' and i + 1 < len(s):
            n = s[i + 1]
            if n in C_ESCAPES:
                out.append(C_ESCAPES[n])
                i += 2
                continue
            if n == 'x':
                m = re.match(r'[0-9a-fA-F]{1,2}', s[i + 2:])
                out.append(chr(int(m.group(0), 16)))
                i += 2 + len(m.group(0))
                continue
        out.append(c)
        i += 1
    return ''.join(out)


def read(path, name):
    """Yields the ERE test lines of one file as Case objects.  A line marked
    as changed for another engine ("RE2/Go") is replaced by the commented-out
    original just before it."""
    prev_pattern = None
    commented = None
    with open(path, encoding='latin-1') as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip('\n')
            original = False
            if line.startswith('#'):
                commented = (lineno, line[1:])
                continue
            fields = [x for x in line.split('\t') if x != '']
            if len(fields) < 4:
                commented = None
                continue
            if len(fields) >= 5 and 'RE2/Go' in fields[4]:
                assert commented, '%s:%d: changed line without original' % (name, lineno)
                olineno, oline = commented
                ofields = [x for x in oline.split('\t') if x != '']
                assert ofields[1:3] == fields[1:3], '%s:%d: original does not match' % (name, lineno)
                lineno, fields, original = olineno, ofields, True
            commented = None
            flags = re.sub(r'^:[^:]*:', '', fields[0]).lstrip('{')
            if not flags or flags[0] not in 'BEASKLP':
                continue
            pattern = prev_pattern if fields[1] == 'SAME' else fields[1]
            prev_pattern = pattern
            if 'E' not in flags:
                continue
            subject = '' if fields[2] == 'NULL' else fields[2]
            digits = re.sub(r'[^0-9]', '', flags)
            c = Case('%s:%d' % (name, lineno), flags, pattern, subject, fields[3],
                     int(digits) if digits else 0)
            c.from_original = original
            yield c


def tokens(pattern):
    """Splits an ERE into tokens in the library's syntax.  Returns a list of
    strings (anchors as the tokens '^' and '$') or raises ValueError."""
    out, i, n = [], 0, len(pattern)
    while i < n:
        c = pattern[i]
        if c == '\\':
            if i + 1 >= n:
                raise ValueError('trailing backslash')
            e = pattern[i + 1]
            if e not in LITERAL_FORMS:
                raise ValueError('escape \\%s has no equivalent' % e)
            out.append(LITERAL_FORMS[e])
            i += 2
        elif c == '[':
            j = i + 1
            if j < n and pattern[j] == '^':
                j += 1
            if j < n and pattern[j] == ']':
                j += 1
            while j < n and pattern[j] != ']':
                if pattern[j] == '[' and j + 1 < n and pattern[j + 1] in '.:=':
                    raise ValueError('collating elements and character classes are not supported')
                j += 1
            if j >= n:
                raise ValueError('unterminated bracket expression')
            body = pattern[i + 1:j]
            # A backslash is literal inside POSIX brackets but an escape in
            # the library's; double it.
            out.append('[' + body.replace('\\', '\\\\') + ']')
            i = j + 1
        else:
            out.append(c)
            i += 1
    return out


def split_alternatives(toks):
    alts, cur, depth = [], [], 0
    for t in toks:
        if t == '(':
            depth += 1
        elif t == ')':
            depth -= 1
        if t == '|' and depth == 0:
            alts.append(cur)
            cur = []
        else:
            cur.append(t)
    alts.append(cur)
    return alts


def parse_pairs(s):
    pairs = re.findall(r'\((\?|-?\d+),(\?|-?\d+)\)', s)
    if ''.join('(%s,%s)' % p for p in pairs) != s:
        raise ValueError('unreadable expectation %r' % s)
    return [(-1 if a == '?' else int(a), -1 if b == '?' else int(b)) for a, b in pairs]


def convert(c):
    """Fills c.pattern, c.subject and c.expect, or c.excluded."""
    unknown = set(c.flags) - set('BE$n0123456789')
    if unknown:
        c.excluded = 'flag %s has no equivalent' % ''.join(sorted(unknown))
        return
    pattern, subject = c.att_pattern, c.att_subject
    if '$' in c.flags:
        pattern, subject = expand_c_escapes(pattern), expand_c_escapes(subject)
    if c.att_expect != 'NOMATCH' and not c.att_expect.startswith('('):
        c.excluded = 'expects compile error %s' % c.att_expect
        return
    try:
        toks = tokens(pattern)
    except ValueError as e:
        c.excluded = str(e)
        return
    # Anchoring at offset 0 makes a leading '^' redundant.  A trailing '$'
    # can go only when the expected match runs to the end of the subject:
    # then the parses of that match are the same with or without it.
    end_anchored = False
    alts = split_alternatives(toks)
    for a in alts:
        if a and a[0] == '^':
            del a[0]
        if a and a[-1] == '$':
            del a[-1]
            end_anchored = True
        if not a:
            c.excluded = 'empty pattern or alternative once anchors are dropped'
            return
        if '^' in a or '$' in a:
            c.excluded = 'anchor inside the pattern'
            return
    toks = []
    for k, a in enumerate(alts):
        if k:
            toks.append('|')
        toks.extend(a)
    if '\n' in subject:
        has_dot = '.' in toks
        has_negated = any(t.startswith('[^') for t in toks)
        if ('n' not in c.flags and has_dot) or ('n' in c.flags and has_negated):
            c.excluded = 'newline semantics of the flags differ'
            return
    if '\0' in subject or '\0' in pattern:
        c.excluded = 'NUL byte'
        return
    expect = None
    if c.att_expect != 'NOMATCH':
        pairs = parse_pairs(c.att_expect)
        if pairs[0][0] == 0:
            expect = c.att_expect
    if end_anchored and (expect is None or parse_pairs(expect)[0][1] != len(subject)):
        c.excluded = 'end anchor, and the expected match does not end the subject'
        return
    c.pattern = ''.join(toks)
    c.subject = subject
    c.expect = expect
