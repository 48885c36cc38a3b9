# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the real program over AT-SPI to a worksheet with no printer, and checks that the
question and the save dialog that follow are in Japanese. With HYAKUMASU_SHOTS set to a folder,
the screen is saved there with each dialog."""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

from atspi import find_app, nodes, wait_for


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def wait_for_showing(app, role, name, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        try:
            for n in nodes(app):
                if n.getRoleName() == role and n.name == name and showing(n):
                    return n
        except GLib.GError:
            pass  # a window went while the tree was read: read it again
        time.sleep(0.2)
    return None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "click", "Press"):
            action.doAction(i)
            return
    sys.exit(f"FAIL: {node.name} has no press action")


def need(app, role, name):
    node = wait_for_showing(app, role, name)
    if node is None:
        tree = "\n".join(f"{n.getRoleName()}: {n.name}" for n in nodes(app) if showing(n))
        sys.exit(f"FAIL: no {role} named {name!r}; what shows:\n{tree}")
    print(f"found {role} {name}")
    return node


def shot(name):
    folder = os.environ.get("HYAKUMASU_SHOTS")
    if folder:
        time.sleep(0.5)
        subprocess.run(["/usr/bin/import", "-window", "root", os.path.join(folder, name)],
                       check=True)


def main():
    app = find_app("hyakumasu")
    if app is None:
        sys.exit("FAIL: the program is not on the accessibility bus")
    press(need(app, "push button", "百マス印刷"))
    # The first unit's 100-problem button; the drill window hands over to the worksheet.
    press(need(app, "push button", "100"))
    printing = need(app, "push button", "印刷")

    press(printing)
    need(app, "label", "プリンターが見つかりません。\n\nかわりに PDF ファイルとして保存しますか？")
    need(app, "push button", "いいえ(N)")
    yes = need(app, "push button", "はい(Y)")
    shot("no-printer.png")
    press(yes)

    for role, name in (("label", "アドレス:"), ("label", "ファイル名(N):"),
                       ("label", "ファイルの種類:"), ("push button", "保存(S)")):
        need(app, role, name)
    cancel = need(app, "push button", "キャンセル")
    shot("save-dialog.png")
    press(cancel)
    need(app, "push button", "印刷")
    print("the no-printer question and the save dialog are Japanese")


if __name__ == "__main__":
    main()
