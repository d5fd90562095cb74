#!/usr/bin/env python3
"""Draws the pictures of the main window and writes them as XPM files.

usage: make_pictures.py [OUTPUT_DIR]      (default: src/resources/pictures)

This script is the source of the pictures; the XPM files it writes are committed so that
a build needs no Python. Every picture uses the sixteen colours of the Windows 3.0 palette
(plus None for transparent pixels), one character per colour, and the same character in
the drawings below as in the XPM files, so the files read as the drawings do.

Style rules shared by all faces:
  - objects have a 1-pixel black outline;
  - light comes from the top left: white highlight on the top/left inside edges of solid
    objects, their darker tone on the bottom/right;
  - arrows are solid navy, crosses red, checks dark green, "new" stars yellow;
  - a toolbox face is a whole 31 x 17 button: black border, 1-pixel white highlight on the
    top and left, 2-pixel dark grey shadow on the bottom and right, and the light grey
    26 x 12 middle at (2, 2) holding the drawing (the part a pressed button shows shifted).
"""
import os
import sys

PALETTE = {
    'K': 0x000000,  # black (outline)
    'W': 0xFFFFFF,  # white
    'L': 0xC0C0C0,  # light grey (button face)
    'D': 0x808080,  # dark grey (shadow)
    'N': 0x000080,  # navy
    'B': 0x0000FF,  # blue
    'R': 0xFF0000,  # red
    'r': 0x800000,  # dark red
    'G': 0x00FF00,  # green
    'g': 0x008000,  # dark green
    'Y': 0xFFFF00,  # yellow
    'O': 0x808000,  # olive
    'T': 0x008080,  # teal
    'C': 0x00FFFF,  # cyan
    'M': 0xFF00FF,  # magenta
    'P': 0x800080,  # purple
}
NONE = ' '

ARROW = 'N'


class Canvas:
    def __init__(self, w, h, fill=NONE):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h and c != '.':
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def stamp(self, art, x, y, recolor=None):
        for j, row in enumerate(art):
            for i, c in enumerate(row):
                if c == '.':
                    continue
                if recolor and c in recolor:
                    c = recolor[c]
                self.put(x + i, y + j, c)

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1 + 1):
            self.put(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1 + 1):
            self.put(x, y, c)

    def rect(self, x0, y0, x1, y1, c):
        self.hline(x0, x1, y0, c)
        self.hline(x0, x1, y1, c)
        self.vline(x0, y0, y1, c)
        self.vline(x1, y0, y1, c)

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            self.hline(x0, x1, y, c)

    def dotted_rect(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            if (x + y0) % 2 == 0:
                self.put(x, y0, c)
            if (x + y1) % 2 == 0:
                self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            if (x0 + y) % 2 == 0:
                self.put(x0, y, c)
            if (x1 + y) % 2 == 0:
                self.put(x1, y, c)


# ---------------------------------------------------------------------------------------
# Sprites ('.' = leave what is below)

SHEET = [            # 8 x 11, a text document with a folded corner
    "KKKKK...",
    "KWWWKK..",
    "KWWWKWK.",
    "KWWWKKKK",
    "KWDDDDWK",
    "KWWWWWWK",
    "KWDDDDWK",
    "KWWWWWWK",
    "KWDDDDWK",
    "KWWWWWWK",
    "KKKKKKKK",
]
SHEET_BLANK = [
    "KKKKK...",
    "KWWWKK..",
    "KWWWKWK.",
    "KWWWKKKK",
    "KWWWWWWK",
    "KWWWWWWK",
    "KWWWWWWK",
    "KWWWWWWK",
    "KWWWWWWK",
    "KWWWWWWK",
    "KKKKKKKK",
]
GHOST = [            # the dotted outline a moved document leaves behind
    "D.D.D...",
    "........",
    "D...D.D.",
    "........",
    "D......D",
    "........",
    "D......D",
    "........",
    "D......D",
    "........",
    "D.D.D.D.",
]
SMALL_SHEET = [      # 6 x 8
    "KKKKK.",
    "KWWWKK",
    "KWWWWK",
    "KWDDWK",
    "KWWWWK",
    "KWDDWK",
    "KWWWWK",
    "KKKKKK",
]
FOLDER = [           # 12 x 9
    ".KKKK.......",
    "KWWWWKKKKKK.",
    "KWYYYYYYYYYK",
    "KWYYYYYYYYOK",
    "KWYYYYYYYYOK",
    "KWYYYYYYYYOK",
    "KWYYYYYYYYOK",
    "KOOOOOOOOOOK",
    "KKKKKKKKKKKK",
]
SMALL_FOLDER = [     # 9 x 7
    ".KKK.....",
    "KWWWKKKK.",
    "KWYYYYYYK",
    "KWYYYYYOK",
    "KWYYYYYOK",
    "KOOOOOOOK",
    "KKKKKKKKK",
]
FLOPPY = [           # 11 x 11, a 3.5" diskette: navy shell, metal shutter, white label
    "KKKKKKKKKK.",
    "KNNLLLDLNNK",
    "KNNLLLDLNNK",
    "KNNLLLLLNNK",
    "KNNNNNNNNNK",
    "KNWWWWWWWNK",
    "KNWDDDDDWNK",
    "KNWWWWWWWNK",
    "KNWDDDDDWNK",
    "KNWWWWWWWNK",
    "KKKKKKKKKKK",
]
HARDDISK = [         # 14 x 8, a drive box seen from the front with its lamp
    "..KKKKKKKKKKKK",
    ".KWWWWWWWWWWKK",
    "KWLLLLLLLLLKDK",
    "KWLLLLLLLLLKDK",
    "KWLLLLLLLgGKDK",
    "KWDDDDDDDDDKK.",
    "KKKKKKKKKKKKK.",
    "..............",
]
PACKAGE = [          # 11 x 10, the archive: a tied parcel
    "..KKKKKKKKK",
    ".KYYYYRYYKK",
    "KKKKKKRKKOK",
    "KYYYYYRYKOK",
    "KYYYYYRYKOK",
    "KRRRRRRRKOK",
    "KYYYYYRYKOK",
    "KYYYYYRYKOK",
    "KOOOOOOOKK.",
    "KKKKKKKKK..",
]
ARROW_R = [          # 6 x 5
    "...N..",
    "NNNNN.",
    "NNNNNN",
    "NNNNN.",
    "...N..",
]
ARROW_UP = [         # 5 x 6
    "..N..",
    ".NNN.",
    "NNNNN",
    ".NNN.",
    ".NNN.",
    ".NNN.",
]
ARROW_DOWN = ARROW_UP[::-1]
SMALL_ARROW_R = [    # 5 x 5
    "..N..",
    "NNNN.",
    "NNNNN",
    "NNNN.",
    "..N..",
]
SMALL_ARROW_L = [row[::-1] for row in SMALL_ARROW_R]
CROSS = [            # 7 x 7
    "RR...RR",
    "RRR.RRR",
    ".RRRRR.",
    "..RRR..",
    ".RRRRR.",
    "RRR.RRR",
    "RR...RR",
]
CHECK = [            # 8 x 7
    ".......g",
    "......gg",
    "g....gg.",
    "gg..gg..",
    ".gggg...",
    "..gg....",
    "...g....",
]
STAR = [             # 7 x 7, "new"
    "...K...",
    ".K.Y.K.",
    "..KYK..",
    "KYYYYYK",
    "..KYK..",
    ".K.Y.K.",
    "...K...",
]
PENCIL = [           # 9 x 9, tip at the bottom left
    "......KK.",
    ".....KMMK",
    "....KYKMK",
    "...KYYYK.",
    "..KYYYK..",
    ".KWYYK...",
    ".KKWK....",
    "KKKK.....",
    "KK.......",
]
MAGNIFIER = [        # 9 x 9
    ".KKKK....",
    "KCWCCK...",
    "KWCCCK...",
    "KCCCCK...",
    "KCCCCK...",
    ".KKKKKK..",
    ".....KOK.",
    "......KOK",
    ".......KK",
]
FUNNEL = [           # 9 x 9
    "KKKKKKKKK",
    "KWWWWWWDK",
    ".KWWWWDK.",
    "..KWWDK..",
    "...KWK...",
    "...KWK...",
    "...KWK...",
    "...KDK...",
    "...KKK...",
]
ERASER = [           # 10 x 7, a rubber slanted to the right
    "....KKKKKK",
    "...KMMMMKK",
    "..KMMMMKWK",
    ".KMMMMKWK.",
    "KWWWWKWK..",
    "KWWWWKK...",
    "KKKKKK....",
]
TAG = [              # 10 x 7, a label tag with its hole
    "..KKKKKKKK",
    ".KYYYYYYYK",
    "KYYKYYYYOK",
    "KYKLKYYYOK",
    "KYYKYYYYOK",
    ".KOOOOOOOK",
    "..KKKKKKKK",
]
PRINTER = [          # 16 x 11
    "....KKKKKKKK....",
    "....KWWWWWWK....",
    "....KWDDDDWK....",
    "..KKKKKKKKKKKK..",
    ".KWWWWWWWWWWWWK.",
    "KWLLLLLLLLLLgLDK",
    "KWLLLLLLLLLLLLDK",
    "KWLKKKKKKKKKKLDK",
    "KDDKWWWWWWWWKDDK",
    "KKKKWDDDDDDWKKKK",
    "....KKKKKKKK....",
]
EYE = [              # 11 x 7
    "...KKKKK...",
    ".KKWWWWWKK.",
    "KWWWKBBKWWK",
    "KWWKBKKBWWK",
    "KWWWKBBKWWK",
    ".KKWWWWWKK.",
    "...KKKKK...",
]
CLOCK = [            # 9 x 9
    "..KKKKK..",
    ".KWWKWWK.",
    "KWWWKWWWK",
    "KWWWKWWWK",
    "KKWWKKKWK",
    "KWWWWWWWK",
    "KWWWWWWWK",
    ".KWWKWWK.",
    "..KKKKK..",
]
CALENDAR = [         # 10 x 10
    ".K..K..K..",
    "KKKKKKKKKK",
    "KRRRRRRRRK",
    "KKKKKKKKKK",
    "KWWWWWWWWK",
    "KWKWKWKWWK",
    "KWWWWWWWWK",
    "KWKWKWKWWK",
    "KWWWWWWWWK",
    "KKKKKKKKKK",
]
DOOR = [             # 9 x 12, a doorway with light beyond and its leaf swung open
    "KKKKKKKKK",
    "KKYYYYYYK",
    "KrKYYYYYK",
    "KrrKYYYYK",
    "KrrrKYYYK",
    "KrrrKYYYK",
    "KrYrKYYYK",
    "KrrrKYYYK",
    "KrrrKYYYK",
    "KrrrKYYYK",
    "KrrKKYYYK",
    "KKKKKKKKK",
]
BOOK = [             # 11 x 11, a blue book with a question mark
    "..KKKKKKKKK",
    ".KBBBBBBBBK",
    "KBBBWWWBBBK",
    "KBBWBBBWBBK",
    "KBBBBBBWBBK",
    "KBBBBBWBBBK",
    "KBBBBWBBBBK",
    "KBBBBBBBBBK",
    "KBBBBWBBBBK",
    "KWWWWWWWWKK",
    "KKKKKKKKKK.",
]

# 3 x 5 letters for the small texts inside faces
FONT3 = {
    'A': [".K.", "K.K", "KKK", "K.K", "K.K"],
    'B': ["KK.", "K.K", "KK.", "K.K", "KK."],
    'C': [".KK", "K..", "K..", "K..", ".KK"],
    'D': ["KK.", "K.K", "K.K", "K.K", "KK."],
    'E': ["KKK", "K..", "KK.", "K..", "KKK"],
    'F': ["KKK", "K..", "KK.", "K..", "K.."],
    'H': ["K.K", "K.K", "KKK", "K.K", "K.K"],
    'R': ["KK.", "K.K", "KK.", "K.K", "K.K"],
    'S': [".KK", "K..", ".K.", "..K", "KK."],
    'Z': ["KKK", "..K", ".K.", "K..", "KKK"],
    '0': [".K.", "K.K", "K.K", "K.K", ".K."],
    '1': [".K.", "KK.", ".K.", ".K.", ".K."],
    '>': ["K..", ".K.", "..K", ".K.", "K.."],
    '_': ["...", "...", "...", "...", "KKK"],
    '*': ["...", "K.K", ".K.", "K.K", "..."],
    '.': ["...", "...", "...", "...", ".K."],
    '=': ["...", "KKK", "...", "KKK", "..."],
    '\\': ["K..", "K..", ".K.", "..K", "..K"],
    ':': ["...", ".K.", "...", ".K.", "..."],
}


def text3(cv, s, x, y, color='K'):
    for ch in s:
        cv.stamp(FONT3[ch], x, y, {'K': color})
        x += 4


def pane_box(cv, x, y, w=9, h=11, lines='D', head='N'):
    """A small directory pane: title bar and list lines."""
    cv.fill(x, y, x + w - 1, y + h - 1, 'W')
    cv.rect(x, y, x + w - 1, y + h - 1, 'K')
    cv.hline(x + 1, x + w - 2, y + 1, head)
    for yy in range(y + 3, y + h - 1, 2):
        cv.hline(x + 2, x + w - 3, yy, lines)


def window_box(cv, x0, y0, x1, y1, inside='W'):
    cv.fill(x0, y0, x1, y1, inside)
    cv.rect(x0, y0, x1, y1, 'K')
    cv.hline(x0 + 1, x1 - 1, y0 + 1, 'N')
    cv.hline(x0 + 1, x1 - 1, y0 + 2, 'N')
    cv.put(x0 + 1, y0 + 1, 'L')
    cv.put(x0 + 1, y0 + 2, 'L')
    cv.hline(x0 + 1, x1 - 1, y0 + 3, 'K')


NODE_FOLDER = [      # 6 x 4, a folder as a tree shows it
    "KKK...",
    "KYYKKK",
    "KYYYYK",
    "KKKKKK",
]
NODE_PAGE = [        # 4 x 4
    "KKK.",
    "KWKK",
    "KWWK",
    "KKKK",
]


def tree(cv, x, y, nodes, labels=True):
    """A tree view: the root, then its children one row of 4 pixels each, a dotted trunk
    and branches, and a grey name line after every node. nodes: (level, art)."""
    rows = [(0, NODE_FOLDER)] + nodes
    last_row_at = {}
    for i, (level, art) in enumerate(rows):
        nx = x + level * 5
        ny = y + i * 4
        cv.stamp(art, nx, ny)
        if level > 0:
            px = x + (level - 1) * 5 + 1
            top = last_row_at.get(level - 1, y) + 4
            for yy in range(top, ny + 2):
                cv.put(px, yy, 'K')
            cv.hline(px, nx - 1, ny + 2, 'K')
        last_row_at[level] = ny
        if labels:
            lx = nx + len(art[0]) + 2
            cv.hline(lx, min(lx + 6, x + 25), ny + 2, 'D')


# ---------------------------------------------------------------------------------------
# Button frame


def button(glyph):
    cv = Canvas(31, 17, 'L')
    cv.rect(0, 0, 30, 16, 'K')
    cv.hline(1, 28, 1, 'W')
    cv.vline(1, 1, 14, 'W')
    cv.vline(29, 1, 15, 'D')
    cv.vline(28, 2, 14, 'D')
    cv.hline(1, 29, 15, 'D')
    cv.hline(2, 28, 14, 'D')
    g = Canvas(26, 12, 'L')
    glyph(g)
    for y in range(12):
        for x in range(26):
            cv.put(2 + x, 2 + y, g.get(x, y))
    return cv


# ---------------------------------------------------------------------------------------
# Toolbox faces, one function per command


def f9093(g):  # quit
    g.stamp(DOOR, 4, 0)
    g.stamp(["...R..", "RRRRR.", "RRRRRR", "RRRRR.", "...R.."], 14, 4)
    g.hline(9, 13, 5, 'R')
    g.hline(9, 13, 6, 'R')
    g.hline(9, 13, 7, 'R')


def f9171(g):  # small window
    g.dotted_rect(3, 0, 22, 11, 'D')
    window_box(g, 3, 0, 13, 7)
    g.hline(5, 11, 5, 'D')


def f9172(g):  # large window
    window_box(g, 3, 0, 22, 11)
    g.hline(5, 20, 5, 'D')
    g.hline(5, 16, 7, 'D')
    g.hline(5, 18, 9, 'D')


def two_panes(g):
    pane_box(g, 1, 0, 9, 12)
    pane_box(g, 16, 0, 9, 12)


def f9055(g):  # source path = target path
    two_panes(g)
    g.stamp(SMALL_ARROW_L, 10, 4)


def f9092(g):  # swap the paths
    two_panes(g)
    g.stamp(["..N...", ".NNNNN", "NNNNNN", ".NNNNN", "..N..."], 10, 1)
    g.stamp(["...N..", "NNNNN.", "NNNNNN", "NNNNN.", "...N.."], 10, 6)


def f9054(g):  # target path = source path
    two_panes(g)
    g.stamp(SMALL_ARROW_R, 10, 4)


def f9003(g):  # select files and directories
    g.dotted_rect(1, 0, 24, 11, 'K')
    g.stamp(SMALL_FOLDER, 4, 3)
    g.stamp(SMALL_SHEET, 15, 2)


def f9002(g):  # select files
    g.dotted_rect(1, 0, 24, 11, 'K')
    g.stamp(SMALL_SHEET, 4, 2)
    g.stamp(SMALL_SHEET, 11, 2)
    g.stamp(SMALL_SHEET, 18, 2)


def f9181(g):  # cancel the selection
    g.dotted_rect(1, 0, 24, 11, 'K')
    g.stamp(SMALL_SHEET, 3, 2)
    g.stamp(SMALL_SHEET, 10, 2)
    g.stamp(CROSS, 16, 3)


def f9106(g):  # sorted display by filter or group
    g.stamp(FUNNEL, 1, 1)
    g.stamp(SMALL_ARROW_R, 11, 4)
    pane_box(g, 16, 0, 9, 12)


def f9022(g):  # sort by name or extension
    text3(g, 'A', 3, 0)
    text3(g, 'Z', 3, 6)
    g.stamp(["..N.."] * 6 + ["NNNNN", ".NNN.", "..N.."], 7, 1)
    pane_box(g, 14, 0, 11, 12)


def f9132(g):  # select by filter or group
    g.dotted_rect(1, 0, 24, 11, 'K')
    g.stamp(FUNNEL, 3, 2 - 1)
    g.fill(3, 10, 11, 10, 'L')
    g.stamp(SMALL_SHEET, 15, 2)


def f9082(g):  # copy
    g.stamp(SHEET, 1, 0)
    g.stamp(ARROW_R, 10, 4)
    g.stamp(SHEET, 17, 1)


def f9084(g):  # delete
    g.stamp(SHEET, 5, 0)
    g.stamp(CROSS, 11, 4)


def f9085(g):  # move
    g.stamp(GHOST, 1, 0)
    g.stamp(ARROW_R, 10, 4)
    g.stamp(SHEET, 17, 1)


def f9086(g):  # rename
    g.stamp(SHEET, 1, 0)
    g.fill(10, 3, 24, 9, 'W')
    g.rect(10, 3, 24, 9, 'K')
    text3(g, 'AB', 12, 4, 'N')
    g.vline(20, 4, 8, 'K')


def f9079(g):  # attributes
    g.stamp(SHEET, 1, 0)
    text3(g, 'RH', 12, 0, 'N')
    text3(g, 'SA', 12, 6, 'N')


def f9083(g):  # date and time
    g.stamp(CALENDAR, 2, 1)
    g.stamp(CLOCK, 14, 2)


def f9102(g):  # view
    g.stamp(SHEET, 1, 0)
    g.stamp(EYE, 12, 3)


def f9099(g):  # print
    g.stamp(PRINTER, 5, 1)


def f9104(g):  # analyse
    g.stamp(SHEET, 1, 0)
    # bar chart
    g.hline(12, 24, 11, 'K')
    g.vline(12, 1, 11, 'K')
    g.fill(14, 6, 16, 10, 'R')
    g.rect(14, 6, 16, 10, 'K')
    g.fill(17, 2, 19, 10, 'B')
    g.rect(17, 2, 19, 10, 'K')
    g.fill(20, 4, 22, 10, 'G')
    g.rect(20, 4, 22, 10, 'K')


def f9096(g):  # edit text
    g.stamp(SHEET, 3, 0)
    g.stamp(PENCIL, 12, 1)


def f9095(g):  # binary edit
    sheet = ["KKKKKKKK..."] + ["KWWWWWWKK.."] + ["KWWWWWWKWK."] + ["KWWWWWWKKKK"] + \
        ["KWWWWWWWWWK"] * 7 + ["KKKKKKKKKKK"]
    g.stamp(sheet, 1, 0)
    zero = [".K.", "K.K", "K.K", ".K."]
    one = [".K", "KK", ".K", ".K"]
    g.stamp(zero, 3, 2, {'K': 'N'})
    g.stamp(one, 7, 2, {'K': 'N'})
    g.stamp(one, 3, 7, {'K': 'N'})
    g.stamp(zero, 6, 7, {'K': 'N'})
    g.stamp(PENCIL, 14, 1)


def f9098(g):  # new text file
    g.stamp(SHEET_BLANK, 5, 1)
    g.stamp(STAR, 11, 0)


def f9116(g):  # locate by filter
    g.stamp(FOLDER, 1, 2)
    g.stamp(MAGNIFIER, 13, 1)


def f9117(g):  # new directory
    g.stamp(FOLDER, 3, 2)
    g.stamp(STAR, 14, 0)


def f9021(g):  # space taken and disk capacity: a pie
    pie = [
        "...KKKKK...",
        ".KKBBKRRKK.",
        ".KBBBKRRRK.",
        "KBBBBKRRRRK",
        "KBBBBKRRRRK",
        "KBBBBBKKKKK",
        "KBBBBBBBBBK",
        "KBBBBBBBBBK",
        ".KBBBBBBBK.",
        ".KKBBBBBKK.",
        "...KKKKK...",
    ]
    g.stamp(pie, 7, 0)


def f9109(g):  # help index
    g.stamp(BOOK, 7, 0)


def f9163(g):  # MS-DOS
    g.fill(2, 0, 23, 11, 'K')
    text3(g, 'C:\\>', 4, 3, 'W')
    g.hline(20, 22, 7, 'W')


def f9161(g):  # run a program
    window_box(g, 1, 0, 14, 11)
    g.hline(3, 12, 6, 'D')
    g.hline(3, 9, 8, 'D')
    play = [
        "KK.....",
        "KgK....",
        "KGgK...",
        "KGGgK..",
        "KGGGgK.",
        "KGGGGgK",
        "KGGGgK.",
        "KGGgK..",
        "KGgK...",
        "KgK....",
        "KK.....",
    ]
    g.stamp(play, 17, 0)


def f9061(g):  # copy a diskette
    g.stamp(FLOPPY, 0, 0)
    g.stamp(SMALL_ARROW_R, 11, 4)
    g.stamp(FLOPPY, 16, 1)


def f9066(g):  # format a diskette
    g.stamp(FLOPPY, 1, 0)
    # the empty grid of tracks and sectors laid on it
    gx, gy = 14, 1
    g.fill(gx, gy, gx + 9, gy + 9, 'W')
    for i in range(0, 10, 3):
        g.vline(gx + i, gy, gy + 9, 'K')
        g.hline(gx, gx + 9, gy + i, 'K')


def f9062(g):  # erase a diskette
    g.stamp(FLOPPY, 1, 0)
    g.stamp(ERASER, 14, 3)


def f9058(g):  # surface test of a diskette
    g.stamp(FLOPPY, 2, 0)
    g.stamp(CHECK, 15, 3)


def f9071(g):  # volume label
    g.stamp(FLOPPY, 1, 0)
    g.stamp(TAG, 14, 3)


def f9063(g):  # sector editor
    g.stamp(FLOPPY, 1, 0)
    g.stamp(PENCIL, 13, 1)


def f9133(g):  # catalogue
    g.stamp(FOLDER, 0, 2)
    g.stamp(SMALL_ARROW_R, 12, 5 - 1)
    pane_box(g, 17, 0, 8, 12)


def f9134(g):  # tree of directories
    tree(g, 3, 0, [(1, NODE_FOLDER), (1, NODE_FOLDER)])


def f9135(g):  # tree of directories and files
    tree(g, 3, 0, [(1, NODE_FOLDER), (2, NODE_PAGE)])


def f9087(g):  # pack
    g.stamp(SHEET, 0, 0)
    g.stamp(SMALL_ARROW_R, 9, 4)
    g.stamp(PACKAGE, 15, 1)


def f9089(g):  # unpack
    g.stamp(PACKAGE, 0, 1)
    g.stamp(SMALL_ARROW_R, 12, 4)
    g.stamp(SHEET, 18, 0)


def f9088(g):  # list an archive
    g.stamp(PACKAGE, 1, 1)
    g.stamp(MAGNIFIER, 15, 2)


def f9069(g):  # diskette to image file
    g.stamp(FLOPPY, 0, 0)
    g.stamp(SMALL_ARROW_R, 11, 4)
    g.stamp(SHEET, 17, 0)


def f9076(g):  # image file to diskette
    g.stamp(SHEET, 0, 0)
    g.stamp(SMALL_ARROW_R, 9, 4)
    g.stamp(FLOPPY, 15, 0)


def f9070(g):  # compare diskette and image file
    g.stamp(FLOPPY, 0, 0)
    g.fill(12, 4, 15, 4, 'N')
    g.fill(12, 7, 15, 7, 'N')
    g.stamp(SHEET, 17, 0)


def barred(g):
    """The face of a command the user level bars: an embossed grey no-entry sign."""
    ring = [
        "...XXXXX...",
        ".XX.....XX.",
        ".X.....XXX.",
        "X.....XXX.X",
        "X....XXX..X",
        "X...XXX...X",
        "X..XXX....X",
        "X.XXX.....X",
        ".XXX.....X.",
        ".XX.....XX.",
        "...XXXXX...",
    ]
    g.stamp(ring, 8, 1, {'X': 'W'})
    g.stamp(ring, 7, 0, {'X': 'D'})


TOOLBOX = {
    9093: f9093, 9171: f9171, 9172: f9172,
    9055: f9055, 9092: f9092, 9054: f9054,
    9003: f9003, 9002: f9002, 9181: f9181,
    9106: f9106, 9022: f9022, 9132: f9132,
    9082: f9082, 9084: f9084, 9085: f9085,
    9086: f9086, 9079: f9079, 9083: f9083,
    9102: f9102, 9099: f9099, 9104: f9104,
    9096: f9096, 9095: f9095, 9098: f9098,
    9116: f9116, 9117: f9117, 9021: f9021,
    9109: f9109, 9163: f9163, 9161: f9161,
    9061: f9061, 9066: f9066, 9062: f9062,
    9058: f9058, 9071: f9071, 9063: f9063,
    9133: f9133, 9134: f9134, 9135: f9135,
    9087: f9087, 9089: f9089, 9088: f9088,
    9069: f9069, 9076: f9076, 9070: f9070,
}

# ---------------------------------------------------------------------------------------
# Pane buttons: a 31 x 17 button in the top left of a 32 x 18 cell


def cell(glyph):
    b = button(glyph)
    cv = Canvas(32, 18, NONE)
    for y in range(17):
        for x in range(31):
            cv.put(x, y, b.get(x, y))
    return cv


def p_drive_removable(g):
    g.stamp(FLOPPY, 7, 0)


def p_drive_fixed(g):
    g.stamp(HARDDISK, 6, 2)


def p_more_drives(g):
    g.stamp(HARDDISK, 2, 1)
    for x in (18, 21, 24):
        g.fill(x, 8, x + 1, 9, 'K')


def p_tree(g):
    tree(g, 5, 0, [(1, NODE_FOLDER), (1, NODE_FOLDER)])


def ring_arrows():
    """A ring turning clockwise, two pixels thick, with an arrowhead on each side."""
    import math
    cv = Canvas(14, 12, '.')
    cx, cy = 6.5, 5.5
    for y in range(12):
        for x in range(14):
            d = math.hypot(x - cx, y - cy)
            a = math.degrees(math.atan2(y - cy, x - cx))  # 0 = right, 90 = down
            gap = (15 < a < 60) or (-165 < a < -120)
            if 3.9 <= d <= 5.9 and not gap:
                cv.put(x, y, 'N')
    # heads: down at the right side, up at the left side
    cv.stamp(["NNNNNN", ".NNNN.", "..NN.."], 8, 5)
    cv.stamp(["..NN..", ".NNNN.", "NNNNNN"], 0, 4)
    return cv.px


def p_reread(g):
    art = ["".join(r) for r in ring_arrows()]
    g.stamp(art, 6, 0)


def p_disk_changed(g):
    g.stamp(FLOPPY, 4, 1)
    g.stamp(ARROW_DOWN, 17, 0)
    g.stamp(["KKKKKKK"], 16, 8)
    g.stamp(["KKKKKKK"], 16, 9)
    g.fill(15, 10, 23, 11, 'L')


def p_root(g):
    g.hline(3, 11, 0, 'N')
    g.hline(3, 11, 1, 'N')
    g.stamp(["...N...", "..NNN..", ".NNNNN.", "NNNNNNN", "..NNN..", "..NNN..",
             "..NNN..", "..NNN..", "..NNN.."], 4, 3)
    g.stamp(FOLDER, 13, 2)


def p_parent(g):
    g.stamp(FOLDER, 12, 2)
    g.stamp(ARROW_UP, 4, 1)
    g.hline(6, 9, 6, 'N')
    g.hline(6, 9, 7, 'N')
    g.hline(6, 9, 8, 'N')
    g.fill(5, 4, 7, 9, 'N')
    g.fill(5, 7, 11, 9, 'N')


PANE = [
    ('drive_removable', p_drive_removable),
    ('drive_fixed', p_drive_fixed),
    ('more_drives', p_more_drives),
    ('tree', p_tree),
    ('reread', p_reread),
    ('disk_changed', p_disk_changed),
    ('root', p_root),
    ('parent', p_parent),
]

# ---------------------------------------------------------------------------------------
# Drive letters, 8 x 9 per letter, A to Z in one strip

FONT5 = {
    'A': [".KKK.", "K...K", "K...K", "KKKKK", "K...K", "K...K", "K...K"],
    'B': ["KKKK.", "K...K", "K...K", "KKKK.", "K...K", "K...K", "KKKK."],
    'C': [".KKK.", "K...K", "K....", "K....", "K....", "K...K", ".KKK."],
    'D': ["KKK..", "K..K.", "K...K", "K...K", "K...K", "K..K.", "KKK.."],
    'E': ["KKKKK", "K....", "K....", "KKKK.", "K....", "K....", "KKKKK"],
    'F': ["KKKKK", "K....", "K....", "KKKK.", "K....", "K....", "K...."],
    'G': [".KKK.", "K...K", "K....", "K.KKK", "K...K", "K...K", ".KKKK"],
    'H': ["K...K", "K...K", "K...K", "KKKKK", "K...K", "K...K", "K...K"],
    'I': [".KKK.", "..K..", "..K..", "..K..", "..K..", "..K..", ".KKK."],
    'J': ["..KKK", "...K.", "...K.", "...K.", "...K.", "K..K.", ".KK.."],
    'K': ["K...K", "K..K.", "K.K..", "KK...", "K.K..", "K..K.", "K...K"],
    'L': ["K....", "K....", "K....", "K....", "K....", "K....", "KKKKK"],
    'M': ["K...K", "KK.KK", "K.K.K", "K.K.K", "K...K", "K...K", "K...K"],
    'N': ["K...K", "K...K", "KK..K", "K.K.K", "K..KK", "K...K", "K...K"],
    'O': [".KKK.", "K...K", "K...K", "K...K", "K...K", "K...K", ".KKK."],
    'P': ["KKKK.", "K...K", "K...K", "KKKK.", "K....", "K....", "K...."],
    'Q': [".KKK.", "K...K", "K...K", "K...K", "K.K.K", "K..K.", ".KK.K"],
    'R': ["KKKK.", "K...K", "K...K", "KKKK.", "K.K..", "K..K.", "K...K"],
    'S': [".KKKK", "K....", "K....", ".KKK.", "....K", "....K", "KKKK."],
    'T': ["KKKKK", "..K..", "..K..", "..K..", "..K..", "..K..", "..K.."],
    'U': ["K...K", "K...K", "K...K", "K...K", "K...K", "K...K", ".KKK."],
    'V': ["K...K", "K...K", "K...K", "K...K", "K...K", ".K.K.", "..K.."],
    'W': ["K...K", "K...K", "K...K", "K.K.K", "K.K.K", "K.K.K", ".K.K."],
    'X': ["K...K", "K...K", ".K.K.", "..K..", ".K.K.", "K...K", "K...K"],
    'Y': ["K...K", "K...K", ".K.K.", "..K..", "..K..", "..K..", "..K.."],
    'Z': ["KKKKK", "....K", "...K.", "..K..", ".K...", "K....", "KKKKK"],
}


# Letters whose strokes run too close to be doubled get their bold form drawn directly.
BOLD6 = {
    'M': ["KK..KK", "KKKKKK", "KKKKKK", "KK..KK", "KK..KK", "KK..KK", "KK..KK"],
    'W': ["KK..KK", "KK..KK", "KK..KK", "KK..KK", "KKKKKK", "KKKKKK", "KK..KK"],
}


def bmchar():
    cv = Canvas(26 * 8, 9, NONE)
    for i, ch in enumerate("ABCDEFGHIJKLMNOPQRSTUVWXYZ"):
        if ch in BOLD6:
            cv.stamp(BOLD6[ch], i * 8 + 1, 1)
            continue
        art = FONT5[ch]
        for j, row in enumerate(art):
            for k, c in enumerate(row):
                if c == 'K':
                    # bold: each stroke two pixels wide, as the system font draws
                    cv.put(i * 8 + 1 + k, 1 + j, 'K')
                    cv.put(i * 8 + 2 + k, 1 + j, 'K')
    return cv


# ---------------------------------------------------------------------------------------
# Shading patterns and the program icon


def pattern(c):
    return Canvas(8, 8, c)


def icon():
    cv = Canvas(32, 32, NONE)
    # main window
    cv.fill(0, 1, 29, 25, 'W')
    cv.rect(0, 1, 29, 25, 'K')
    cv.fill(1, 2, 28, 4, 'N')
    cv.fill(1, 2, 3, 4, 'L')
    cv.hline(1, 28, 5, 'K')
    # two panes
    for x0 in (2, 15):
        cv.fill(x0, 7, x0 + 11, 23, 'W')
        cv.rect(x0, 7, x0 + 11, 23, 'K')
        cv.hline(x0 + 1, x0 + 10, 8, 'T')
        for y in range(10, 23, 2):
            cv.hline(x0 + 2, x0 + 8, y, 'D')
    # a selected entry in the source pane
    cv.fill(3, 11, 12, 13, 'N')
    cv.hline(4, 8, 12, 'W')
    # copy arrow across the panes
    arrow = [
        "....KK....",
        "....KNK...",
        "KKKKKNNK..",
        "KNNNNNNNK.",
        "KNNNNNNNNK",
        "KNNNNNNNK.",
        "KKKKKNNK..",
        "....KNK...",
        "....KK....",
    ]
    cv.stamp(arrow, 9, 8)
    # shadow of the window
    cv.vline(30, 3, 26, 'D')
    cv.hline(2, 30, 26, 'D')
    # a diskette in front, bottom right
    big_floppy = [
        "KKKKKKKKKKKKK.",
        "KNNNLLLLLDLNNK",
        "KNNNLLLLLDLNNK",
        "KNNNLLLLLDLNNK",
        "KNNNLLLLLLLNNK",
        "KNNNNNNNNNNNNK",
        "KNWWWWWWWWWWNK",
        "KNWDDDDDDDDWNK",
        "KNWWWWWWWWWWNK",
        "KNWDDDDDDDDWNK",
        "KNWWWWWWWWWWNK",
        "KNWWWWWWWWWWNK",
        "KKKKKKKKKKKKKK",
    ]
    cv.stamp(big_floppy, 18, 19)
    return cv


# ---------------------------------------------------------------------------------------
# Output


def write_xpm(path, cv, name):
    used = []
    for row in cv.px:
        for c in row:
            if c not in used:
                used.append(c)
    order = [c for c in (NONE,) + tuple(PALETTE) if c in used]
    assert len(order) <= 16, f"{path}: {len(order)} colours"
    lines = ["/* XPM */", f"static const char *{name}[] = {{",
             f'"{cv.w} {cv.h} {len(order)} 1",']
    for c in order:
        value = "None" if c == NONE else "#%06X" % PALETTE[c]
        lines.append(f'"{c} c {value}",')
    for i, row in enumerate(cv.px):
        end = "," if i + 1 < cv.h else ""
        lines.append('"' + "".join(row) + '"' + end)
    lines.append("};")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "..", "src", "resources", "pictures")
    out = os.path.normpath(out)
    for cmd, fn in TOOLBOX.items():
        write_xpm(os.path.join(out, "toolbox", f"{cmd}.xpm"), button(fn), f"face_{cmd}")
    write_xpm(os.path.join(out, "toolbox", "barred.xpm"), button(barred), "face_barred")
    for name, fn in PANE:
        write_xpm(os.path.join(out, "pane", f"{name}.xpm"), cell(fn), f"pane_{name}")
    write_xpm(os.path.join(out, "bmchar.xpm"), bmchar(), "bmchar")
    write_xpm(os.path.join(out, "gray1.xpm"), pattern('D'), "gray1")
    write_xpm(os.path.join(out, "gray2.xpm"), pattern('L'), "gray2")
    write_xpm(os.path.join(out, "iconmini.xpm"), icon(), "iconmini")


if __name__ == "__main__":
    main()
