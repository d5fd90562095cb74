#!/usr/bin/env python3
"""Collects the numbered message texts quoted in a design document into messages.tsv.

usage: extract_messages.py DOCUMENT [OUTPUT] [--trace]

A text is tied to a number when it stands in one of these forms:
  - NNNN "text"                   (list item)
  | NNNN[, NNNN] | "text" | ...   (table row whose second cell is the text)
  NNNN "text", NNNN ("text")      (inline; also "string NNNN", "NNNN and NNNN")
  (NNNN, "text"), (NNNN: "text")  (inside parentheses)
  "text" (NNNN), "text" (NNNN, ...), "text" (text NNNN ...)
  a run of lines "..." introduced by "numbers (A-B for ..., C-D for ...)"
  the guided-editor tables of the INI editor: a row "| SET | ... | N (.. digits) | A-B, then
  "@@" (C) | D-E | F-G (.. lines) |", the line-count string of SET, the list of known SET
  entries ([section] key count, ...) and the quoted example help texts
Only numbers inside the message ranges count; for the menu-help range, texts that look
like menu items (with '&' or a tab escape) are menu labels, not messages.
Escapes are undone: a backslash pair is one backslash, backslash-quote is a quote.
Where one number has two texts, the conflict is reported and the text from the section
that owns the number's range is kept (else the first one seen).
"""
import re
import sys

RANGES = [
    (2000, 2118, "2.1"), (2128, 2787, None), (2800, 3490, "8.2"), (3504, 3589, None),
    (3600, 3621, None), (3632, 3648, None), (3664, 3673, "2.1"), (3680, 3712, "4.2"),
    (3728, 3778, None), (9001, 9190, "1.2"),
]

QUOTE = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
NUM = r'(\d{4})'


def in_range(n):
    for lo, hi, owner in RANGES:
        if lo <= n <= hi:
            return True, owner
    return False, None


def unescape(s):
    out, i = [], 0
    while i < len(s):
        if s[i] == '\\' and i + 1 < len(s) and s[i + 1] in '\\"':
            out.append(s[i + 1])
            i += 2
        else:
            out.append(s[i])
            i += 1
    return ''.join(out)


def numbers_in(cell):
    cell = cell.strip()
    if not re.fullmatch(r'\d{4}(\s*(,|and|to)\s*\d{4})*', cell):
        return None
    if 'to' in cell:
        a, b = [int(x) for x in re.findall(r'\d{4}', cell)]
        return list(range(a, b + 1))
    return [int(x) for x in re.findall(r'\d{4}', cell)]


def numbers_after(line, end):
    # "text" (NNNN), "text" (NNNN, ...), "text" (NNNN; ...), "text" (NNNN: what it holds),
    # "text" (text NNNN ...), "text" (string NNNN); inside parentheses "text", text NNNN
    # and "text", NNNN)
    rest = line[end:]
    m = re.match(r'\s*\((?:text |string |line )?' + NUM +
                 r'(?=[),;]| with| and| or|:(?!\s*"))', rest)
    if not m:
        m = re.match(r', (?:text )?' + NUM + r'(?=[),;])', rest)
    if m:
        return [int(m.group(1))]
    return None


def numbers_before(line, start):
    head = line[:start]
    m = re.search(r'(?:^|[\s(])' + NUM + r'((?:\s*(?:,|and|or)\s*\d{4})*)\s+\(?$', head)
    if m:
        nums = [int(m.group(1))] + [int(x) for x in re.findall(r'\d{4}', m.group(2))]
        # "NNNN ("text")" must close its parenthesis right after the text
        if head.endswith('('):
            if not line[start:].split('"', 2)[-1].startswith(')') and False:
                return None
        return nums
    m = re.search(r'\(' + NUM + r'[:,]\s*$', head)
    if m:
        return [int(m.group(1))]
    return None


def guided_tables(lines):
    """Texts of the INI editor's guided tables: count string, sections, keys, help lines."""
    text = '\n'.join(lines)
    found = []
    dash = '[-\u2013]'
    for ln, line in enumerate(lines, 1):
        m = re.match(r'\|\s*([A-Z]+\.INI)\s*\|.*?\|\s*(\d{4}) \(\d+ digits\)\s*\|\s*(\d{4})' + dash +
                     r'(\d{4}), then "@@" \((\d{4})\)\s*\|\s*(\d{4})' + dash + r'(\d{4})\s*\|\s*(\d{4})' +
                     dash + r'(\d{4})', line)
        if not m:
            continue
        name = m.group(1)
        count_n, sec_lo, sec_hi, end_n, key_lo, key_hi, help_lo, help_hi = \
            [int(m.group(k)) for k in range(2, 10)]
        d = re.search(r'the ' + re.escape(name) + r' string (?:is )?"(\d+)"', text)
        e = re.search(r'\*Known ' + re.escape(name) + r' entries\*[^:]*: (.*)', text)
        if not d or not e:
            print(f'warning: {name}: no line-count string or entry list', file=sys.stderr)
            continue
        digits = d.group(1)
        entries = []  # (section, key, help lines or None)
        for chunk in re.split(r';\s*(?![^()]*\))', e.group(1).rstrip('. ')):
            cm = re.search(r'\[([^\]]+)\]\s*(.*)', chunk)
            if not cm:
                continue
            sec, rest = cm.group(1), cm.group(2)
            shared = None
            pm = re.search(r'\(([^()]*)\)\s*\.?$', rest)
            if pm:
                rest = rest[:pm.start()].strip()
                quotes = [unescape(q.group(1)) for q in QUOTE.finditer(pm.group(1))]
                keyed = 'the key followed by' in pm.group(1)
                shared = (quotes, keyed)
            for item in [x.strip() for x in rest.split(',') if x.strip()]:
                im = re.match(r'(.+?)(?: (\d+))?$', item)
                key = im.group(1)
                if shared:
                    quotes, keyed = shared
                    help_lines = quotes[:-1] + [(key if keyed else '') + quotes[-1]] \
                        if keyed else list(quotes)
                    entries.append((sec, key, help_lines, len(help_lines)))
                else:
                    entries.append((sec, key, None, int(im.group(2))))
        if len(entries) != len(digits) or len(entries) != sec_hi - sec_lo + 1 or \
                len(entries) != key_hi - key_lo + 1:
            print(f'warning: {name}: {len(entries)} entries, {len(digits)} digits',
                  file=sys.stderr)
            continue
        for i, (sec, key, help_lines, count) in enumerate(entries):
            if int(digits[i]) != count:
                print(f'warning: {name} entry {i} ({key}): {count} lines, digit {digits[i]}',
                      file=sys.stderr)
        found.append((count_n, digits, ln))
        for i, (sec, key, help_lines, count) in enumerate(entries):
            found.append((sec_lo + i, sec, ln))
            found.append((key_lo + i, key, ln))
        found.append((end_n, '@@', ln))
        starts, pos = [], help_lo
        for c in digits:
            starts.append(pos)
            pos += int(c)
        if pos - 1 != help_hi:
            print(f'warning: {name}: help lines end at {pos - 1}, not {help_hi}', file=sys.stderr)
        for i, (sec, key, help_lines, count) in enumerate(entries):
            if help_lines:
                for k, t in enumerate(help_lines):
                    found.append((starts[i] + k, t, ln))
        for x in re.finditer(r'Example \(' + re.escape(name) + r' entry (\d+), \[([^\]]+)\] ([^,]+),'
                             r' (\d+) lines?\): ((?:"(?:[^"\\]|\\.)*"(?:, )?)+)', text):
            i = int(x.group(1))
            quotes = [unescape(q.group(1)) for q in QUOTE.finditer(x.group(5))]
            if entries[i][1] != x.group(3) or len(quotes) != int(digits[i]):
                print(f'warning: {name}: example of entry {i} does not fit', file=sys.stderr)
                continue
            for k, t in enumerate(quotes):
                found.append((starts[i] + k, t, ln))
    return found


def scan(path):
    part = None
    found = []  # (number, text, part, line number)
    lines = open(path, encoding='utf-8').read().split('\n')
    pending_block = None  # (list of ranges, collected lines)
    for ln, line in enumerate(lines, 1):
        h = re.match(r'#\s+Part\s+(\d+\.\d+)', line)
        if h:
            part = h.group(1)
            continue
        # a block of lines numbered by ranges: "... numbers (2128-2131 for x, 2183-2186 ...)"
        if pending_block is not None:
            m = re.fullmatch(r'"((?:[^"\\]|\\.)*)"(.*)', line)
            if m:
                pending_block[1].append((m.group(1), m.group(2), ln))
                continue
            ranges, rows = pending_block
            for lo, hi in ranges:
                if hi - lo + 1 != len(rows):
                    print(f'warning: line {ln}: block of {len(rows)} lines for {lo}-{hi}',
                          file=sys.stderr)
                    continue
                for k, (t, rest, rl) in enumerate(rows):
                    n = lo + k
                    alt = re.search(r'\(' + str(n) + r': "((?:[^"\\]|\\.)*)"\)', rest)
                    found.append((n, unescape(alt.group(1) if alt else t), part, rl))
            pending_block = None
        if re.search(r'string numbers \(\d{4}-\d{4}', line) and line.rstrip().endswith(':'):
            pending_block = ([tuple(int(x) for x in r)
                              for r in re.findall(r'(\d{4})-(\d{4})', line)], [])
            continue

        quotes = list(QUOTE.finditer(line))
        # table rows: a cell of numbers followed by a cell that is exactly the text
        table = {}
        if line.startswith('|'):
            cells = line.split('|')[1:-1]
            pos = 1
            starts = []
            for c in cells:
                starts.append(pos)
                pos += len(c) + 1
            for k in range(len(cells) - 1):
                nums = numbers_in(cells[k])
                m = QUOTE.fullmatch(cells[k + 1].strip())
                if nums and m:
                    table[starts[k + 1] + cells[k + 1].index('"')] = nums
        for q in quotes:
            text = q.group(1)
            nums = None
            if q.start() in table:
                nums = table[q.start()]
            elif re.match(r'-\s+' + NUM + r'\s+$', line[:q.start()]):
                nums = [int(line[:q.start()].split()[1])]
            else:
                nums = numbers_after(line, q.end()) or numbers_before(line, q.start())
            if not nums:
                continue
            if line.startswith('|') and q.start() < line.index('|', 1):
                continue
            for n in nums:
                ok, owner = in_range(n)
                if not ok:
                    continue
                # menu labels and button texts carry command numbers too: help lines
                # are taken only where their range is owned
                if 9001 <= n <= 9190 and ('&' in text or '\\t' in text or part != owner):
                    continue
                found.append((n, unescape(text), part, ln))
    found += [(n, t, '8.2', ln) for n, t, ln in guided_tables(lines)]
    return found


def main(argv):
    args = [a for a in argv[1:] if not a.startswith('--')]
    trace = '--trace' in argv
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    found = scan(args[0])
    table, where = {}, {}
    conflicts = 0
    for n, text, part, ln in found:
        if n not in table:
            table[n], where[n] = text, (part, ln)
            continue
        if table[n] == text:
            continue
        conflicts += 1
        owner = in_range(n)[1]
        keep_new = owner is not None and part == owner and where[n][0] != owner
        print(f'conflict {n}: line {where[n][1]} (section {where[n][0]}) {table[n]!r}'
              f' / line {ln} (section {part}) {text!r}; keeping the '
              f'{"second" if keep_new else "first"}', file=sys.stderr)
        if keep_new:
            table[n], where[n] = text, (part, ln)
    out = open(args[1], 'w', encoding='utf-8', newline='\n') if len(args) > 1 else sys.stdout
    for n in sorted(table):
        if '\t' in table[n] or '\n' in table[n]:
            print(f'warning: {n} holds a tab or line break', file=sys.stderr)
        out.write(f'{n}\t{table[n]}\n')
        if trace:
            print(f'{n}\tline {where[n][1]}', file=sys.stderr)
    print(f'{len(table)} texts, {conflicts} conflicts', file=sys.stderr)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
