"""Takes entries out of the history list of "どなたから？" with Shift+Delete and
puts one back from the field's context menu, and checks, through AT-SPI, what
a screen reader hears: the entry highlighted after each removal, the list's
entries, and the menu's items with their enabled states. Run by
accessibility_test.sh with the program already started under Xvfb on the
history Tanaka, Suzuki, Sato, Ito; argv[1] is the main window's X id."""

import subprocess
import sys

import pyatspi

import atspi_driver as d

SLOT = "どなたから？"
REMOVE_ITEM = "この候補を履歴から削除(D)"
UNDO_ITEM = "削除した候補を元に戻す(Z)"

# List items as the focus reaches them; the legacy "focus:" event that
# repeats each is left out.
announced = []
menus = []  # popup menus as they show


def on_focus(event):
    if event.type.startswith("object:state-changed:focused") and event.detail1 != 1:
        return
    target = event.any_data if event.type.startswith("object:active-descendant-changed") else event.source
    try:
        if target.getRoleName() == "list item":
            announced.append(target.name)
    except Exception:  # a removed entry's object is gone by the time it is read
        pass


def on_showing(event):
    try:
        if event.detail1 == 1 and event.source.getRoleName() == "popup menu":
            menus.append(event.source)
    except Exception:  # shown and gone again
        pass


def key(name):
    subprocess.run(["xdotool", "key", name], check=True)


def entries(lst):
    return [item.name for item in lst]


def highlight(lst, name):
    """Moves the highlight down the open list to the entry name."""
    for _ in range(lst.childCount):
        if announced and announced[-1] == name:
            return
        count = len(announced)
        key("Down")
        d.wait_for("the highlight to move down", lambda: len(announced) > count)
    if announced[-1] != name:
        raise d.Failure(f"the highlight never reached {name!r}: heard {announced}")


def remove_highlighted(lst, removed, following, problems):
    """Shift+Delete on the highlighted entry removed; following is announced."""
    before = entries(lst)
    count = len(announced)
    key("shift+Delete")
    d.wait_for(f"{removed!r} to leave the list", lambda: removed not in entries(lst))
    d.wait_for(f"an entry to be announced after removing {removed!r}", lambda: len(announced) > count)
    d.pump(0.2)  # a further announcement would follow at once
    heard = announced[count:]
    if heard != [following]:
        problems.append(f"after removing {removed!r} the screen reader heard {heard}, expected [{following!r}]")
    expected = [name for name in before if name != removed]
    if entries(lst) != expected:
        problems.append(f"after removing {removed!r} the list reads {entries(lst)}, expected {expected}")
    if not d.showing(lst):
        problems.append(f"the list closed on removing {removed!r}")


def open_menu(field):
    box = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    count = len(menus)
    # Each time at another point: a button pressed where the pointer already
    # is goes unseen by the next menu.
    x = box.x + box.width * (count % 4 + 1) // 5
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(box.y + box.height // 2), "click", "3"], check=True)
    menu = d.wait_for("the field's context menu", lambda: len(menus) > count and menus[-1])
    return {item.name: item for item in menu if item.getRoleName() == "menu item"}


def check_menu(items, remove_enabled, undo_enabled, when, problems):
    for name, enabled in ((REMOVE_ITEM, remove_enabled), (UNDO_ITEM, undo_enabled)):
        if name not in items:
            problems.append(f"{when}: the menu has no item {name!r}, only {list(items)}")
        elif items[name].getState().contains(pyatspi.STATE_SENSITIVE) != enabled:
            problems.append(f"{when}: {name!r} is {'disabled' if enabled else 'enabled'}")
    names = list(items)
    if names[-2:] != [REMOVE_ITEM, UNDO_ITEM]:
        problems.append(f"{when}: the menu ends with {names[-2:]}, expected the two history items last")


def main():
    x_window = sys.argv[1]
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    pyatspi.Registry.registerEventListener(on_focus, "object:active-descendant-changed")
    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    app = d.application()
    window = d.wait_for("the main window", lambda: d.top_level(app, "frame", "Mivona"))
    combo = d.find(window, "combo box", SLOT)
    if combo is None:
        raise d.Failure(f"no combo box named {SLOT!r}")
    lst = next(c for c in combo if c.getRoleName() == "list")
    field = next(c for c in combo if c.getRoleName() == "text")
    problems = []

    subprocess.run(["xdotool", "windowfocus", "--sync", x_window], check=True)
    field.queryComponent().grabFocus()
    d.wait_for(f"the focus in {SLOT!r}", lambda: combo.getState().contains(pyatspi.STATE_FOCUSED))
    key("F4")
    d.wait_for("the list to open", lambda: d.showing(lst))
    d.wait_for("the highlighted entry to be announced", lambda: announced)
    highlight(lst, "Suzuki")
    # The entry after the removed one, and at the end the one before.
    remove_highlighted(lst, "Suzuki", "Sato", problems)
    highlight(lst, "Ito")
    remove_highlighted(lst, "Ito", "Sato", problems)
    if d.text_of(field):
        problems.append(f"the removals put {d.text_of(field)!r} into the field")
    key("Escape")
    d.wait_for("the list to close", lambda: not d.showing(lst))

    check_menu(open_menu(field), False, True, "with the field empty", problems)
    key("Escape")
    d.wait_for("the menu to close", lambda: not d.showing(menus[-1]))
    d.set_text(combo, "Tanaka")
    items = open_menu(field)
    check_menu(items, True, True, "with 'Tanaka' in the field", problems)
    if UNDO_ITEM in items:
        d.press(items[UNDO_ITEM])
        d.wait_for("the removed entry to come back", lambda: "Ito" in entries(lst))
        if entries(lst) != ["Tanaka", "Sato", "Ito"]:
            problems.append(f"after the undo the list reads {entries(lst)}, expected ['Tanaka', 'Sato', 'Ito']")
        if d.text_of(field) != "Tanaka":
            problems.append(f"the undo left {d.text_of(field)!r} in the field")

    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("accessibility: removals from the history list announced, the menu's items and the undo as expected")
    return 0


if __name__ == "__main__":
    d.run(main)
