/*
 * Builds one System from the POSIX services on first call, shared afterwards.
 */
#include "platform/posix/posix_system.h"

namespace platform {

System& posixSystem() {
  static System system{posixFileSystem(), posixErrorStream(), posixSpeaker(), posixProcessExit(),
                       posixEnvironment()};
  return system;
}

}  // namespace platform
