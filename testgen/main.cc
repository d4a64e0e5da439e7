// testgen: asks for the number of vertices of each of nine tests and writes
// x_1.tst ... x_9.tst and x_1.ans ... x_9.ans into the current directory.
// It takes no argument: anything on its command line but --help or
// --version is a wrong call, refused before a file is touched, since a run
// replaces the tests of the folder it runs in.
#include <string>
#include <string_view>

#include "cli/called_name.h"
#include "cli/standard_answers.h"
#include "platform/posix/posix_process_start.h"
#include "platform/posix/posix_system.h"
#include "platform/standard_streams.h"
#include "testgen/generator.h"
#include "testgen/graph.h"

namespace {

constexpr char SYNOPSIS[] =
    "usage: {name}            (then type the nine sizes, one a line)\n"
    "       {name} < SIZES\n"
    "       {name} --help | --version\n";

std::string help() {
  const std::string largest = std::to_string(testgen::MAX_VERTICES);
  return std::string(SYNOPSIS) +
         "\n"
         "Asks \"test #1: \" to \"test #9: \" for the number of vertices of each test,\n"
         "one number a line on standard input, and writes the tests x_1.tst ... x_9.tst\n"
         "and their answers x_1.ans ... x_9.ans into the current folder, replacing\n"
         "any there. A test is a random graph from a fixed random sequence: the same\n"
         "sizes always give the same files. A test holds at most " +
         largest +
         " vertices: a larger\n"
         "size is asked again at a terminal and stops the run from a file. A size\n"
         "of 0 or below gives a test without vertices, and input that ends early\n"
         "gives size 0 to the tests left.\n"
         "\n"
         "exit status: 0 all eighteen files written; 2 a wrong call, no file\n"
         "written; 255 interrupted. Any other failure prints\n"
         "\"Runtime error NNN at SSSS:OOOO.\" on standard output and exits with NNN:\n"
         "106 a size that is not an integer, 201 a size above " +
         largest +
         " from a file, 3, 4, 5,\n"
         "101 and 150 to 162 a file that cannot be made or written.\n";
}

// Answers --help and --version; refuses anything else.
int commandLine(const std::string& name, std::string_view first, bool alone) {
  platform::ErrorStream& err = platform::posixErrorStream();
  if (alone && (first == "--help" || first == "-h"))
    return cli::answer(platform::posixStandardOutput(), err, name, help());
  if (alone && first == "--version")
    return cli::answer(platform::posixStandardOutput(), err, name, cli::versionText(name));
  const std::string problem = first.starts_with("-")
                                  ? "unknown option '" + std::string(first) + "'"
                                  : "takes no arguments, not '" + std::string(first) + "'";
  return cli::usageError(err, name, alone ? problem : "takes no arguments", SYNOPSIS);
}

}  // namespace

int main(int argc, char** argv) {
  platform::startPosixProcess();
  if (argc > 1) return commandLine(cli::calledName(argc, argv, "testgen"), argv[1], argc == 2);
  testgen::GeneratorServices services{platform::posixFileSystem(), platform::posixStandardInput(),
                                      platform::posixStandardOutput(),
                                      platform::posixProcessExit()};
  platform::endOnInterrupt(255);
  testgen::runGenerator(services);
}
