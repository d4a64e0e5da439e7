"""What CMS's own code makes of the kit's CMS checker and CMS task folder.

Run by tests/cms_outcome_test.sh and tests/cms_task_test.sh with the
Python that tests/cms_env.sh prepares, one CMS checkout at a time:

    cms_checks.py outcome CHECKOUT CHECKER_CMS INPUT
    cms_checks.py task CHECKOUT TASK_DIR TIME_LIMIT MEMORY_MIB

Every function that judges is CMS's own, imported from the checkout at run
time: extract_outcome_and_text (how a worker reads a checker's outcome and
message), format_status_text (how a message is shown), the sandbox's
get_file_text, and the italy_yaml loader's get_task. CMS pins SQLAlchemy
below 1.4, which Debian no longer ships, so its database package cms.db is
replaced by plain records of what the loader builds; nothing else is, but
the Jinja2 set-up of 1.5.1's score types (see score_type_class) and, where
Debian's python3 lacks SQLAlchemy, the one name its scoring imports from it
for queries these checks never make (see scoring_check).
"""

import hashlib
import importlib
import importlib.abc
import importlib.machinery
import os
import subprocess
import sys
import tempfile
import types

# The kit's texts (UTF-8) and the PC glyphs of the CP866 bytes below 0x20
# and of 0x7F; bytes from 0x80 on are Python's cp866 codec.
PE = "PE Неверный формат вывода"
WA = "WA Неверный ответ"
UNEXPECTED_END = "Неожиданный конец файла, ожидалось целое число"
LOW_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
BLANKS = b"\t\n\r "
CTRL_Z = 0x1A
# The bytes whose glyph CMS refuses (U+007F to U+00BF) or formats ('%'), and
# NUL, whose glyph reads as a space.
ESCAPED = {0x00, 0x14, 0x15, 0x25, 0xF8, 0xFA, 0xFD, 0xFF}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


# --- CMS's modules, with cms.db as records --------------------------------

class Record:
    """A database object as the loader builds it: its fields, nothing more."""
    FIELDS = ()

    def __init__(self, *args, **kwargs):
        for name, value in zip(self.FIELDS, args):
            setattr(self, name, value)
        for name, value in kwargs.items():
            setattr(self, name, value)


def record(name, *fields):
    return type(name, (Record,), {"FIELDS": fields})


DB_CLASSES = {
    "Statement": record("Statement", "language", "digest"),
    "Attachment": record("Attachment", "filename", "digest"),
    "Manager": record("Manager", "filename", "digest"),
    "Testcase": record("Testcase", "codename", "public", "input", "output"),
}


def db_class(name):
    if name not in DB_CLASSES:
        DB_CLASSES[name] = record(name)
    return DB_CLASSES[name]


class DatabaseStub(importlib.abc.MetaPathFinder, importlib.abc.Loader):
    """cms.db and everything under it: modules whose names are records."""

    def find_spec(self, fullname, path=None, target=None):
        if fullname == "cms.db" or fullname.startswith("cms.db."):
            return importlib.machinery.ModuleSpec(fullname, self, is_package=True)
        return None

    def create_module(self, found):
        # found: what the finder above made of the module's name.
        module = types.ModuleType(found.name)
        module.__path__ = []

        def attribute(name):
            if name.startswith("__"):
                raise AttributeError(name)
            return db_class(name)
        module.__getattr__ = attribute
        return module

    def exec_module(self, module):
        pass


def import_cms(checkout):
    sys.path.insert(0, checkout)
    sys.meta_path.insert(0, DatabaseStub())
    import cms.grading
    import cms.grading.Sandbox
    import cms.grading.steps.trusted
    return cms.grading, cms.grading.Sandbox, cms.grading.steps.trusted


def score_type_class(name):
    """CMS's own score type class. Its templates, which show a score's
    details, import CMS's Jinja2 set-up; where that needs an older Jinja2
    than Debian's (1.5.1), the templates are left uncompiled."""
    try:
        import cms.server.jinja2_toolbox  # noqa: F401
    except ImportError:
        toolbox = types.ModuleType("cms.server.jinja2_toolbox")
        toolbox.GLOBAL_ENVIRONMENT = types.SimpleNamespace(from_string=lambda text: text)
        sys.modules[toolbox.__name__] = toolbox
    return getattr(importlib.import_module("cms.grading.scoretypes." + name), name)


class CheckerSandbox:
    """The two files of a checker's run, read back through CMS's own
    Sandbox.get_file_text (UTF-8 text mode)."""

    def __init__(self, sandbox_module, home, stdout_file, stderr_file):
        self.home = home
        self.stdout_file = stdout_file
        self.stderr_file = stderr_file
        cls = getattr(sandbox_module, "SandboxBase", None) or sandbox_module.Sandbox
        self.get_file_text = cls.get_file_text.__get__(self)

    def relative_path(self, path):
        return os.path.join(self.home, path)


def run_checker(checker, home, input_bytes, correct, contestant):
    """Runs the checker as CMS does, in the folder home, its standard output
    and error into stdout.txt and stderr.txt there; returns its exit
    status."""
    for name, data in (("input.txt", input_bytes), ("correct_output.txt", correct),
                       ("user_output.txt", contestant)):
        with open(os.path.join(home, name), "wb") as f:
            f.write(data)
    with open(os.path.join(home, "stdout.txt"), "wb") as out, \
            open(os.path.join(home, "stderr.txt"), "wb") as err:
        status = subprocess.run([checker, "input.txt", "correct_output.txt", "user_output.txt"],
                                cwd=home, stdout=out, stderr=err, check=False).returncode
    return status


def cms_reading(grading, trusted, sandbox):
    """What CMS makes of a checker's run: the outcome and the text shown, or
    the reason the evaluation would fail."""
    try:
        result = trusted.extract_outcome_and_text(sandbox)
    except ValueError as error:  # the worker fails the evaluation on it
        return None, "evaluation failed: %s" % error
    outcome, text = result[0], result[1]
    return outcome, grading.format_status_text(text)


# --- The outcome of every byte ---------------------------------------------

def glyph(byte):
    if byte < 0x20:
        return LOW_GLYPHS[byte]
    if byte == 0x7F:
        return "⌂"
    return bytes([byte]).decode("cp866")


def cms_text(token):
    return "".join("‹%02X›" % b if b in ESCAPED else glyph(b) for b in token)


def expected_verdict(output, answer):
    """The kit's verdict on a contestant output whose first token is all
    there is: (score, message shown)."""
    end = output.find(bytes([CTRL_Z]))
    data = output if end < 0 else output[:end]
    token = data.strip(BLANKS)
    if not token:
        return 0.0, PE + " " + UNEXPECTED_END
    if token == answer:
        return 1.0, "ok"
    if token.isdigit():
        return 0.0, WA
    return 0.0, PE + " " + 'Вместо "' + cms_text(token) + '" ожидалось целое число'


def outcome_check(checkout, checker, input_path):
    grading, sandbox_module, trusted = import_cms(checkout)
    with open(input_path, "rb") as f:
        input_bytes = f.read()
    answer = b"1"
    runs = 0
    with tempfile.TemporaryDirectory() as home:
        for byte in range(256):
            for output in (answer + bytes([byte]), bytes([byte])):
                what = "contestant output %r" % output
                status = run_checker(checker, home, input_bytes, answer + b"\r\n", output)
                runs += 1
                check(status == 0, "%s: checker-cms exited %d" % (what, status))
                score, message = expected_verdict(output, answer)
                sandbox = CheckerSandbox(sandbox_module, home, "stdout.txt", "stderr.txt")
                outcome, shown = cms_reading(grading, trusted, sandbox)
                check(outcome == score,
                      "%s: CMS read the outcome %r, not %r (%s)" % (what, outcome, score, shown))
                check(shown == message,
                      "%s: CMS shows %r, not %r" % (what, shown, message))
    print("%s: %d runs of checker-cms read by CMS's own code" % (checkout, runs))


# --- The task folder --------------------------------------------------------

class FileCacher:
    """Stores nothing; names each file by its SHA-1, as CMS's own does."""

    def put_file_from_path(self, path, description=""):
        return sha1_of(path)


def sha1_of(path):
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


def task_check(checkout, task_dir, time_limit, memory_mib):
    grading, sandbox_module, trusted = import_cms(checkout)
    from cmscontrib.loaders import choose_loader

    task_dir = os.path.abspath(task_dir)

    # cmsImportTask without -L: the one loader that claims the folder.
    def no_loader(message):
        raise LookupError(message)
    try:
        loader_class = choose_loader(None, task_dir, no_loader)
    except LookupError as error:
        check(False, "cmsImportTask would find no loader: %s" % error)
        return
    check(loader_class.short_name == "italy_yaml", "the loader is %s" % loader_class.short_name)
    # Made without pdflatex, the folder has no statement, and is imported
    # with --no-statement.
    with_statement = os.path.isdir(os.path.join(task_dir, "statement"))
    if not with_statement:
        print("%s: no statement/ folder: loading it as --no-statement does" % task_dir)
    try:
        task = loader_class(task_dir, FileCacher()).get_task(get_statement=with_statement)
    except SystemExit as stop:
        check(False, "the loader stopped: exit %s" % stop.code)
        return
    check(task is not None, "the loader returned a task")
    if task is None:
        return
    check(not os.path.exists(os.path.join(task_dir, ".import_error")),
          "the loader left .import_error: the import failed")

    def digests(paths):
        return {key: sha1_of(os.path.join(task_dir, path)) for key, path in paths.items()}

    check(task.name == "colouredgraph", "task name %r" % task.name)
    check(task.title == "Coloured Graph", "task title %r" % task.title)
    check(task.submission_format == ["colouredgraph.%l"],
          "submission format %r" % task.submission_format)
    check(task.token_mode == "disabled", "token mode %r" % task.token_mode)
    if with_statement:
        check(task.primary_statements == ["en"],
              "primary statements %r" % task.primary_statements)
        statements = {lang: s.digest for lang, s in task.statements.items()}
        check(statements == digests({"en": "statement/statement.pdf"}),
              "statements %r" % statements)
    attachments = {name: a.digest for name, a in task.attachments.items()}
    check(attachments == digests({name: "att/" + name for name in
                                  ("sample1_input.txt", "sample1_output.txt",
                                   "sample2_input.txt", "sample2_output.txt")}),
          "attachments %r" % sorted(attachments))

    dataset = task.active_dataset
    check(dataset.task_type == "Batch", "task type %r" % dataset.task_type)
    # Compiled alone; standard input and output; the checker as comparator.
    check(dataset.task_type_parameters == ["alone", ["", ""], "comparator"],
          "task type parameters %r" % dataset.task_type_parameters)
    check(dataset.time_limit == float(time_limit), "time limit %r" % dataset.time_limit)
    check(dataset.memory_limit == int(memory_mib) * 1024 * 1024,
          "memory limit %r" % dataset.memory_limit)
    managers = {name: m.digest for name, m in dataset.managers.items()}
    check(managers == digests({"checker": "check/checker"}), "managers %r" % sorted(managers))
    check(dataset.score_type == "GroupMin", "score type %r" % dataset.score_type)
    check(dataset.score_type_parameters == [[0, 2], [100, 9]],
          "score type parameters %r" % dataset.score_type_parameters)
    cases = sorted(dataset.testcases.items())
    # CMS's own score type takes the parameters: the samples' group is worth
    # nothing, the tests' group everything.
    name = dataset.score_type
    score_type = score_type_class(name)(dataset.score_type_parameters,
                                        {codename: case.public for codename, case in cases})
    # Every testcase public: the whole score shows, as CWS shows a score only
    # up to max_public_score without tokens.
    check(score_type.max_score == 100 and score_type.max_public_score == 100,
          "scores: at most %r, public %r" % (score_type.max_score, score_type.max_public_score))
    groups = score_type.retrieve_target_testcases()
    check(groups == [["000", "001"], ["%03d" % i for i in range(2, 11)]], "groups %r" % groups)
    check([c for c, _ in cases] == ["%03d" % i for i in range(11)],
          "testcases %r" % [c for c, _ in cases])
    for i, (codename, case) in enumerate(cases):
        check(case.input == sha1_of(os.path.join(task_dir, "input", "input%d.txt" % i)),
              "%s input" % codename)
        check(case.output == sha1_of(os.path.join(task_dir, "output", "output%d.txt" % i)),
              "%s output" % codename)
        check(case.public, "%s public: %r" % (codename, case.public))
    from cms import FEEDBACK_LEVEL_RESTRICTED
    from cmscommon.constants import SCORE_MODE_MAX
    check(getattr(task, "score_mode", None) == SCORE_MODE_MAX,
          "score mode %r" % getattr(task, "score_mode", None))
    check(getattr(task, "feedback_level", None) == FEEDBACK_LEVEL_RESTRICTED,
          "feedback level %r" % getattr(task, "feedback_level", None))

    # The manager, run as CMS runs it on every testcase, accepts the jury's
    # own output and rejects a wrong one.
    checker = os.path.join(task_dir, "check", "checker")
    outcomes = {1.0: {}, 0.0: {}}
    with tempfile.TemporaryDirectory() as home:
        for i in range(11):
            with open(os.path.join(task_dir, "input", "input%d.txt" % i), "rb") as f:
                test = f.read()
            with open(os.path.join(task_dir, "output", "output%d.txt" % i), "rb") as f:
                answer = f.read()
            wrong = str(int(answer) + 1).encode() + b"\n"
            for output, score in ((answer, 1.0), (wrong, 0.0)):
                status = run_checker(checker, home, test, answer, output)
                sandbox = CheckerSandbox(sandbox_module, home, "stdout.txt", "stderr.txt")
                outcome, shown = cms_reading(grading, trusted, sandbox)
                check(status == 0 and outcome == score,
                      "testcase %d, output %r: exit %d, outcome %r (%s)"
                      % (i, output, status, outcome, shown))
                outcomes[score][cases[i][0]] = outcome
    scoring_check(task, dataset, score_type, outcomes[1.0], outcomes[0.0])
    print("%s: the loader took %s" % (checkout, task_dir))


def scoring_check(task, dataset, score_type, right, wrong):
    """A contestant's score on the task, by CMS's own score type and score
    mode, after a solve and then eight wrong submissions: the best counts,
    and every submission's score and the samples' outcomes show without a
    token."""
    try:
        import sqlalchemy.orm  # noqa: F401
    except ImportError:
        # Scoring imports joinedload for the queries it does not make here.
        orm = types.ModuleType("sqlalchemy.orm")
        orm.joinedload = lambda *args, **kwargs: None
        sys.modules["sqlalchemy"] = types.ModuleType("sqlalchemy")
        sys.modules["sqlalchemy.orm"] = orm
    import cms.grading.scoring as scoring

    def result(outcomes):
        evaluations = [types.SimpleNamespace(codename=codename, outcome=str(outcome),
                                             text=["Output is correct"], execution_time=0.01,
                                             execution_memory=1 << 20, dataset=dataset)
                       for codename, outcome in outcomes.items()]
        sr = types.SimpleNamespace(
            evaluations=evaluations, evaluated=lambda: True, scored=lambda: True,
            submission=types.SimpleNamespace(task=types.SimpleNamespace(score_precision=0)))
        (sr.score, sr.score_details, sr.public_score, sr.public_score_details,
         _) = score_type.compute_score(sr)
        return sr

    solved, failed = result(right), result(wrong)
    check(solved.public_score == 100 and failed.public_score == 0,
          "public scores: a solve %r, a wrong one %r" % (solved.public_score, failed.public_score))
    # The samples' group, public: each outcome shows, up to the first failed.
    samples = failed.public_score_details[0]["testcases"]
    check(samples[0].get("outcome") == "Not correct" and samples[0]["show_in_restricted_feedback"],
          "a wrong submission's first sample shows as %r" % samples[0])
    task.active_dataset = dataset
    task.score_precision = 0
    if not hasattr(task, "score_mode"):  # the default of CMS's database
        from cmscommon.constants import SCORE_MODE_MAX_TOKENED_LAST
        task.score_mode = SCORE_MODE_MAX_TOKENED_LAST
    submissions = []
    for n, sr in enumerate([solved] + [failed] * 8):
        submissions.append(types.SimpleNamespace(
            task=task, official=True, timestamp=n, tokened=lambda: False,
            get_result=lambda dataset, sr=sr: sr))
    participation = types.SimpleNamespace(submissions=submissions)
    for public in (False, True):
        score, partial = scoring.task_score(participation, task, public=public)
        check(score == 100 and not partial,
              "a solve, then eight wrong: %s score %r" % ("public" if public else "the", score))


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "outcome":
        outcome_check(*sys.argv[2:])
    elif len(sys.argv) == 6 and sys.argv[1] == "task":
        task_check(*sys.argv[2:])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
