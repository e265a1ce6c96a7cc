#!/usr/bin/python3
"""Reads the Tolvane window over the AT-SPI bus, as Orca reads it.

    atspi_read.py LOG_NAME

Waits for the application "Tolvane" on the accessibility bus, prints one
line for each control of its window (role, name, description, and the text
or value), and checks that every control tells what it is: the edit boxes
named by their labels (the source box holding LOG_NAME), the two "Browse"
buttons told apart by their descriptions, the progress bar named. Then it
presses "Recovery" through the button's action, as a reader's user does,
reads the bar's value while the run lasts, and the message box that ends
it. Exit 0 when all holds, 1 with each failure printed.
"""
import sys
import time

import pyatspi

failures = []


def check(holds, what):
    if not holds:
        failures.append(what)
        print("atspi: FAILED: " + what, file=sys.stderr)


def find_application(name, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for application in desktop:
            if application is not None and application.name == name:
                return application
        time.sleep(0.2)
    return None


def walk(accessible):
    yield accessible
    for child in accessible:
        if child is not None:
            yield from walk(child)


def content(accessible):
    """The text of a text control, else the current value, else ""."""
    try:
        text = accessible.queryText()
        return text.getText(0, -1)
    except NotImplementedError:
        pass
    try:
        return str(int(accessible.queryValue().currentValue))
    except NotImplementedError:
        return ""


def told(accessible):
    return (accessible.getRoleName(), accessible.name, accessible.description, content(accessible))


def controls_of(window):
    return [a for a in walk(window) if a is not window]


def main():
    log_name = sys.argv[1]
    application = find_application("Tolvane", 60)
    if application is None:
        print("atspi: no application \"Tolvane\" on the accessibility bus", file=sys.stderr)
        return 1
    windows = [w for w in application if w is not None and w.name == "Tolvane for Logger32"]
    check(len(windows) == 1, "one window \"Tolvane for Logger32\"")
    if not windows:
        return 1
    window = windows[0]
    print("window: %s \"%s\"" % (window.getRoleName(), window.name))
    check(window.getRoleName() == "frame", "the window is told as a frame, not a %s" % window.getRoleName())
    by_name = {}
    for control in controls_of(window):
        role, name, description, text = told(control)
        print("  %s | name \"%s\" | description \"%s\" | text or value \"%s\"" % (role, name, description, text))
        by_name.setdefault((role, name), []).append(control)

    # What each control must tell: role, name, description; the edit boxes
    # and the bar also their content.
    expected = [
        ("text", "Source ISD file", "", log_name),
        ("push button", "Browse", "Browse for the source ISD file", None),
        ("push button", "End", "", None),
        ("push button", "Recovery", "", None),
        ("text", "Output ADIF file", "", log_name[: -len(".isd")] + ".adi"),
        ("push button", "Browse", "Browse for the output ADIF file", None),
        ("progress bar", "Recovery progress", "", None),
    ]
    for role, name, description, text in expected:
        matching = [c for c in by_name.get((role, name), []) if c.description == description]
        check(len(matching) == 1, "one %s \"%s\" described \"%s\"" % (role, name, description))
        if matching and text is not None:
            check(content(matching[0]) == text, "%s \"%s\" holds \"%s\"" % (role, name, text))

    # "Recovery" pressed as a reader's user presses it; the bar read meanwhile.
    recovery = by_name[("push button", "Recovery")][0]
    bar = by_name[("progress bar", "Recovery progress")][0]
    action = recovery.queryAction()
    press = [i for i in range(action.nActions) if action.getName(i) in ("Press", "press", "click")]
    check(bool(press), "\"Recovery\" offers a press action")
    if not press:
        return 1
    action.doAction(press[0])
    values = []
    box = None
    end = time.monotonic() + 120
    while box is None and time.monotonic() < end:
        try:
            values.append(int(bar.queryValue().currentValue))
        except Exception:  # the bar's process is busy between two hand-overs of events
            pass
        for candidate in application:
            if candidate is not None and candidate.name == "Information":
                box = candidate
        time.sleep(0.05)
    check(box is not None, "the run ended with the \"Information\" box")
    maximum = int(bar.queryValue().maximumValue)
    print("progress bar during the run: %d readings, %s ... %s of %d"
          % (len(values), values[:1], values[-1:], maximum))
    check(len(set(values)) >= 2, "the bar told at least two values during the run")
    if box is not None:
        texts = [content(a) or a.name for a in walk(box) if a.getRoleName() == "label"]
        print("box: %s \"%s\": %s" % (box.getRoleName(), box.name, texts))
        check(box.getRoleName() == "alert", "the box is an alert")
        check(any("QSOs" in t for t in texts), "the box tells the count of QSOs")
        ok = [a for a in walk(box) if a.getRoleName() == "push button" and a.name == "OK"]
        check(len(ok) == 1, "the box has its OK button")
        if ok:
            ok[0].queryAction().doAction(0)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
