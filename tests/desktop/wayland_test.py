"""Runs the program as a native Wayland client and uses it through AT-SPI:
headless weston has no seat for a keyboard or a mouse. The splash, then the
main window; a message added; the memo saved; the confirmed exit. Run by
wayland_test.sh in the program's folder; argv[1] is the program, argv[2] the
memo file to save."""

import subprocess
import sys
import time

import pyatspi

import atspi_driver as d

SPLASH_MS = 1500


def main():
    program, memo_path = sys.argv[1], sys.argv[2]
    launched = time.monotonic()
    with open("program.log", "wb") as log:
        process = subprocess.Popen([program], stdout=log, stderr=subprocess.STDOUT)
    try:
        return drive(process, launched, memo_path)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def drive(process, launched, memo_path):
    app = d.application()
    splash = d.wait_for("the splash", lambda: d.top_level(app, contains="Mivona 開発チーム"))
    if d.top_level(app, "frame", "Mivona"):
        raise d.Failure("the main window showed together with the splash")
    splash_seen = time.monotonic()
    window = d.wait_for("the main window", lambda: d.top_level(app, "frame", "Mivona"))
    shown = time.monotonic()
    after_launch = (shown - launched) * 1000
    after_splash = (shown - splash_seen) * 1000
    print(f"main window {after_launch:.0f} ms after the start, {after_splash:.0f} ms after the splash was seen")
    if after_launch < SPLASH_MS:
        raise d.Failure(f"the main window showed {after_launch:.0f} ms after the start, before the splash's time")
    if after_splash > SPLASH_MS + 3500:
        raise d.Failure(f"the main window showed {after_splash:.0f} ms after the splash")
    d.wait_for("the splash to close", lambda: not d.showing(splash), 5)

    d.set_text(d.find(window, "combo box", "どなたから？"), "田中")
    d.set_text(d.find(window, "combo box", "～がありました。"), "電話")
    date_switch = d.find(window, "check box", "いつ？を含める")
    d.toggle(date_switch)
    d.wait_for("the date switch to be off", lambda: not d.checked(date_switch))
    d.press(d.find(window, "push button", "<<メッセージ追加"))
    d.answer_yes(app)
    memo = d.find(window, "text", "メモの内容")
    d.wait_for("the message in the memo", lambda: "田中から" in d.text_of(memo))

    d.press(d.find(window, "push button", "書き込み許可"))
    save = d.find(window, "push button", "ファイルを保存")
    d.wait_for("the save button to be enabled", lambda: save.getState().contains(pyatspi.STATE_ENABLED))
    d.set_text(d.find(window, "text", "ファイル保存場所"), memo_path)
    d.press(save)
    d.answer_yes(app)

    d.press(d.find(window, "push button", "閉じる"))
    d.answer_yes(app)
    try:
        status = process.wait(30)
    except subprocess.TimeoutExpired:
        raise d.Failure("the program did not end after the confirmed exit")
    if status != 0:
        raise d.Failure(f"the program ended with status {status}")
    return 0


if __name__ == "__main__":
    d.run(main)
