#!/usr/bin/env python3
"""The code the documents show, taken out so that a test can build and run it.

  doc_snippets.py readme README OUT_DIR
      Every block of README.md that follows a line <!-- snippet: NAME -->
      (blank lines between allowed), fenced or indented, written to
      OUT_DIR/NAME as it stands; prints the names in order.
  doc_snippets.py man-examples PAGE RENDERED OUT_DIR
      Every literal display of the page's EXAMPLES section, its roff escapes
      undone, written to OUT_DIR/example1.cc, ...; each of its lines must
      appear in RENDERED (the page as mandoc -T ascii shows it), so what is
      built is what a reader sees. Prints the names.
  doc_snippets.py man-synopsis PAGE
      A C++ file that includes the SYNOPSIS headers and takes every SYNOPSIS
      function as the type the page gives it: it compiles only if the page
      says what the headers declare.
  doc_snippets.py man-references PAGE RENDERED
      Every function the page names (Fn), wherever it appears in RENDERED,
      is shown with no arguments or with those of its SYNOPSIS line: a word
      swallowed into the parentheses is a markup fault.
Exit 1 with the reason on standard error when a document breaks a rule.
"""
import pathlib
import re
import sys

MARKER = re.compile(r"^<!-- snippet: (\S+) -->$")


def fail(message):
    print(f"doc_snippets.py: {message}", file=sys.stderr)
    sys.exit(1)


def readme_snippets(readme, out_dir):
    lines = readme.read_text(encoding="utf-8").split("\n")
    names = []
    i = 0
    while i < len(lines):
        marker = MARKER.match(lines[i])
        i += 1
        if not marker:
            continue
        name = marker.group(1)
        if name in names:
            fail(f"{readme}: two snippets named {name}")
        while i < len(lines) and lines[i] == "":
            i += 1
        block = []
        if i < len(lines) and lines[i].startswith("```"):
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                block.append(lines[i])
                i += 1
            if i == len(lines):
                fail(f"{readme}: the block of {name} is never closed")
            i += 1
        else:
            while i < len(lines) and (lines[i].startswith("    ") or lines[i] == ""):
                block.append(lines[i][4:])
                i += 1
            while block and block[-1] == "":
                block.pop()
        if not block:
            fail(f"{readme}: no block follows the snippet marker {name}")
        (out_dir / name).write_text("\n".join(block) + "\n", encoding="utf-8")
        names.append(name)
    if not names:
        fail(f"{readme}: no snippet markers")
    print("\n".join(names))


def section(page_lines, name):
    inside = False
    for line in page_lines:
        if line.startswith(".Sh "):
            inside = line[4:].strip() == name
        elif inside:
            yield line


# The roff escapes a literal display of C++ may need.
ESCAPES = [("\\e", "\\"), ("\\-", "-"), ("\\&", ""), ("\\(aq", "'"), ("\\(dq", '"')]


def unescape(line):
    for escape, text in ESCAPES:
        line = line.replace(escape, text)
    if "\\" in line:
        fail(f"an escape this test does not know: {line}")
    return line


def rendered_lines(rendered):
    # mandoc's overstrike: "x\bx" bold, "_\bx" underlined.
    text = re.sub(r".\x08", "", rendered.read_text(encoding="utf-8"))
    return text.split("\n")


def man_examples(page, rendered, out_dir):
    shown = {line.strip() for line in rendered_lines(rendered)}
    blocks = []
    block = None
    for line in section(page.read_text(encoding="utf-8").split("\n"), "EXAMPLES"):
        if line.startswith(".Bd -literal"):
            block = []
        elif line.startswith(".Ed"):
            blocks.append(block)
            block = None
        elif block is not None:
            if line.startswith("."):
                fail(f"{page}: a request inside an example: {line}")
            block.append(unescape(line))
    if not blocks:
        fail(f"{page}: EXAMPLES holds no literal display")
    for number, block in enumerate(blocks, 1):
        for line in block:
            if line.strip() and line.strip() not in shown:
                fail(f"{page}: the rendered page does not show: {line}")
        name = f"example{number}.cc"
        (out_dir / name).write_text("\n".join(block) + "\n", encoding="utf-8")
        print(name)


def macro_arguments(text):
    # The arguments of a macro line: words, or quoted strings with blanks.
    return [quoted if quoted else word for quoted, word in re.findall(r'"([^"]*)"|(\S+)', text)]


def synopsis_functions(page):
    """(return type, name, [parameter declarations]) of each SYNOPSIS Fn."""
    functions = []
    return_type = None
    for line in section(page.read_text(encoding="utf-8").split("\n"), "SYNOPSIS"):
        if line.startswith(".Ft "):
            return_type = line[4:].strip()
        elif line.startswith(".Fn "):
            words = macro_arguments(line[4:])
            if return_type is None:
                fail(f"{page}: {words[0]} has no .Ft before it")
            functions.append((return_type, words[0], words[1:]))
            return_type = None
    return functions


def parameter_type(declaration):
    # "platform::System &system" -> "platform::System &"
    match = re.fullmatch(r"(.*?[\s&*])\s*[A-Za-z_]\w*", declaration.strip())
    if not match:
        fail(f"a parameter without a name: {declaration}")
    return match.group(1).strip()


def man_synopsis(page):
    text = page.read_text(encoding="utf-8").split("\n")
    includes = [line[4:].strip() for line in section(text, "SYNOPSIS") if line.startswith(".In ")]
    if not includes:
        fail(f"{page}: SYNOPSIS includes no header")
    out = [f'#include "{header}"' for header in includes]
    out += ["", "using namespace checklib;", "", "void synopsis() {"]
    for number, (return_type, name, parameters) in enumerate(synopsis_functions(page)):
        return_type = re.sub(r"\[\[\w+\]\]\s*", "", return_type)
        if "::" not in name:
            name = "checklib::" + name
        scope, _, _ = name.rpartition("::")
        types = ", ".join(parameter_type(p) for p in parameters)
        # A scope named like a class (FileScanner::readInteger) holds a member.
        member = scope.rpartition("::")[2][:1].isupper()
        pointer = f"{scope}::*" if member else "*"
        out.append(f"  [[maybe_unused]] auto f{number} = static_cast<{return_type} ({pointer})"
                   f"({types})>(&{name});")
    out.append("}")
    print("\n".join(out))


def man_references(page, rendered):
    source = page.read_text(encoding="utf-8")
    # By the name's last part: conclude() and checklib::conclude() are one.
    allowed = {}
    for _, name, parameters in synopsis_functions(page):
        allowed.setdefault(name.rpartition("::")[2], {""}).add(", ".join(parameters))
    for name in re.findall(r"\bFn\s+([\w:~]+)", source):
        allowed.setdefault(name.rpartition("::")[2], {""})
    # The examples' code calls the functions with arguments of its own.
    prose = []
    in_examples = False
    for line in rendered_lines(rendered):
        if re.fullmatch(r"[A-Z][A-Z ]*", line):
            in_examples = line == "EXAMPLES"
        if not in_examples:
            prose.append(line)
    text = " ".join(prose)
    faults = []
    for name, argument_lists in allowed.items():
        for shown in re.findall(r"(?<![\w])" + re.escape(name) + r"\(([^)]*)\)", text):
            if shown not in argument_lists:
                faults.append(f"{name}({shown})")
    if faults:
        fail(f"{page} renders: {', '.join(faults)}")


def main():
    command, args = sys.argv[1], [pathlib.Path(a) for a in sys.argv[2:]]
    if command == "readme":
        readme_snippets(*args)
    elif command == "man-examples":
        man_examples(*args)
    elif command == "man-synopsis":
        man_synopsis(*args)
    elif command == "man-references":
        man_references(*args)
    else:
        fail(f"no such command: {command}")


main()
