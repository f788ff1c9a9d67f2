#!/usr/bin/python3
"""Walks the accessible tree of the window of one process over the
accessibility bus, as a screen reader sees it, prints it and checks it.

    accesswalk.py --probe
        exits 0 when the accessibility bus answers, 77 when it does not.
    accesswalk.py PID window SCHEMA VERDICT LINE...
        the main window: names, roles and descriptions of its controls, the
        chosen schema (SCHEMA), the verdict's text (VERDICT) and the result
        list's entries (LINE...).
    accesswalk.py PID errorbox
        waits for an error box, prints its text as "BOXTEXT: ..." and presses
        its button through the accessibility bus (no mouse, no keys).
"""

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def text_of(node):
    if "Text" not in node.get_interfaces():
        return None
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def labels_of(node):
    """The names of the controls that label this one (a label's buddy)."""
    names = []
    for relation in node.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            names += [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
    return names


def walk(node, depth=0, out=None):
    """The subtree as (depth, node) pairs, children in order."""
    if out is None:
        out = []
    out.append((depth, node))
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1, out)
    return out


def show(nodes):
    for depth, node in nodes:
        line = "  " * depth + "[%s] %r" % (node.get_role_name(), node.get_name())
        description = node.get_description()
        if description:
            line += " — %r" % description
        if labels_of(node):
            line += " labelled by %r" % labels_of(node)
        text = text_of(node)
        if text and node.get_role_name() not in ("label", "list item"):
            line += " text %r" % (text[:60] + ("…" if len(text) > 60 else ""))
        print(line)


def application(pid, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except gi.repository.GLib.Error:
                pass
        time.sleep(0.2)
    return None


def find(nodes, role, name=None):
    return [n for _, n in nodes if n.get_role_name() == role and (name is None or n.get_name() == name)]


def one(nodes, role, name):
    found = find(nodes, role, name)
    check(len(found) == 1, "one %s named %r, found %d" % (role, name, len(found)))
    return found[0] if found else None


BUTTONS = [
    "XML-Datei laden. (Strg+O)",
    "XML-Datei validieren. (F5)",
    "Ergebnisse in Zwischenablage kopieren. (Strg+Umschalt+C)",
    "Programminformationen. (Strg+I)",
    "Programmhilfe. (F1)",
    "Dududozid beenden. (Strg+Q)",
]


def main_window(app, schema, verdict, lines):
    frames = [app.get_child_at_index(i) for i in range(app.get_child_count())]
    frames = [f for f in frames if f is not None and f.get_role_name() == "frame"]
    check(len(frames) == 1, "one main window, found %d" % len(frames))
    if not frames:
        return
    nodes = walk(frames[0])
    show(nodes)
    check("KELB-XML-Dududozid" in frames[0].get_name(), "window title %r" % frames[0].get_name())

    # The buttons, in the order they stand, each with its key in its name.
    names = [n.get_name() for n in find(nodes, "push button") if n.get_name() in BUTTONS]
    check(names == BUTTONS, "buttons %r" % names)

    # The schema list reads as its label and its chosen entry, as a combo box
    # does on this desktop, with what it is for as the description.
    schemas = find(nodes, "combo box")
    check(len(schemas) == 1, "one combo box")
    if schemas:
        check(labels_of(schemas[0]) == ["Schema:"], "schema list labelled by %r" % labels_of(schemas[0]))
        check(schemas[0].get_name() == schema, "schema list reads %r, expected %r" % (schemas[0].get_name(), schema))
        check("geprüft" in schemas[0].get_description(), "schema list description %r" % schemas[0].get_description())

    view = [n for _, n in nodes if n.get_name() == "XML-Datei" and n.get_role_name() in ("text", "entry", "editbar")]
    check(len(view) == 1, "the view as text named 'XML-Datei'")
    if view:
        check("nur zum Lesen" in view[0].get_description(), "view description %r" % view[0].get_description())
        check((text_of(view[0]) or "").startswith("<?xml"), "the view's text %r" % (text_of(view[0]) or "")[:40])

    results = one(nodes, "list", "Validierungsergebnisse")
    if results:
        check("F8" in results.get_description(), "list description %r" % results.get_description())
        items = find(walk(results), "list item")
        check([i.get_name() for i in items] == lines, "list entries %r, expected %r" % ([i.get_name() for i in items], lines))

    bar = one(nodes, "status bar", "Statusleiste")
    if bar:
        bar_nodes = walk(bar)
        encoding = one(bar_nodes, "label", "Zeichenkodierung")
        if encoding:
            check(encoding.get_description() == "UTF-8", "encoding %r" % encoding.get_description())
        settings = one(bar_nodes, "label", "Einstellungsdatei")
        if settings:
            check(settings.get_description().endswith("ZIDEZEROrezavere.CONF"), "settings file %r" % settings.get_description())
        glance = one(bar_nodes, "label", "Prüfergebnis")
        if glance:
            check(glance.get_description() == verdict, "verdict %r, expected %r" % (glance.get_description(), verdict))
    position = [n for _, n in nodes if n.get_name() == "Position"]
    check(len(position) == 1 and position[0].get_description().startswith("Z: "), "the caret's position")


def error_box(app):
    end = time.monotonic() + 30
    while time.monotonic() < end:
        for i in range(app.get_child_count()):
            box = app.get_child_at_index(i)
            if box is None or box.get_role_name() not in ("alert", "dialog"):
                continue
            nodes = walk(box)
            show(nodes)
            check(box.get_name() == "Fehler", "box caption %r" % box.get_name())
            texts = [n.get_name() or text_of(n) for n in find(nodes, "label")]
            texts = [t for t in texts if t]
            check(bool(texts), "the box's text is read out")
            for t in texts:
                print("BOXTEXT: " + t.replace("\n", "\\n"))
            buttons = find(nodes, "push button", "OK")
            check(len(buttons) == 1, "one button OK")
            if buttons:
                pressable = "Action" in buttons[0].get_interfaces() and Atspi.Action.get_n_actions(buttons[0]) > 0
                check(pressable, "the button can be pressed")
                if pressable:
                    Atspi.Action.do_action(buttons[0], 0)
            return
        time.sleep(0.2)
    check(False, "no error box appeared")


def main(argv):
    Atspi.set_timeout(10000, 20000)
    if argv[1:] == ["--probe"]:
        try:
            Atspi.get_desktop(0).get_child_count()
            return 0
        except Exception as error:  # the bus or its registry did not start
            print("the accessibility bus does not answer: %s" % error)
            return 77
    pid, phase = int(argv[1]), argv[2]
    app = application(pid)
    if app is None:
        print("FAIL: the program (process %d) is not on the accessibility bus" % pid)
        return 1
    if phase == "window":
        main_window(app, argv[3], argv[4], argv[5:])
    elif phase == "errorbox":
        error_box(app)
    else:
        print("unknown phase " + phase)
        return 2
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
