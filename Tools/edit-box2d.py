#!/usr/bin/env python3
"""The project's edits to Box2D 2.4.1 (Debian's source package box2d 2.4.1-3).

Usage: edit-box2d.py SOURCE_DIR

The engine's 2D physics needs four things of its copy of the library that the
published one does not give:
  1. the solver's tuning values are process-wide variables that the 2D physics
     settings write at run time (velocity threshold, maximum linear and
     angular correction, maximum translation and rotation with their squares,
     the two Baumgarte factors, time to sleep, linear and angular sleep
     tolerances), with the engine's defaults before the first write;
  2. one global velocity threshold (the variable above) in place of the
     per-fixture restitution threshold;
  3. the body-pair test rejects only static-static pairs, so that the
     engine's contact filter decides kinematic-static and
     kinematic-kinematic pairs;
  4. assertions compiled out: the engine answers bad input itself, and an
     assertion must not end the process;
and, because 2.4 made chains one-sided, the edges of a chain collide on both
sides again (the engine's edge colliders are open two-sided chains).

Each edit must find its text exactly once; a source that differs stops the
script with the edit's name, so that a changed package is noticed. A source
already edited (the marker line in b2_common.h) is left as it is.
"""

import pathlib
import re
import sys

MARKER = "// Edited for the engine by the project's edit-box2d.py."

# The tuning variables and their values before the first write (the engine's
# library defaults, float literals as the solver reads them).
TUNING = [
    ("b2_velocityThreshold", "1.0f"),
    ("b2_maxLinearCorrection", "0.2f"),
    ("b2_maxAngularCorrection", "0.13962635f"),
    ("b2_maxTranslation", "100.0f"),
    ("b2_maxTranslationSquared", "10000.0f"),
    ("b2_maxRotation", "157.07964f"),
    ("b2_maxRotationSquared", "157.07964f * 157.07964f"),
    ("b2_baumgarte", "0.2f"),
    ("b2_toiBaugarte", "0.75f"),
    ("b2_timeToSleep", "0.5f"),
    ("b2_linearSleepTolerance", "0.01f"),
    ("b2_angularSleepTolerance", "0.034906588f"),
]

# The library's own names of the defines the variables replace (2.4 spells
# the time-of-impact factor differently).
REPLACED_DEFINES = [
    "b2_maxLinearCorrection", "b2_maxAngularCorrection", "b2_maxTranslation", "b2_maxTranslationSquared",
    "b2_maxRotation", "b2_maxRotationSquared", "b2_baumgarte", "b2_toiBaumgarte", "b2_timeToSleep",
    "b2_linearSleepTolerance", "b2_angularSleepTolerance",
]


def fail(message):
    sys.stderr.write("edit-box2d: " + message + "\n")
    sys.exit(1)


def replace_once(text, old, new, what):
    count = text.count(old)
    if count != 1:
        fail("%s: expected the text once, found it %d times" % (what, count))
    return text.replace(old, new)


def edit_common(path):
    text = path.read_text()
    text = replace_once(text, "#define b2Assert(A) assert(A)", "#define b2Assert(A) ((void)0)", "assertions off")
    for name in REPLACED_DEFINES:
        pattern = re.compile(r"^#define\s+" + re.escape(name) + r"\b.*$", re.MULTILINE)
        if len(pattern.findall(text)) != 1:
            fail("tuning value %s: expected its #define once" % name)
        text = pattern.sub("", text, count=1)
    declarations = [MARKER, "// Solver tuning values: process-wide, written by the engine's 2D physics settings."]
    declarations += ["extern B2_API float %s;" % name for name, _ in TUNING]
    declarations.append("#define b2_toiBaumgarte b2_toiBaugarte")
    anchor = "/// Dump to a file."
    text = replace_once(text, anchor, "\n".join(declarations) + "\n\n" + anchor, "tuning declarations")
    path.write_text(text)


def edit_settings(path):
    text = path.read_text()
    lines = ["", MARKER]
    lines += ["float %s = %s;" % (name, value) for name, value in TUNING]
    path.write_text(text + "\n".join(lines) + "\n")


def main():
    if len(sys.argv) != 2:
        fail("usage: edit-box2d.py SOURCE_DIR")
    top = pathlib.Path(sys.argv[1])
    common = top / "include/box2d/b2_common.h"
    if not common.is_file():
        fail("%s: not a Box2D 2.4 source folder" % top)
    if MARKER in common.read_text():
        print("edit-box2d: %s is edited already" % top)
        return

    edit_common(common)
    edit_settings(top / "src/common/b2_settings.cpp")

    solver = top / "src/dynamics/b2_contact_solver.cpp"
    solver.write_text(replace_once(solver.read_text(), "vc->threshold = contact->m_restitutionThreshold;",
                                   "vc->threshold = b2_velocityThreshold;", "global velocity threshold"))

    body = top / "src/dynamics/b2_body.cpp"
    body.write_text(replace_once(
        body.read_text(),
        "\t// At least one body should be dynamic.\n\tif (m_type != b2_dynamicBody && other->m_type != b2_dynamicBody)",
        "\t// Only two static bodies never collide; the contact filter decides the rest.\n"
        "\tif (m_type == b2_staticBody && other->m_type == b2_staticBody)",
        "static pairs only"))

    chain = top / "src/collision/b2_chain_shape.cpp"
    chain.write_text(replace_once(chain.read_text(), "\tedge->m_oneSided = true;", "\tedge->m_oneSided = false;",
                                  "two-sided chains"))
    print("edit-box2d: edited %s" % top)


if __name__ == "__main__":
    main()
