#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Trains the whole-cell reader's network and writes it as ONNX (data/paper/cells.onnx) with a
report (data/paper/cells-report.txt).

Where data/paper/digits.onnx reads one digit of a cell cut into marks, this network reads the
whole cell at once, so that digits written close or touching need no cut: 32 x 96 px, ink 1 on
paper 0, the marks' ink 24 px high (or 88 wide), as src/paper/digitreader.cpp makes it (the
cells come from the reader itself, so the two cannot differ). Its 34 outputs are four
probabilities of the count of digits (0 for ink that is no number, 1, 2, 3), then for each of
the three places from the left the probabilities of its digit.

Training cells: build/bench/paper/hyakumasu_cellset writes the corpus's own sheets
(tools/paper/corpus.cpp: right answers, the kinds of wrong ones, corrected answers, each sheet one
face and one pencil, as scans and photos), in the faces of Debian's font packages that
train_digits.py trains on, never the benchmark's six, read back as the program reads them. The
report's held-out cells are the benchmark's faces on sheets of another seed than the benchmark's.

Deterministic: the same cells, seed and --threads give the same network. Needs python3-torch
(tools/setup --train); the program needs only the ONNX file.
"""

import argparse
import os
import subprocess
import sys
import time

# Torch's own threads do the work: OpenBLAS's on top of them would only contend.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402

H, W = 32, 96
RECORD = 5 + H * W


def load(path):
    raw = np.fromfile(path, np.uint8)
    raw = raw[: len(raw) // RECORD * RECORD].reshape(-1, RECORD)
    count = raw[:, 0].astype(np.int64)
    digits = raw[:, 1:4].astype(np.int64)
    photo = raw[:, 4].astype(bool)
    x = raw[:, 5:].reshape(-1, 1, H, W)
    return x, count, digits, photo


def make_cells(tool, out, sheets, seed, parts, held_out=False):
    """Cells from `parts` processes side by side, each its own seed; joined in a fixed order."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", OPENCV_FOR_THREADS_NUM="1")
    files, procs = [], []
    for i in range(parts):
        f = f"{out}.{i}"
        files.append(f)
        args = [tool, f, str(sheets // parts), str(seed * 1000 + i)] + (["--held-out"] if held_out else [])
        procs.append(subprocess.Popen(args, env=env, stderr=subprocess.DEVNULL))
    for p in procs:
        if p.wait() != 0:
            sys.exit(f"{tool} failed")
    with open(out, "wb") as o:
        for f in files:
            with open(f, "rb") as i:
                o.write(i.read())
            os.remove(f)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(root, "data/paper"))
    ap.add_argument("--tool", default=os.path.join(root, "build/bench/paper/hyakumasu_cellset"))
    ap.add_argument("--work", default="/tmp/hyakumasu-cells", help="where the cells are kept")
    ap.add_argument("--sheets", type=int, default=4000, help="training sheets")
    ap.add_argument("--epochs", type=int, default=5)
    ap.add_argument("--seed", type=int, default=5)
    ap.add_argument("--threads", type=int, default=8, help="processes making cells, torch threads")
    ap.add_argument("--no-broader-pen", dest="broader_pen", action="store_false",
                    help="no batches drawn a pixel broader")
    a = ap.parse_args()

    import torch
    import torch.nn as nn
    import torch.nn.functional as F

    torch.manual_seed(a.seed)
    # Torch's own threads and the one that drives them: no more than --threads in all.
    torch.set_num_threads(max(1, a.threads - 1))
    torch.set_num_interop_threads(1)
    torch.use_deterministic_algorithms(True)
    report = []

    def log(s):
        print(s, flush=True)
        report.append(s)

    os.makedirs(a.work, exist_ok=True)
    train_file = os.path.join(a.work, f"train-{a.sheets}-{a.seed}.bin")
    held_file = os.path.join(a.work, f"held-{a.seed}.bin")
    start = time.time()
    if not os.path.exists(train_file):
        make_cells(a.tool, train_file, a.sheets, a.seed, a.threads)
    if not os.path.exists(held_file):
        make_cells(a.tool, held_file, 400, a.seed + 1, a.threads, held_out=True)
    x, count, digits, photo = load(train_file)
    hx, hcount, hdigits, hphoto = load(held_file)
    log(f"training cells: {len(x)} from {a.sheets} sheets; held-out cells: {len(hx)}; made in {time.time() - start:.0f} s")

    class Net(nn.Module):
        def __init__(self):
            super().__init__()
            self.c1 = nn.Conv2d(1, 16, 3, padding=1)
            self.c2 = nn.Conv2d(16, 32, 3, padding=1)
            self.c3 = nn.Conv2d(32, 64, 3, padding=1)
            self.f1 = nn.Linear(64 * 4 * 12, 256)
            self.f2 = nn.Linear(256, 34)

        def logits(self, x):
            x = F.max_pool2d(F.relu(self.c1(x)), 2)
            x = F.max_pool2d(F.relu(self.c2(x)), 2)
            x = F.max_pool2d(F.relu(self.c3(x)), 2)
            x = F.relu(self.f1(torch.flatten(x, 1)))
            return self.f2(x)

        def forward(self, x):
            z = self.logits(x)
            return torch.cat(
                [F.softmax(z[:, 0:4], 1)] + [F.softmax(z[:, 4 + 10 * j : 14 + 10 * j], 1) for j in range(3)], 1
            )

    net = Net()

    def batch_of(xs, shift):
        t = torch.from_numpy(xs.astype(np.float32) / 255.0)
        if shift:
            # A pixel or two off centre, as cells cut a little differently.
            dx, dy = np.random.randint(-2, 3), np.random.randint(-1, 2)
            t = torch.roll(t, (dy, dx), (2, 3))
            # A broader pen, for a quarter of the batches.
            if a.broader_pen and np.random.randint(0, 4) == 0:
                t = F.max_pool2d(t, 3, 1, 1)
        return t

    def loss_of(z, c, d):
        loss = F.cross_entropy(z[:, 0:4], c)
        for j in range(3):
            has = c > j
            if has.any():
                loss = loss + F.cross_entropy(z[has, 4 + 10 * j : 14 + 10 * j], d[has, j]) * has.float().mean()
        return loss

    np.random.seed(a.seed)
    opt = torch.optim.Adam(net.parameters(), lr=2e-3)
    batch = 128
    steps = a.epochs * (len(x) // batch)
    sched = torch.optim.lr_scheduler.OneCycleLR(opt, 2e-3, total_steps=steps)
    tc, td = torch.from_numpy(count), torch.from_numpy(digits)
    start = time.time()
    for epoch in range(a.epochs):
        net.train()
        order = np.random.permutation(len(x))
        total = 0.0
        for s in range(0, len(x) - batch + 1, batch):
            idx = order[s : s + batch]
            z = net.logits(batch_of(x[idx], True))
            loss = loss_of(z, tc[idx], td[idx])
            opt.zero_grad()
            loss.backward()
            opt.step()
            sched.step()
            total += loss.item() * batch
            if s // batch % 500 == 499:
                print(f"  {s + batch} cells ({time.time() - start:.0f} s)", flush=True)
        log(f"epoch {epoch + 1}/{a.epochs}: loss {total / len(x):.4f} ({time.time() - start:.0f} s)")

    net.eval()

    def predict(xs):
        with torch.no_grad():
            return torch.cat([net(batch_of(xs[i : i + 512], False)) for i in range(0, len(xs), 512)]).numpy()

    prob = predict(hx)
    rows = np.arange(len(hx))
    p = prob[rows, hcount]
    for j in range(3):
        p = p * np.where(hcount > j, prob[rows, 4 + 10 * j + hdigits[:, j]], 1.0)
    best_count = prob[:, 0:4].argmax(1)
    best = [prob[:, 4 + 10 * j : 14 + 10 * j].argmax(1) for j in range(3)]
    exact = (best_count == hcount) & np.all([(best[j] == hdigits[:, j]) | (hcount <= j) for j in range(3)], 0)
    for name, sel in (("scans", ~hphoto), ("photos", hphoto)):
        line = f"held-out faces, {name}: {sel.sum()} cells, read exactly {exact[sel].mean() * 100:.1f} %"
        for th in (0.9, 0.97, 0.99):
            line += f"; P(written) >= {th}: {(p[sel] >= th).mean() * 100:.1f} %"
        log(line)

    os.makedirs(a.out, exist_ok=True)
    path = os.path.join(a.out, "cells.onnx")
    torch.onnx.export(
        net, torch.zeros(1, 1, H, W), path, input_names=["input"], output_names=["prob"], opset_version=11
    )
    import cv2

    dnn = cv2.dnn.readNetFromONNX(path)
    got = []
    for i in range(64):
        dnn.setInput(hx[i : i + 1].astype(np.float32) / 255.0)
        got.append(dnn.forward()[0])
    diff = np.abs(np.array(got) - prob[:64]).max()
    log(f"cells.onnx: {os.path.getsize(path)} bytes; OpenCV {cv2.__version__} dnn agrees to {diff:.2e}")
    if diff > 1e-4:
        sys.exit("the ONNX file does not give what the network gives")
    with open(os.path.join(a.out, "cells-report.txt"), "w") as f:
        f.write(
            f"# tools/paper/train_cells.py --sheets {a.sheets} --epochs {a.epochs} --seed {a.seed} --threads {a.threads}"
            + ("" if a.broader_pen else " --no-broader-pen")
            + "\n"
        )
        f.write("\n".join(report) + "\n")


if __name__ == "__main__":
    main()
