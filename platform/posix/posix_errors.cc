/*
 * Sorts errno values into the kit's IoError kinds with one switch; a code without a case becomes
 * other. The writing flag matters for EIO alone: writeFault when true, readFault when false.
 */
#include "platform/posix/posix_errors.h"

#include <cerrno>

namespace platform {

IoError ioErrorFromErrno(int error, bool writing) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return IoError::notFound;
    case EMFILE:
    case ENFILE:
      return IoError::tooManyOpen;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
      return IoError::accessDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return IoError::noSpace;
    case EROFS:
      return IoError::readOnlyMedium;
    case ENOMEM:
      return IoError::outOfMemory;
    case EIO:
      return writing ? IoError::writeFault : IoError::readFault;
    default:
      return IoError::other;
  }
}

}  // namespace platform
