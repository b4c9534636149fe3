"""Reads and drives the running program through AT-SPI, as a screen reader does.

Used by the end-to-end tests with Debian's /usr/bin/python3 and python3-pyatspi.
Calls block on D-Bus; events arrive only while GLib's main loop is pumped, so
every wait here pumps it.
"""

import sys
import time

import pyatspi
from gi.repository import GLib


class Failure(Exception):
    pass


def run(main):
    """Runs a test's main and exits with its status; a Failure is told and fails it."""
    try:
        sys.exit(main())
    except Failure as failure:
        print(failure)
        sys.exit(1)


def pump(seconds=0.0):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.01)


def wait_for(what, check, timeout=15.0):
    """Pumps until check() returns something true, and returns it."""
    end = time.monotonic() + timeout
    while True:
        pump()
        try:
            found = check()
        except Exception:  # the tree changes under us while windows open and close
            found = None
        if found:
            return found
        if time.monotonic() >= end:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


def showing(obj):
    try:
        return obj.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def descendants(obj, skip_roles=("list", "menu bar", "scroll bar")):
    """Every object below obj, depth first; list items and menus left out."""
    for child in obj:
        if child is None:
            continue
        yield child
        if child.getRoleName() not in skip_roles:
            yield from descendants(child, skip_roles)


def find(root, role, name=None):
    for obj in descendants(root):
        if obj.getRoleName() == role and (name is None or obj.name == name):
            return obj
    return None


def application(name="Mivona", timeout=30.0):
    desktop = pyatspi.Registry.getDesktop(0)

    def look():
        for app in desktop:
            if app is not None and app.name == name:
                return app
        return None

    return wait_for(f"the application {name!r} on the accessibility bus", look, timeout)


def top_level(app, role=None, name=None, contains=None):
    """A showing window of the application, of any role if none is given."""
    for window in app:
        if window is None or (role is not None and window.getRoleName() != role) or not showing(window):
            continue
        if name is not None and window.name != name:
            continue
        if contains is not None and find(window, "label", contains) is None:
            continue
        return window
    return None


def press(button):
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click"):
            action.doAction(i)
            return
    raise Failure(f"{button.getRoleName()} {button.name!r} has no press action")


def toggle(check_box):
    action = check_box.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("toggle", "press", "click"):
            action.doAction(i)
            return
    raise Failure(f"{check_box.name!r} has no toggle action")


def checked(obj):
    return obj.getState().contains(pyatspi.STATE_CHECKED)


def set_text(field, text):
    """Puts text into a text field, or into an editable combo box's field."""
    if field.getRoleName() == "combo box":
        field = next(c for c in field if c is not None and c.getRoleName() == "text")
    field.queryEditableText().setTextContents(text)


def text_of(field):
    t = field.queryText()
    return t.getText(0, t.characterCount)


def answer_yes(app, timeout=15.0):
    """Presses Yes in the confirmation box, and waits until it has gone."""
    box = wait_for("a confirmation box", lambda: top_level(app, "alert"), timeout)
    yes = next(b for b in descendants(box) if b.getRoleName() == "push button" and b.name.startswith("はい"))
    press(yes)
    # Gone with the program too, when the answer ends it.
    wait_for("the confirmation box to close", lambda: not showing(box), timeout)
