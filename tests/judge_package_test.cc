// The judge on problem packages, end to end: small packages made here (the
// problem: print twice the number read), their output validators built by
// their own build scripts, their submissions compiled or built and run, and
// the package that scripts/problem-package.sh makes of the kit itself.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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
    "[ \"$got\" = \"$want\" ] && exit 42\n"
    "echo \"wanted $want, got $got\" > \"${3}judgemessage.txt\"\n"
    "exit 43\n";
const char BUILD[] = "#!/bin/sh\nset -e\ncat compare.sh > run\nchmod +x run\n";

// A submission as a folder whose build writes a run script.
std::string scriptSubmission(const std::string& body) {
  return "#!/bin/sh\ncat > run <<'EOF'\n#!/bin/sh\n" + body + "\nEOF\nchmod +x run\n";
}

class PackageTest : public ::testing::Test {
 protected:
  void put(const std::string& name, const std::string& bytes, bool executable = false) {
    const fs::path path = fs::path(dir.path()) / name;
    fs::create_directories(path.parent_path());
    dir.write(name, bytes);
    if (executable) ::chmod(path.c_str(), 0755);
  }

  // The package pkg/: one sample and two secret tests, the validator.
  void makePackage(const std::string& yaml = "validation: custom\n") {
    put("pkg/problem.yaml", yaml);
    put("pkg/data/sample/1.in", "3\n");
    put("pkg/data/sample/1.ans", "6\n");
    put("pkg/data/secret/a.in", "5\n");
    put("pkg/data/secret/a.ans", "10\n");
    put("pkg/data/secret/b.in", "21\n");
    put("pkg/data/secret/b.ans", "42\n");
    put("pkg/data/secret/b.desc", "not a test\n");
    put("pkg/output_validators/compare/build", BUILD, true);
    put("pkg/output_validators/compare/lib/compare.sh", COMPARE);
  }

  void submit(const std::string& name, const std::string& script) {
    put("pkg/submissions/" + name + "/build", scriptSubmission(script), true);
  }

  RunResult judge(std::vector<std::string> arguments, const RunOptions& options = {}) {
    return run(JUDGE, arguments, options);
  }

  // The row of a submission.
  static std::string rowOf(const std::string& out, const std::string& name) {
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
  RunResult result = judge({"--package", dir.file("pkg")});
  EXPECT_EQ(0, result.exitStatus) << result.out << result.err;
  EXPECT_NE(std::string::npos, result.out.find("validation: default, the tokens compared as "
                                               "problemtools' default validator does, flags: "
                                               "case_sensitive"));
  EXPECT_NE(std::string::npos, result.out.find("note: output_validators/ left out"));
  EXPECT_NE(std::string::npos,
            rowOf(result.out, "wrong_answer/lower")
                .find("kept     on sample/2: WA line 1 of the output (line 1 of the answer): "
                      "expected \"Said\", got \"said\""))
      << result.out;
}

TEST_F(PackageTest, AnInterruptedJudgeCleansUp) {
  makePackage();
  put("pkg/.timelimit", "30\n");
  submit("accepted/spin", "while :; do :; done");
  const std::string tmp = dir.file("tmp");
  ::mkdir(tmp.c_str(), 0755);
  const char* saved = std::getenv("TMPDIR");
  const std::string previous = saved ? saved : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);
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
}

}  // namespace
