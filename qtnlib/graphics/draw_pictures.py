#!/usr/bin/env python3
"""Draws the program's built-in pictures and writes them as XPM files beside this script.

The XPM files are committed and compiled into the program; run this script only to
change a picture:  python3 qtnlib/graphics/draw_pictures.py
Plain Python, no imaging library needed.
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------------------
# canvas

class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[None] * w for _ in range(h)]  # None = transparent

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        """Filled rectangle, corners inclusive."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def hline(self, x0, x1, y, c):
        self.rect(x0, y, x1, y, c)

    def vline(self, x, y0, y1, c):
        self.rect(x, y0, x, y1, c)

    def bevel(self, x0, y0, x1, y1, light, dark):
        """Raised edge: light top and left, dark bottom and right."""
        self.hline(x0, x1, y0, light)
        self.vline(x0, y0, y1, light)
        self.hline(x0, x1, y1, dark)
        self.vline(x1, y0, y1, dark)

    def disc(self, cx, cy, r, colour_at):
        """Filled circle; colour_at(dx, dy, d) gives each pixel's colour (d: distance / r)."""
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                dx, dy = x + 0.5 - cx, y + 0.5 - cy
                d = math.hypot(dx, dy)
                if d <= r:
                    self.set(x, y, colour_at(dx, dy, d / r))


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def lighter(c, t=0.35):
    return mix(c, (255, 255, 255), t)


def darker(c, t=0.35):
    return mix(c, (0, 0, 0), t)

# ---------------------------------------------------------------------------
# a 3 x 5 pixel font for the display digits and the model marks

FONT = {
    '0': ["###", "#.#", "#.#", "#.#", "###"],
    '1': [".#.", "##.", ".#.", ".#.", "###"],
    '2': ["###", "..#", "###", "#..", "###"],
    '3': ["###", "..#", ".##", "..#", "###"],
    '4': ["#.#", "#.#", "###", "..#", "..#"],
    '5': ["###", "#..", "###", "..#", "###"],
    '6': ["###", "#..", "###", "#.#", "###"],
    '7': ["###", "..#", ".#.", ".#.", ".#."],
    '8': ["###", "#.#", "###", "#.#", "###"],
    '9': ["###", "#.#", "###", "..#", "###"],
    '-': ["...", "...", "###", "...", "..."],
    ':': [".", "#", ".", "#", "."],
    '.': [".", ".", ".", ".", "#"],
    ' ': ["..", "..", "..", "..", ".."],
    'A': [".#.", "#.#", "###", "#.#", "#.#"],
    'B': ["##.", "#.#", "##.", "#.#", "##."],
    'C': [".##", "#..", "#..", "#..", ".##"],
    'D': ["##.", "#.#", "#.#", "#.#", "##."],
    'E': ["###", "#..", "##.", "#..", "###"],
    'I': ["###", ".#.", ".#.", ".#.", "###"],
    'L': ["#..", "#..", "#..", "#..", "###"],
    'M': ["#.#", "###", "###", "#.#", "#.#"],
    'N': ["##.", "#.#", "#.#", "#.#", "#.#"],
    'O': [".#.", "#.#", "#.#", "#.#", ".#."],
    'P': ["##.", "#.#", "##.", "#..", "#.."],
    'R': ["##.", "#.#", "##.", "#.#", "#.#"],
    'U': ["#.#", "#.#", "#.#", "#.#", "###"],
    'X': ["#.#", "#.#", ".#.", "#.#", "#.#"],
    'Y': ["#.#", "#.#", ".#.", ".#.", ".#."],
}


def text_width(s, scale=1):
    return sum(len(FONT[ch][0]) * scale + scale for ch in s) - scale


def text(cv, x, y, s, c, scale=1):
    for ch in s:
        glyph = FONT[ch]
        for gy, row in enumerate(glyph):
            for gx, bit in enumerate(row):
                if bit == '#':
                    cv.rect(x + gx * scale, y + gy * scale, x + gx * scale + scale - 1, y + gy * scale + scale - 1, c)
        x += len(glyph[0]) * scale + scale
    return x

# ---------------------------------------------------------------------------
# the time servers

WHITE = (255, 255, 255)
METAL = (186, 190, 196)
LED_GREEN, LED_AMBER, LED_BLUE, LED_OFF = (40, 230, 70), (250, 190, 30), (40, 150, 255), (110, 112, 116)

# body colour, accent stripe, display background and digits, height in rack units,
# the clock shown (large and small), the model mark and the connectors on the right.
MODELS = {
    'default': dict(body=(168, 171, 176), accent=None, screen=(52, 58, 56), digits=(150, 160, 155),
                    units=1, time='--:--', small_time='-:--', mark=None, ports='vents'),
    'orca': dict(body=(30, 32, 38), accent=(245, 245, 245), screen=(6, 22, 40), digits=(120, 230, 255),
                 units=1, time='12:00', small_time='1:00', mark='ORCA', ports='rj45x2'),
    'lynx': dict(body=(196, 124, 58), accent=(40, 28, 20), screen=(14, 10, 6), digits=(255, 176, 32),
                 units=1, time='10:08', small_time='7:08', mark='LYNX', ports='bnc'),
    'puma': dict(body=(38, 70, 142), accent=(210, 220, 235), screen=(12, 4, 4), digits=(255, 48, 40),
                 units=2, time='23:59:07', small_time='9:59', mark='PUMA', ports='bnc_rj45'),
    'ibex': dict(body=(98, 106, 58), accent=(232, 206, 120), screen=(160, 196, 70), digits=(28, 44, 16),
                 units=2, time='06:30:15', small_time='6:30', mark='IBEX', ports='antenna'),
    'dune': dict(body=(222, 192, 122), accent=(150, 96, 40), screen=(36, 20, 8), digits=(255, 130, 20),
                 units=1, time='15:45', small_time='5:45', mark='DUNE', ports='rj45x4'),
    'opal': dict(body=(234, 238, 243), accent='sheen', screen=(8, 10, 36), digits=(90, 140, 255),
                 units=2, time='09:41:30', small_time='9:41', mark='OPAL', ports='rj45x3'),
}

OPAL_SHEEN = [(90, 200, 200), (130, 170, 240), (200, 140, 220), (240, 160, 180)]


def is_dark(c):
    return sum(c) < 330


def draw_ears(cv, x0, x1, y0, y1, body, hole_rows):
    ear = mix(METAL, body, 0.25)
    cv.rect(x0, y0, x1, y1, ear)
    cv.bevel(x0, y0, x1, y1, lighter(ear, 0.5), darker(ear, 0.4))
    for hy in hole_rows:
        for x in range(x0 + 1, x1):
            cv.set(x, hy, darker(ear, 0.75))
        if x1 - x0 < 2:
            cv.set(x0, hy, darker(ear, 0.75))


def draw_rj45(cv, x, y, body, w=6, h=5):
    frame = (150, 154, 160) if is_dark(body) else darker(body, 0.5)
    cv.rect(x - 1, y - 1, x + w, y + h, frame)
    cv.rect(x, y, x + w - 1, y + h - 1, (18, 18, 22))
    cv.rect(x + w // 2 - 1, y + h - 1, x + w // 2, y + h - 1, frame)  # the latch notch
    cv.set(x, y, LED_GREEN)
    cv.set(x + w - 1, y, LED_AMBER)


def draw_bnc(cv, cx, cy, r=3.2):
    gold = (214, 178, 70)

    def shade(dx, dy, d):
        if d < 0.34:
            return (40, 30, 10)
        if d > 0.8:
            return darker(gold, 0.4)
        return lighter(gold, 0.45) if dx < 0 and dy < 0 else gold

    cv.disc(cx, cy, r, shade)


def draw_case(cv, m, W, height, ear_w, top_depth):
    """Case top, front panel with bevel and rack ears; returns the panel's corners."""
    body = m['body']
    light, dark = lighter(body, 0.45), darker(body, 0.45)
    total = height + top_depth
    y_top = (cv.h - total) // 2
    y0, y1 = y_top + top_depth, y_top + total - 1
    bx0, bx1 = ear_w, W - ear_w - 1
    # The top of the case, seen slightly from above, narrower towards the back.
    top = lighter(body, 0.25) if is_dark(body) or sum(body) < 600 else darker(body, 0.1)
    for i in range(top_depth):
        inset = top_depth - i
        cv.hline(bx0 + inset, bx1 - inset, y_top + i, mix(darker(top, 0.15), top, i / max(1, top_depth - 1)))
    cv.rect(bx0, y0, bx1, y1, body)
    cv.bevel(bx0, y0, bx1, y1, light, dark)
    holes = [y0 + 2, y1 - 2] if m['units'] == 2 else [(y0 + y1) // 2]
    draw_ears(cv, 0, ear_w - 1, y0, y1, body, holes)
    draw_ears(cv, W - ear_w, W - 1, y0, y1, body, holes)
    return bx0, y0, bx1, y1


def draw_accent(cv, m, bx0, bx1, y1, rows):
    if m['accent'] == 'sheen':
        for x in range(bx0 + 1, bx1):
            c = OPAL_SHEEN[((x - bx0 - 1) * len(OPAL_SHEEN)) // (bx1 - bx0 - 1)]
            for i in range(rows):
                cv.set(x, y1 - rows + i, mix(c, WHITE, 0.3 * i))
    elif m['accent'] is not None:
        cv.rect(bx0 + 1, y1 - rows, bx1 - 1, y1 - 1, m['accent'])


def draw_display(cv, m, x, y, shown, pad_x, pad_y, bezel, seconds_bar=False, glass=False):
    """The clock window; returns its right edge. The seconds bar under the digits shows
    the seconds of the large picture's clock."""
    tw = text_width(shown)
    w = tw + 2 * pad_x
    h = 5 + 2 * pad_y + (3 if seconds_bar else 0)
    if bezel:
        frame = darker(m['body'], 0.6) if not is_dark(m['body']) else lighter(m['body'], 0.3)
        cv.rect(x - 1, y - 1, x + w, y + h, frame)
    cv.rect(x, y, x + w - 1, y + h - 1, m['screen'])
    text(cv, x + pad_x, y + pad_y, shown, m['digits'])
    if seconds_bar:
        by = y + pad_y + 5 + 1
        secs = int(m['time'][6:8]) if len(m['time']) == 8 else 0
        filled = (tw * secs) // 60
        cv.hline(x + pad_x, x + pad_x + tw - 1, by, mix(m['screen'], m['digits'], 0.25))
        if filled:
            cv.hline(x + pad_x, x + pad_x + filled - 1, by, m['digits'])
    if glass:
        cv.hline(x, x + w - 1, y, mix(m['screen'], WHITE, 0.2))
    return x + w - 1


def mark_colour(body):
    return WHITE if is_dark(body) else darker(body, 0.7)


def draw_large(name):
    m = MODELS[name]
    cv = Canvas(64, 45)
    body = m['body']
    height = 18 if m['units'] == 1 else 32
    bx0, y0, bx1, y1 = draw_case(cv, m, 64, height, 4, 3)
    draw_accent(cv, m, bx0, bx1, y1, 3 if m['accent'] == 'sheen' else 2)
    right = bx1 - 3
    leds = [LED_GREEN, LED_AMBER] if m['mark'] else [LED_GREEN, LED_OFF]

    if m['units'] == 1:
        shown = m['time']
        dx1 = draw_display(cv, m, bx0 + 4, y0 + 3, shown, 3, 2, True, glass=True)
        lx = dx1 + 4
        for i, c in enumerate(leds):
            cv.rect(lx, y0 + 4 + i * 4, lx + 1, y0 + 5 + i * 4, c)
        if m['mark']:
            text(cv, lx + 5, y0 + 3, m['mark'], mark_colour(body))
        py = y0 + 10
        if m['ports'] == 'vents':
            for i in range(6):
                cv.vline(right - i * 3, y0 + 4, y1 - 4, darker(body, 0.35))
        elif m['ports'] == 'rj45x2':
            for i in range(2):
                draw_rj45(cv, right - 5 - i * 9, py, body)
        elif m['ports'] == 'rj45x4':
            for i in range(3):
                draw_rj45(cv, right - 5 - i * 8, py, body)
        elif m['ports'] == 'bnc':
            for i in range(3):
                draw_bnc(cv, right - 2 - i * 7, py + 2.5)
    else:
        shown = m['time']
        dx1 = draw_display(cv, m, bx0 + 4, y0 + 4, shown, 3, 3, True, seconds_bar=True, glass=True)
        lx = dx1 + 4
        for i, c in enumerate(leds + [LED_BLUE]):
            cv.rect(lx, y0 + 5 + i * 4, lx + 1, y0 + 6 + i * 4, c)
        # Fan grille beside the lights.
        for gy in range(y0 + 4, y0 + 17, 2):
            cv.hline(lx + 4, right, gy, darker(body, 0.35))
        text(cv, bx0 + 4, y1 - 9, m['mark'], mark_colour(body))
        py = y1 - 12
        if m['ports'] == 'bnc_rj45':
            for i in range(2):
                draw_rj45(cv, right - 5 - i * 9, py, body)
            for i in range(2):
                draw_bnc(cv, right - 22 - i * 8, py + 2.5)
        elif m['ports'] == 'antenna':
            draw_bnc(cv, right - 2, py + 2.5, 3.6)  # the antenna input
            draw_rj45(cv, right - 15, py, body)
            for i in range(3):
                cv.vline(right - 21 - i * 2, py - 1, py + 5, darker(body, 0.35))
        elif m['ports'] == 'rj45x3':
            for i in range(3):
                draw_rj45(cv, right - 5 - i * 9, py, body)
    return cv


def draw_small(name):
    m = MODELS[name]
    cv = Canvas(32, 23)
    body = m['body']
    height = 10 if m['units'] == 1 else 16
    bx0, y0, bx1, y1 = draw_case(cv, m, 32, height, 2, 2)
    draw_accent(cv, m, bx0, bx1, y1, 1 if m['units'] == 1 else 2)
    right = bx1 - 2
    shown = m['small_time']  # four characters fit a small panel
    leds = [LED_GREEN, LED_AMBER] if m['mark'] else [LED_GREEN, LED_OFF]
    if m['units'] == 1:
        dx1 = draw_display(cv, m, bx0 + 2, y0 + 1, shown, 1, 1, False)
        for i, c in enumerate(leds):
            cv.set(dx1 + 2, y0 + 2 + i * 3, c)
        px = dx1 + 4
        if m['ports'] == 'vents':
            for x in range(px + 1, right + 1, 2):
                cv.vline(x, y0 + 2, y1 - 2, darker(body, 0.35))
        elif m['ports'] in ('rj45x2', 'rj45x4'):
            n = 2 if m['ports'] == 'rj45x2' else 3
            step = 4 if n == 2 else 3
            for i in range(n):
                x = right - 1 - i * step
                cv.rect(x, y0 + 3, x + 1, y0 + 5, (18, 18, 22))
                cv.set(x, y0 + 3, LED_GREEN)
        elif m['ports'] == 'bnc':
            for i in range(2):
                draw_bnc(cv, right - 0.5 - i * 4, y0 + 4.5, 1.7)
    else:
        dx1 = draw_display(cv, m, bx0 + 2, y0 + 2, shown, 1, 1, False, seconds_bar=True)
        for i, c in enumerate(leds + [LED_BLUE]):
            cv.set(dx1 + 2, y0 + 2 + i * 3, c)
        px = dx1 + 4
        for gy in range(y0 + 2, y0 + 7, 2):
            cv.hline(px, right, gy, darker(body, 0.35))
        py = y0 + 9
        if m['ports'] == 'bnc_rj45':
            draw_bnc(cv, px + 1.5, py + 1.5, 1.7)
            cv.rect(right - 2, py, right, py + 2, (18, 18, 22))
        elif m['ports'] == 'antenna':
            draw_bnc(cv, right - 1, py + 1.5, 2.0)
            cv.rect(px, py, px + 2, py + 2, (18, 18, 22))
        elif m['ports'] == 'rj45x3':
            for i in range(2):
                cv.rect(right - 2 - i * 4, py, right - i * 4, py + 2, (18, 18, 22))
    return cv


def draw_device(name, large):
    return draw_large(name) if large else draw_small(name)

# ---------------------------------------------------------------------------
# status dots and the application icon

def draw_dot(colour):
    cv = Canvas(32, 23)
    rim = darker(colour, 0.45)
    shine = lighter(colour, 0.75)

    def shade(dx, dy, d):
        if d > 0.86:
            return rim
        # light from the upper left
        hx, hy = dx + 2.2, dy + 2.2
        h = math.hypot(hx, hy)
        if h < 1.6:
            return shine
        if h < 3.2:
            return lighter(colour, 0.35)
        return mix(colour, rim, max(0.0, (d - 0.45)) * 0.7)

    cv.disc(16, 11.5, 7.0, shade)
    return cv


def draw_icon():
    """The maker's mark: a clock face that is also a Q."""
    cv = Canvas(32, 32)
    navy = (18, 52, 120)
    ring = (34, 92, 186)
    face = (250, 251, 253)
    tail = (240, 140, 30)
    cx, cy = 15.5, 15.0

    def dial(dx, dy, d):
        if d > 0.80:
            return navy if d > 0.93 or dy > 0 else ring
        return face

    cv.disc(cx, cy, 13.5, dial)
    # Hour marks at 12, 3, 6 and 9.
    for ang in (0, 90, 180, 270):
        a = math.radians(ang)
        for rr in (8.6, 9.4):
            cv.set(int(cx + rr * math.sin(a)), int(cy - rr * math.cos(a)), navy)
    # Hands at ten past ten.
    for ang, length in ((300, 6.0), (60, 8.5)):
        a = math.radians(ang)
        steps = int(length * 3)
        for s in range(steps + 1):
            r = length * s / steps
            x, y = cx + r * math.sin(a), cy - r * math.cos(a)
            cv.set(int(x), int(y), navy)
            cv.set(int(x + 0.5), int(y), navy)
    cv.rect(14, 14, 16, 16, tail)
    # The tail of the Q, across the ring at the lower right.
    for i in range(9):
        x, y = 20 + i, 20 + i
        for w in range(-1, 2):
            cv.set(x + w, y, tail)
        cv.set(x, y - 1, tail)
    for i in range(9):
        cv.set(20 + i - 2, 20 + i, darker(tail, 0.3))
    return cv

# ---------------------------------------------------------------------------
# XPM output

CHARS = " .#+@$%&*=-;>,')!~{]^/(_:<[}|1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ`"


def write_xpm(cv, array_name, file_name):
    colours = []
    for row in cv.px:
        for c in row:
            if c not in colours:
                colours.append(c)
    # Transparent first, so that it gets the blank.
    colours.sort(key=lambda c: (c is not None, c or (0, 0, 0)))
    if len(colours) > len(CHARS):
        raise SystemExit("%s: too many colours (%d)" % (file_name, len(colours)))
    code = {c: CHARS[i] for i, c in enumerate(colours)}
    lines = ['"%d %d %d 1",' % (cv.w, cv.h, len(colours))]
    for c in colours:
        colour_text = 'None' if c is None else '#%02X%02X%02X' % c
        lines.append('"%s c %s",' % (code[c], colour_text))
    for y, row in enumerate(cv.px):
        lines.append('"%s"%s' % (''.join(code[c] for c in row), ',' if y < cv.h - 1 else ''))
    with open(os.path.join(HERE, file_name), 'w') as f:
        f.write('/* XPM */\n')
        f.write('static const char* const %s[] = {\n' % array_name)
        f.write('\n'.join(lines))
        f.write('\n};\n')


def main():
    for name in MODELS:
        for large in (False, True):
            size = 64 if large else 32
            write_xpm(draw_device(name, large), 'device_%s_%d_xpm' % (name, size), 'device_%s_%d.xpm' % (name, size))
    write_xpm(draw_dot((40, 200, 60)), 'greendot_32_xpm', 'greendot_32.xpm')
    write_xpm(draw_dot((220, 40, 36)), 'reddot_32_xpm', 'reddot_32.xpm')
    write_xpm(draw_icon(), 'qualtern_icon_xpm', 'qualtern_icon.xpm')


if __name__ == '__main__':
    main()
