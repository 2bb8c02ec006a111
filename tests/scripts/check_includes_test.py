#!/usr/bin/env python3
"""Shows that scripts/check-includes fails on each broken rule: it builds
scratch trees in a temporary folder and runs the script on each.

Usage: check_includes_test.py PATH-TO-check-includes
"""
import pathlib
import subprocess
import sys
import tempfile

CLEAN = {
    "platform/format/Bytes.h": [],
    "platform/format/Text.h": ["platform/format/Bytes.h"],
    "library/Core/Date.h": ["platform/format/Text.h"],
    "library/Core/Error.h": ["Core/Date.h"],
    "library/Telemetry/GPMF.h": ["Core/Error.h", "platform/format/Bytes.h"],
    "library/Telemetry/GPMF.cpp": ["Telemetry/GPMF.h"],
    "app/Core/AppModel.h": ["Telemetry/GPMF.h"],
    "app/Style/SymbolIcon.h": [],
    "app/Files/FileRows.h": ["app/Style/SymbolIcon.h", "app/Core/AppModel.h"],
    "app/Edit/EditorView.h": ["app/Files/FileRows.h", "app/Core/AppModel.h"],
    "app/Timeline/TimelineView.h": ["app/Style/SymbolIcon.h"],
    "app/Window/ContentView.h": ["app/Core/AppModel.h", "app/Edit/EditorView.h", "app/Timeline/TimelineView.h"],
    "app/main.cpp": ["app/Window/ContentView.h"],
}

# Each broken tree is the clean one with these files replaced, and a text the
# script's report must hold.
BROKEN = {
    "platform includes library": (
        {"platform/format/Text.h": ["platform/format/Bytes.h", "Core/Date.h"]},
        "platform/format/Text.h: platform includes library/Core/Date.h",
    ),
    "lower folder includes a higher one": (
        {"library/Core/Error.h": ["Core/Date.h", "Telemetry/GPMF.h"]},
        "library/Core/Error.h: library/Core includes library/Telemetry/GPMF.h from a folder above it",
    ),
    "library includes app": (
        {"library/Telemetry/GPMF.cpp": ["Telemetry/GPMF.h", "app/Core/AppModel.h"]},
        "library/Telemetry/GPMF.cpp: library includes app/Core/AppModel.h",
    ),
    "app folder includes a higher one": (
        {"app/Core/AppModel.h": ["app/Window/ContentView.h"]},
        "app/Core/AppModel.h: app/Core includes app/Window/ContentView.h from a folder above it",
    ),
    "workspace includes the one beside it": (
        {"app/Timeline/TimelineView.h": ["app/Style/SymbolIcon.h", "app/Edit/EditorView.h"]},
        "app/Timeline/TimelineView.h: app/Timeline includes app/Edit/EditorView.h from a folder beside it",
    ),
    "kit includes a workspace": (
        {"app/Files/FileRows.h": ["app/Timeline/TimelineView.h"]},
        "app/Files/FileRows.h: app/Files includes app/Timeline/TimelineView.h from a folder above it",
    ),
    "kit includes a kit after it": (
        {"app/Style/SymbolIcon.h": ["app/Files/FileRows.h"]},
        "app/Style/SymbolIcon.h: app/Style includes app/Files/FileRows.h from a folder above it",
    ),
    "two-file cycle": (
        {"library/Core/Date.h": ["Core/Error.h"]},
        "include cycle: library/Core/",
    ),
}


def write_tree(root, files):
    for name, includes in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text("".join(f'#include "{target}"\n' for target in includes))


def check(script, files):
    with tempfile.TemporaryDirectory(prefix="check-includes-") as folder:
        root = pathlib.Path(folder)
        write_tree(root, files)
        result = subprocess.run([sys.executable, script, str(root)], capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr


def main():
    script = sys.argv[1]
    failures = []
    status, output = check(script, CLEAN)
    if status != 0:
        failures.append(f"clean tree: expected success, got {status}:\n{output}")
    for name, (changes, report) in BROKEN.items():
        status, output = check(script, {**CLEAN, **changes})
        if status == 0:
            failures.append(f"{name}: expected failure, the script passed:\n{output}")
        elif report not in output:
            failures.append(f"{name}: report lacks \"{report}\":\n{output}")
    for failure in failures:
        print(failure)
    print(f"check_includes_test: {len(BROKEN) + 1 - len(failures)} of {len(BROKEN) + 1} trees judged right")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
