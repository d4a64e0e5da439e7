// The files of one run as the runner hands them to a program: the standard
// streams and the files placed into and taken out of its working folder.
//
// A boxed program is handed copies, never the caller's own files: its
// standard input is a sealed memory file holding the input (no write, no
// resize, whatever the box's user may do to it), and its standard output
// and error are memory files the runner copies out once the run is over.
// So no path of the caller's shows through /proc/self/fd, and nothing the
// program does reaches the caller's files but what the runner copies,
// bounded by the output limit.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/posix/descriptor.h"

namespace platform {

// Descriptors the runner opened for a run, closed when it goes.
class RunFiles {
 public:
  // Opens the command's standard streams: the input to read (a regular
  // file or a device; a folder, a FIFO that would block or a socket is the
  // runner's failure naming it), the outputs created. False with failure.
  bool openStreams(const ChildCommand& command, std::string& failure);
  // The streams made blocking, as a program handed them unboxed gets them.
  void makeStreamsBlocking();
  // For a box: replaces the streams by copies (above) and opens the placed
  // files to read and the taken ones to write. False with failure.
  bool makeBoxCopies(const ChildCommand& command, std::string& failure);
  // The descriptors the box is handed: 0, 1, 2, placed, taken.
  std::vector<int> boxDescriptors() const;
  // Once a boxed run is over: the outputs copied into the caller's files,
  // at most limit bytes of each (0: all). The bytes the program wrote to
  // its standard output and to its taken files, the most of any.
  // Taken files the box did not take (bit i clear for file i) are removed:
  // the program left none.
  bool copyOutputsOut(const ChildCommand& command, std::uint64_t limit, std::int32_t taken,
                      std::uint64_t& largest, std::string& failure);

  // The standard streams' descriptors, for the child.
  std::array<int, 3> streams() const {
    return {streams_[0].get(), streams_[1].get(), streams_[2].get()};
  }

 private:
  Descriptor streams_[3];
  struct stat opened_[3] = {};  // what each stream was when opened
  Descriptor targets_[3];       // a box's outputs: the caller's files the copies go to
  std::vector<Descriptor> placed_, taken_;
};

// Unboxed: the placed files copied into the working folder, before the run.
bool placeFilesIn(const ChildCommand& command, std::string& failure);
// Unboxed: the taken files copied out of the working folder once the run is
// over, at most limit bytes each (0: all); the largest a program wrote.
bool takeFilesOut(const ChildCommand& command, std::uint64_t limit, std::uint64_t& largest,
                  std::string& failure);

}  // namespace platform
