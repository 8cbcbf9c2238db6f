#!/usr/bin/env python3
"""Doxygen input filter for the public headers: their plain // comments become documentation.

The first comment block of a header describes the file; a comment on lines of its own
documents the declaration below it; a comment after a declaration on the same line documents
that declaration. Characters Doxygen would read as commands or HTML are escaped, so a comment
reads as written.
"""
import re
import sys

SPECIAL = re.compile(r'([\\@<>&#%$])')
TRAILING = re.compile(r'^(?P<code>[^"/]*?\S)(?P<gap>\s+)//(?!/)\s?(?P<text>.*)$')
OWN_LINE = re.compile(r'^(?P<indent>\s*)//(?!/)\s?(?P<text>.*)$')


def escape(text):
    return SPECIAL.sub(r'\\\1', text)


def main(path):
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    out = []
    in_file_comment = True  # the block at the top, before any code
    previous = 'text'  # the kind of the comment line before: text, blank or code
    for line in lines:
        own = OWN_LINE.match(line)
        if own:
            raw = own.group('text')
            # Indented lines after an empty comment line are an example: a Markdown code block,
            # kept verbatim. Indented lines after text continue it (a list item, a sentence).
            if raw.startswith('  ') and previous in ('blank', 'code'):
                text, previous = '    ' + raw.strip(), 'code'
            else:
                text, previous = escape(raw), ('blank' if not raw.strip() else 'text')
            if in_file_comment:
                prefix = '/// \\file\n/// ' if not out else '/// '
                out.append(prefix + text)
            else:
                out.append('%s/// %s' % (own.group('indent'), text))
            continue
        previous = 'text'
        if line.strip():
            in_file_comment = False
        trailing = TRAILING.match(line)
        if trailing:
            out.append('%s%s///< %s' % (trailing.group('code'), trailing.group('gap'), escape(trailing.group('text'))))
        else:
            out.append(line)
    sys.stdout.write('\n'.join(out))


if __name__ == '__main__':
    main(sys.argv[1])
