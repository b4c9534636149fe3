"""Reads the launcher's box for a folder that cannot be reached as a screen
reader does, and checks that it names the folder and offers 再試行 and
キャンセル.
    launcher_box.py FOLDER"""
import sys

from atspi_driver import Failure, application, descendants, run, top_level, wait_for


def main():
    folder = sys.argv[1]
    box = wait_for("the launcher's box", lambda: top_level(application(), "alert"))
    if box.name != "Mivona":
        raise Failure(f"the box is titled {box.name!r}")
    texts = [o.name for o in descendants(box) if o.getRoleName() == "label"]
    if not any(folder in text.split("\n") for text in texts):
        raise Failure(f"the box does not name {folder!r} on a line of its own: {texts!r}")
    buttons = [o.name for o in descendants(box) if o.getRoleName() == "push button"]
    if buttons != ["再試行(R)", "キャンセル"]:
        raise Failure(f"the box's buttons are {buttons!r}")
    print("\n".join(texts))
    return 0


run(main)
