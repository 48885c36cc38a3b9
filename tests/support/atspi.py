"""Reads a running program's accessibility tree over AT-SPI and checks it."""
import sys
import time

import pyatspi


def find_app(name, timeout=15):
    end = time.time() + timeout
    while time.time() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.2)
    return None


def nodes(node):
    yield node
    for child in node:
        if child is not None:
            yield from nodes(child)


def wait_for(app, role, name, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        for n in nodes(app):
            if n.getRoleName() == role and n.name == name:
                return n
        time.sleep(0.2)
    return None


def main():
    app = find_app("hyakumasu")
    if app is None:
        sys.exit("FAIL: the program is not on the accessibility bus")
    wanted = [("push button", n) for n in
              ("パソコン学習　大", "パソコン学習　小", "百マス印刷", "計算百問印刷", "おわり")]
    wanted.append(("image", "ロッカム百ます"))
    # Who practises, and the records.
    wanted += [("push button", n) for n in ("なまえを ふやす", "きろく")]
    for role, name in wanted:
        if wait_for(app, role, name) is None:
            tree = "\n".join(f"{n.getRoleName()}: {n.name}" for n in nodes(app))
            sys.exit(f"FAIL: no {role} named {name}; the tree:\n{tree}")
        print(f"found {role} {name}")
    # A combo box is read out by what it shows; its name is the label it is labelled by.
    combo = wait_for(app, "combo box", "ゲスト")
    labels = [r.getTarget(i).name for r in (combo.getRelationSet() if combo else [])
              if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
              for i in range(r.getNTargets())]
    if "なまえ" not in labels:
        sys.exit(f"FAIL: the names' combo box is not labelled なまえ ({labels})")
    print("found combo box labelled なまえ")
    # What a screen reader's user does: press "おわり" through its action.
    owari = wait_for(app, "push button", "おわり")
    action = owari.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "click", "Press"):
            action.doAction(i)
            break
    else:
        sys.exit("FAIL: おわり has no press action")
    print("pressed おわり")


if __name__ == "__main__":
    main()
