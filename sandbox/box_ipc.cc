#include "sandbox/box_ipc.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/mount.h>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace sandbox {
namespace {

// A mount of the namespace's message queue file system, attached nowhere,
// and its root opened as a folder; -1 with errno when it cannot be made.
int openQueueFolder() {
  const int context = static_cast<int>(::syscall(SYS_fsopen, "mqueue", FSOPEN_CLOEXEC));
  if (context < 0) return -1;
  int mount = -1;
  if (::syscall(SYS_fsconfig, context, FSCONFIG_CMD_CREATE, nullptr, nullptr, 0) == 0) {
    mount = static_cast<int>(::syscall(SYS_fsmount, context, FSMOUNT_CLOEXEC, 0));
  }
  const int error = errno;
  ::close(context);
  if (mount < 0) {
    errno = error;
    return -1;
  }
  const int folder = ::openat(mount, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int openError = errno;
  ::close(mount);
  errno = openError;
  return folder;
}

// Whether the folder holds anything but "." and "..".
bool holdsEntries(int folder) {
  if (::lseek(folder, 0, SEEK_SET) != 0) return true;
  alignas(8) char buffer[1024];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
    if (got < 0) return true;
    if (got == 0) return false;
    for (long at = 0; at < got;) {
      // The fixed part of a linux_dirent64: inode, offset, length, type.
      constexpr std::size_t NAME_AT = 8 + 8 + 2 + 1;
      unsigned short length;
      std::memcpy(&length, buffer + at + 16, sizeof length);
      const char* name = buffer + at + NAME_AT;
      if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) return true;
      at += length;
    }
  }
}

}  // namespace

void watchIpc(IpcWatch& watch) {
  watch.queues = openQueueFolder();
  // ENODEV: the kernel has no POSIX message queues. Where they cannot be
  // listed otherwise (no new mount API, say), every run counts as having
  // left one.
  watch.unseen = watch.queues < 0 && errno != ENODEV;
}

bool ipcObjectsLeft(const IpcWatch& watch) {
  shm_info segments{};
  if (::shmctl(0, SHM_INFO, reinterpret_cast<shmid_ds*>(&segments)) < 0 || segments.used_ids != 0) {
    return true;
  }
  msginfo queues{};
  if (::msgctl(0, MSG_INFO, reinterpret_cast<msqid_ds*>(&queues)) < 0 || queues.msgpool != 0) {
    return true;
  }
  seminfo semaphores{};
  // semctl(2)'s fourth argument, which the caller defines.
  union {
    int value;
    seminfo* info;
  } argument;
  argument.info = &semaphores;
  if (::semctl(0, 0, SEM_INFO, argument) < 0 || semaphores.semusz != 0) return true;
  return watch.unseen || (watch.queues >= 0 && holdsEntries(watch.queues));
}

bool renewIpc(IpcWatch& watch) {
  if (watch.queues >= 0) ::close(watch.queues);
  watch.queues = -1;
  if (::unshare(CLONE_NEWIPC) != 0) return false;
  watchIpc(watch);
  return true;
}

}  // namespace sandbox
