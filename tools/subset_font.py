#!/usr/bin/python3
"""Cuts the Kai face down to the characters the game draws: printable ASCII and every other
character of the text table's string literals. The result is a few tens of kilobytes where the
whole collection is about 17 MB, small enough to carry in the Windows program and to send to a
browser.

Usage: subset_font.py FACE_FILE TEXTS_SOURCE OUTPUT (OUTPUT ending in .ttf or .woff2)
"""
import logging
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def characters_of(texts_source):
    with open(texts_source, encoding="utf-8") as source:
        literals = re.findall(r'"((?:[^"\\\n]|\\.)*)"', source.read())
    drawn = {chr(code) for code in range(0x20, 0x7F)}
    for literal in literals:
        drawn.update(character for character in literal if ord(character) >= 0x80)
    return sorted(drawn)


def main():
    if len(sys.argv) != 4 or not sys.argv[3].endswith((".ttf", ".woff2")):
        sys.exit(__doc__)
    face_file, texts_source, output = sys.argv[1:]
    characters = characters_of(texts_source)
    # The face's FontForge timestamp table cannot be cut down and is dropped; saying so is noise.
    logging.getLogger("fontTools.subset").setLevel(logging.ERROR)
    # The first face of the collection is AR PL UKai CN, the one fontconfig picks for Chinese.
    font = TTFont(face_file, fontNumber=0, lazy=False)
    options = subset.Options()
    # The names stay, so that the carried face answers to the same family as the installed one.
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(character) for character in characters])
    subsetter.subset(font)
    missing = [c for c in characters if ord(c) not in font.getBestCmap()]
    if missing:
        sys.exit("the face has no glyph for: " + "".join(missing))
    font.flavor = "woff2" if output.endswith(".woff2") else None
    font.save(output)


if __name__ == "__main__":
    main()
