#!/usr/bin/env python3
"""The problem statement in the forms a contest system shows, from problem.en.tex.

    statement.py [LIMITS] html TEX SAMPLES OUT   a self-contained HTML page
    statement.py [LIMITS] latex TEX SAMPLES OUT  a whole LaTeX document for pdflatex

SAMPLES is the folder of the sample tests (N.in and N.ans); both forms end
with them, in the order of N, as problemtools' own rendering does. LIMITS,
--time-limit SECONDS --memory-limit MIB, add a section stating them before
the samples: a contest system that shows the statement alone (DOMjudge's
PDF) shows no limits otherwise. DOMjudge shows only a PDF, HTML or text
statement, never the .tex.

The HTML comes from the statement's text itself, which is plain LaTeX of a
small kind: \\problemname, sections, paragraphs, lists, emphasis, and inline
mathematics of letters, numbers and relations. Anything else stops the
conversion with its line, so that no part of the statement is silently lost.
The LaTeX document inputs the statement as it is, with \\problemname defined
as problemtools' class would show it.
"""

import html
import os
import re
import sys


class ConversionError(Exception):
    pass


# What a command in running text becomes.
TEXT_SYMBOLS = {
    "%": "%", "$": "$", "&": "&amp;", "#": "#", "_": "_", "{": "{", "}": "}",
    "ldots": "\u2026", "dots": "\u2026", "textendash": "\u2013", "textemdash": "\u2014",
}
TEXT_STYLES = {"emph": "em", "textit": "em", "textbf": "strong", "texttt": "code"}

# What a command in mathematics becomes, and whether it relates or combines
# two sides (and so stands between spaces).
MATH_SYMBOLS = {
    "le": ("\u2264", True), "leq": ("\u2264", True), "ge": ("\u2265", True),
    "geq": ("\u2265", True), "ne": ("\u2260", True), "neq": ("\u2260", True),
    "lt": ("&lt;", True), "gt": ("&gt;", True), "cdot": ("\u00b7", True),
    "times": ("\u00d7", True), "in": ("\u2208", True), "ldots": ("\u2026", False),
    "dots": ("\u2026", False), "cdots": ("\u22ef", False), "infty": ("\u221e", False),
    ",": ("\u2009", False), " ": (" ", False),
}
MATH_OPERATORS = {"=": "=", "<": "&lt;", ">": "&gt;", "+": "+", "-": "\u2212"}


def line_of(text, at):
    return text.count("\n", 0, at) + 1


def strip_comments(tex):
    # A % not escaped by a backslash ends the line's text, and its line end.
    return re.sub(r"(?<!\\)%[^\n]*\n?", "", tex)


def braced(text, at):
    """The group that starts at text[at] == '{', and the index after it."""
    if at >= len(text) or text[at] != "{":
        raise ConversionError(f"line {line_of(text, at)}: expected {{")
    depth = 0
    i = at
    while i < len(text):
        if text[i] == "\\":
            i += 2  # an escaped brace opens or closes nothing
            continue
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return text[at + 1:i], i + 1
        i += 1
    raise ConversionError(f"line {line_of(text, at)}: a {{ is never closed")


class Converter:
    def __init__(self, tex):
        self.tex = strip_comments(tex)
        self.title = None

    def fail(self, at, what):
        raise ConversionError(f"line {line_of(self.tex, at)}: {what}")

    def math(self, text, at):
        out = []
        previous_is_operand = False
        i = 0
        while i < len(text):
            c = text[i]
            if c.isspace():
                i += 1
                continue
            if c.isalpha():
                out.append(f"<i>{c}</i>")
                previous_is_operand = True
                i += 1
            elif c.isdigit() or c == ".":
                j = i
                while j < len(text) and (text[j].isdigit() or text[j] == "."):
                    j += 1
                out.append(text[i:j])
                previous_is_operand = True
                i = j
            elif c in MATH_OPERATORS:
                symbol = MATH_OPERATORS[c]
                # A sign before a number stands close to it; between two sides,
                # the operator stands between spaces.
                out.append(f" {symbol} " if previous_is_operand else symbol)
                previous_is_operand = False
                i += 1
            elif c in "(),;:|[]!'":
                out.append(c)
                previous_is_operand = c in ")]!'"
                i += 1
            elif c in "^_":
                tag = "sup" if c == "^" else "sub"
                if text[i + 1:i + 2] == "{":
                    inner, i = braced(text, i + 1)
                else:
                    inner, i = text[i + 1:i + 2], i + 2
                out.append(f"<{tag}>{self.math(inner, at)}</{tag}>")
                previous_is_operand = True
            elif c == "{":
                inner, i = braced(text, i)
                out.append(self.math(inner, at))
                previous_is_operand = True
            elif c == "\\":
                m = re.match(r"\\([A-Za-z]+|.)", text[i:])
                if not m:
                    self.fail(at, "a lone \\ at the end of mathematics")
                name = m.group(1)
                if name not in MATH_SYMBOLS:
                    self.fail(at, f"\\{name} in mathematics has no HTML form here")
                symbol, relates = MATH_SYMBOLS[name]
                out.append(f" {symbol} " if relates else symbol)
                previous_is_operand = not relates
                i += len(m.group(0))
            else:
                self.fail(at, f"{c!r} in mathematics has no HTML form here")
        return re.sub(r" +", " ", "".join(out)).strip()

    def inline(self, text, at):
        """Running text, with its mathematics and styles, as HTML."""
        out = []
        i = 0
        while i < len(text):
            c = text[i]
            if c == "$":
                end = text.find("$", i + 1)
                if end < 0:
                    self.fail(at, "a $ is never closed")
                out.append(f'<span class="math">{self.math(text[i + 1:end], at)}</span>')
                i = end + 1
            elif c == "\\":
                m = re.match(r"\\([A-Za-z]+|.)", text[i:])
                if not m:
                    self.fail(at, "a lone \\ at the end")
                name = m.group(1)
                i += len(m.group(0))
                if name in TEXT_STYLES:
                    while i < len(text) and text[i] == " ":
                        i += 1
                    inner, i = braced(text, i)
                    tag = TEXT_STYLES[name]
                    out.append(f"<{tag}>{self.inline(inner, at)}</{tag}>")
                elif name in TEXT_SYMBOLS:
                    out.append(TEXT_SYMBOLS[name])
                    if name.isalpha() and text[i:i + 2] == "{}":
                        i += 2
                elif name == "\\":
                    out.append("<br>")
                else:
                    self.fail(at, f"\\{name} has no HTML form here")
            elif c in "{}":
                i += 1  # a bare group changes nothing in the text
            elif text.startswith("---", i):
                out.append("\u2014")
                i += 3
            elif text.startswith("--", i):
                out.append("\u2013")
                i += 2
            elif text.startswith("``", i):
                out.append("\u201c")
                i += 2
            elif text.startswith("''", i):
                out.append("\u201d")
                i += 2
            elif c == "`":
                out.append("\u2018")
                i += 1
            elif c == "'":
                out.append("\u2019")
                i += 1
            elif c == "~":
                out.append("\u00a0")
                i += 1
            elif c in "&#^_":
                self.fail(at, f"a bare {c} has no HTML form here")
            else:
                j = i
                while j < len(text) and text[j] not in "$\\{}-`'~&#^_":
                    j += 1
                j = max(j, i + 1)
                out.append(html.escape(text[i:j], quote=False))
                i = j
        return re.sub(r"\s+", " ", "".join(out)).strip()

    def blocks(self):
        """The statement's body as HTML blocks, and its title."""
        body = []
        paragraph = []
        paragraph_at = 0
        lists = []  # the open lists' tags
        item_open = False

        def end_paragraph():
            nonlocal paragraph
            text = " ".join(paragraph).strip()
            paragraph = []
            if not text:
                return
            converted = self.inline(text, paragraph_at)
            body.append(converted if lists else f"<p>{converted}</p>")

        tex = self.tex
        i = 0
        pattern = re.compile(
            r"\\(problemname|section\*?|subsection\*?|begin|end|item)(?![A-Za-z])\s*|\n[ \t]*\n")
        while True:
            m = pattern.search(tex, i)
            chunk = tex[i:m.start() if m else len(tex)]
            if chunk.strip():
                if not paragraph:
                    paragraph_at = i
                paragraph.append(chunk)
            if not m:
                end_paragraph()
                break
            i = m.end()
            name = m.group(1)
            if name is None:  # an empty line
                end_paragraph()
                continue
            end_paragraph()
            if name == "problemname":
                argument, i = braced(tex, i)
                self.title = self.inline(argument, m.start())
            elif name.startswith("section") or name.startswith("subsection"):
                argument, i = braced(tex, i)
                tag = "h2" if name.startswith("section") else "h3"
                body.append(f"<{tag}>{self.inline(argument, m.start())}</{tag}>")
            elif name in ("begin", "end"):
                environment, i = braced(tex, i)
                tags = {"itemize": "ul", "enumerate": "ol"}
                if environment not in tags:
                    self.fail(m.start(), f"the {environment} environment has no HTML form here")
                if name == "begin":
                    body.append(f"<{tags[environment]}>")
                    lists.append((tags[environment], item_open))
                    item_open = False
                else:
                    if not lists or lists[-1][0] != tags[environment]:
                        self.fail(m.start(), f"\\end{{{environment}}} closes no such list")
                    if item_open:
                        body.append("</li>")
                    tag, item_open = lists.pop()
                    body.append(f"</{tag}>")
            elif name == "item":
                if not lists:
                    self.fail(m.start(), "\\item outside a list")
                if item_open:
                    body.append("</li>")
                body.append("<li>")
                item_open = True
        if lists:
            self.fail(len(tex) - 1, "a list is never closed")
        if self.title is None:
            self.fail(0, "no \\problemname")
        return body


def samples(folder):
    def number(name):
        stem = name[:-3]
        return (0, int(stem), "") if stem.isdigit() else (1, 0, stem)

    names = sorted((n for n in os.listdir(folder) if n.endswith(".in")), key=number)
    result = []
    for name in names:
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            test = f.read()
        with open(os.path.join(folder, name[:-3] + ".ans"), encoding="utf-8") as f:
            answer = f.read()
        result.append((test, answer))
    if not result:
        raise ConversionError(f"no sample tests in {folder}")
    return result


STYLE = """
body { font-family: serif; max-width: 42em; margin: 2em auto; padding: 0 1em;
       line-height: 1.45; color: #111; background: #fff; }
h1 { text-align: center; }
.math i { font-family: serif; }
table.sample { border-collapse: collapse; margin: 0.5em 0 1.5em; }
table.sample th, table.sample td { border: 1px solid #888; padding: 0.2em 0.8em;
       vertical-align: top; text-align: left; }
pre { margin: 0; font-size: 0.95em; }
"""


def limits_text(limits):
    """The limits as a sentence, or None without them."""
    if limits is None:
        return None
    seconds, memory = limits
    unit = "second" if float(seconds) == 1 else "seconds"
    return f"Time limit: {seconds} {unit}. Memory limit: {memory} MiB."


def write_html(tex, sample_folder, limits=None):
    converter = Converter(tex)
    body = converter.blocks()
    title = converter.title
    parts = [
        "<!DOCTYPE html>",
        '<html lang="en">',
        "<head>",
        '<meta charset="utf-8">',
        f"<title>{re.sub(r'<[^>]*>', '', title)}</title>",
        f"<style>{STYLE}</style>",
        "</head>",
        "<body>",
        f"<h1>{title}</h1>",
        *body,
    ]
    if limits is not None:
        parts += ["<h2>Limits</h2>", f"<p>{html.escape(limits_text(limits))}</p>"]
    for n, (test, answer) in enumerate(samples(sample_folder), 1):
        parts += [
            f"<h2>Sample {n}</h2>",
            '<table class="sample">',
            "<tr><th>Input</th><th>Output</th></tr>",
            f"<tr><td><pre>{html.escape(test)}</pre></td>"
            f"<td><pre>{html.escape(answer)}</pre></td></tr>",
            "</table>",
        ]
    parts += ["</body>", "</html>", ""]
    return "\n".join(parts)


def write_latex(tex_path, sample_folder, limits=None):
    parts = [
        r"\documentclass[a4paper,11pt]{article}",
        r"\usepackage[utf8]{inputenc}",
        r"\pagestyle{empty}",
        r"\newcommand{\problemname}[1]{\begin{center}\LARGE\bfseries #1\end{center}}",
        r"\begin{document}",
        r"\input{" + os.path.abspath(tex_path) + "}",
    ]
    if limits is not None:
        parts += [r"\section*{Limits}", limits_text(limits)]
    for n, (test, answer) in enumerate(samples(sample_folder), 1):
        if "\\end{verbatim}" in test + answer:
            raise ConversionError(f"sample {n} cannot stand in a verbatim block")
        parts += [
            r"\section*{Sample " + str(n) + "}",
            r"\noindent\textbf{Input}",
            r"\begin{verbatim}",
            test.rstrip("\n"),
            r"\end{verbatim}",
            r"\noindent\textbf{Output}",
            r"\begin{verbatim}",
            answer.rstrip("\n"),
            r"\end{verbatim}",
        ]
    parts += [r"\end{document}", ""]
    return "\n".join(parts)


LIMIT = re.compile(r"[0-9]+(\.[0-9]+)?")


def main(argv):
    argv = list(argv)
    options = {}
    while len(argv) > 2 and argv[1] in ("--time-limit", "--memory-limit") and \
            LIMIT.fullmatch(argv[2]):
        options[argv[1]] = argv[2]
        del argv[1:3]
    if len(argv) != 5 or argv[1] not in ("html", "latex") or len(options) == 1:
        print("usage: statement.py [--time-limit SECONDS --memory-limit MIB] html|latex TEX "
              "SAMPLES OUT", file=sys.stderr)
        return 2
    limits = (options["--time-limit"], options["--memory-limit"]) if options else None
    form, tex_path, sample_folder, out = argv[1:]
    try:
        with open(tex_path, encoding="utf-8") as f:
            tex = f.read()
        text = write_html(tex, sample_folder, limits) if form == "html" else write_latex(
            tex_path, sample_folder, limits)
        with open(out, "w", encoding="utf-8") as f:
            f.write(text)
    except ConversionError as e:
        print(f"statement.py: {tex_path}: {e}", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"statement.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
