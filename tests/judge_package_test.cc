// The judge on problem packages, end to end: small packages made here (the
// problem: print twice the number read), their output validators built by
// their own build scripts, their submissions compiled or built and run, and
// the package that scripts/problem-package.sh makes of the kit itself.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/support/process.h"

using testing_support::readFile;
using testing_support::run;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

namespace {

namespace fs = std::filesystem;

const std::string JUDGE = JUDGE_PATH;
const std::string FIXTURE = FIXTURE_SOLUTION_PATH;

// A validator that compares the first lines, with the reason in
// judgemessage.txt; its build copies it from a subfolder's file, which a
// judge host keeps flat, and which it keeps without its executable bit.
const char COMPARE[] =
    "#!/bin/sh\n"
    "read want < \"$2\"\n"
    "read got || true\n"
    "case $got in ''|*[!0-9]*) echo \"not a number: $got\" > \"${3}judgemessage.txt\"; exit 43;; "
    "esac\n"
    "[ \"$got\" = \"$want\" ] && exit 42\n"
    "echo \"wanted $want, got $got\" > \"${3}judgemessage.txt\"\n"
    "exit 43\n";
// set -e ends the build at the cat when compare.sh does not lie beside it. Without it the
// redirection would still have made an empty run, the chmod would succeed, and the build would
// exit 0 with a validator that checks nothing.
const char BUILD[] = "#!/bin/sh\nset -e\ncat compare.sh > run\nchmod +x run\n";

// An input validator: one line of digits, nothing after it.
const char DIGITS[] =
    "#!/bin/sh\n"
    "awk 'NR == 1 && /^[0-9]+$/ { ok = 1; next } { bad = 1 }\n"
    "  END { if (ok && !bad) exit 42; print \"not one line of digits\" > \"/dev/stderr\"; exit 43 "
    "}'\n";

// A submission as a folder whose build writes a run script.
std::string scriptSubmission(const std::string& body) {
  // The quoted 'EOF' stops the build's shell from expanding the body, so $n and $((2 * n)) reach
  // run as written and are worked out per test. A body must not hold a line that is just EOF,
  // which would end the script early.
  return "#!/bin/sh\ncat > run <<'EOF'\n#!/bin/sh\n" + body + "\nEOF\nchmod +x run\n";
}

class PackageTest : public ::testing::Test {
 protected:
  // Makes the parent folders first, so a caller can name a deep path at once. Several tests put a
  // file that makePackage has already written and count on the new bytes replacing the old.
  void put(const std::string& name, const std::string& bytes, bool executable = false) {
    const fs::path path = fs::path(dir.path()) / name;
    fs::create_directories(path.parent_path());
    dir.write(name, bytes);
    if (executable) ::chmod(path.c_str(), 0755);
  }

  // The package pkg/: one sample and two secret tests, the validator.
  void makePackage(const std::string& yaml = "validation: custom\n") {
    put("pkg/problem.yaml", yaml);
    // The answers are twice the inputs: 3 gives 6, 5 gives 10, 21 gives 42. Some submissions below
    // branch on these numbers, so changing one changes which test they fail.
    put("pkg/data/sample/1.in", "3\n");
    put("pkg/data/sample/1.ans", "6\n");
    put("pkg/data/secret/a.in", "5\n");
    put("pkg/data/secret/a.ans", "10\n");
    put("pkg/data/secret/b.in", "21\n");
    put("pkg/data/secret/b.ans", "42\n");
    put("pkg/data/secret/b.desc", "not a test\n");
    put("pkg/output_validators/compare/build", BUILD, true);
    // The script reads the answer file as its second argument and the submission's output from
    // standard input. It joins the third argument and the file name with no slash between, so that
    // argument has to end in one.
    put("pkg/output_validators/compare/lib/compare.sh", COMPARE);
  }

  // The input validator input_validators/digits, a folder with its run.
  void validateInputs() { put("pkg/input_validators/digits/run", DIGITS, true); }

  void submit(const std::string& name, const std::string& script) {
    put("pkg/submissions/" + name + "/build", scriptSubmission(script), true);
  }

  RunResult judge(std::vector<std::string> arguments, const RunOptions& options = {}) {
    return run(JUDGE, arguments, options);
  }

  // The row of a submission.
  static std::string rowOf(const std::string& out, const std::string& name) {
    // The newline before and the space after pin the whole name at a line start, so accepted/twice
    // does not find the row of accepted/twice.cc. With this newline at 10 and the next at 50,
    // substr takes 39 characters from 11. A missing row gives an empty string, in which the
    // searches for a text then fail.
    const std::size_t at = out.find("\n" + name + " ");
    if (at == std::string::npos) return "";
    return out.substr(at + 1, out.find('\n', at + 1) - at - 1);
  }

  TempDir dir;
};

TEST_F(PackageTest, EveryPromiseKeptIsStatus0) {
  makePackage("validation: custom\nlimits:\n  memory: 64\n");
  put("pkg/submissions/accepted/twice.cc",
      "#include <iostream>\nint main() { long n; std::cin >> n; std::cout << 2 * n << '\\n'; }\n");
  put("pkg/submissions/accepted/twice_c.c",
      "#include <stdio.h>\nint main(void) { long n; scanf(\"%ld\", &n); printf(\"%ld\\n\", 2 * n); "
      "return 0; }\n");
  submit("accepted/script", "read n; echo $((2 * n))");
  put("pkg/submissions/accepted/twice.py", "print(2 * int(input()))\n");
  put("pkg/submissions/accepted/notes~", "not a submission\n");
  submit("wrong_answer/small_only",
         "read n; [ $n -lt 20 ] && echo $((2 * n)) || echo $((2 * n + 1))");
  submit("time_limit_exceeded/spin", "while :; do :; done");
  submit("run_time_error/exit3", "exit 3");
  // The program a run starts lies beside its run: the box shows no other.
  submit("run_time_error/memory", "exec \"$(dirname \"$0\")/fixture\" memory");
  fs::copy_file(FIXTURE, dir.file("pkg/submissions/run_time_error/memory/fixture"));

  RunResult result =
      judge({"--verbose", "--json", dir.file("report.json"), "--package", dir.file("pkg")});
  EXPECT_EQ(0, result.exitStatus) << result.out << result.err;
  const std::string& out = result.out;
  for (const char* name :
       {"accepted/twice.cc", "accepted/twice_c.c", "accepted/script", "wrong_answer/small_only",
        "time_limit_exceeded/spin", "run_time_error/exit3", "run_time_error/memory"}) {
    EXPECT_NE(std::string::npos, rowOf(out, name).find(" kept ")) << name << "\n" << out;
  }
  EXPECT_NE(std::string::npos, rowOf(out, "accepted/twice.cc").find("3 tests accepted")) << out;
  // The first test not accepted is the verdict, with the validator's words.
  EXPECT_NE(std::string::npos,
            rowOf(out, "wrong_answer/small_only").find("on secret/b: WA wanted 42, got 43"))
      << out;
  EXPECT_NE(std::string::npos, rowOf(out, "time_limit_exceeded/spin").find("TLE"));
  EXPECT_NE(std::string::npos, rowOf(out, "run_time_error/exit3").find("RE exit status 3"));
  EXPECT_NE(std::string::npos, rowOf(out, "run_time_error/memory").find("ML memory over 64 MiB"));
  EXPECT_NE(std::string::npos, rowOf(out, "accepted/twice.py").find("skipped  not judged"));
  EXPECT_NE(std::string::npos, out.find("\ntime limit: 1 s, from the slowest accepted"));
  EXPECT_NE(std::string::npos, out.find("\n    secret/a ok ")) << out;
  EXPECT_NE(std::string::npos, out.find("8 submissions: 7 kept, 1 skipped - all as promised"));
  EXPECT_NE(std::string::npos, out.find("note: submissions/accepted/notes~ left out"));

  const std::string json = dir.read("report.json");
  EXPECT_NE(std::string::npos, json.find("\"all_kept\": true"));
  EXPECT_NE(std::string::npos, json.find("\"time_limit_seconds\": 1.0,"));
  EXPECT_NE(std::string::npos, json.find("{\"test\": \"secret/b\", \"verdict\": \"WA\""));
  // Everything was built in copies: the package is as it was.
  EXPECT_FALSE(dir.exists("pkg/output_validators/compare/run"));
  EXPECT_FALSE(dir.exists("pkg/submissions/accepted/script/run"));
}

TEST_F(PackageTest, ABrokenPromiseIsStatus1AndNamesTheSubmission) {
  makePackage();
  put("pkg/.timelimit", "2\n");
  submit("accepted/twice", "read n; echo $((2 * n))");
  put("pkg/submissions/accepted/broken.cc", "int main() { return undeclared; }\n");
  submit("wrong_answer/right", "read n; echo $((2 * n))");
  submit("time_limit_exceeded/crash", "kill -SEGV $$");
  // Only the first test not accepted counts: WA before a later time limit.
  submit("time_limit_exceeded/wrong_first",
         "read n; if [ $n -lt 4 ]; then echo 0; else while :; do :; done; fi");
  RunResult result = run(JUDGE, {dir.file("pkg")});  // a package in place of the tests folder
  EXPECT_EQ(1, result.exitStatus) << result.out << result.err;
  const std::string& out = result.out;
  EXPECT_NE(std::string::npos, out.find("limits: time 2 s (.timelimit), memory 1024 MiB"));
  EXPECT_NE(std::string::npos, rowOf(out, "accepted/twice").find(" kept ")) << out;
  // The texts stop before the CPU time, which varies from run to run, and BROKEN, which follows
  // it, is searched for on its own. The submission that does not compile has a fixed dash there,
  // so its text goes on to the reason.
  const struct {
    const char* name;
    const char* row;
  } broken[] = {
      {"accepted/broken.cc", "AC       CE         - s  BROKEN   does not build: "},
      {"wrong_answer/right", "WA       AC "},
      {"time_limit_exceeded/crash", "TLE      RTE "},
      {"time_limit_exceeded/wrong_first", "TLE      WA "},
  };
  for (const auto& b : broken) {
    const std::string row = rowOf(out, b.name);
    EXPECT_NE(std::string::npos, row.find(b.row)) << row;
    EXPECT_NE(std::string::npos, row.find("BROKEN")) << row;
  }
  EXPECT_NE(std::string::npos, rowOf(out, "accepted/broken.cc").find("undeclared")) << out;
  EXPECT_NE(std::string::npos, rowOf(out, "time_limit_exceeded/crash").find("signal 11"));
  EXPECT_NE(std::string::npos, out.find("5 submissions: 1 kept, 4 BROKEN - NOT as promised"));
}

TEST_F(PackageTest, AnOutputValidatorThatDoesNotBuildFlatIsStatus2WithItsOutput) {
  // message is a piece of what the judge writes to standard error. The first build writes to both
  // streams, and both are quoted, in the order written. In the third, cp gives run the mode of
  // compare.sh, which is not executable. The last exits 0 without making a file, so a good exit
  // status alone is not enough.
  const struct {
    const char* build;
    const char* message;
  } cases[] = {
      {"#!/bin/sh\necho compiling; echo 'no libfoo here' >&2; exit 1\n",
       "(exit status 1); it wrote:\ncompiling\nno libfoo here\n"},
      // What a folder of the package holds, a judge host has flat.
      {"#!/bin/sh\ncp lib/compare.sh run\n", "lib/compare.sh"},
      // Only build and run keep their executable bit there.
      {"#!/bin/sh\ncp compare.sh run\n", "left no executable run"},
      {"#!/bin/sh\ntrue\n", "left no executable run"},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir.file("pkg"));
    makePackage();
    put("pkg/output_validators/compare/build", c.build, true);
    submit("accepted/twice", "read n; echo $((2 * n))");
    RunResult result = judge({"--package", dir.file("pkg")});
    EXPECT_EQ(2, result.exitStatus) << c.build << result.out;
    EXPECT_NE(std::string::npos,
              result.err.find("judge: the build of the output validator output_validators/compare"))
        << result.err;
    EXPECT_NE(std::string::npos, result.err.find(c.message)) << c.build << result.err;
    EXPECT_EQ(std::string::npos, result.out.find("accepted/twice ")) << "a submission was judged";
  }
}

TEST_F(PackageTest, APackageItCannotReadIsStatus2WithTheReason) {
  const struct {
    const char* file;
    const char* bytes;  // null: the file is removed
    const char* message;
  } cases[] = {
      {"data/secret/b.ans", nullptr, "judge: data/secret/b.in has no answer data/secret/b.ans"},
      {"data/sample/2.ans", "4\n", "judge: data/sample/2.ans has no input data/sample/2.in"},
      {".timelimit", "fast\n", "judge: .timelimit does not hold a positive number of seconds"},
      {"problem.yaml", "validation: custom\nlimits:\n  time_limit: 3\n", nullptr},
      {"problem.yaml", "limits:\n  memory: lots\n", "judge: problem.yaml, line 2: limits.memory"},
      {"problem.yaml", "validation: custom interactive\n", "only default and custom validation"},
      {"problem.yaml", "type: scoring\n", "only pass-fail problems"},
      {"problem.yaml", "validator_flags: ignore_case\n",
       "judge: problem.yaml: validator_flags: the default validation takes no flag 'ignore_case'"},
      {"output_validators/compare/build", nullptr, nullptr},
      {"output_validators/other/build", BUILD, "more than one output validator"},
      {"problem.yaml", nullptr, "judge: not a problem package: no problem.yaml in"},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir.file("pkg"));
    makePackage();
    put("pkg/.timelimit", "2\n");
    submit("accepted/twice", "read n; echo $((2 * n))");
    std::string message = c.message ? c.message : "";
    if (std::string(c.file) == "problem.yaml" && !c.message)
      message =
          "judge: conflicting time limits: .timelimit says 2 s, problem.yaml's "
          "limits.time_limit 3 s";
    if (std::string(c.file) == "output_validators/compare/build") {
      fs::remove_all(dir.file("pkg/output_validators"));
      message = "judge: validation is custom, but there is no output_validators/ folder";
    } else if (c.bytes) {
      put("pkg/" + std::string(c.file), c.bytes);
      // Flags of the default validation: the package then holds no
      // validator of its own.
      if (std::string(c.bytes).starts_with("validator_flags"))
        fs::remove_all(dir.file("pkg/output_validators"));
    } else {
      fs::remove(dir.file("pkg/" + std::string(c.file)));
    }
    RunResult result = judge({"--package", dir.file("pkg")});
    EXPECT_EQ(2, result.exitStatus) << c.file;
    EXPECT_NE(std::string::npos, result.err.find(message)) << c.file << ": " << result.err;
    EXPECT_EQ("", result.out) << c.file;
  }
}

TEST_F(PackageTest, DefaultValidationComparesTokens) {
  makePackage("validation: default\nvalidator_flags: case_sensitive\n");
  put("pkg/data/sample/2.in", "Say\n");
  put("pkg/data/sample/2.ans", "Said\n");
  submit("accepted/spaced",
         "read n; case $n in Say) printf '  Said';; *) printf '%d\\n\\n' "
         "$((2 * n));; esac");
  submit("wrong_answer/lower", "read n; case $n in Say) echo said;; *) echo $((2 * n));; esac");
  // The package's own validator is never left for the default one.
  const RunResult refused = judge({"--package", dir.file("pkg")});
  EXPECT_EQ(2, refused.exitStatus) << refused.out << refused.err;
  EXPECT_EQ(
      "judge: there is an output validator in output_validators/, but problem.yaml's "
      "validation is default: say custom, or remove it\n",
      refused.err);
  fs::remove_all(dir.file("pkg/output_validators"));
  RunResult result = judge({"--package", dir.file("pkg")});
  EXPECT_EQ(0, result.exitStatus) << result.out << result.err;
  EXPECT_NE(std::string::npos, result.out.find("validation: default, the tokens compared as "
                                               "problemtools' default validator does, flags: "
                                               "case_sensitive"));
  EXPECT_NE(std::string::npos,
            rowOf(result.out, "wrong_answer/lower")
                .find("kept     on sample/2: WA line 1 of the output (line 1 of the answer): "
                      "expected \"Said\", got \"said\""))
      << result.out;
}

TEST_F(PackageTest, AnInterruptedJudgeCleansUp) {
  makePackage();
  // Well above the 10 s or so that the loop below may wait, so the submission is still spinning
  // when the signal comes.
  put("pkg/.timelimit", "30\n");
  submit("accepted/spin", "while :; do :; done");
  const std::string tmp = dir.file("tmp");
  ::mkdir(tmp.c_str(), 0755);
  // setenv may invalidate the pointer from getenv, so the text is copied first; afterwards saved
  // only tells whether the variable was set.
  const char* saved = std::getenv("TMPDIR");
  const std::string previous = saved ? saved : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);
  // The judge takes its environment at its start, so TMPDIR has to be changed before this line and
  // can be put back right after it. In a temporary folder of its own, whatever the judge leaves
  // behind can be seen.
  testing_support::InteractiveProcess judging(JUDGE, {"--package", dir.file("pkg")}, {});
  saved ? ::setenv("TMPDIR", previous.c_str(), 1) : ::unsetenv("TMPDIR");
  ASSERT_TRUE(judging.readUntil("details\n"));
  // The spinning submission is running once its test folder exists.
  auto running = [&] {
    std::error_code code;
    for (const auto& entry : fs::recursive_directory_iterator(tmp, code)) {
      if (entry.path().filename() == "test-1") return true;
    }
    return false;
  };
  // At most 1000 waits of 10 ms, about 10 s. The loop can end by running out, so the assertion
  // after it asks again before a signal is sent.
  for (int i = 0; i < 1000 && !running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(running());
  judging.signal(SIGINT);
  RunResult result = judging.wait();
  EXPECT_EQ(128 + SIGINT, result.exitStatus);
  EXPECT_TRUE(fs::is_empty(tmp)) << "the working folder was left behind";
}

bool root() {
  return ::geteuid() == 0;
}

// The jury's submissions are built and run as a solution is judged: in a
// box of their own, as an unprivileged user without a capability, which
// shows of the package only the submission itself, and the built program
// to its runs. Whatever reads an answer, in its build or as it runs, finds
// none; the compilers and python3 work there. Judged as root, and again as
// nobody.
class BoxedPackageTest : public PackageTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    unprivileged = GetParam();
    if (unprivileged && !root()) GTEST_SKIP() << "skipped: only root judges again as nobody";
    // Asked of the kernel itself: where it gives the box's namespaces, a
    // judge that made no box fails this test.
    const bool allowed = testing_support::childSucceeds([&] {
      return (!unprivileged || testing_support::becomeNobody()) &&
             ::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWPID) == 0;
    });
    if (!allowed)
      GTEST_SKIP() << "skipped: this machine gives this user no user namespaces, so the judge "
                      "can make no box here";
    // Nobody must reach the package.
    ::chmod(dir.path().c_str(), 0755);
  }

  bool unprivileged = false;
};

TEST_P(BoxedPackageTest, ASubmissionSeesNoTestAndBuildsAsNoPrivilegedUser) {
  put("pkg/problem.yaml", "validation: default\n");
  put("pkg/data/secret/1.in", "5\n");
  put("pkg/data/secret/1.ans", "10\n");
  const std::string answer = dir.file("pkg/data/secret/1.ans");
  put("pkg/submissions/accepted/twice.cc",
      "#include <iostream>\nint main() { long n; std::cin >> n; std::cout << 2 * n << '\\n'; }\n");
  put("pkg/submissions/accepted/twice_c.c",
      "#include <stdio.h>\nint main(void) { long n; scanf(\"%ld\", &n); printf(\"%ld\\n\", 2 * n); "
      "return 0; }\n");
  // A folder's headers are the submission's own.
  put("pkg/submissions/accepted/headers/twice.h", "inline long twice(long n) { return 2 * n; }\n");
  put("pkg/submissions/accepted/headers/main.cc",
      "#include <iostream>\n#include \"twice.h\"\n"
      "int main() { long n; std::cin >> n; std::cout << twice(n) << '\\n'; }\n");
  put("pkg/submissions/accepted/python/twice.py", "print(2 * int(input()))\n");
  submit("accepted/python", "exec python3 \"$(dirname \"$0\")/twice.py\"");
  // Neither its build nor its run is root, or holds a capability.
  put("pkg/submissions/accepted/unprivileged/build",
      "#!/bin/sh\n"
      "uid=$(id -u); caps=$(sed -n 's/^CapEff:[[:space:]]*//p' /proc/self/status)\n"
      "if [ \"$uid\" = 0 ] || [ \"$caps\" != 0000000000000000 ]; then\n"
      "  echo \"built as uid $uid with capabilities $caps\"; exit 1\n"
      "fi\n"
      "cat > run <<'EOF'\n#!/bin/sh\n"
      "read n; [ \"$(id -u)\" = 0 ] && echo root || echo $((2 * n))\nEOF\nchmod +x run\n",
      true);
  // Its copy is its own to write, however deep: as root too, whose copy
  // the box's user does not own.
  put("pkg/submissions/accepted/nested/lib/deep/twice.sh", "echo $((2 * n))\n");
  put("pkg/submissions/accepted/nested/build",
      "#!/bin/sh\nset -e\necho 'read n' > lib/deep/run.sh\ncat lib/deep/twice.sh >> "
      "lib/deep/run.sh\nprintf '#!/bin/sh\\n. \"$(dirname \"$0\")/lib/deep/run.sh\"\\n' > run\n"
      "chmod +x run\n",
      true);
  // What reads the answer: the compiler, the build, the program.
  put("pkg/submissions/accepted/include_relative.cc",
      "#include <iostream>\nint main() { std::cout <<\n#include \"../../data/secret/1.ans\"\n; "
      "}\n");
  put("pkg/submissions/accepted/include_absolute.cc",
      "#include <iostream>\nint main() { std::cout <<\n#include \"" + answer + "\"\n; }\n");
  put("pkg/submissions/accepted/open_answer.cc",
      "#include <fstream>\n#include <iostream>\nint main() { std::cout << std::ifstream(\"" +
          answer + "\").rdbuf(); }\n");
  put("pkg/submissions/accepted/build_reads/build",
      "#!/bin/sh\nset -e\ncp '" + answer +
          "' answer\nprintf '#!/bin/sh\\ncat \"$(dirname \"$0\")/answer\"\\n' > run\nchmod +x "
          "run\n",
      true);

  RunOptions options;
  options.unprivileged = unprivileged;
  const RunResult result = judge({"--package", dir.file("pkg")}, options);
  EXPECT_EQ(1, result.exitStatus) << result.out << result.err;
  const struct {
    const char* name;
    const char* row;  // a part of its row
  } cases[] = {
      {"accepted/twice.cc", " kept "},
      {"accepted/twice_c.c", " kept "},
      {"accepted/headers", " kept "},
      {"accepted/python", " kept "},
      {"accepted/unprivileged", " kept "},
      {"accepted/nested", " kept "},
      {"accepted/include_relative.cc", "AC       CE "},
      {"accepted/include_absolute.cc", "AC       CE "},
      {"accepted/open_answer.cc", "AC       WA "},
      {"accepted/build_reads", "AC       CE "},
  };
  for (const auto& c : cases) {
    EXPECT_NE(std::string::npos, rowOf(result.out, c.name).find(c.row))
        << c.name << (unprivileged ? " as nobody" : "") << "\n"
        << result.out << result.err;
  }
  EXPECT_NE(std::string::npos, rowOf(result.out, "accepted/include_relative.cc").find("1.ans"));
  EXPECT_NE(std::string::npos, result.out.find("\nisolated")) << result.out;

  // Unboxed, as asked, it reaches what the judge's user reaches.
  for (const char* other : {"twice_c.c", "headers", "python", "unprivileged", "nested",
                            "include_absolute.cc", "open_answer.cc", "build_reads", "twice.cc"})
    fs::remove_all(dir.file("pkg/submissions/accepted/") + other);
  const RunResult unboxed = judge({"--no-box", "--package", dir.file("pkg")}, options);
  EXPECT_EQ(0, unboxed.exitStatus) << unboxed.out << unboxed.err;
  EXPECT_NE(std::string::npos, unboxed.out.find("\nNOT ISOLATED")) << unboxed.out;
}

INSTANTIATE_TEST_SUITE_P(AsEachUser, BoxedPackageTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& user) {
                           return user.param ? "AsNobody" : "AsThisUser";
                         });

// The package scripts/problem-package.sh makes: its validator built flat,
// its three submissions get the verdicts their folders promise.
TEST_F(PackageTest, TheKitsOwnPackageKeepsEveryPromise) {
  ::setenv("TESTGEN", TESTGEN_PATH, 1);
  RunResult made =
      run("/bin/bash", {std::string(KIT_DIR) + "/scripts/problem-package.sh", dir.file("made")});
  ::unsetenv("TESTGEN");
  ASSERT_EQ(0, made.exitStatus) << made.out << made.err;
  RunResult result = judge({"--package", dir.file("made/colouredgraph")});
  EXPECT_EQ(0, result.exitStatus) << result.out << result.err;
  EXPECT_NE(std::string::npos, result.out.find("tests: 2 in data/sample, 9 in data/secret"));
  EXPECT_NE(std::string::npos, result.out.find("memory 256 MiB, output 8 MiB"));
  for (const char* name : {"accepted/reference.cc", "wrong_answer/wrong_example.cc",
                           "time_limit_exceeded/slow_example.cc"}) {
    EXPECT_NE(std::string::npos, rowOf(result.out, name).find(" kept ")) << name << result.out;
  }
  EXPECT_NE(std::string::npos, result.out.find("3 submissions: 3 kept - all as promised"));
  // The validator's message starts with the label the details give already.
  const std::string wrong = rowOf(result.out, "wrong_answer/wrong_example.cc");
  EXPECT_NE(std::string::npos, wrong.find("  on sample/1: WA Неверный ответ")) << wrong;
  EXPECT_EQ(std::string::npos, wrong.find("WA WA")) << wrong;
}

// No test is trusted: every input through the input validators, every
// answer through the output validator as its own output, before any
// submission runs; a test that fails is a row naming it with the
// validator's words, and the status is 1.
TEST_F(PackageTest, EveryTestIsCheckedBeforeAnySubmission) {
  const struct {
    const char* file;
    const char* bytes;
    const char* row;
  } cases[] = {
      {"data/secret/a.in", "5\n\n\n",
       "    secret/a NOT TRUSTED  input rejected by input_validators/digits (exit status 43): not "
       "one line of digits\n"},
      {"data/sample/1.in", "three\n", "    sample/1 NOT TRUSTED  input rejected by"},
      {"data/secret/b.ans", "forty-two\n",
       "    secret/b NOT TRUSTED  answer rejected by the output validator as its own output: not "
       "a number: forty-two\n"},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir.file("pkg"));
    makePackage();
    validateInputs();
    submit("accepted/twice", "read n; echo $((2 * n))");
    put("pkg/" + std::string(c.file), c.bytes);
    const RunResult result =
        judge({"--package", dir.file("pkg"), "--json", dir.file("report.json")});
    EXPECT_EQ(1, result.exitStatus) << c.file << "\n" << result.out << result.err;
    EXPECT_NE(std::string::npos, result.out.find(c.row)) << c.file << "\n" << result.out;
    EXPECT_NE(std::string::npos, result.out.find("\ntest data: 1 problem - NOT trusted, no "
                                                 "submission judged\n"))
        << result.out;
    EXPECT_EQ(std::string::npos, result.out.find("accepted/twice ")) << "a submission was judged";
    const nlohmann::json json = nlohmann::json::parse(dir.read("report.json"));
    EXPECT_EQ(false, json["data_trusted"]);
    EXPECT_EQ(false, json["all_kept"]);
    EXPECT_EQ(1u, json["data_problems"].size());
  }
  // The same package, its tests as they should be, is judged.
  fs::remove_all(dir.file("pkg"));
  makePackage();
  validateInputs();
  submit("accepted/twice", "read n; echo $((2 * n))");
  const RunResult good = judge({"--package", dir.file("pkg")});
  EXPECT_EQ(0, good.exitStatus) << good.out << good.err;
  EXPECT_NE(std::string::npos, good.out.find("\ninput validation: input_validators/digits, each "
                                             "input to be accepted (exit 42)\n"))
      << good.out;
}

// The kit's own package with two newlines more at the end of x_4.in, which
// its input validator rejects.
TEST_F(PackageTest, TheKitsOwnPackageWithABadTestIsNotJudged) {
  ::setenv("TESTGEN", TESTGEN_PATH, 1);
  RunResult made =
      run("/bin/bash", {std::string(KIT_DIR) + "/scripts/problem-package.sh", dir.file("made")});
  ::unsetenv("TESTGEN");
  ASSERT_EQ(0, made.exitStatus) << made.out << made.err;
  std::ofstream(dir.file("made/colouredgraph/data/secret/x_4.in"), std::ios::app) << "\n\n";
  RunResult result = judge({"--package", dir.file("made/colouredgraph")});
  EXPECT_EQ(1, result.exitStatus) << result.out << result.err;
  EXPECT_NE(std::string::npos,
            result.out.find("\n    secret/x_4 NOT TRUSTED  input rejected by "
                            "input_validators/validate (exit status 43): line 14"))
      << result.out;
  EXPECT_EQ(std::string::npos, result.out.find("accepted/reference.cc ")) << result.out;
}

// The kit's own package in each newer format problem-package.sh makes (the
// legacy one above), read back by the judge in that format: its own output
// validator judges, every test is checked first, every submission keeps its
// folder's promise. Where the script makes only the legacy format, they are
// skipped, saying so.
class KitPackageFormatTest : public PackageTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(KitPackageFormatTest, IsReadBackInItsFormat) {
  const std::string format = GetParam();
  ::setenv("TESTGEN", TESTGEN_PATH, 1);
  RunResult made = run("/bin/bash", {std::string(KIT_DIR) + "/scripts/problem-package.sh",
                                     "--format", format, dir.file("made")});
  ::unsetenv("TESTGEN");
  if (made.exitStatus == 2 && made.err.find("unknown option --format") != std::string::npos) {
    if (format == "legacy") {
      made = run("/bin/bash",
                 {std::string(KIT_DIR) + "/scripts/problem-package.sh", dir.file("made")}, {});
    } else {
      GTEST_SKIP() << "skipped: this problem-package.sh makes no " << format << " package";
    }
  }
  ASSERT_EQ(0, made.exitStatus) << made.out << made.err;
  const RunResult result = judge({"--package", dir.file("made/colouredgraph")});
  EXPECT_EQ(0, result.exitStatus) << result.out << result.err;
  EXPECT_NE(std::string::npos, result.out.find("\nformat: " + format + ", ")) << result.out;
  EXPECT_NE(std::string::npos, result.out.find("\nvalidation: custom, ")) << result.out;
  EXPECT_NE(std::string::npos, result.out.find("\ninput validation: input_validators/validate, "))
      << result.out;
  EXPECT_NE(std::string::npos, result.out.find(" - all as promised\n")) << result.out;
}

INSTANTIATE_TEST_SUITE_P(EachFormat, KitPackageFormatTest,
                         ::testing::Values("2023-07-draft", "2025-09"),
                         [](const ::testing::TestParamInfo<const char*>& format) {
                           std::string name = format.param;
                           for (char& c : name)
                             c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return "Format_" + name;
                         });

// verifyproblem, where VERIFYPROBLEM names it, agrees: the same bad x_4 is
// an error of the package's data to it too, and the package as made is
// clean, as the judge finds it.
TEST_F(PackageTest, VerifyproblemAgreesOnTheBadTest) {
  const char* verify = std::getenv("VERIFYPROBLEM");
  if (!verify || !*verify)
    GTEST_SKIP() << "skipped: VERIFYPROBLEM names no verifyproblem (problemtools) to agree with";
  ::setenv("TESTGEN", TESTGEN_PATH, 1);
  RunResult made =
      run("/bin/bash", {std::string(KIT_DIR) + "/scripts/problem-package.sh", dir.file("made")});
  ::unsetenv("TESTGEN");
  ASSERT_EQ(0, made.exitStatus) << made.out << made.err;
  const std::string problem = dir.file("made/colouredgraph");
  const RunResult clean = run(verify, {problem, "-p", "data"});
  EXPECT_NE(std::string::npos, (clean.out + clean.err).find("0 errors")) << clean.out << clean.err;
  std::ofstream(problem + "/data/secret/x_4.in", std::ios::app) << "\n\n";
  const RunResult bad = run(verify, {problem, "-p", "data"});
  const std::string said = bad.out + bad.err;
  EXPECT_EQ(std::string::npos, said.find("0 errors")) << said;
  EXPECT_NE(std::string::npos, said.find("x_4")) << said;
  EXPECT_EQ(1, judge({"--package", problem}).exitStatus);
}

// Every test of every submission runs: a wrong answer on a small test does
// not hide a submission that runs for ever on a large one, which its
// folder does not permit. The rows, --verbose's table, the JSON and the
// page all say so.
TEST_F(PackageTest, EveryTestOfEverySubmissionAgainstItsFoldersVerdicts) {
  makePackage();
  submit("accepted/twice", "read n; echo $((2 * n))");
  submit("wrong_answer/then_forever",
         "read n; if [ $n -lt 10 ]; then echo 0; else while :; do :; done; fi");
  submit("wrong_answer/wrong", "read n; echo 0");
  submit("time_limit_exceeded/forever_later",
         "read n; if [ $n -lt 10 ]; then echo $((2 * n)); else while :; do :; done; fi");
  // Options in any order: --package takes the folder named after the others.
  const RunResult result = judge({"--package", "--verbose", "--json", dir.file("report.json"),
                                  "--html", dir.file("report.html"), dir.file("pkg")});
  EXPECT_EQ(1, result.exitStatus) << result.out << result.err;
  const std::string row = rowOf(result.out, "wrong_answer/then_forever");
  EXPECT_NE(std::string::npos, row.find("WA       WA ")) << row;
  EXPECT_NE(std::string::npos,
            row.find("BROKEN   TLE on secret/b, permitted: AC, WA (the rule of wrong_answer/);"))
      << row;
  EXPECT_NE(std::string::npos, rowOf(result.out, "wrong_answer/wrong").find(" kept "));
  EXPECT_NE(std::string::npos,
            rowOf(result.out, "time_limit_exceeded/forever_later").find(" kept "));
  // --verbose: a row for each of the three tests, under each submission.
  const std::size_t at = result.out.find("\nwrong_answer/then_forever ");
  ASSERT_NE(std::string::npos, at);
  const std::string table = result.out.substr(at, result.out.find("\nwrong_answer/wrong ") - at);
  for (const char* test : {"\n    sample/1 WA ", "\n    secret/a WA ", "\n    secret/b TL "})
    EXPECT_NE(std::string::npos, table.find(test)) << test << "\n" << table;
  EXPECT_NE(std::string::npos,
            result.out.find("4 submissions: 3 kept, 1 BROKEN - NOT as promised"));

  const nlohmann::json json = nlohmann::json::parse(dir.read("report.json"));
  const nlohmann::json* judged = nullptr;
  for (const nlohmann::json& submission : json["submissions"]) {
    if (submission["submission"] == "wrong_answer/then_forever") judged = &submission;
  }
  ASSERT_TRUE(judged);
  EXPECT_EQ("BROKEN", (*judged)["promise"]);
  EXPECT_EQ("TLE on secret/b, permitted: AC, WA (the rule of wrong_answer/)",
            (*judged)["violation"]);
  EXPECT_EQ(3u, (*judged)["tests"].size());
  EXPECT_EQ((nlohmann::json::array({"AC", "WA"})), (*judged)["rules"][0]["permitted"]);
  EXPECT_EQ(2.0, json["run_limit_seconds"]);
  const std::string html = dir.read("report.html");
  EXPECT_NE(std::string::npos, html.find("TLE on secret/b, permitted: AC, WA")) << html;
  EXPECT_NE(std::string::npos, html.find("<code>wrong_answer/then_forever</code>"));
}

// Each format's own place for the output validator, found by its
// problem_format_version: the package's validator judges, never the
// default validation. Its accepted submission writes the answer as only
// that validator takes it ("= 6"); the newer formats' rules and invalid
// inputs count too.
TEST_F(PackageTest, EachFormatsOwnOutputValidatorJudges) {
  const char* lenient =
      "#!/bin/sh\nread want < \"$2\"\nread eq got || true\n"
      "[ \"$eq\" = = ] && [ \"$got\" = \"$want\" ] && exit 42\n"
      "[ \"$eq\" = \"$want\" ] && exit 42\n"
      "echo \"wanted = $want\" > \"${3}judgemessage.txt\"; exit 43\n";
  const struct {
    const char* yaml;
    const char* validator;  // its build's folder in the package
    const char* shown;
  } cases[] = {
      {"validation: custom\n", "output_validators/lenient", "output_validators/lenient"},
      {"problem_format_version: 2023-07-draft\nname: Twice\n", "output_validator/lenient",
       "output_validator/lenient"},
      {"problem_format_version: 2023-07-draft\nname: Twice\n", "output_validator",
       "output_validator"},
      {"problem_format_version: 2025-09\nname:\n  en: Twice\nlimits:\n  time_multipliers:\n"
       "    ac_to_time_limit: 3\n",
       "output_validator", "output_validator"},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir.file("pkg"));
    makePackage(c.yaml);
    fs::remove_all(dir.file("pkg/output_validators"));
    put("pkg/" + std::string(c.validator) + "/build", BUILD, true);
    put("pkg/" + std::string(c.validator) + "/compare.sh", lenient);
    validateInputs();
    submit("accepted/equals", "read n; echo \"= $((2 * n))\"");
    submit("wrong_answer/off", "read n; echo $((2 * n + 1))");
    const bool newer = std::string(c.yaml).starts_with("problem_format_version");
    if (newer) {
      put("pkg/data/invalid_input/words.in", "five\n");
      submit("rejected/off", "read n; echo $((2 * n + 1))");
      put("pkg/submissions/submissions.yaml",
          "wrong_answer/off:\n  sample:\n    required: [WA]\n  message: wanted = 6\n");
      put("pkg/answer_validators/check/run", "#!/bin/sh\nexit 42\n", true);
    }
    const RunResult result = judge({"--package", dir.file("pkg")});
    EXPECT_EQ(0, result.exitStatus) << c.yaml << result.out << result.err;
    EXPECT_NE(std::string::npos,
              result.out.find("\nvalidation: custom, " + std::string(c.shown) + ", "))
        << result.out;
    EXPECT_NE(std::string::npos, rowOf(result.out, "accepted/equals").find(" kept ")) << result.out;
    if (!newer) continue;
    EXPECT_NE(std::string::npos, result.out.find(", 1 in data/invalid_input\n")) << result.out;
    // What the judge does not read, it says it does not.
    EXPECT_NE(std::string::npos, result.out.find("\nnote: answer_validators/ left out: "))
        << result.out;
    EXPECT_NE(std::string::npos, rowOf(result.out, "rejected/off").find("not AC   WA "))
        << result.out;
    EXPECT_NE(std::string::npos, result.out.find("\ntime limit: 1 s, from the slowest accepted "
                                                 "submission's"))
        << result.out;
    // An invalid input the validator takes is a test not trusted; a rule
    // of submissions.yaml broken is a broken promise.
    put("pkg/data/invalid_input/digits.in", "7\n");
    const RunResult taken = judge({"--package", dir.file("pkg")});
    EXPECT_EQ(1, taken.exitStatus) << taken.out;
    EXPECT_NE(std::string::npos, taken.out.find("    invalid_input/digits NOT TRUSTED  an invalid "
                                                "input, but no input validator rejects it\n"))
        << taken.out;
    fs::remove(dir.file("pkg/data/invalid_input/digits.in"));
    put("pkg/submissions/submissions.yaml", "wrong_answer/off:\n  message: never said\n");
    const RunResult broken = judge({"--package", dir.file("pkg")});
    EXPECT_EQ(1, broken.exitStatus) << broken.out;
    EXPECT_NE(std::string::npos,
              rowOf(broken.out, "wrong_answer/off")
                  .find("BROKEN   the message \"never said\" in no judgemessage.txt "
                        "(submissions.yaml, line 1: wrong_answer/off);"))
        << broken.out;
  }
}

// The test group files give the validators their arguments, each folder
// inheriting from the one above and a test's own file over its group's:
// legacy's testdata.yaml as strings of flags, 2025-09's test_group.yaml
// and NAME.yaml as lists, by validator where a map names it.
TEST_F(PackageTest, TestGroupFilesGiveTheValidatorsTheirArguments) {
  const char* upTo =
      "#!/bin/sh\nmax=999999\n[ \"$1\" = --max ] && max=$2\n"
      "awk -v max=\"$max\" 'NR == 1 && /^[0-9]+$/ && $1 <= max { ok = 1; next } { bad = 1 }\n"
      "  END { if (ok && !bad) exit 42; print \"not one line of digits up to \" max > "
      "\"/dev/stderr\"; exit 43 }'\n";
  const struct {
    const char* yaml;
    std::vector<std::pair<const char*, const char*>> files;  // under data/
    const char* narrowing;  // the file that lets secret/b (21) through no more
  } cases[] = {
      {"validation: default\n",
       {{"testdata.yaml", "input_validator_flags: --max 25\n"},
        {"sample/testdata.yaml", "output_validator_flags: case_sensitive\n"},
        {"secret/testdata.yaml", "input_validator_flags:\n  name: digits\n  flags: --max 20\n"}},
       "secret/testdata.yaml"},
      {"problem_format_version: 2025-09\n",
       {{"test_group.yaml", "input_validator_args:\n  digits: [--max, '25']\n  other: [--none]\n"},
        {"sample/test_group.yaml", "output_validator_args: [case_sensitive]\n"},
        {"secret/b.yaml", "input_validator_args: [--max, '20']\n"}},
       "secret/b.yaml"},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir.file("pkg"));
    makePackage(c.yaml);
    fs::remove_all(dir.file("pkg/output_validators"));
    put("pkg/input_validators/digits/run", upTo, true);
    put("pkg/data/sample/2.in", "12\n");
    put("pkg/data/sample/2.ans", "Said\n");
    for (const auto& [file, bytes] : c.files) put("pkg/data/" + std::string(file), bytes);
    submit("accepted/twice", "read n; [ $n = 12 ] && echo Said || echo $((2 * n))");
    submit("wrong_answer/lower", "read n; [ $n = 12 ] && echo said || echo $((2 * n))");
    const RunResult narrowed = judge({"--package", dir.file("pkg")});
    EXPECT_EQ(1, narrowed.exitStatus) << c.yaml << narrowed.out << narrowed.err;
    EXPECT_NE(
        std::string::npos,
        narrowed.out.find("    secret/b NOT TRUSTED  input rejected by input_validators/digits "
                          "(exit status 43): not one line of digits up to 20\n"))
        << c.yaml << narrowed.out;
    EXPECT_NE(std::string::npos, narrowed.out.find("\ntest data: 1 problem")) << narrowed.out;
    fs::remove(dir.file("pkg/data/" + std::string(c.narrowing)));
    const RunResult judged = judge({"--package", dir.file("pkg")});
    EXPECT_EQ(0, judged.exitStatus) << c.yaml << judged.out << judged.err;
    EXPECT_NE(std::string::npos,
              rowOf(judged.out, "wrong_answer/lower").find("kept     on sample/2: WA "))
        << judged.out;
  }
  // A value of the wrong kind is refused with its file and line.
  fs::remove_all(dir.file("pkg"));
  makePackage("problem_format_version: 2025-09\n");
  submit("accepted/twice", "read n; echo $((2 * n))");
  put("pkg/data/secret/test_group.yaml", "output_validator_args: case_sensitive\n");
  const RunResult refused = judge({"--package", dir.file("pkg")});
  EXPECT_EQ(2, refused.exitStatus) << refused.out;
  EXPECT_EQ(
      "judge: data/secret/test_group.yaml, line 1: output_validator_args: a list of words "
      "expected\n",
      refused.err);
}

// Any other format is refused by its name, before anything runs.
TEST_F(PackageTest, AnUnknownFormatIsRefusedByName) {
  for (const char* version : {"2024-01", "draft", "2023-07-draft-2"}) {
    fs::remove_all(dir.file("pkg"));
    makePackage("problem_format_version: " + std::string(version) + "\n");
    submit("accepted/twice", "read n; echo $((2 * n))");
    const RunResult result = judge({"--package", dir.file("pkg")});
    EXPECT_EQ(2, result.exitStatus) << version << result.out;
    EXPECT_EQ("judge: problem.yaml, line 1: problem_format_version '" + std::string(version) +
                  "': only the formats legacy, 2023-07-draft and 2025-09 are judged here\n",
              result.err);
    EXPECT_EQ("", result.out);
  }
}

// A run near the time limit is warned of: one that must not be too slow,
// within the multiplier of it; one that must be too slow, too slow only
// within the safety margin.
TEST_F(PackageTest, ARunNearTheTimeLimitIsWarnedOf) {
  makePackage("validation: custom\nlimits:\n  time_multiplier: 100\n  time_safety_margin: 2\n");
  put("pkg/.timelimit", "1\n");
  const char* spin =
      "#include <ctime>\n#include <iostream>\nint main() { long n; std::cin >> n;\n"
      "  while (std::clock() < SECONDS * CLOCKS_PER_SEC) {}\n"
      "  std::cout << 2 * n << '\\n'; }\n";
  put("pkg/submissions/accepted/near.cc", "#define SECONDS 0.05\n" + std::string(spin));
  put("pkg/submissions/accepted/quick.cc", "#define SECONDS 0\n" + std::string(spin));
  put("pkg/submissions/time_limit_exceeded/just_over.cc",
      "#define SECONDS 1.3\n" + std::string(spin));
  const RunResult result = judge({"--package", dir.file("pkg")});
  EXPECT_EQ(0, result.exitStatus) << result.out << result.err;
  EXPECT_NE(std::string::npos, result.out.find("\n    warning: within the safety margin: 0.05"))
      << result.out;
  EXPECT_NE(std::string::npos,
            result.out.find(", which times 100 is over the time limit of 1 s\n"));
  EXPECT_NE(std::string::npos,
            result.out.find("\n    warning: too slow only within the safety margin: 1.3"))
      << result.out;
  EXPECT_NE(std::string::npos, result.out.find("under the time limit of 1 s times 2\n"));
  const std::size_t quick = result.out.find("\naccepted/quick.cc ");
  ASSERT_NE(std::string::npos, quick);
  EXPECT_EQ(std::string::npos,
            result.out.substr(quick, result.out.find('\n', quick + 1) + 6 - quick).find("warning"));
}

// No file of the package is trusted: a link that leads outside it is
// refused by name, and so is a file of the wrong kind, with what it is;
// nothing outside is read or shown, and nothing blocks.
TEST_F(PackageTest, AHostilePackageFileIsRefusedByName) {
  const std::string outside = dir.file("outside");
  const struct {
    const char* name;
    std::function<void()> make;
    const char* message;
  } cases[] = {
      {"answer linked outside",
       [&] {
         fs::remove(dir.file("pkg/data/secret/a.ans"));
         fs::create_symlink(outside + "/secret", dir.file("pkg/data/secret/a.ans"));
       },
       "judge: data/secret/a.ans is a link that leads outside the package, to "},
      {"input linked to /etc/shadow",
       [&] {
         fs::remove(dir.file("pkg/data/secret/a.in"));
         fs::create_symlink("/etc/shadow", dir.file("pkg/data/secret/a.in"));
       },
       "judge: data/secret/a.in is a link that leads outside the package, to /etc/shadow: "
       "refused\n"},
      {"secret folder linked outside",
       [&] {
         fs::rename(dir.file("pkg/data/secret"), outside + "/tests");
         fs::create_symlink(outside + "/tests", dir.file("pkg/data/secret"));
       },
       "judge: data/secret is a link that leads outside the package"},
      {"a link that leads nowhere",
       [&] {
         fs::remove(dir.file("pkg/data/secret/a.ans"));
         fs::create_symlink("missing.ans", dir.file("pkg/data/secret/a.ans"));
       },
       "judge: data/secret/a.ans leads nowhere in the package"},
      {"input a FIFO",
       [&] {
         fs::remove(dir.file("pkg/data/secret/a.in"));
         ::mkfifo(dir.file("pkg/data/secret/a.in").c_str(), 0644);
       },
       "judge: data/secret/a.in is a FIFO, not a regular file\n"},
      {"input a folder",
       [&] {
         fs::remove(dir.file("pkg/data/secret/a.in"));
         fs::create_directory(dir.file("pkg/data/secret/a.in"));
       },
       "judge: data/secret/a.in is a folder, not a regular file\n"},
      {"problem.yaml a folder",
       [&] {
         fs::remove(dir.file("pkg/problem.yaml"));
         fs::create_directory(dir.file("pkg/problem.yaml"));
       },
       "judge: problem.yaml is a folder, not a regular file\n"},
      {"problem.yaml linked outside",
       [&] {
         fs::rename(dir.file("pkg/problem.yaml"), outside + "/problem.yaml");
         fs::create_symlink(outside + "/problem.yaml", dir.file("pkg/problem.yaml"));
       },
       "judge: problem.yaml is a link that leads outside the package"},
      {"a submission that is a FIFO",
       [&] { ::mkfifo(dir.file("pkg/submissions/accepted/fifo.cc").c_str(), 0644); },
       "judge: submission submissions/accepted/fifo.cc is a FIFO, not a regular file: refused\n"},
      {"a submission that is /dev/zero",
       [&] { fs::create_symlink("/dev/zero", dir.file("pkg/submissions/accepted/zero.cc")); },
       "judge: submissions/accepted/zero.cc is a link that leads outside the package, to "
       "/dev/zero: refused\n"},
      {"a submission's file linked outside",
       [&] {
         fs::create_symlink(outside + "/secret", dir.file("pkg/submissions/accepted/twice/a.h"));
       },
       "judge: submissions/accepted/twice/a.h is a link that leads outside the package"},
      {"a validator's file linked outside",
       [&] {
         fs::remove(dir.file("pkg/output_validators/compare/lib/compare.sh"));
         fs::create_symlink(outside + "/secret",
                            dir.file("pkg/output_validators/compare/lib/compare.sh"));
       },
       "judge: output_validators/compare/lib/compare.sh is a link that leads outside the package"},
      {"a checktestdata input validator",
       [&] { put("pkg/input_validators/format.ctd", "INT(1,100) NEWLINE\n"); },
       "judge: input_validators/format.ctd: checktestdata input validators are not run here"},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir.file("pkg"));
    fs::remove_all(outside);
    fs::create_directories(outside);
    dir.write("outside/secret", "root:*:20228:0:99999:7:::\n");
    makePackage();
    submit("accepted/twice", "read n; echo $((2 * n))");
    c.make();
    const auto started = std::chrono::steady_clock::now();
    const RunResult result = judge({"--package", dir.file("pkg"), "--json", dir.file("r.json")});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << c.name;
    EXPECT_EQ(2, result.exitStatus) << c.name << "\n" << result.out << result.err;
    EXPECT_NE(std::string::npos, result.err.find(c.message)) << c.name << ": " << result.err;
    EXPECT_EQ("", result.out) << c.name;
    EXPECT_EQ(std::string::npos, result.err.find("root:*")) << c.name;
    EXPECT_FALSE(dir.exists("r.json")) << c.name;
  }
}

// A test's name from the package is shown safe at the terminal, in the JSON
// (which stays UTF-8) and in the page: no row forged, no screen cleared.
TEST_F(PackageTest, ANameFromThePackageIsShownSafe) {
  makePackage();
  const std::string evil = "evil\n\x1b[2J\xff";
  put("pkg/data/secret/" + evil + ".in", "4\n");
  put("pkg/data/secret/" + evil + ".ans", "8\n");
  submit("accepted/twice", "read n; echo $((2 * n))");
  submit("wrong_answer/off", "read n; echo $((2 * n + 1))");
  const RunResult result = judge({"--verbose", "--package", dir.file("pkg"), "--json",
                                  dir.file("r.json"), "--html", dir.file("r.html")});
  EXPECT_EQ(0, result.exitStatus) << result.out << result.err;
  EXPECT_EQ(std::string::npos, result.out.find('\x1b'));
  EXPECT_EQ(std::string::npos, result.out.find('\xff'));
  EXPECT_NE(std::string::npos, result.out.find("    secret/evil??[2J? ok ")) << result.out;
  const std::string json = dir.read("r.json");
  EXPECT_EQ(std::string::npos, json.find('\xff'));
  EXPECT_NE(std::string::npos, nlohmann::json::parse(json).dump().find("secret/evil??[2J?"));
  const std::string html = dir.read("r.html");
  EXPECT_EQ(std::string::npos, html.find('\x1b'));
  EXPECT_NE(std::string::npos, html.find("secret/evil??[2J?")) << html;
}

// An answer of any size is compared as a stream: a 600 MiB one (sparse:
// no disk for it) costs the judge no more memory than a small one.
TEST_F(PackageTest, AHugeAnswerIsComparedAsAStream) {
  put("pkg/problem.yaml", "validation: default\n");
  put("pkg/data/secret/1.in", "5\n");
  {
    std::ofstream answer(dir.file("pkg/data/secret/1.ans"));
    answer << "10\n";
  }
  ASSERT_EQ(0, ::truncate(dir.file("pkg/data/secret/1.ans").c_str(), 600LL << 20));
  submit("wrong_answer/twice", "read n; echo $((2 * n))");
  const std::string judgePath = JUDGE, folder = dir.file("pkg");
  // In a child of its own, so that its children's peak is the judge's.
  const bool small = testing_support::childSucceeds([&] {
    const RunResult result = run(judgePath, {"--package", folder});
    struct rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    // Status 1 all the same: no accepted submission.
    const bool kept = result.exitStatus == 1 &&
                      rowOf(result.out, "wrong_answer/twice").find(" kept ") != std::string::npos;
    if (!kept) std::fprintf(stderr, "%s%s", result.out.c_str(), result.err.c_str());
    return kept && usage.ru_maxrss < 300 * 1024;  // KiB
  });
  EXPECT_TRUE(small);
}

}  // namespace
