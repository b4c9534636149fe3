"""Walks the main window's focus chain with Tab and checks, through AT-SPI,
what a screen reader hears at each stop: the role and the Japanese name, and
for each field the label that names it. Run by accessibility_test.sh with the
program already started under Xvfb; argv[1] is the main window's X id."""

import subprocess
import sys

import pyatspi

import atspi_driver as d

LABELLED = True
# The focus chain from the memo, which has the focus when the window opens.
# Saving is unlocked first, so the save button is in the chain and the
# unlock button shows its other caption.
EXPECTED = [
    ("text", "メモの内容", LABELLED),
    ("combo box", "ドライブ", LABELLED),
    ("list", "フォルダ", LABELLED),
    ("push button", "ファイルを開く", False),
    ("list", "ファイル名", LABELLED),
    ("push button", "ファイルを保存", False),
    ("text", "ファイル保存場所", LABELLED),
    ("combo box", "～がありました。", LABELLED),
    ("combo box", "～ください。/します。", LABELLED),
    ("combo box", "相手先", LABELLED),
    ("push button", "書き込み禁止", False),
    ("push button", "閉じる", False),
    ("text", "いつ？", LABELLED),
    ("push button", "<<メッセージ追加", False),
    ("combo box", "どなたから？", LABELLED),
    ("combo box", "～の件で", LABELLED),
    ("combo box", "どなたに", LABELLED),
    ("push button", "選択欄クリア", False),
    ("push button", "メモ内容消去", False),
    ("combo box", "連絡先", LABELLED),
    ("check box", "いつ？を含める", False),
    ("check box", "どなたから？を含める", False),
    ("check box", "どなたにを含める", False),
    ("check box", "～の件でを含める", False),
    ("check box", "～がありました。を含める", False),
    ("check box", "相手先を含める", False),
    ("check box", "～ください。/します。を含める", False),
    ("check box", "連絡先を含める", False),
    ("push button", "チェック全解除", False),
    ("push button", "印刷", False),
]
# Typed into this field on the way past: the name stays the label's.
TYPED_INTO = "どなたから？"

focus_events = []


def on_focus(event):
    if event.detail1 == 1:
        focus_events.append(event.source)


def describe(obj):
    return f"{obj.getRoleName()} {obj.name!r}"


def labels_for(window):
    """Each label's text, by the object it is the label for."""
    found = []
    for obj in d.descendants(window):
        if obj.getRoleName() != "label":
            continue
        for relation in obj.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR:
                for i in range(relation.getNTargets()):
                    found.append((relation.getTarget(i), obj.name))
    return found


def next_focus(count_before, what):
    d.wait_for(what, lambda: len(focus_events) > count_before, 10)
    d.pump(0.05)  # a control may pass the focus on at once
    return focus_events[-1]


def main():
    x_window = sys.argv[1]
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    app = d.application()
    window = d.wait_for("the main window", lambda: d.top_level(app, "frame", "Mivona"))

    unlock = d.find(window, "push button", "書き込み許可")
    if unlock is None:
        raise d.Failure("no push button named '書き込み許可'")
    d.press(unlock)
    save = d.find(window, "push button", "ファイルを保存")
    d.wait_for("the save button to be enabled", lambda: save.getState().contains(pyatspi.STATE_ENABLED))

    label_of = labels_for(window)
    problems = []

    def check(step, obj, role, name, labelled):
        if obj.getRoleName() != role or obj.name != name:
            problems.append(f"stop {step}: heard {describe(obj)}, expected {role} {name!r}")
        if not obj.getState().contains(pyatspi.STATE_FOCUSABLE):
            problems.append(f"stop {step}: {describe(obj)} is not marked focusable")
        texts = [text for target, text in label_of if target == obj]
        if labelled and texts != [name]:
            problems.append(f"stop {step}: {describe(obj)} is labelled by {texts}, expected [{name!r}]")
        if not labelled and texts:
            problems.append(f"stop {step}: {describe(obj)} is labelled by {texts}")

    count = len(focus_events)
    subprocess.run(["xdotool", "windowfocus", "--sync", x_window], check=True)
    focused = next_focus(count, "the focus in the main window")
    for step, (role, name, labelled) in enumerate(EXPECTED):
        if step > 0:
            count = len(focus_events)
            subprocess.run(["xdotool", "key", "Tab"], check=True)
            focused = next_focus(count, f"the focus to move from stop {step - 1}")
        check(step, focused, role, name, labelled)
        if name == TYPED_INTO:
            subprocess.run(["xdotool", "type", "--delay", "30", "Tanaka"], check=True)
            d.wait_for("the typed text", lambda: d.text_of(next(c for c in focused if c.getRoleName() == "text")))
            if focused.name != name:
                problems.append(f"with text typed into it, {name!r} is heard as {focused.name!r}")
    # Round again to the memo.
    count = len(focus_events)
    subprocess.run(["xdotool", "key", "Tab"], check=True)
    check(len(EXPECTED), next_focus(count, "the focus to come round"), *EXPECTED[0])

    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"accessibility: {len(EXPECTED)} focus stops with their roles, names and labels as expected")
    return 0


if __name__ == "__main__":
    d.run(main)
