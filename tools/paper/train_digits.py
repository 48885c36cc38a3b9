#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Trains the digit reader's network and writes it as ONNX (data/paper/digits.onnx) with a
report of its accuracy (data/paper/digits-report.txt).

The network sees one written digit at a time, cut from a cell and normalised the way
src/paper/digitreader.cpp does it (see `normalise`): 28 x 28, ink 1 on paper 0, the digit's
longer side 20 px, centred by its box. It has eleven outputs: the digits 0 to 9 and "not a
digit" (a crossed-out digit, a scribble, a piece of the cell's border, a blot), so that a
mark a child did not mean as an answer is not read as one.

Training data, all from Debian packages (tools/setup --train installs them):
- digits drawn in handwriting-like faces (the TRAIN_FACES below), with augmentation: stroke
  width, or the glyph's centre line redrawn with one pen width, slant, rotation, aspect,
  elastic wobble, a sliver of a touching neighbour, pencil grain and faintness, blur, noise, JPEG;
- opencv-doc's digits picture (5000 handwritten digits of 20 x 20 px), its columns 0 to 79;
- marks that are not digits, drawn here, and ink that a wrong cut leaves, which is not one
  digit either: two or three digits side by side, a digit's left or right part.
Held out for the report: the faces the benchmark's sheets are written in (HELD_OUT_FACES; the
C++ tests write in fonts-dkg-handwriting) and columns 80 to 99 of the digits picture.

Deterministic: the same seed and --workers give the same network (the workers' gradients are
summed in a fixed order). About 25 minutes on 12 idle cores in numpy.
"""

import argparse
import math
import multiprocessing
import os
import sys

# One BLAS thread: faster for these small products, and the same sums on every machine.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import cv2  # noqa: E402
import numpy as np  # noqa: E402
import onnx  # noqa: E402
from onnx import TensorProto, helper  # noqa: E402
from PIL import Image, ImageDraw, ImageFont  # noqa: E402

SIZE = 28
BOX = 20
CLASSES = 11  # 0..9 and "not a digit"
NOT_DIGIT = 10

FONT_DIRS = "/usr/share/fonts"
TRAIN_FACES = [
    "opentype/bwht/BecauseWeBuild-Regular.otf",
    "opentype/bwht/BecauseWeConnect-Regular.otf",
    "opentype/bwht/BecauseWeCreate-Regular.otf",
    "opentype/bwht/BecauseWeLearn-Regular.otf",
    "opentype/bwht/BecauseWeMentor-Regular.otf",
    "opentype/bwht/BecauseWeOrganize-Regular.otf",
    "opentype/dancingscript/DancingScript-Regular.otf",
    "opentype/dancingscript/DancingScript-Bold.otf",
    "opentype/kaushanscript/KaushanScript-Regular.otf",
    "opentype/urw-base35/Z003-MediumItalic.otf",
    "truetype/andika/Andika-Regular.ttf",
    "truetype/andika/Andika-Italic.ttf",
    "truetype/kiloji/kiloji.ttf",
    "truetype/kiloji/kiloji_b.ttf",
    "truetype/kiloji/kiloji_d.ttf",
    "truetype/kiloji/kiloji_p.ttf",
    "truetype/kristi/Kristi.ttf",
    "truetype/nanum/NanumBrush.ttf",
    "truetype/nanum/NanumBarunpenR.ttf",
    "truetype/dejavu/DejaVuSans.ttf",
    "truetype/liberation/LiberationSans-Regular.ttf",
    "opentype/mplus/Mplus1-Regular.otf",
]
# The faces the sheets of the benchmark (tools/paper/corpus.cpp) are written in: never trained
# on, so that its figures say how the reader does on a hand it has not seen.
HELD_OUT_FACES = [
    "truetype/fifthhorseman/dkg.ttf",
    "truetype/fifthhorseman/dkgBd.ttf",
    "truetype/fifthhorseman/dkgIt.ttf",
    "truetype/fifthhorseman/dkgBI.ttf",
    "truetype/humor-sans/Humor-Sans.ttf",
    "opentype/comic-neue/ComicNeue-Regular.otf",
    "opentype/comic-neue/ComicNeue-Bold.otf",
    "opentype/comic-neue/ComicNeue-Italic.otf",
    "truetype/klee/KleeOne-Regular.ttf",
    "truetype/klee/KleeOne-SemiBold.ttf",
    "truetype/nanum/NanumPen.ttf",
    "truetype/breip/Breip.ttf",
]
DIGITS_PICTURE = "/usr/share/doc/opencv-doc/examples/data/digits.png"


# ---- The cut and the normalisation, as the reader does them ------------------------------


def ink_of(grey):
    """Ink 0..1 from 8-bit grey: dark on light paper, measured against the paper's own level."""
    g = grey.astype(np.float32)
    bg = float(np.percentile(g, 80))
    return np.clip((bg - g) / max(bg * 0.75, 40.0), 0.0, 1.0)


def normalise(ink):
    """One digit's ink (its box, neighbours masked off) into the network's 28 x 28 input."""
    h, w = ink.shape
    s = BOX / max(h, w)
    nw, nh = max(1, int(w * s + 0.5)), max(1, int(h * s + 0.5))
    small = cv2.resize(ink, (nw, nh), interpolation=cv2.INTER_AREA)
    out = np.zeros((SIZE, SIZE), np.float32)
    x0, y0 = (SIZE - nw) // 2, (SIZE - nh) // 2
    out[y0 : y0 + nh, x0 : x0 + nw] = small
    m = out.max()
    return out / m if m > 0 else out


def cut(ink):
    """The box of all ink above the reader's threshold, masked to it (slightly widened)."""
    mask = (ink > 0.3).astype(np.uint8)
    n, labels, stats, _ = cv2.connectedComponentsWithStats(mask, connectivity=8)
    keep = np.zeros_like(mask)
    for i in range(1, n):
        if stats[i, cv2.CC_STAT_AREA] >= 6:
            keep[labels == i] = 1
    ys, xs = np.nonzero(keep)
    if len(xs) == 0:
        return None
    keep = cv2.dilate(keep, np.ones((3, 3), np.uint8))
    x0, x1, y0, y1 = xs.min(), xs.max() + 1, ys.min(), ys.max() + 1
    return (ink * keep)[y0:y1, x0:x1]


# ---- Drawing ------------------------------------------------------------------------------


def render_glyph(face, ch, px):
    """Black glyph on white in a canvas with room around it; returns ink 0..1."""
    font = ImageFont.truetype(face, px)
    canvas = Image.new("L", (px * 3, px * 3), 0)
    ImageDraw.Draw(canvas).text((px, px // 2), ch, font=font, fill=255)
    return np.asarray(canvas, np.float32) / 255.0


def crop_ink(ink, pad):
    ys, xs = np.nonzero(ink > 0.05)
    if len(xs) == 0:
        return ink
    return ink[
        max(0, ys.min() - pad) : ys.max() + 1 + pad, max(0, xs.min() - pad) : xs.max() + 1 + pad
    ]


def warp(ink, rng, strength=1.0):
    """Slant, rotation, aspect and an elastic wobble, about the glyph's centre."""
    h, w = ink.shape
    pad = max(h, w) // 2
    ink = cv2.copyMakeBorder(ink, pad, pad, pad, pad, cv2.BORDER_CONSTANT, value=0)
    h, w = ink.shape
    angle = math.radians(rng.uniform(-12, 12) * strength)
    shear = rng.uniform(-0.35, 0.35) * strength
    sx = rng.uniform(0.75, 1.25) ** strength
    a = np.array([[math.cos(angle), -math.sin(angle)], [math.sin(angle), math.cos(angle)]])
    a = a @ np.array([[sx, shear], [0, 1.0]])
    c = np.array([w / 2, h / 2])
    m = np.hstack([a, (c - a @ c)[:, None]]).astype(np.float32)
    ink = cv2.warpAffine(ink, m, (w, h), flags=cv2.INTER_LINEAR)
    # Elastic: a smooth random displacement of a few per cent of the glyph's size.
    amp = rng.uniform(0, 0.035) * max(h, w) * strength
    if amp > 0.3:
        dx = cv2.GaussianBlur(rng.uniform(-1, 1, (h, w)).astype(np.float32), (0, 0), h / 8)
        dy = cv2.GaussianBlur(rng.uniform(-1, 1, (h, w)).astype(np.float32), (0, 0), h / 8)
        dx *= amp / (np.abs(dx).max() + 1e-6)
        dy *= amp / (np.abs(dy).max() + 1e-6)
        gx, gy = np.meshgrid(np.arange(w, dtype=np.float32), np.arange(h, dtype=np.float32))
        ink = cv2.remap(ink, gx + dx, gy + dy, cv2.INTER_LINEAR)
    return crop_ink(ink, 4)


def stroke(ink, rng, px):
    """Thinner or thicker pen: erode or dilate by up to a few per cent of the size."""
    r = int(round(rng.uniform(-0.03, 0.07) * px))
    if r == 0:
        return ink
    k = cv2.getStructuringElement(cv2.MORPH_ELLIPSE, (2 * abs(r) + 1, 2 * abs(r) + 1))
    out = cv2.dilate(ink, k) if r > 0 else cv2.erode(ink, k)
    return out if out.max() > 0.3 else ink


def monoline(ink, rng, px):
    """The glyph's centre line drawn again with one pen width, as a pencil or ballpoint writes
    it (most faces swell and thin their strokes)."""
    bone = cv2.ximgproc.thinning((ink > 0.5).astype(np.uint8) * 255)
    if not bone.any():
        return ink
    r = max(1, int(round(rng.uniform(0.025, 0.09) * px)))
    k = cv2.getStructuringElement(cv2.MORPH_ELLIPSE, (2 * r + 1, 2 * r + 1))
    return cv2.dilate(bone.astype(np.float32) / 255.0, k)


def with_neighbour(ink, rng, other):
    """A sliver of a touching neighbour on one side, as a cut between touching digits leaves."""
    h, w = ink.shape
    other = cv2.resize(other, (max(1, int(other.shape[1] * h / other.shape[0])), h))
    n = max(1, int(w * rng.uniform(0.05, 0.2)))
    if rng.random() < 0.5:
        return np.hstack([other[:, -n:], ink])
    return np.hstack([ink, other[:, :n]])


def on_paper(ink, rng):
    """Ink laid on paper as a scan or photo shows it; returns 8-bit grey."""
    h, w = ink.shape
    pad = 6
    ink = cv2.copyMakeBorder(ink, pad, pad, pad, pad, cv2.BORDER_CONSTANT, value=0)
    h, w = ink.shape
    dark = rng.uniform(0.4, 1.0)  # pencil pressed lightly to a felt pen
    grain = 1.0 - rng.uniform(0, 0.5) * rng.random((h, w)).astype(np.float32)
    ink = np.clip(ink, 0, 1) * dark * grain
    ink = cv2.GaussianBlur(ink, (0, 0), rng.uniform(0.3, 1.3))
    paper = rng.uniform(170, 250)
    grey = paper * (1 - ink * rng.uniform(0.75, 0.95))
    grey += rng.normal(0, rng.uniform(0, 8), (h, w))
    grey = np.clip(grey, 0, 255).astype(np.uint8)
    if rng.random() < 0.5:
        q = int(rng.uniform(30, 90))
        grey = cv2.imdecode(cv2.imencode(".jpg", grey, [cv2.IMWRITE_JPEG_QUALITY, q])[1], 0)
    return grey


def scribble(rng, size):
    """Ink that is no digit: a zigzag, a blot, a ruler line or corner, a spiral."""
    ink = np.zeros((size, size), np.float32)
    t = max(2, int(size * rng.uniform(0.04, 0.12)))
    kind = rng.integers(0, 5)
    if kind == 0:  # zigzag scribble
        pts = rng.uniform(0.1, 0.9, (int(rng.integers(4, 12)), 2)) * size
        cv2.polylines(ink, [pts.astype(np.int32)], False, 1.0, t)
    elif kind == 1:  # blot
        cv2.ellipse(
            ink,
            (size // 2, size // 2),
            (int(size * rng.uniform(0.15, 0.4)), int(size * rng.uniform(0.15, 0.4))),
            rng.uniform(0, 180),
            0,
            360,
            1.0,
            -1,
        )
    elif kind == 2:  # a line across, as a border's remnant (one standing up is a 1)
        cv2.line(ink, (0, size // 2), (size - 1, size // 2), 1.0, t)
    elif kind == 3:  # a cell's corner
        cv2.line(ink, (2, 2), (size - 1, 2), 1.0, t)
        cv2.line(ink, (2, 2), (2, size - 1), 1.0, t)
    else:  # filled-in squiggle
        for _ in range(int(rng.integers(6, 16))):
            p = rng.uniform(0.2, 0.8, 2) * size
            q = p + rng.normal(0, size * 0.25, 2)
            cv2.line(ink, tuple(p.astype(int)), tuple(q.astype(int)), 1.0, t)
    return ink


def crossed_out(glyph, rng):
    """A digit struck through, crossed or scribbled over, as a child corrects an answer."""
    ink = glyph.copy()
    h, w = ink.shape
    t = max(2, int(min(h, w) * rng.uniform(0.06, 0.14)))
    kind = rng.integers(0, 3)
    if kind == 0:
        for _ in range(int(rng.integers(1, 4))):
            y0, y1 = rng.uniform(0.2, 0.8, 2) * h
            cv2.line(ink, (0, int(y0)), (w - 1, int(y1)), 1.0, t)
    elif kind == 1:
        cv2.line(ink, (0, 0), (w - 1, h - 1), 1.0, t)
        cv2.line(ink, (w - 1, 0), (0, h - 1), 1.0, t)
    else:
        n = int(rng.integers(5, 12))
        xs = np.linspace(0, w - 1, n)
        ys = np.where(np.arange(n) % 2 == 0, 0.15 * h, 0.85 * h) + rng.normal(0, 0.05 * h, n)
        cv2.polylines(ink, [np.stack([xs, ys], 1).astype(np.int32)], False, 1.0, t)
    return np.clip(ink, 0, 1)


def not_one_digit(face, rng, px):
    """Ink the reader may cut wrongly and must not read as one digit: two or three digits
    touching or close (a blob not split), or a digit's left or right part (a digit split)."""
    def glyph(ch):
        g = crop_ink(render_glyph(face, ch, px), 0)
        return monoline(g, rng, px) if rng.random() < 0.4 else stroke(g, rng, px)

    if rng.random() < 0.5:
        parts = [glyph(str(rng.integers(0, 10))) for _ in range(2 if rng.random() < 0.8 else 3)]
        h = max(p.shape[0] for p in parts)
        ink = parts[0]
        for p in parts[1:]:
            gap = int(round(rng.uniform(-0.2, 0.08) * p.shape[1]))
            w = ink.shape[1] + p.shape[1] + gap
            both = np.zeros((h, max(w, ink.shape[1])), np.float32)
            dy = int(rng.integers(0, h - ink.shape[0] + 1))
            both[dy : dy + ink.shape[0], : ink.shape[1]] = ink
            dy = int(rng.integers(0, h - p.shape[0] + 1))
            x = ink.shape[1] + gap
            both[dy : dy + p.shape[0], x : x + p.shape[1]] = np.maximum(
                both[dy : dy + p.shape[0], x : x + p.shape[1]], p[:, : both.shape[1] - x]
            )
            ink = both
        return warp(crop_ink(ink, 2), rng, 0.6)
    # A 1 is too narrow to leave a part that is not a stroke like it; a part that keeps most
    # of the ink may still be the digit, so it is not taught as none.
    g = warp(glyph(str(rng.integers(2, 10)) if rng.random() < 0.9 else "0"), rng)
    total = g.sum()
    for _ in range(6):
        cut_at = int(g.shape[1] * rng.uniform(0.3, 0.7))
        part = g[:, :cut_at] if rng.random() < 0.5 else g[:, cut_at:]
        if 0.2 * total < part.sum() < 0.6 * total:
            return crop_ink(part, 0)
    return crop_ink(g[:, : g.shape[1] // 2], 0)


_picture = None


def picture_digit(index):
    """Digit `index` of opencv-doc's picture (100 columns x 50 rows, 5 rows a digit) as ink."""
    global _picture
    if _picture is None:
        _picture = cv2.imread(DIGITS_PICTURE, cv2.IMREAD_GRAYSCALE)
    row, col = divmod(index, 100)
    cell = _picture[row * 20 : row * 20 + 20, col * 20 : col * 20 + 20].astype(np.float32)
    return cell / 255.0, row // 5


def sample(args):
    """One training or test input: (28 x 28 float, label). Deterministic from its seed."""
    seed, source, faces = args
    rng = np.random.default_rng(seed)
    px = int(rng.uniform(40, 90))
    if source == "picture":
        index, strength = faces
        ink, label = picture_digit(index)
        ink = cv2.resize(ink, None, fx=px / 20, fy=px / 20, interpolation=cv2.INTER_CUBIC)
        ink = warp(np.clip(ink, 0, 1), rng, strength)
    elif source == "piece":
        label = NOT_DIGIT
        face = os.path.join(FONT_DIRS, faces[int(rng.integers(0, len(faces)))])
        ink = not_one_digit(face, rng, px)
    else:
        label = int(rng.integers(0, 10)) if source == "face" else NOT_DIGIT
        face = os.path.join(FONT_DIRS, faces[int(rng.integers(0, len(faces)))])
        if source == "face" or rng.random() < 0.5:
            glyph = crop_ink(render_glyph(face, str(rng.integers(0, 10)) if label == NOT_DIGIT else str(label), px), 2)
            glyph = monoline(glyph, rng, px) if rng.random() < 0.4 else stroke(glyph, rng, px)
            glyph = warp(crop_ink(glyph, 2), rng)
            if label != NOT_DIGIT and rng.random() < 0.12:
                other = crop_ink(render_glyph(face, str(rng.integers(0, 10)), px), 0)
                glyph = with_neighbour(glyph, rng, other)
            ink = crossed_out(glyph, rng) if label == NOT_DIGIT else glyph
        else:
            ink = scribble(rng, px)
    # Ink too faint to survive the cut whole would teach a fragment as the digit: draw again.
    for _ in range(8):
        piece = cut(ink_of(on_paper(ink, rng)))
        if piece is not None and max(piece.shape) >= 0.8 * (max(ink.shape) - 8):
            return normalise(piece), label
    return normalise(crop_ink(ink, 0)), label


def make_set(jobs, workers):
    with multiprocessing.Pool(workers) as pool:
        out = pool.map(sample, jobs, chunksize=256)
    x = np.stack([o[0] for o in out])[:, None, :, :]
    y = np.array([o[1] for o in out], np.int64)
    return x, y


# ---- The network, in numpy ----------------------------------------------------------------
# conv 5x5 (C1) - relu - maxpool 2 - conv 3x3 (C2) - relu - maxpool 2 - dense H - relu - dense 11


C1, C2, H = 16, 32, 64


def im2col(x, k, pad):
    n, c, h, w = x.shape
    xp = np.pad(x, ((0, 0), (0, 0), (pad, pad), (pad, pad)))
    cols = np.empty((n, c, k, k, h, w), np.float32)
    for i in range(k):
        for j in range(k):
            cols[:, :, i, j] = xp[:, :, i : i + h, j : j + w]
    return cols.transpose(0, 4, 5, 1, 2, 3).reshape(n * h * w, c * k * k)


def col2im(cols, shape, k, pad):
    n, c, h, w = shape
    cols = cols.reshape(n, h, w, c, k, k).transpose(0, 3, 4, 5, 1, 2)
    xp = np.zeros((n, c, h + 2 * pad, w + 2 * pad), np.float32)
    for i in range(k):
        for j in range(k):
            xp[:, :, i : i + h, j : j + w] += cols[:, :, i, j]
    return xp[:, :, pad : pad + h, pad : pad + w]


def init(rng):
    def he(shape, fan):
        return (rng.normal(0, math.sqrt(2 / fan), shape)).astype(np.float32)

    return {
        "w1": he((C1, 1, 5, 5), 25),
        "b1": np.zeros(C1, np.float32),
        "w2": he((C2, C1, 3, 3), C1 * 9),
        "b2": np.zeros(C2, np.float32),
        "w3": he((C2 * 49, H), C2 * 49),
        "b3": np.zeros(H, np.float32),
        "w4": he((H, CLASSES), H),
        "b4": np.zeros(CLASSES, np.float32),
    }


def conv(x, w, b, pad):
    n, _, h, wd = x.shape
    k = w.shape[2]
    cols = im2col(x, k, pad)
    out = cols @ w.reshape(w.shape[0], -1).T + b
    return out.reshape(n, h, wd, -1).transpose(0, 3, 1, 2), cols


def pool(x):
    n, c, h, w = x.shape
    r = x.reshape(n, c, h // 2, 2, w // 2, 2)
    out = r.max(axis=(3, 5))
    mask = r == out[:, :, :, None, :, None]
    return out, mask


def forward(p, x, keep=False):
    a1, cols1 = conv(x, p["w1"], p["b1"], 2)
    r1 = np.maximum(a1, 0)
    m1, mask1 = pool(r1)
    a2, cols2 = conv(m1, p["w2"], p["b2"], 1)
    r2 = np.maximum(a2, 0)
    m2, mask2 = pool(r2)
    f = m2.reshape(len(x), -1)
    a3 = f @ p["w3"] + p["b3"]
    r3 = np.maximum(a3, 0)
    logits = r3 @ p["w4"] + p["b4"]
    if not keep:
        return logits
    return logits, (x, cols1, a1, m1, mask1, cols2, a2, m2, mask2, f, a3, r3)


def unpool(g, mask):
    """The pool's gradient back to the maxima (shared where two tie)."""
    n, c, h, w = g.shape
    count = mask.sum(axis=(3, 5), keepdims=True)
    return (mask * (g[:, :, :, None, :, None] / count)).reshape(n, c, h * 2, w * 2)


def backward(p, cache, glogits):
    x, cols1, a1, m1, mask1, cols2, a2, m2, mask2, f, a3, r3 = cache
    g = {}
    g["w4"] = r3.T @ glogits
    g["b4"] = glogits.sum(0)
    gr3 = glogits @ p["w4"].T
    ga3 = gr3 * (a3 > 0)
    g["w3"] = f.T @ ga3
    g["b3"] = ga3.sum(0)
    gm2 = (ga3 @ p["w3"].T).reshape(m2.shape)
    ga2 = unpool(gm2, mask2) * (a2 > 0)
    n, c2, h2, w2 = ga2.shape
    gflat = ga2.transpose(0, 2, 3, 1).reshape(-1, c2)
    g["w2"] = (gflat.T @ cols2).reshape(p["w2"].shape)
    g["b2"] = gflat.sum(0)
    gm1 = col2im(gflat @ p["w2"].reshape(c2, -1), m1.shape, 3, 1)
    ga1 = unpool(gm1, mask1) * (a1 > 0)
    gflat1 = ga1.transpose(0, 2, 3, 1).reshape(-1, C1)
    g["w1"] = (gflat1.T @ cols1).reshape(p["w1"].shape)
    g["b1"] = gflat1.sum(0)
    return g


def softmax(z):
    z = z - z.max(1, keepdims=True)
    e = np.exp(z)
    return e / e.sum(1, keepdims=True)


_X = _Y = None  # the training set, shared with the gradient workers by fork


def _gradient(args):
    """Summed loss and gradient of one slice of a batch (its mean is taken by the caller)."""
    p, idx, batch = args
    logits, cache = forward(p, _X[idx], keep=True)
    prob = softmax(logits)
    rows = np.arange(len(idx))
    loss = -np.log(prob[rows, _Y[idx]] + 1e-9).sum()
    prob[rows, _Y[idx]] -= 1
    return loss, backward(p, cache, (prob / batch).astype(np.float32))


def train(p, x, y, epochs, rng, log, workers):
    """Adam over batches of 256, each batch's gradient summed over `workers` processes."""
    global _X, _Y
    _X, _Y = x, y
    m = {k: np.zeros_like(v) for k, v in p.items()}
    v = {k: np.zeros_like(v) for k, v in p.items()}
    step, batch = 0, 256
    with multiprocessing.Pool(workers) as pool:
        for epoch in range(epochs):
            # Warm, then a cosine down to a small rate.
            lr = 3e-3 * 0.5 * (1 + math.cos(math.pi * epoch / epochs))
            order = rng.permutation(len(x))
            loss = 0.0
            for s in range(0, len(x) - batch + 1, batch):
                idx = order[s : s + batch]
                parts = pool.map(_gradient, [(p, c, batch) for c in np.array_split(idx, workers)])
                grads = {k: sum(g[k] for _, g in parts) for k in p}
                loss += sum(l for l, _ in parts)
                step += 1
                for k in p:
                    m[k] = 0.9 * m[k] + 0.1 * grads[k]
                    v[k] = 0.999 * v[k] + 0.001 * grads[k] ** 2
                    mh = m[k] / (1 - 0.9**step)
                    vh = v[k] / (1 - 0.999**step)
                    p[k] -= (lr * mh / (np.sqrt(vh) + 1e-8)).astype(np.float32)
            log(f"epoch {epoch + 1}/{epochs}: loss {loss / len(x):.4f}")
    return p


def predict(p, x):
    return np.concatenate([softmax(forward(p, x[i : i + 512])) for i in range(0, len(x), 512)])


# ---- ONNX ---------------------------------------------------------------------------------


def export(p, path):
    def t(name, a):
        return helper.make_tensor(name, TensorProto.FLOAT, a.shape, a.astype(np.float32).ravel())

    nodes = [
        helper.make_node("Conv", ["input", "w1", "b1"], ["a1"], kernel_shape=[5, 5], pads=[2, 2, 2, 2]),
        helper.make_node("Relu", ["a1"], ["r1"]),
        helper.make_node("MaxPool", ["r1"], ["m1"], kernel_shape=[2, 2], strides=[2, 2]),
        helper.make_node("Conv", ["m1", "w2", "b2"], ["a2"], kernel_shape=[3, 3], pads=[1, 1, 1, 1]),
        helper.make_node("Relu", ["a2"], ["r2"]),
        helper.make_node("MaxPool", ["r2"], ["m2"], kernel_shape=[2, 2], strides=[2, 2]),
        helper.make_node("Flatten", ["m2"], ["f"], axis=1),
        helper.make_node("Gemm", ["f", "w3t", "b3"], ["a3"], transB=1),
        helper.make_node("Relu", ["a3"], ["r3"]),
        helper.make_node("Gemm", ["r3", "w4t", "b4"], ["logits"], transB=1),
        helper.make_node("Softmax", ["logits"], ["prob"], axis=1),
    ]
    graph = helper.make_graph(
        nodes,
        "digits",
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 1, SIZE, SIZE])],
        [helper.make_tensor_value_info("prob", TensorProto.FLOAT, [1, CLASSES])],
        # OpenCV's dense layer takes its weights one output a row.
        [t(k, p[k]) for k in ("w1", "b1", "w2", "b2", "b3", "b4")]
        + [t("w3t", p["w3"].T.copy()), t("w4t", p["w4"].T.copy())],
    )
    model = helper.make_model(
        graph, producer_name="hyakumasu train_digits", opset_imports=[helper.make_opsetid("", 11)]
    )
    model.ir_version = 6
    onnx.checker.check_model(model)
    onnx.save(model, path)


# ---- Main ---------------------------------------------------------------------------------


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(root, "data/paper"))
    ap.add_argument("--samples", type=int, default=150000, help="drawn training digits")
    ap.add_argument("--epochs", type=int, default=14)
    ap.add_argument("--seed", type=int, default=21)
    ap.add_argument("--weights", help="also write the trained weights to this .npz file")
    ap.add_argument("--workers", type=int, default=12, help="processes; part of the sums' order")
    a = ap.parse_args()
    for f in TRAIN_FACES + HELD_OUT_FACES + [DIGITS_PICTURE]:
        full = f if f.startswith("/") else os.path.join(FONT_DIRS, f)
        if not os.path.exists(full):
            sys.exit(f"missing {full}: run tools/setup --train")
    report = []

    def log(s):
        print(s, flush=True)
        report.append(s)

    n = a.samples
    base = a.seed * 10_000_000
    jobs = [(base + i, "face", TRAIN_FACES) for i in range(n)]
    jobs += [(base + n + i, "mark", TRAIN_FACES) for i in range(n // 8)]
    jobs += [(base + 3 * n + i, "piece", TRAIN_FACES) for i in range(n // 5)]
    train_cols = [r * 100 + c for r in range(50) for c in range(80)]
    jobs += [(base + 2 * n + i, "picture", (train_cols[i % 4000], 1.0)) for i in range(n // 3)]
    x, y = make_set(jobs, a.workers)
    log(
        f"training inputs: {len(x)} ({n} drawn digits, {n // 8} non-digit marks, {n // 5} pieces "
        f"that are not one digit, {n // 3} from the picture)"
    )

    tb = (a.seed + 1) * 10_000_000
    held = {
        "held-out faces (the benchmark's)": [(tb + i, "face", HELD_OUT_FACES) for i in range(4000)],
        "held-out digits picture (columns 80-99)": [
            (tb + 5000 + i, "picture", (r * 100 + c, 0.5))
            for i, (r, c) in enumerate((r, c) for r in range(50) for c in range(80, 100))
        ],
        "held-out non-digit marks (training faces)": [
            (tb + 9000 + i, "mark", TRAIN_FACES) for i in range(1000)
        ],
        "held-out pieces that are not one digit (held-out faces)": [
            (tb + 11000 + i, "piece", HELD_OUT_FACES) for i in range(1000)
        ],
    }
    tests = {k: make_set(v, a.workers) for k, v in held.items()}

    rng = np.random.default_rng(a.seed)
    p = init(rng)
    p = train(p, x, y, a.epochs, rng, log, a.workers)
    if a.weights:
        np.savez(a.weights, **p)

    for name, (tx, ty) in tests.items():
        prob = predict(p, tx)
        pred = prob.argmax(1)
        conf = prob.max(1)
        acc = (pred == ty).mean()
        line = f"{name}: {len(ty)} inputs, accuracy {acc * 100:.2f} %"
        for th in (0.9, 0.98, 0.99):
            sure = conf >= th
            wrong_sure = ((pred != ty) & sure).sum()
            line += f"; at confidence >= {th}: {sure.mean() * 100:.1f} % sure, {wrong_sure} of them wrong"
        log(line)

    os.makedirs(a.out, exist_ok=True)
    path = os.path.join(a.out, "digits.onnx")
    export(p, path)
    # The file must give what numpy gives, through the same dnn module the program uses.
    net = cv2.dnn.readNetFromONNX(path)
    tx = tests["held-out faces (the benchmark's)"][0][:64]
    got = []
    for i in range(len(tx)):
        net.setInput(tx[i : i + 1])
        got.append(net.forward()[0])
    diff = np.abs(np.array(got) - predict(p, tx)).max()
    log(f"digits.onnx: {os.path.getsize(path)} bytes; OpenCV {cv2.__version__} dnn agrees to {diff:.2e}")
    if diff > 1e-4:
        sys.exit("the ONNX file does not give what the network gives")
    with open(os.path.join(a.out, "digits-report.txt"), "w") as f:
        f.write(f"# tools/paper/train_digits.py --samples {a.samples} --epochs {a.epochs} --seed {a.seed} --workers {a.workers}\n")
        f.write("\n".join(report) + "\n")


if __name__ == "__main__":
    main()
