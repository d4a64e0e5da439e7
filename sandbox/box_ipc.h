// The box's IPC namespace between runs. Making one for every run costs more
// than a small test's whole run (and its freeing more, later), and almost no
// run leaves an object in it: the keeper keeps one namespace, asks after each
// run whether any object is left in it (the kernel's counts of SysV shared
// memory segments, message queues and semaphore sets; a listing of its POSIX
// message queues through a mount of their file system that only the keeper
// holds), and takes a new one only where one is. A new namespace leaves the
// old one's objects behind, out of reach, freed with it.
//
// For the keeper: no allocation, system calls only.
#pragma once

namespace sandbox {

// What the keeper holds of its IPC namespace.
struct IpcWatch {
  int queues = -1;      // the POSIX message queues' folder, or -1
  bool unseen = false;  // the kernel has them, but they could not be listed
};

// Starts watching the keeper's IPC namespace. A kernel without POSIX
// message queues has none to list; where they cannot be listed, every run
// counts as having left one.
void watchIpc(IpcWatch& watch);

// Whether a run left an object in the namespace, or the watch cannot tell.
bool ipcObjectsLeft(const IpcWatch& watch);

// Moves the keeper into a new IPC namespace and watches that one; false
// with errno when it cannot.
bool renewIpc(IpcWatch& watch);

}  // namespace sandbox
