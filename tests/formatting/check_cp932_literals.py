#!/usr/bin/env python3
"""Every CP932 literal that carries its text in a trailing comment ("..."  // 中止) must be spelled
as tools/cp932lit spells that text, in one piece. Usage: check_cp932_literals.py SOURCE_DIR"""
import pathlib
import re
import subprocess
import sys

root = pathlib.Path(sys.argv[1])
LITERAL = r'"(?:[^"\\\n]|\\.)*"'
# One or more adjacent literals, then on the last one's line the comment.
FOUND = re.compile(r'((?:' + LITERAL + r'\s*)+)[;,)}\t ]*//[\t ]*([^\n]*)')
ESCAPES = {'n': 10, 't': 9, '"': 34, '\\': 92, '0': 0}


def value(pieces):
    out = bytearray()
    for piece in re.findall(LITERAL, pieces):
        body, i = piece[1:-1], 0
        while i < len(body):
            if body[i] == '\\' and body[i + 1] == 'x':
                j = i + 2
                while j < len(body) and body[j] in '0123456789abcdefABCDEF':
                    j += 1
                out.append(int(body[i + 2:j], 16) & 0xFF)
                i = j
            elif body[i] == '\\':
                out.append(ESCAPES.get(body[i + 1], ord(body[i + 1])))
                i += 2
            else:
                out += body[i].encode()
                i += 1
    return bytes(out)


found = []  # (place, spelling, text)
for folder in ('src', 'cli', 'app', 'tests', 'fuzz', 'bench'):
    for path in sorted((root / folder).rglob('*')):
        if path.suffix not in ('.h', '.cpp'):
            continue
        source = path.read_text(encoding='utf-8')
        for match in FOUND.finditer(source):
            pieces, text = match.group(1).strip(), match.group(2).split('  ')[0].strip()
            if '\\x' not in pieces or text.isascii():
                continue
            try:
                wanted = text.replace('\\n', '\n').encode('cp932')
            except UnicodeEncodeError:
                continue
            if value(pieces) != wanted:
                continue  # a comment about the bytes, not their text
            line = source.count('\n', 0, match.start()) + 1
            found.append((f'{path.relative_to(root)}:{line}', pieces, text.replace('\\n', '\n')))

spellings = subprocess.run([sys.executable, str(root / 'tools' / 'cp932lit')] + [t for _, _, t in found],
                           capture_output=True, text=True, check=True).stdout.splitlines()
wrong = [(place, pieces, spelling.rsplit('  //', 1)[0])
         for (place, pieces, _), spelling in zip(found, spellings) if pieces != spelling.rsplit('  //', 1)[0]]
for place, pieces, spelling in wrong:
    print(f'{place}: {pieces}\n    tools/cp932lit writes {spelling}')
print(f'{len(found)} CP932 literals checked, {len(wrong)} not as tools/cp932lit writes them')
sys.exit(1 if wrong else 0)
