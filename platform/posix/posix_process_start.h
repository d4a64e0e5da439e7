// What every program of the kit does first, before it opens any file, so that
// the environment it was started in cannot corrupt its files or its outcome:
//
// - A closed standard input, output or error is opened on /dev/null. A file
//   the program opens later could otherwise land on descriptor 1 or 2 and
//   receive the prompts or the report.
// - SIGPIPE and SIGXFSZ are ignored: a closed pipe and a file-size limit
//   (RLIMIT_FSIZE) come back as failed writes, which each program reports in
//   its own way, instead of a death by signal that loses the verdict.
//
// Ignored signals are inherited across exec, so a program that starts others
// restores their default disposition in the child.
#pragma once

namespace platform {

void startPosixProcess();

// Whether descriptor fd (0, 1 or 2) was closed when startPosixProcess() ran:
// what it reads or writes now is /dev/null, not a stream the program's
// caller gave it.
bool wasClosedAtStart(int fd);

}  // namespace platform
