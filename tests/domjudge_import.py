#!/usr/bin/env python3
"""A problem zip as DOMjudge's problem import takes it in, for the tests.

    domjudge_import.py check ZIP        the import's rules; each fault on a line
    domjudge_import.py extract ZIP DIR  what the import stores, laid out in DIR

The rules are those of DOMjudge's webapp (ImportProblemService, and the
result names of SubmissionService), as far as this package meets them:

- problem.yaml (or domjudge-problem.ini) at the zip's top;
- the time limit from .timelimit (a number once trimmed), else the ini or
  problem.yaml's limits.time_limit, else 10 seconds; a .timelimit and a
  limits.time_limit that differ stop the import;
- memory and output limits from problem.yaml's limits, in MiB;
- the output validator: every file under output_validators/, all in one
  folder, stored under its base name alone (a second file of the same base
  name would overwrite the first), build and run made executable and
  nothing else;
- the statement: the first of problem_statement/problem.{pdf,html,txt},
  then problem.{pdf,html,txt} at the top; a .tex is not read;
- the tests: data/sample/, then data/secret/, each N.in with its N.ans, in
  the order of their names; a CR in one draws a warning;
- the jury submissions, submissions/FOLDER/FILE: the language from the
  extension, the expected result from the folder's name.

extract writes DIR/import.env (TIME_LIMIT, MEMORY_KB, OUTPUT_KB, COMPARE_ARGS,
STATEMENT, for a shell to source), DIR/validator/ (the stored validator),
DIR/tests/RANK.in and .ans with DIR/tests.txt ("RANK NAME" lines), and
DIR/submissions/K/FILE with DIR/submissions.txt ("K LANGUAGE RESULT FILE").
"""

import os
import re
import shlex
import sys
import zipfile

import yaml

DEFAULT_TIME_LIMIT = 10
DEFAULT_MEMORY_KB = 2097152  # the judging configuration's memory_limit
DEFAULT_OUTPUT_KB = 8192
SOURCE_SIZE_LIMIT_KB = 256
# The default languages' extensions.
LANGUAGES = {"cpp": ["cpp", "cc", "cxx", "c++"], "c": ["c"], "java": ["java"],
             "py3": ["py"], "kt": ["kt"]}
RESULT_REMAP = {
    "ACCEPTED": "CORRECT", "WRONG_ANSWER": "WRONG-ANSWER",
    "TIME_LIMIT_EXCEEDED": "TIMELIMIT", "RUN_TIME_ERROR": "RUN-ERROR",
    "COMPILER_ERROR": "COMPILER-ERROR", "NO_OUTPUT": "NO-OUTPUT",
    "OUTPUT_LIMIT": "OUTPUT-LIMIT",
}
RESULTS = {"CORRECT", "WRONG-ANSWER", "TIMELIMIT", "RUN-ERROR", "COMPILER-ERROR",
           "NO-OUTPUT", "OUTPUT-LIMIT"}


def php_is_numeric(text):
    return re.fullmatch(r"[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?", text) is not None


class Import:
    def __init__(self, path):
        self.zip = zipfile.ZipFile(path)
        self.names = self.zip.namelist()
        self.faults = []

    def read(self, name):
        try:
            return self.zip.read(name)
        except KeyError:
            return None

    def fault(self, text):
        self.faults.append(text)

    def problem(self):
        ini = self.read("domjudge-problem.ini")
        text = self.read("problem.yaml")
        if ini is None and text is None:
            self.fault("neither problem.yaml nor domjudge-problem.ini at the zip's top")
            return {}
        config = yaml.safe_load(text) if text is not None else {}
        return config or {}

    def limits(self, config):
        limits = config.get("limits") or {}
        time_limit, source = DEFAULT_TIME_LIMIT, "the default"
        file = self.read(".timelimit")
        if file is not None:
            trimmed = file.decode("utf-8", "replace").strip()
            if not php_is_numeric(trimmed):
                self.fault(f".timelimit holds {trimmed!r}, not a number")
            else:
                time_limit, source = float(trimmed), ".timelimit"
        if "time_limit" in limits:
            if source == ".timelimit" and abs(float(limits["time_limit"]) - time_limit) > 1e-9:
                self.fault(".timelimit and problem.yaml's limits.time_limit differ")
            time_limit, source = float(limits["time_limit"]), "problem.yaml"
        memory = int(limits["memory"]) * 1024 if "memory" in limits else DEFAULT_MEMORY_KB
        output = int(limits["output"]) * 1024 if "output" in limits else DEFAULT_OUTPUT_KB
        return time_limit, source, memory, output

    def validator(self, config):
        files = [n for n in self.names
                 if (n.startswith("output_validators/") or n.startswith("output_validator"))
                 and not n.endswith("/")]
        custom = config.get("validation", "default") in (
            "custom", "custom interactive", "custom multi-pass")
        if not files:
            if custom:
                self.fault("custom validation, but no output validator")
            return {}
        folder = files[0][:files[0].rindex("/") + 1]
        stored = {}
        for name in files:
            if not name.startswith(folder):
                self.fault(f"{name} is not in {folder}: more than one output validator")
                return {}
            base = os.path.basename(name)
            if base in stored:
                self.fault(f"{name} overwrites {stored[base][0]}: both are stored as {base}")
            stored[base] = (name, self.read(name))
        if "build" not in stored and "run" not in stored:
            self.fault(f"{folder} has neither build nor run")
        return {base: content for base, (_, content) in stored.items()}

    def statement(self):
        for folder in ("problem_statement/", ""):
            for kind in ("pdf", "html", "txt"):
                name = f"{folder}problem.{kind}"
                if self.read(name) is not None:
                    return name
        self.fault("no statement DOMjudge reads (problem_statement/problem.{pdf,html,txt})")
        return None

    def tests(self):
        tests = []
        for kind in ("sample", "secret"):
            found = []
            for name in self.names:
                if name.startswith(f"data/{kind}/") and name.endswith(".in"):
                    if name[:-3] + ".ans" in self.names:
                        found.append(name[len(f"data/{kind}/"):-3])
            for stem in sorted(found):
                base = f"data/{kind}/{stem}"
                test, answer = self.read(base + ".in"), self.read(base + ".ans")
                for suffix, content in ((".in", test), (".ans", answer)):
                    if b"\r" in content:
                        self.fault(f"{base}{suffix} contains Windows newlines")
                tests.append((f"{kind}/{stem}", test, answer))
        if not tests:
            self.fault("no tests")
        return tests

    def submissions(self):
        result = []
        for name in self.names:
            parts = name.split("/")
            if parts[0] != "submissions":
                continue
            if len(parts) == 4 and parts[3] == "":
                self.fault(f"{name}: a submission of several files, which these tests do not judge")
                continue
            if len(parts) != 3 or parts[2] == "":
                continue
            extension = parts[2].rsplit(".", 1)[-1] if "." in parts[2] else ""
            language = next((lang for lang, exts in LANGUAGES.items() if extension in exts), None)
            content = self.read(name)
            expected = RESULT_REMAP.get(parts[1].strip().upper(), parts[1].strip().upper())
            if language is None:
                self.fault(f"{name}: no language has the extension {extension!r}")
            elif expected not in RESULTS:
                self.fault(f"{name}: the folder {parts[1]} names no result")
            elif len(content) > SOURCE_SIZE_LIMIT_KB * 1024:
                self.fault(f"{name}: larger than the source size limit")
            elif b"@EXPECTED_RESULTS@" in content or b"@EXPECTED_SCORE@" in content:
                self.fault(f"{name}: an expected-result line of its own")
            else:
                result.append((parts[2], language, expected, content))
        if not result:
            self.fault("no jury submissions")
        return result


def main(argv):
    if len(argv) not in (3, 4) or argv[1] not in ("check", "extract") or (
            argv[1] == "extract") != (len(argv) == 4):
        print("usage: domjudge_import.py check ZIP | extract ZIP DIR", file=sys.stderr)
        return 2
    imp = Import(argv[2])
    config = imp.problem()
    time_limit, source, memory, output = imp.limits(config)
    if source != ".timelimit":
        imp.fault(f"the time limit comes from {source}, not from .timelimit")
    validator = imp.validator(config)
    statement = imp.statement()
    tests = imp.tests()
    submissions = imp.submissions()
    for fault in imp.faults:
        print(fault)
    if argv[1] == "check" or imp.faults:
        return 1 if imp.faults else 0

    out = argv[3]
    os.makedirs(os.path.join(out, "validator"))
    for base, content in validator.items():
        path = os.path.join(out, "validator", base)
        with open(path, "wb") as f:
            f.write(content)
        os.chmod(path, 0o755 if base in ("build", "run") else 0o644)
    os.makedirs(os.path.join(out, "tests"))
    with open(os.path.join(out, "tests.txt"), "w") as listing:
        for rank, (name, test, answer) in enumerate(tests, 1):
            for suffix, content in ((".in", test), (".ans", answer)):
                with open(os.path.join(out, "tests", f"{rank}{suffix}"), "wb") as f:
                    f.write(content)
            listing.write(f"{rank} {name}\n")
    with open(os.path.join(out, "submissions.txt"), "w") as listing:
        for k, (file, language, expected, content) in enumerate(submissions, 1):
            os.makedirs(os.path.join(out, "submissions", str(k)))
            with open(os.path.join(out, "submissions", str(k), file), "wb") as f:
                f.write(content)
            listing.write(f"{k} {language} {expected} {file}\n")
    time_text = f"{time_limit:g}"
    with open(os.path.join(out, "import.env"), "w") as env:
        env.write(f"TIME_LIMIT={shlex.quote(time_text)}\n")
        env.write(f"MEMORY_KB={memory}\nOUTPUT_KB={output}\n")
        env.write(f"COMPARE_ARGS={shlex.quote(str(config.get('validator_flags', '')))}\n")
        env.write(f"STATEMENT={shlex.quote(statement)}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
