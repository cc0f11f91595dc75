#!/usr/bin/env python3
"""Source rules for waiting on the server, checked over the whole tree.

1. No lambda inside a `co_await` expression, and no `co_await` inside a condition. GCC 12 destroys
   a lambda closure written there twice (its captured values lose a reference each time: heap
   corruption far from the cause), and it resumed a finished frame after `if (co_await F(...))`.
   The future or task is made first, awaited on its own, and its result tested after.
2. No nested wait in src/: the desk waits in its one application loop only.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
failures = []

# A lambda introducer followed by its parameter list, body, `mutable` or return type.
LAMBDA = re.compile(r"\[[^\[\]]*\]\s*(\(|\{|mutable\b|->)")
NESTED = re.compile(r"\bQEventLoop\b|\bprocessEvents\s*\(|\bRunKeepingResponsive\b|\bRunOffUiThread\b|"
                    r"QCoro::waitFor\b|\bexec\s*\(\s*\)")
# The application loops, and dialogs opened by a plain click with nothing half-done, run exec().
EXEC_ALLOWED = {
    "src/app/DeskStart.cpp",
    "src/floating/main.cpp",
    "src/alerts/AlarmConfig.cpp",
    "src/alerts/MediaInfo.cpp",
    "src/print/PrinterSetup.cpp",
    "src/desk/ConfirmMessage.cpp",
}
COMMENT = re.compile(r"//.*?$|/\*.*?\*/", re.S | re.M)


def statements_with_co_await(text):
    """Each awaited expression: from `co_await` to the end of its statement or of the condition
    it stands in (a `;`, `{` or `,` outside brackets, or a `)` closing one opened before it)."""
    for match in re.finditer(r"\bco_await\b", text):
        depth = 0
        end = len(text)
        for index in range(match.end(), len(text)):
            char = text[index]
            if char in "([":
                depth += 1
            elif char in ")]":
                depth -= 1
                if depth < 0:
                    end = index
                    break
            elif char in ";{," and depth == 0:
                end = index
                break
        yield match.start(), text[match.start():end]


for folder in ("src", "tests", "bench", "tools"):
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        text = COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), path.read_text(encoding="utf-8"))
        for start, statement in statements_with_co_await(text):
            line = text.count("\n", 0, start) + 1
            if LAMBDA.search(statement):
                failures.append(f"{path.relative_to(root)}:{line}: a lambda inside a co_await expression")
            before = text[text.rfind("\n", 0, start) + 1:start]
            if re.search(r"\b(if|while)\s*\(|!\s*$|&&\s*$|\|\|\s*$", before):
                failures.append(f"{path.relative_to(root)}:{line}: a co_await inside a condition")
        if folder != "src":
            continue
        relative = path.relative_to(root).as_posix()
        for number, line in enumerate(text.splitlines(), 1):
            found = NESTED.search(line)
            if found and found.group(0).startswith("exec") and relative in EXEC_ALLOWED:
                continue
            if found:
                failures.append(f"{path.relative_to(root)}:{number}: a nested wait: {line.strip()}")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
