#!/usr/bin/python3
"""The console transcripts of the documentation are the golden cases' bytes.

    transcripts.py check ROOT       check README.md, docs/*.md and bench/README.md
    transcripts.py self-test        the checker against small made-up documents

A transcript is a fenced block right after a marker line

    <!-- golden: PROGRAM/CASE PART -->         PART: stdout, stderr or files/NAME
    <!-- golden: PROGRAM/CASE PART start -->   the block shows the start of PART

naming the case folder tests/golden/cases/PROGRAM/CASE. In the block:
  - a line "$ COMMAND" is the command shown, not output. For stdout and stderr
    it must run PROGRAM with the case's arguments (file args), and a leading
    "printf '...' |" must give the case's standard input (file stdin); for
    files/NAME it must end with NAME;
  - a line "[... anything ...]" leaves out part of the output: the text
    before it is the start of PART, the pieces between follow in order and the
    text after the last one is the end of PART (or anywhere after, with start);
  - the rest is PART byte for byte, trailing blanks included, with the run
    directory (@DIR@ in the case) shown as work. A stderr block is
    the report's first line, the only one a case keeps.
A fenced block that begins with "$ " and shows output must carry a marker.
Standard library only.
"""
import os
import re
import shlex
import sys
import tempfile

MARKER = re.compile(r"^<!-- golden: (\S+)/(\S+) (stdout|stderr|files/\S+)( start)? -->$")
ELISION = re.compile(r"^\[\.\.\. .* \.\.\.\]$")
RUN_DIR = "work"


def fenced_blocks(lines):
    """(index of the opening fence, block lines) for every fenced block."""
    i = 0
    while i < len(lines):
        if lines[i].startswith("```"):
            start = i
            i += 1
            body = []
            while i < len(lines) and not lines[i].startswith("```"):
                body.append(lines[i])
                i += 1
            yield start, body
        i += 1


def printf_text(fmt):
    """What printf prints for a format without conversions."""
    return fmt.encode().decode("unicode_escape").replace("%%", "%")


def check_command(command, program, part, case_dir):
    """A fault in the shown command, or None."""
    if part.startswith("files/"):
        name = part[len("files/"):]
        return None if shlex.split(command)[-1:] == [name] else f"the command does not show {name}"
    stages = [s.strip() for s in command.split("|")]
    words = shlex.split(stages[-1])
    if not words or words[0] != program:
        return f"the command does not run {program}"
    args_file = os.path.join(case_dir, "args")
    args = open(args_file).read().split("\n")[:-1] if os.path.exists(args_file) else []
    if words[1:] != args:
        return f"the command's arguments {words[1:]} are not the case's {args}"
    stdin_file = os.path.join(case_dir, "stdin")
    stdin = open(stdin_file, "rb").read() if os.path.exists(stdin_file) else b""
    shown = b""
    if len(stages) == 2:
        feed = shlex.split(stages[0])
        if feed[:1] != ["printf"] or len(feed) != 2:
            return "only printf '...' | may feed the program"
        shown = printf_text(feed[1]).encode()
    elif len(stages) > 2:
        return "more than one pipe"
    if shown != stdin:
        return f"the standard input shown {shown!r} is not the case's {stdin!r}"
    return None


def compare(shown_lines, expected, part, start_only):
    """A fault in the shown output, or None."""
    if part == "stderr":
        expected = expected.rstrip("\n") + "\n"
    pieces = [[]]
    for line in shown_lines:
        if ELISION.match(line):
            pieces.append([])
        else:
            pieces[-1].append(line)
    texts = ["".join(l + "\n" for l in p) for p in pieces]
    if len(texts) == 1 and not start_only:
        return None if texts[0] == expected else "the block differs from the case"
    if not expected.startswith(texts[0]):
        return "the start of the block differs from the case"
    at = len(texts[0])
    for piece in texts[1:-1]:
        found = expected.find(piece, at)
        if found < 0:
            return "a middle piece of the block is not in the case"
        at = found + len(piece)
    if len(texts) > 1:
        last = texts[-1]
        if start_only:
            if expected.find(last, at) < 0:
                return "the last piece of the block is not in the case"
        elif not expected.endswith(last) or len(expected) - len(last) < at:
            return "the end of the block differs from the case"
    return None


def check_document(path, cases_root):
    """Faults of one document, each as 'path:line: what'."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    faults = []
    marked = set()
    in_fence = False
    for n, line in enumerate(lines):
        if line.startswith("```"):
            in_fence = not in_fence
        if in_fence or line.startswith("```"):
            continue  # a marker shown inside a block is an example, not a marker
        m = MARKER.match(line.strip())
        if not m:
            if line.strip().startswith("<!-- golden:"):
                faults.append(f"{path}:{n + 1}: a golden marker that does not parse")
            continue
        program, case, part, start = m.group(1), m.group(2), m.group(3), bool(m.group(4))
        fence = n + 1
        while fence < len(lines) and not lines[fence].strip():
            fence += 1
        if fence >= len(lines) or not lines[fence].startswith("```"):
            faults.append(f"{path}:{n + 1}: the marker is not followed by a fenced block")
            continue
        marked.add(fence)
        case_dir = os.path.join(cases_root, program, case)
        target = os.path.join(case_dir, "expected", part)
        if not os.path.isfile(target):
            faults.append(f"{path}:{n + 1}: no file {os.path.relpath(target, cases_root)} in the golden cases")
            continue
        body = []
        for line in lines[fence + 1:]:
            if line.startswith("```"):
                break
            body.append(line)
        fault = None
        for line in body:
            if line.startswith("$ "):
                fault = fault or check_command(line[2:], program, part, case_dir)
        output = [line for line in body if not line.startswith("$ ")]
        with open(target, "rb") as f:
            expected = f.read().decode("utf-8", errors="backslashreplace").replace("@DIR@", RUN_DIR)
        fault = fault or compare(output, expected, part, start)
        if fault:
            faults.append(f"{path}:{fence + 1}: {program}/{case} {part}: {fault}")
    for start, body in fenced_blocks(lines):
        if body and body[0].startswith("$ ") and any(not l.startswith("$ ") for l in body if l.strip()):
            if start not in marked:
                faults.append(f"{path}:{start + 1}: a transcript without a golden marker")
    return faults


def documents(root):
    found = [os.path.join(root, "README.md"), os.path.join(root, "bench", "README.md")]
    docs = os.path.join(root, "docs")
    if os.path.isdir(docs):
        found += sorted(os.path.join(docs, f) for f in os.listdir(docs) if f.endswith(".md"))
    return [p for p in found if os.path.isfile(p)]


def check(root):
    cases = os.path.join(root, "tests", "golden", "cases")
    faults = [f for doc in documents(root) for f in check_document(doc, cases)]
    marked = sum(open(d, encoding="utf-8").read().count("<!-- golden:") for d in documents(root))
    if not marked:
        faults.append("no golden transcript in the documentation")
    for f in faults:
        print("FAIL", f)
    return 1 if faults else 0


# ---------------------------------------------------------------- self-test

CASE = {"args": "--pair\nA\n", "stdin": "15\n3.3\n",
        "expected/stdout": " first  \n second\n third\n fourth\n",
        "expected/stderr": "prog: cannot write @DIR@/X",
        "expected/files/OUT": "r1\nr2\nr3\n"}

# document text, the fault expected (a part of its text) or None
SELF_ROWS = [
    ("<!-- golden: prog/c stdout -->\n```\n$ printf '15\\n3.3\\n' | prog --pair A\n"
     " first  \n second\n third\n fourth\n```\n", None),
    ("<!-- golden: prog/c stdout -->\n```\n first\n second\n third\n fourth\n```\n",
     "the block differs"),  # trailing blanks lost
    ("<!-- golden: prog/c stdout -->\n```\n first  \n[... left out ...]\n fourth\n```\n", None),
    ("<!-- golden: prog/c stdout -->\n```\n first  \n[... left out ...]\n third\n```\n",
     "the end of the block differs"),
    ("<!-- golden: prog/c stdout -->\n```\n first  \n[... a ...]\n second\n[... b ...]\n fourth\n```\n", None),
    ("<!-- golden: prog/c stdout -->\n```\n first  \n[... a ...]\n fifth\n[... b ...]\n fourth\n```\n",
     "a middle piece"),
    ("<!-- golden: prog/c stdout -->\n```\n second\n[... a ...]\n fourth\n```\n", "the start of the block"),
    ("<!-- golden: prog/c files/OUT start -->\n```\n$ head -n 2 OUT\nr1\nr2\n```\n", None),
    ("<!-- golden: prog/c files/OUT start -->\n```\nr2\n```\n", "the start of the block"),
    ("<!-- golden: prog/c files/OUT -->\n```\n$ cat OTHER\nr1\nr2\nr3\n```\n", "does not show OUT"),
    ("<!-- golden: prog/c stderr -->\n```\nprog: cannot write work/X\n```\n", None),
    ("<!-- golden: prog/c stdout -->\n```\n$ printf '15\\n' | prog --pair A\n first  \n[... x ...]\n"
     " fourth\n```\n", "standard input shown"),
    ("<!-- golden: prog/c stdout -->\n```\n$ printf '15\\n3.3\\n' | prog A\n first  \n[... x ...]\n"
     " fourth\n```\n", "arguments"),
    ("<!-- golden: prog/c stdout -->\n```\n$ other --pair A\n first  \n[... x ...]\n fourth\n```\n",
     "does not run prog"),
    ("<!-- golden: prog/missing stdout -->\n```\nx\n```\n", "no file"),
    ("<!-- golden: prog/c stdout -->\n\ntext\n```\nx\n```\n", "not followed by a fenced block"),
    ("<!-- golden: prog/c output -->\n```\nx\n```\n", "does not parse"),
    ("```\n$ prog --pair A\n first\n```\n", "without a golden marker"),
    ("```sh\n$ prog --pair A\n$ plystak\n```\n", None),  # commands only: not a transcript
    ("```\n<!-- golden: prog/c stdout -->\n```\n", None),  # a marker shown as an example
]


def self_test():
    faults = []
    with tempfile.TemporaryDirectory() as tmp:
        case_dir = os.path.join(tmp, "cases", "prog", "c")
        for rel, text in CASE.items():
            path = os.path.join(case_dir, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        for n, (text, want) in enumerate(SELF_ROWS):
            doc = os.path.join(tmp, f"doc{n}.md")
            with open(doc, "w") as f:
                f.write(text)
            got = check_document(doc, os.path.join(tmp, "cases"))
            if want is None and got:
                faults.append(f"row {n}: unexpected {got}")
            elif want is not None and not any(want in g for g in got):
                faults.append(f"row {n}: expected a fault with {want!r}, got {got}")
    for f in faults:
        print("FAIL", f)
    return 1 if faults else 0


if __name__ == "__main__":
    if sys.argv[1:2] == ["check"] and len(sys.argv) == 3:
        sys.exit(check(sys.argv[2]))
    if sys.argv[1:] == ["self-test"]:
        sys.exit(self_test())
    sys.exit(__doc__)
