#!/usr/bin/env python3
"""Reads a script's saved-game section and prints its tables, one line each."""
import struct
import sys

data = open(sys.argv[1], 'rb').read()
at = 0


def take(fmt):
    global at
    values = struct.unpack_from('<' + fmt, data, at)
    at += struct.calcsize('<' + fmt)
    return values


def operand():
    words = take('Iii' + 'Ii' * 5)
    return words


out = []
owner, = take('i')
out.append('owner %d' % owner)
rows = take('21i')
out.append('event rows ' + ' '.join(str(r) for r in rows))
kind, index, event, cursor = take('4i')
out.append('body %d %d %d cursor %d' % (kind, index, event, cursor))
n, = take('i')
for _ in range(n):
    value, name, debug = take('iiB')
    out.append('identifier %d %d %d' % (name, value, debug))
n, = take('i')
for _ in range(n):
    out.append('rule %d %d %d %d %d' % take('B4i'))
for k in range(21):
    n, = take('i')
    for _ in range(n):
        enabled, first, last = take('Bii')
        params = take('Ii' * 5)
        out.append('handler %d %d %d %d %s' % (k, enabled, first, last, ' '.join(str(p) for p in params)))
n, = take('i')
for _ in range(n):
    left = operand()
    right = operand()
    code, = take('I')
    out.append('condition %d %d %d %d %d' % (left[0], left[1], right[0], right[1], code))
n, = take('i')
for _ in range(n):
    body, command, source, pad = take('iIB3s')
    assert pad == b'\0\0\0'
    ops = [operand() for _ in range(5)]
    op, = take('I')
    out.append('instruction %d %d %d %d %d %d' % (body, command, source, ops[0][0], ops[0][1], op))
n, = take('i')
for _ in range(n):
    out.append('timer %d %d %d' % take('BIi'))
n, = take('i')
for _ in range(n):
    out.append('tag %d %d %d %d %d %d' % take('IIIiiI'))
n, = take('i')
for _ in range(n):
    out.append('process %d %d %d' % take('3i'))
n, = take('i')
for _ in range(n):
    length, = take('i')
    text = data[at:at + length]
    at += length
    assert text.endswith(b'\0')
    out.append('string ' + text[:-1].decode('latin-1'))
n, = take('i')
assert n == 0, 'images are not read here'
n, = take('i')
for _ in range(n):
    out.append('region %d %d' % take('iI'))
out.append('markers %d %d %d' % take('3i'))
n, = take('i')
for _ in range(n):
    length, = take('i')
    at += length
    out.append('source file')
n, = take('i')
for _ in range(n):
    out.append('sign %d %d %d %d' % take('IiiI'))
count, = take('I')
take('36I')
take('%dI' % count)
out.append('selection %d' % count)
assert at == len(data), 'trailing bytes'
print('\n'.join(out))
