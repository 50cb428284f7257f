#!/usr/bin/env python3
"""Writes the hanzi cost table that the scoring of ambiguous files reads: for each code
point from U+4E00 to U+9FFF, how unlikely that character is in running Chinese text, in
half bits (the negative base-2 logarithm of its share of all hanzi, doubled).

The shares come from the word list of jieba's dictionary (Debian's python3-jieba,
/usr/lib/python3/dist-packages/jieba/dict.txt, Expat licence): each line is a word, how
often it occurs and its part of speech; a character counts as often as the words it is in.
The dictionary is of simplified Chinese; a traditional hanzi costs what its simplified form
does and a little more, the forms taken from Unihan's kSimplifiedVariant (Debian's
unicode-data, /usr/share/unicode/Unihan_Variants.txt.bz2, Unicode licence).

Usage: han_frequency.py DICT UNIHAN_VARIANTS.bz2 OUTPUT.cpp
"""
import bz2
import math
import sys

FIRST, LAST = 0x4E00, 0x9FFF
# A hanzi the dictionary never shows is as unlikely as one it shows once in a few hundred
# million characters; the cap keeps every cost inside one byte with room to spare.
UNSEEN = 60
LOWEST = 2
# Half bits more for the traditional form of a simplified hanzi: GBK files hold mostly
# simplified text.
TRADITIONAL = 6


def simplified_forms(variants_path):
    forms = {}
    with bz2.open(variants_path, "rt", encoding="utf-8") as variants:
        for line in variants:
            fields = line.split("\t")
            if len(fields) < 3 or fields[1] != "kSimplifiedVariant":
                continue
            code = int(fields[0][2:], 16)
            forms[code] = [int(form[2:], 16) for form in fields[2].split()]
    return forms


def main():
    dict_path, variants_path, output_path = sys.argv[1], sys.argv[2], sys.argv[3]
    counts = [0] * (LAST - FIRST + 1)
    with open(dict_path, encoding="utf-8") as words:
        for line in words:
            fields = line.split()
            if len(fields) < 2 or not fields[1].isdigit():
                continue
            weight = int(fields[1])
            for char in fields[0]:
                code = ord(char)
                if FIRST <= code <= LAST:
                    counts[code - FIRST] += weight
    total = sum(counts)
    costs = []
    for count in counts:
        if count == 0:
            costs.append(UNSEEN)
            continue
        cost = round(-2 * math.log2(count / total))
        costs.append(max(LOWEST, min(UNSEEN, cost)))
    for code, forms in simplified_forms(variants_path).items():
        if not FIRST <= code <= LAST:
            continue
        for form in forms:
            if FIRST <= form <= LAST and form != code:
                costs[code - FIRST] = min(costs[code - FIRST], costs[form - FIRST] + TRADITIONAL)
    # One printable character per code point ('!' is cost 0), so the table is a string
    # literal of a few tens of kilobytes instead of a list of numbers four times its size.
    tokens = [_escaped(chr(0x21 + cost)) for cost in costs]
    lines = ["".join(tokens[at:at + 96]) for at in range(0, len(tokens), 96)]
    with open(output_path, "w", encoding="ascii") as out:
        out.write("// Made by engine/text/generator/han_frequency.py from jieba's dictionary; not edited.\n")
        out.write('#include "text/han_frequency.h"\n\n')
        out.write("namespace quorvex {\n\n")
        out.write(f"static_assert(kHanFirst == 0x{FIRST:X} && kHanLast == 0x{LAST:X});\n\n")
        out.write("const char kHanCostText[] =\n")
        for piece in lines:
            out.write(f'    "{piece}"\n')
        out.write(";\n\n}  // namespace quorvex\n")


def _escaped(char):
    # '?' too, so that no two of them in a row make a trigraph for an older compiler.
    return "\\" + char if char in '\\"?' else char


if __name__ == "__main__":
    main()
