"""Pixel work for the art: colour encoding, sprite mattes, PNG files and the draw code's compositing.

numpy only (Blender's Python ships it), so the same code runs inside `blender -b` and in plain Python.
Images are float arrays, rows top-down, channels RGB or RGBA in 0..1.
"""
import struct
import zlib

import numpy as np


def to_srgb(linear):
    x = np.clip(linear, 0.0, 1.0)
    return np.where(x <= 0.0031308, 12.92 * x, 1.055 * np.power(x, 1 / 2.4) - 0.055)


def unpremultiply(rgba):
    """Premultiplied linear RGBA from the renderer to straight sRGB RGBA."""
    a = rgba[..., 3:4]
    rgb = np.where(a > 1e-6, rgba[..., :3] / np.maximum(a, 1e-6), 0.0)
    return np.concatenate([to_srgb(rgb), np.clip(a, 0, 1)], axis=-1)


def quantize(img):
    return np.clip(np.floor(img * 255.0 + 0.5), 0, 255).astype(np.uint8)


# ------------------------------------------------------------------------------------- sprite mattes

def over_matte(shown, plate, floor=2.5 / 255):
    """The straight RGBA that, drawn over `plate` with source alpha, gives `shown` (both sRGB RGB).

    Per pixel the smallest alpha that reaches every channel with a colour inside 0..1; differences below
    `floor` (render noise) count as none, so the sprite fades out where the part leaves the plate alone.
    """
    d = shown - plate
    up = np.where(d > 0, d / np.maximum(1.0 - plate, 1e-4), 0.0)
    down = np.where(d < 0, -d / np.maximum(plate, 1e-4), 0.0)
    a = np.clip(np.max(np.maximum(up, down), axis=-1), 0.0, 1.0)
    a = np.where(np.max(np.abs(d), axis=-1) < floor, 0.0, a)
    safe = np.maximum(a, 1e-4)[..., None]
    c = np.clip((shown - plate * (1.0 - a[..., None])) / safe, 0.0, 1.0)
    c = np.where(a[..., None] > 1e-4, c, 0.0)
    return np.concatenate([c, a[..., None]], axis=-1)


def knob_layers(shown, plate, mask, floor=1.5 / 255):
    """Splits the turning details of a knob into a multiply layer and an add layer (sRGB, straight alpha).

    Where the detailed knob is darker than the plate's plain one the multiply layer carries the ratio,
    where it is brighter the add layer carries the difference; `mask` (0..1) is the knob's disc, which
    becomes both layers' alpha so the corners stay transparent.
    """
    d = shown - plate
    ratio = np.where(d < -floor, shown / np.maximum(plate, 1e-4), 1.0)
    ratio = np.clip(ratio, 0.0, 1.0)
    add = np.where(d > floor, d, 0.0)
    m = mask[..., None]
    return np.concatenate([ratio, m], axis=-1), np.concatenate([add, m], axis=-1)


def disc(size_px, radius_px, centre=None):
    """Anti-aliased disc coverage (4 x 4 supersampled) on a size_px square."""
    w, h = size_px
    cx, cy = centre if centre else (w / 2, h / 2)
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)
    acc = np.zeros((h, w))
    for i in range(4):
        for j in range(4):
            px = xs + (i + 0.5) / 4 - cx
            py = ys + (j + 0.5) / 4 - cy
            acc += (px * px + py * py) <= radius_px * radius_px
    return acc / 16.0


def blur(img, sigma):
    """Separable Gaussian blur of an H x W x C array (edges clamped)."""
    r = int(3 * sigma + 1)
    k = np.exp(-0.5 * (np.arange(-r, r + 1) / sigma) ** 2)
    k /= k.sum()
    out = img
    for axis in (0, 1):
        pad = [(0, 0)] * img.ndim
        pad[axis] = (r, r)
        p = np.pad(out, pad, mode="edge")
        acc = np.zeros_like(out)
        for i, kv in enumerate(k):
            sl = [slice(None)] * img.ndim
            sl[axis] = slice(i, i + out.shape[axis])
            acc += kv * p[tuple(sl)]
        out = acc
    return out


# ---------------------------------------------------------------------------------------- PNG files

def _paeth(a, b, c):
    p = a.astype(np.int16) + b - c
    pa, pb, pc = np.abs(p - a), np.abs(p - b), np.abs(p - c)
    return np.where((pa <= pb) & (pa <= pc), a, np.where(pb <= pc, b, c)).astype(np.uint8)


def encode_png(img8):
    """A PNG of an H x W x 3 or 4 uint8 array: per row the filter with the smallest residue, zlib level 9."""
    h, w, ch = img8.shape
    raw = img8.reshape(h, w * ch)
    left = np.zeros_like(raw)
    left[:, ch:] = raw[:, :-ch]
    up = np.zeros_like(raw)
    up[1:] = raw[:-1]
    upleft = np.zeros_like(raw)
    upleft[1:, ch:] = raw[:-1, :-ch]
    cands = [raw,
             raw - left,
             raw - up,
             raw - ((left.astype(np.uint16) + up) // 2).astype(np.uint8),
             raw - _paeth(left, up, upleft)]
    scores = np.stack([np.abs(c.astype(np.int8).astype(np.int32)).sum(axis=1) for c in cands])
    best = scores.argmin(axis=0)
    rows = bytearray()
    for y in range(h):
        rows.append(int(best[y]))
        rows += cands[best[y]][y].tobytes()
    colour_type = 6 if ch == 4 else 2

    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))

    comp = zlib.compressobj(9, zlib.DEFLATED, 15, 9)
    data = comp.compress(bytes(rows)) + comp.flush()
    header = struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def write_png(path, img8):
    with open(path, "wb") as f:
        f.write(encode_png(img8))


# ------------------------------------------------------------------------------ the code's drawing

def _sample_bilinear(src, u, v):
    """src H x W x C float, u, v source coordinates of pixel centres; returns samples and inside mask."""
    h, w = src.shape[:2]
    x = u - 0.5
    y = v - 0.5
    x0 = np.floor(x).astype(int)
    y0 = np.floor(y).astype(int)
    fx = (x - x0)[..., None]
    fy = (y - y0)[..., None]

    def at(yy, xx):
        return src[np.clip(yy, 0, h - 1), np.clip(xx, 0, w - 1)]

    top = at(y0, x0) * (1 - fx) + at(y0, x0 + 1) * fx
    bot = at(y0 + 1, x0) * (1 - fx) + at(y0 + 1, x0 + 1) * fx
    inside = (u >= 0) & (u < w) & (v >= 0) & (v < h)
    return top * (1 - fy) + bot * fy, inside


def blit(dest, src, dx, dy, dw, dh, angle_deg=0.0, mode="copy"):
    """Draws src (straight RGBA, 0..1) into dest (RGB, 0..1) like the draw code's rotated, filtered blit.

    The destination rectangle is truncated to whole pixels as the code does; each destination pixel
    centre is turned back about the rectangle's centre and sampled bilinearly; the source alpha weighs
    the blend: copy mixes, multiply mixes towards dest x colour, add adds colour x alpha.
    """
    dx, dy, dw, dh = int(dx), int(dy), int(dw), int(dh)
    if dw < 1 or dh < 1:
        return
    sh, sw = src.shape[:2]
    a = np.radians(angle_deg)
    c, s = np.cos(a), np.sin(a)
    ccx, ccy = dx + dw * 0.5, dy + dh * 0.5
    half = 0.5 * np.hypot(dw, dh) + 1
    x0, x1 = max(0, int(np.floor(ccx - half))), min(dest.shape[1], int(np.ceil(ccx + half)))
    y0, y1 = max(0, int(np.floor(ccy - half))), min(dest.shape[0], int(np.ceil(ccy + half)))
    if x1 <= x0 or y1 <= y0:
        return
    ys, xs = np.mgrid[y0:y1, x0:x1].astype(np.float64)
    qx, qy = xs + 0.5 - ccx, ys + 0.5 - ccy
    u = (ccx + qx * c + qy * s - dx) * (sw / dw)
    v = (ccy - qx * s + qy * c - dy) * (sh / dh)
    px, inside = _sample_bilinear(src, u, v)
    alpha = px[..., 3:4] * inside[..., None]
    col = px[..., :3]
    d = dest[y0:y1, x0:x1]
    if mode == "copy":
        out = col * alpha + d * (1 - alpha)
    elif mode == "multiply":
        out = d * (1 - alpha) + d * col * alpha
    elif mode == "add":
        out = np.minimum(1.0, d + col * alpha)
    else:
        raise ValueError(mode)
    dest[y0:y1, x0:x1] = out


def checkerboard(h, w, cell=8):
    ys, xs = np.mgrid[0:h, 0:w]
    board = ((ys // cell + xs // cell) % 2).astype(np.float64)
    g = 0.62 + 0.16 * board
    return np.stack([g, g, g], axis=-1)


def over_checkerboard(rgba):
    bg = checkerboard(*rgba.shape[:2])
    a = rgba[..., 3:4]
    return rgba[..., :3] * a + bg * (1 - a)


def denoise(img, radius=2, sigma_space=1.1, sigma_range=0.035):
    """Edge-keeping smoothing of render noise: a bilateral filter over a (2 radius + 1)^2 window.

    Deterministic and local, so two renders that agree over a pixel's window stay equal after it; the
    sheets' noise falls and the PNGs shrink without softening edges that differ by more than the noise.
    """
    h, w = img.shape[:2]
    pad = np.pad(img, ((radius, radius), (radius, radius), (0, 0)), mode="edge")
    acc = np.zeros_like(img)
    wsum = np.zeros(img.shape[:2] + (1,))
    for dy in range(-radius, radius + 1):
        for dx in range(-radius, radius + 1):
            nb = pad[radius + dy:radius + dy + h, radius + dx:radius + dx + w]
            d2 = np.sum((nb - img) ** 2, axis=-1, keepdims=True)
            wt = np.exp(-(dx * dx + dy * dy) / (2 * sigma_space ** 2) - d2 / (2 * sigma_range ** 2))
            acc += wt * nb
            wsum += wt
    return acc / wsum


def bleed(rgba, steps=4):
    """Spreads the colour of the visible pixels into the transparent ones around them.

    The draw code filters straight (not premultiplied) colours, so a transparent pixel's colour leaks
    into its visible neighbours at the edge; giving it its neighbours' colour keeps edges free of a
    dark fringe. Alpha is unchanged.
    """
    out = rgba.copy()
    known = out[..., 3] > 0.5 / 255
    for _ in range(steps):
        col = out[..., :3] * known[..., None]
        pc = np.pad(col, ((1, 1), (1, 1), (0, 0)))
        pk = np.pad(known.astype(np.float64), 1)
        h, w = known.shape
        s = sum(pc[1 + dy:1 + dy + h, 1 + dx:1 + dx + w] for dy in (-1, 0, 1) for dx in (-1, 0, 1))
        n = sum(pk[1 + dy:1 + dy + h, 1 + dx:1 + dx + w] for dy in (-1, 0, 1) for dx in (-1, 0, 1))
        grow = (~known) & (n > 0)
        out[..., :3] = np.where(grow[..., None], s / np.maximum(n, 1)[..., None], out[..., :3])
        known = known | grow
    return out


def feather(rgba, width):
    """Fades alpha to 0 over the last `width` pixels of each side, so a shadow's tail that reaches the
    sprite's rectangle ends softly instead of in a straight seam."""
    h, w = rgba.shape[:2]
    ys, xs = np.mgrid[0:h, 0:w] + 0.5
    d = np.minimum(np.minimum(xs, w - xs), np.minimum(ys, h - ys))
    t = np.clip(d / width, 0, 1)
    out = rgba.copy()
    out[..., 3] *= t * t * (3 - 2 * t)
    return out
