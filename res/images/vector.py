"""A small vector painter for the program's pictures, in pure Python.

A picture is drawn on a 16 x 16 design grid (pixel centres at .5) and
rendered at any size by scaling the grid: every pixel is sampled 4 x 4 times
and shapes are painted in order over the samples, so edges come out smooth
at 16, 24 and 32 pixels alike. Colours are (r, g, b) or (r, g, b, a); None
clears to transparent.
"""
import math

GRID = 16.0
SAMPLES = 4


class Canvas:
    def __init__(self, size):
        self.size = size
        self.n = size * SAMPLES
        self.scale = self.n / GRID
        self.samples = [None] * (self.n * self.n)

    # -- painting ---------------------------------------------------------
    def paint(self, box, inside, colour):
        """Paints colour over every sample whose design point is inside."""
        x0, y0, x1, y1 = box
        n, s = self.n, self.scale
        left = max(0, int(math.floor(x0 * s)))
        right = min(n, int(math.ceil(x1 * s)) + 1)
        top = max(0, int(math.floor(y0 * s)))
        bottom = min(n, int(math.ceil(y1 * s)) + 1)
        samples = self.samples
        for sy in range(top, bottom):
            y = (sy + 0.5) / s
            row = sy * n
            for sx in range(left, right):
                x = (sx + 0.5) / s
                if inside(x, y):
                    samples[row + sx] = blend(samples[row + sx], colour)

    def poly(self, points, fill=None, stroke=None, width=1.0):
        if fill is not None:
            self.paint(bounds(points), lambda x, y: in_polygon(points, x, y), fill)
        if stroke is not None:
            self.line(points + [points[0]], stroke, width)

    def rect(self, x0, y0, x1, y1, fill=None, stroke=None, width=1.0, radius=0.0):
        def inside(x, y, inset=0.0):
            return in_round_rect(x0 + inset, y0 + inset, x1 - inset, y1 - inset, max(0.0, radius - inset), x, y)
        if fill is not None:
            self.paint((x0, y0, x1, y1), inside, fill)
        if stroke is not None:
            half = width / 2
            self.paint((x0 - half, y0 - half, x1 + half, y1 + half),
                       lambda x, y: in_round_rect(x0 - half, y0 - half, x1 + half, y1 + half, radius + half, x, y)
                       and not inside(x, y, half), stroke)

    def circle(self, cx, cy, r, fill=None, stroke=None, width=1.0):
        if fill is not None:
            self.paint((cx - r, cy - r, cx + r, cy + r), lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, fill)
        if stroke is not None:
            self.arc(cx, cy, r, 0, 360, stroke, width)

    def line(self, points, colour, width=1.0):
        """A polyline with round joins and caps."""
        half = width / 2
        segments = list(zip(points, points[1:]))
        x0, y0, x1, y1 = bounds(points)

        def inside(x, y):
            return any(segment_distance(a, b, x, y) <= half for a, b in segments)
        self.paint((x0 - half, y0 - half, x1 + half, y1 + half), inside, colour)

    def arc(self, cx, cy, r, start, sweep, colour, width=1.0):
        """A stroke along the circle from angle start (degrees, 0 at three
        o'clock, growing clockwise on screen) through sweep degrees."""
        half = width / 2

        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            if abs(d - r) > half:
                return False
            if sweep >= 360:
                return True
            angle = (math.degrees(math.atan2(y - cy, x - cx)) - start) % 360
            return angle <= sweep
        self.paint((cx - r - half, cy - r - half, cx + r + half, cy + r + half), inside, colour)

    # -- output -----------------------------------------------------------
    def pixels(self):
        """The picture as rows of (r, g, b, a), each pixel the mean of its
        samples (colours weighted by their alpha)."""
        out = []
        n, size = self.n, self.size
        for py in range(size):
            for px in range(size):
                r = g = b = a = 0.0
                for sy in range(py * SAMPLES, (py + 1) * SAMPLES):
                    for sx in range(px * SAMPLES, (px + 1) * SAMPLES):
                        c = self.samples[sy * n + sx]
                        if c is None:
                            continue
                        alpha = c[3] / 255.0
                        r += c[0] * alpha
                        g += c[1] * alpha
                        b += c[2] * alpha
                        a += alpha
                count = SAMPLES * SAMPLES
                if a == 0:
                    out.append((0, 0, 0, 0))
                else:
                    out.append((int(round(r / a)), int(round(g / a)), int(round(b / a)),
                                int(round(255 * a / count))))
        return out


def blend(under, over):
    if over is None:
        return None
    if len(over) == 3:
        return over + (255,)
    if over[3] == 255 or under is None:
        return over
    a = over[3] / 255.0
    out_a = a + under[3] / 255.0 * (1 - a)
    mix = [(over[i] * a + under[i] * under[3] / 255.0 * (1 - a)) / out_a for i in range(3)]
    return (int(mix[0]), int(mix[1]), int(mix[2]), int(out_a * 255))


def bounds(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def in_polygon(points, x, y):
    inside = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def in_round_rect(x0, y0, x1, y1, radius, x, y):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + radius), x1 - radius)
    cy = min(max(y, y0 + radius), y1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def segment_distance(a, b, x, y):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def polar(cx, cy, r, degrees):
    angle = math.radians(degrees)
    return cx + r * math.cos(angle), cy + r * math.sin(angle)
