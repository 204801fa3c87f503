"""The program's pictures: each a function that draws on a vector.Canvas in
16 x 16 design units.

Commands and task actions have a picture each (PICTURES, by name), the
link list and tree have 28 link pictures (LINK_PICTURES, by icon index),
and the Favourite Sites tree and the link filter's lists have theirs
(FAVOURITE_PICTURES, LIST_PICTURES).
A picture must say what it stands for without its tool tip, and the link
pictures must tell their states apart at a glance: OK is a green tick,
broken a red cross, redirected a blue turning arrow, external (outside the check) a grey arrow
out of a box, filtered by the task's rules a purple funnel, stopped or suspended
orange, waiting a grey clock and being checked blue.
"""
from vector import polar

INK = (70, 70, 70)
PAGE = (252, 252, 252)
PAGE_EDGE = (120, 120, 120)
TEXT = (150, 150, 150)
FOLDER = (240, 190, 80)
FOLDER_EDGE = (170, 120, 30)
FOLDER_FRONT = (250, 210, 110)
GREEN = (40, 160, 60)
DARK_GREEN = (20, 110, 35)
PALE_GREEN = (130, 200, 140)
RED = (215, 45, 45)
DARK_RED = (150, 20, 20)
BLUE = (40, 110, 215)
DARK_BLUE = (20, 70, 160)
SKY = (120, 175, 235)
ORANGE = (235, 135, 25)
GREY = (135, 135, 135)
LIGHT_GREY = (200, 200, 200)
TEAL_EDGE = (15, 100, 110)
PURPLE = (135, 75, 185)
YELLOW = (250, 200, 40)
WHITE = (255, 255, 255)


# -- pieces ---------------------------------------------------------------
def page(c, x0=2.5, y0=1.5, x1=12.5, y1=14.5, fill=PAGE, edge=PAGE_EDGE, lines=0, line_colour=TEXT):
    """A sheet with its top right corner folded, and lines of text."""
    fold = 3.0
    c.poly([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], fill, edge)
    c.poly([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], LIGHT_GREY, edge)
    for i in range(lines):
        y = y0 + 4.5 + 2.2 * i
        if y > y1 - 1.5:
            break
        right = x1 - 2 if i % 3 != 2 else x0 + (x1 - x0) * 0.6
        c.line([(x0 + 2, y), (right, y)], line_colour, 1.0)


def folder(c, x0=1.5, y0=3.5, x1=14.5, y1=13.5, body=FOLDER, edge=FOLDER_EDGE, front=FOLDER_FRONT, open_=False):
    c.poly([(x0, y0), (x0 + 4.5, y0), (x0 + 6, y0 + 1.5), (x1, y0 + 1.5), (x1, y1), (x0, y1)], body, edge)
    if open_:
        c.poly([(x0, y1), (x0 + 2.5, y0 + 4), (x1 + 1, y0 + 4), (x1 - 1.5, y1)], front, edge)
    else:
        c.rect(x0, y0 + 3, x1, y1, front, edge)


def tick(c, cx, cy, size, colour, width=None):
    """A tick mark whose box is size wide, centred on (cx, cy)."""
    h = size / 2
    c.line([(cx - h, cy), (cx - h / 3, cy + h * 0.65), (cx + h, cy - h * 0.7)], colour, width or size / 4)


def cross(c, cx, cy, size, colour, width=None):
    h = size / 2
    c.line([(cx - h, cy - h), (cx + h, cy + h)], colour, width or size / 4)
    c.line([(cx + h, cy - h), (cx - h, cy + h)], colour, width or size / 4)


def badge(c, cx, cy, r, fill, mark):
    """A round badge in a corner with a white tick or cross."""
    c.circle(cx, cy, r + 0.8, WHITE)
    c.circle(cx, cy, r, fill)
    if mark == "tick":
        tick(c, cx, cy + 0.1, r * 1.1, WHITE, r * 0.45)
    elif mark == "cross":
        cross(c, cx, cy, r * 0.9, WHITE, r * 0.45)


def play(c, x0, y0, x1, y1, fill=GREEN, edge=DARK_GREEN):
    c.poly([(x0, y0), (x1, (y0 + y1) / 2), (x0, y1)], fill, edge)


def octagon(c, cx, cy, r, fill=RED, edge=DARK_RED):
    points = [polar(cx, cy, r, 22.5 + 45 * i) for i in range(8)]
    c.poly(points, fill, edge)
    c.line([(cx - r * 0.5, cy), (cx + r * 0.5, cy)], WHITE, r * 0.4)


def arrow_head(c, tip, direction, size, colour):
    """A filled triangle pointing in direction (degrees) with its tip at tip."""
    back = polar(tip[0], tip[1], size, direction + 180)
    left = polar(back[0], back[1], size * 0.6, direction + 90)
    right = polar(back[0], back[1], size * 0.6, direction - 90)
    c.poly([tip, left, right], colour)


def round_arrow(c, cx, cy, r, colour, width=1.6):
    """A circle of arrow, nearly closed: refresh."""
    c.arc(cx, cy, r, 300, 280, colour, width)
    tip = polar(cx, cy, r, 220)
    arrow_head(c, polar(tip[0], tip[1], 0.5, 130), 130, 3.6, colour)


def globe(c, cx=8, cy=8, r=6.5, fill=SKY, edge=DARK_BLUE):
    c.circle(cx, cy, r, fill, edge)
    c.line([(cx - r, cy), (cx + r, cy)], edge, 0.8)
    c.line([(cx, cy - r), (cx, cy + r)], edge, 0.8)
    c.arc(cx + r * 0.9, cy, r * 1.25, 137, 86, edge, 0.8)
    c.arc(cx - r * 0.9, cy, r * 1.25, -43, 86, edge, 0.8)


def clock(c, cx, cy, r, fill, edge):
    c.circle(cx, cy, r, fill, edge, 1.2)
    c.line([(cx, cy - r * 0.6), (cx, cy), (cx + r * 0.45, cy + r * 0.3)], edge, 1.2)


def depth_stop(c, cx, cy, colour=ORANGE):
    """A short arrow down onto a bar: the depth limit was reached here."""
    c.rect(cx - 3.5, cy - 4.5, cx + 3.5, cy + 4, WHITE, None, radius=1.5)
    c.line([(cx, cy - 3.5), (cx, cy)], colour, 1.4)
    arrow_head(c, (cx, cy + 1.5), 90, 2.6, colour)
    c.line([(cx - 2.6, cy + 2.6), (cx + 2.6, cy + 2.6)], colour, 1.4)


def out_arrow(c, colour, box=GREY):
    """A box with an arrow leaving it at the top right: outside the check."""
    c.line([(7.5, 3.5), (2.5, 3.5), (2.5, 13.5), (12.5, 13.5), (12.5, 8.5)], box, 1.4)
    c.line([(6.5, 9.5), (13, 3)], colour, 1.6)
    arrow_head(c, (14.5, 1.5), -45, 4.2, colour)


def gear(c, cx, cy, r, fill, edge):
    points = []
    for i in range(8):
        base = 45 * i
        for angle, radius in ((base - 13, r), (base - 8, r + 1.8), (base + 8, r + 1.8), (base + 13, r)):
            points.append(polar(cx, cy, radius, angle))
    c.poly(points, fill, edge)
    c.circle(cx, cy, r * 0.42, None)
    c.circle(cx, cy, r * 0.42, None, edge)


def star(c, cx, cy, r, fill, edge):
    points = []
    for i in range(10):
        points.append(polar(cx, cy, r if i % 2 == 0 else r * 0.45, -90 + 36 * i))
    c.poly(points, fill, edge)


def envelope(c):
    c.rect(1.5, 3.5, 14.5, 12.5, PAGE, PAGE_EDGE)
    c.line([(1.8, 3.8), (8, 8.8), (14.2, 3.8)], PAGE_EDGE, 1.0)


def pencil(c, colour=ORANGE):
    c.poly([(13.8, 4.6), (11.4, 2.2), (4.4, 9.2), (6.8, 11.6)], colour, (140, 80, 10))
    c.poly([(4.4, 9.2), (6.8, 11.6), (3.2, 12.8)], (240, 220, 180), (140, 80, 10))
    c.poly([(3.9, 11.5), (4.5, 12.1), (3.2, 12.8)], INK)


# -- command and action pictures -----------------------------------------
def new_page(c):
    page(c, lines=0)
    c.circle(11.5, 11.5, 4.2, WHITE)
    c.line([(11.5, 8.5), (11.5, 14.5)], GREEN, 2.0)
    c.line([(8.5, 11.5), (14.5, 11.5)], GREEN, 2.0)


def open_folder(c):
    folder(c, open_=True)


def stop(c):
    octagon(c, 8, 8, 6.8)


def go_on(c):
    play(c, 4, 2.5, 13.5, 13.5)


def refresh(c):
    round_arrow(c, 8, 8, 5.2, DARK_GREEN, 2.0)


def report(c):
    page(c, 2.5, 1.5, 13.5, 14.5)
    for i, colour in enumerate((GREEN, RED, GREEN)):
        y = 6.5 + 2.8 * i
        c.rect(4, y - 1, 6, y + 1, colour)
        c.line([(7.5, y), (11.5, y)], TEXT, 1.0)


def views(c):
    for x in (2, 9):
        for y in (2, 9):
            c.rect(x + 0.5, y + 0.5, x + 5.5, y + 5.5, SKY, DARK_BLUE, radius=0.6)


def transfer_queue(c):
    for i, done in enumerate((9.5, 5.5, 2.5)):
        y = 3 + 4.5 * i
        c.rect(1.5, y, 14.5, y + 2.8, (230, 230, 230), GREY)
        c.rect(2.1, y + 0.6, 2.1 + done, y + 2.2, GREEN)


def settings(c):
    gear(c, 8, 8, 4.6, (170, 170, 180), (80, 80, 90))


def favourites(c):
    star(c, 8, 8.6, 7.2, YELLOW, (190, 130, 0))


def help_contents(c):
    c.circle(8, 8, 7, BLUE, DARK_BLUE)
    c.arc(8, 6.2, 2.4, 180, 225, WHITE, 1.8)
    c.line([(9.6, 7.9), (8, 9.1), (8, 10.2)], WHITE, 1.8)
    c.circle(8, 12.4, 1.1, WHITE)


def show_log(c):
    page(c, lines=5)


def resume_all(c):
    play(c, 1.5, 2.5, 8.5, 13.5)
    play(c, 7.5, 2.5, 14.5, 13.5)


def stop_all(c):
    octagon(c, 10.5, 10.5, 5.2)
    c.circle(5.5, 5.5, 5.6, None)
    octagon(c, 5.5, 5.5, 5.2)


def go_forward(c):
    c.poly([(1.5, 6), (8, 6), (8, 2.5), (14.5, 8), (8, 13.5), (8, 10), (1.5, 10)], GREEN, DARK_GREEN)


def properties(c):
    c.rect(1.5, 1.5, 14.5, 14.5, PAGE, PAGE_EDGE, radius=1.2)
    for y, knob in ((4.5, 10), (8, 5.5), (11.5, 9)):
        c.line([(3.5, y), (12.5, y)], GREY, 1.0)
        c.rect(knob - 1.2, y - 1.6, knob + 1.2, y + 1.6, BLUE, DARK_BLUE, 0.8)


def check_links(c):
    globe(c, 7, 7, 6)
    badge(c, 11.8, 11.8, 3.6, GREEN, "tick")


def browse_links(c):
    page(c)
    for i in range(4):
        y = 6 + 2.3 * i
        c.line([(4.5, y), (10.5 if i % 2 else 8.5, y)], BLUE, 1.1)


def browse_offline(c):
    page(c)
    for i in range(4):
        y = 6 + 2.3 * i
        c.line([(4.5, y), (10.5 if i % 2 else 8.5, y)], BLUE, 1.1)
    # a drum: the site cache on this computer
    c.rect(8, 9.5, 15, 15, (150, 160, 175), (70, 80, 95), radius=0.5)
    c.line([(8.5, 12.2), (14.5, 12.2)], (70, 80, 95), 0.9)


def download_site(c):
    globe(c, 6.5, 6.5, 5.5)
    c.rect(5.5, 12.5, 15, 15, (150, 160, 175), (70, 80, 95), radius=0.5)
    c.rect(10.5, 4, 13.5, 9.5, GREEN)
    arrow_head(c, (12, 13.2), 90, 4.6, GREEN)


def edit_page(c):
    page(c, lines=4)
    pencil(c)


def view_icons(c):
    for x in (2, 9):
        for y in (2, 9):
            c.rect(x + 0.5, y + 0.5, x + 5, y + 5, SKY, DARK_BLUE, radius=0.6)


def view_list(c):
    for y in (3, 8, 13):
        c.rect(1.5, y - 1.5, 4.5, y + 1.5, SKY, DARK_BLUE)
        c.line([(6.5, y), (14, y)], INK, 1.2)


def view_details(c):
    c.rect(1.5, 1.5, 14.5, 14.5, WHITE, GREY)
    c.rect(1.5, 1.5, 14.5, 4.5, (215, 220, 230), GREY)
    c.line([(6.5, 1.5), (6.5, 14.5)], GREY, 1.0)
    for y in (7, 9.5, 12):
        c.line([(3, y), (5, y)], INK, 1.0)
        c.line([(8, y), (13, y)], TEXT, 1.0)


def lock(c):
    c.arc(8, 6.5, 3.5, 180, 180, GREY, 1.8)
    c.line([(4.5, 6.5), (4.5, 8)], GREY, 1.8)
    c.line([(11.5, 6.5), (11.5, 8)], GREY, 1.8)
    c.rect(2.5, 7.5, 13.5, 14.5, YELLOW, (170, 120, 0), radius=1)
    c.circle(8, 10.5, 1.2, INK)
    c.line([(8, 10.5), (8, 12.8)], INK, 1.0)


def key(c):
    c.circle(5, 8, 3.8, YELLOW, (170, 120, 0), 1.2)
    c.circle(4.2, 8, 1.2, None)
    c.line([(8.5, 8), (14.5, 8)], (170, 120, 0), 2.0)
    c.line([(12.5, 8), (12.5, 11)], (170, 120, 0), 1.6)
    c.line([(14.5, 8), (14.5, 10.5)], (170, 120, 0), 1.6)


def web(c):
    globe(c, 8, 8, 6.8)


def connection(c):
    """Two arrows, one each way: what goes to a server and what comes back."""
    c.line([(1.5, 5.5), (11, 5.5)], GREEN, 2.0)
    arrow_head(c, (14.5, 5.5), 0, 4.2, GREEN)
    c.line([(14.5, 10.5), (5, 10.5)], BLUE, 2.0)
    arrow_head(c, (1.5, 10.5), 180, 4.2, BLUE)


def proxy(c):
    """A server in front of the world: the way out goes through it."""
    globe(c, 10, 6, 5.5)
    c.rect(1.5, 7.5, 8.5, 14.5, LIGHT_GREY, INK, radius=0.8)
    for y in (9.8, 12.2):
        c.line([(3, y), (7, y)], INK, 1.0)


def ftp(c):
    """A folder on a far machine: files fetched by name."""
    folder(c, 0.5, 1.5, 12.5, 11.5)
    globe(c, 11.5, 11.5, 4.2)


# By name; the program's icon tables name them, and each is written at 16,
# 24 and 32 pixels as pic_<name>_<size>.png.
PICTURES = {
    "new": new_page,
    "open": open_folder,
    "stop": stop,
    "continue": go_on,
    "refresh": refresh,
    "report": report,
    "views": views,
    "queue": transfer_queue,
    "settings": settings,
    "favourites": favourites,
    "help": help_contents,
    "log": show_log,
    "resume_all": resume_all,
    "stop_all": stop_all,
    "go": go_forward,
    "properties": properties,
    "check_links": check_links,
    "browse_links": browse_links,
    "browse_offline": browse_offline,
    "download_site": download_site,
    "edit": edit_page,
    "view_icons": view_icons,
    "view_list": view_list,
    "view_details": view_details,
    "lock": lock,
    "key": key,
    "web": web,
    "connection": connection,
    "proxy": proxy,
    "ftp": ftp,
}


# -- link pictures, by icon index ------------------------------------------
def ok(c, pale=False):
    tick(c, 8, 8.5, 12, PALE_GREEN if pale else GREEN, 3.0)


def ok_round(c, pale=False):
    c.circle(8, 8, 7, PALE_GREEN if pale else GREEN, None if pale else DARK_GREEN)
    tick(c, 8, 8.4, 8, WHITE, 2.0)


def broken(c):
    c.circle(8, 8, 7, RED, DARK_RED)
    cross(c, 8, 8, 6, WHITE, 2.0)


def redirected(c):
    c.arc(7, 9, 4.5, 180, 90, BLUE, 2.2)
    c.line([(2.5, 9), (2.5, 14.5)], BLUE, 2.2)
    c.line([(7, 4.5), (10.5, 4.5)], BLUE, 2.2)
    arrow_head(c, (15, 4.5), 0, 5, BLUE)


def html_page(c, mark=None, pale=False):
    page(c, 1.5, 1.5, 11.5, 14.5, lines=3,
         fill=(245, 248, 255) if not pale else PAGE, edge=DARK_BLUE if not pale else PAGE_EDGE,
         line_colour=SKY if not pale else LIGHT_GREY)
    if mark == "tick":
        badge(c, 11.5, 11.5, 3.6, PALE_GREEN if pale else GREEN, "tick")
    elif mark == "cross":
        badge(c, 11.5, 11.5, 3.6, RED, "cross")


def unknown(c):
    c.circle(8, 8, 6, None, GREY, 1.4)


def waiting(c):
    clock(c, 8, 8, 6.2, WHITE, GREY)


def processing(c):
    c.circle(8, 8, 7, BLUE, DARK_BLUE)
    for x in (4.8, 8, 11.2):
        c.circle(x, 8, 1.2, WHITE)


def stopped(c):
    c.rect(2, 2, 14, 14, ORANGE, (170, 90, 10), radius=2)
    c.rect(5.5, 5.5, 10.5, 10.5, WHITE, radius=0.5)


def suspended(c):
    c.circle(8, 8, 7, ORANGE, (170, 90, 10))
    c.rect(5, 4.5, 7, 11.5, WHITE)
    c.rect(9, 4.5, 11, 11.5, WHITE)


def info(c):
    c.circle(8, 8, 7, (230, 230, 230), GREY)
    c.circle(8, 4.6, 1.2, INK)
    c.line([(8, 7.2), (8, 12)], INK, 2.0)


def left_out(c):
    out_arrow(c, GREY, (110, 110, 110))


def filtered(c):
    """A funnel: the task's own rules left the link out."""
    c.poly([(1.5, 2.5), (14.5, 2.5), (9.5, 8.5), (9.5, 14), (6.5, 12.5), (6.5, 8.5)], PURPLE, (90, 45, 130))


def repeated_file(c):
    c.rect(5, 1.5, 14.5, 11, None, LIGHT_GREY, radius=1)
    tick(c, 7.5, 9.5, 10, PALE_GREEN, 2.6)


def form(c):
    c.rect(1.5, 2.5, 14.5, 13.5, (235, 235, 240), GREY, radius=1)
    c.rect(3.5, 4.5, 12.5, 6.8, WHITE, GREY)
    c.rect(3.5, 8.3, 12.5, 10.6, WHITE, GREY)
    c.rect(9, 11.4, 12.5, 12.8, BLUE)


def ftp_folder(c, depth=False):
    folder(c, body=(120, 200, 210), edge=TEAL_EDGE, front=(150, 215, 225))
    if depth:
        depth_stop(c, 11.5, 10.5)
    else:
        for x in (5, 8, 11):
            c.circle(x, 10, 0.9, TEAL_EDGE)


def local_folder(c, depth=False):
    folder(c)
    if depth:
        depth_stop(c, 11.5, 10.5)


def mailto(c):
    envelope(c)


def depth_limit(c):
    page(c, lines=3)
    depth_stop(c, 11.5, 10.5)


def script(c):
    c.line([(6, 2.5), (4.5, 3.5), (4.5, 7), (3, 8), (4.5, 9), (4.5, 12.5), (6, 13.5)], PURPLE, 1.5)
    c.line([(10, 2.5), (11.5, 3.5), (11.5, 7), (13, 8), (11.5, 9), (11.5, 12.5), (10, 13.5)], PURPLE, 1.5)


def anchor(c):
    for x in (6, 10):
        c.line([(x + 0.8, 2.5), (x - 0.8, 13.5)], GREY, 1.5)
    for y in (6, 10):
        c.line([(2.5, y), (13.5, y)], GREY, 1.5)


def not_offline(c):
    page(c, lines=3, fill=(240, 240, 240))
    c.circle(11.5, 11.5, 4, WHITE)
    c.circle(11.5, 11.5, 3.2, None, GREY, 1.4)
    c.line([(9.3, 13.7), (13.7, 9.3)], GREY, 1.4)


def generic_url(c):
    globe(c)


LINK_PICTURES = [
    unknown,                               # 0 new, state unknown
    stopped,                               # 1 stopped
    waiting,                               # 2 waiting
    processing,                            # 3 being checked
    ok,                                    # 4 downloaded (not a page), finished
    info,                                  # 5 a local path, or a state without a picture of its own
    left_out,                              # 6 external or skipped
    broken,                                # 7 broken
    repeated_file,                         # 8 downloaded, a repetition
    form,                                  # 9 a form
    redirected,                            # 10 redirected
    lambda c: html_page(c, "tick"),        # 11 a page, downloaded
    lambda c: html_page(c, "tick", True),  # 12 a page, a repetition
    ftp_folder,                            # 13 an FTP listing
    local_folder,                          # 14 a local folder
    lambda c: local_folder(c, True),       # 15 a local folder at the depth limit
    lambda c: ftp_folder(c, True),         # 16 an FTP listing at the depth limit
    mailto,                                # 17 mailto
    depth_limit,                           # 18 at the depth limit
    script,                                # 19 a script
    suspended,                             # 20 suspended
    anchor,                                # 21 an anchor in a page
    ok_round,                              # 22 information OK
    lambda c: ok_round(c, True),           # 23 information OK, a repetition
    not_offline,                           # 24 not in the site cache
    generic_url,                           # 25 a generic URL or URL list
    lambda c: html_page(c, "cross"),       # 26 a page with broken links
    filtered,                              # 27 filtered out by the task's rules
]


# -- the Favourite Sites tree and the link filter's lists --------------------
def favourite_folder(c):
    folder(c)


def favourite_task(c):
    """A site's page with a globe: a task kept among the favourites."""
    page(c, 1.5, 1.5, 11.5, 14.5, lines=2)
    globe(c, 10.5, 10.5, 4.5)


def tag(c):
    """Angle brackets: a kind of tag in a page."""
    c.line([(6, 3.5), (1.8, 8), (6, 12.5)], DARK_BLUE, 1.8)
    c.line([(10, 3.5), (14.2, 8), (10, 12.5)], DARK_BLUE, 1.8)


FAVOURITE_PICTURES = [favourite_folder, favourite_task]  # folder, task
LIST_PICTURES = [tag, globe]                            # a tag kind, a protocol
