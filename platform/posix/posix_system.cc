#include "platform/posix/posix_system.h"

namespace platform {

System& posixSystem() {
  static System system{posixFileSystem(), posixErrorStream(), posixSpeaker(), posixProcessExit()};
  return system;
}

}  // namespace platform
