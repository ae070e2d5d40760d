/*
 * Keeps the last error and translates errno values into Windows codes. The translation only
 * returns a code: it neither reads errno nor sets the last error, so the caller must save errno
 * before another call changes it and store the result itself.
 */
#include "sys/kernel/error.h"

#include <cerrno>

namespace {
// Each thread has its own value, so a failure on one thread cannot overwrite the code another is
// about to read.
thread_local DWORD t_last_error = ERROR_SUCCESS;
}

DWORD WINAPI GetLastError() { return t_last_error; }

void WINAPI SetLastError(DWORD error) { t_last_error = error; }

namespace sys {

DWORD error_from_errno(int err) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    // A file used as a folder, as in a.txt/b, is a fault of the path and not of its last name.
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:  // opening a directory as a file is "access denied" on Windows
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENOEXEC:
      return ERROR_BAD_FORMAT;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case ESPIPE:
      return ERROR_SEEK;
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    case ENOTSUP:
      return ERROR_NOT_SUPPORTED;
    case ENODEV:
    case ENXIO:
      return ERROR_DEV_NOT_EXIST;
    case ECONNRESET:
      return ERROR_NETNAME_DELETED;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EPIPE:
      return ERROR_BROKEN_PIPE;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENOSYS:
      return ERROR_CALL_NOT_IMPLEMENTED;
    // Both say that a result does not fit the space given for it.
    case E2BIG:
    case ERANGE:
      return ERROR_INSUFFICIENT_BUFFER;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
      return ERROR_BUSY;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EFBIG:
      return ERROR_FILE_TOO_LARGE;
    case EOVERFLOW:
      return ERROR_ARITHMETIC_OVERFLOW;
    // Reached only when a caller passes the interruption on; the reads and writes in file.cpp
    // retry instead.
    case EINTR:
      return ERROR_OPERATION_ABORTED;
    case EFAULT:
      return ERROR_NOACCESS;
    case EILSEQ:
      return ERROR_NO_UNICODE_TRANSLATION;
    case EIO:
      return ERROR_IO_DEVICE;
    case EDEADLK:
      return ERROR_POSSIBLE_DEADLOCK;
    case EMLINK:
      return ERROR_TOO_MANY_LINKS;
    case ECANCELED:
      return ERROR_CANCELLED;
    case ECONNREFUSED:
      return ERROR_CONNECTION_REFUSED;
    case ENETUNREACH:
      return ERROR_NETWORK_UNREACHABLE;
    case EHOSTUNREACH:
      return ERROR_HOST_UNREACHABLE;
    case ECONNABORTED:
      return ERROR_CONNECTION_ABORTED;
    case ETIMEDOUT:
      return ERROR_TIMEOUT;
    case ELOOP:
      return ERROR_CANT_RESOLVE_FILENAME;
    // Also keeps an unknown failure from being reported as ERROR_SUCCESS.
    default:
      return ERROR_GEN_FAILURE;
  }
}

}  // namespace sys
