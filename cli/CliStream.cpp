/*
 * Writes through stdio and keeps the errno of the first failed write only.
 */
#include "cli/CliStream.h"

#include <cerrno>

void CliStream::Write(const QByteArray& bytes) {
  errno = 0;
  if (fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), file_) == static_cast<size_t>(bytes.size()))
    return;
  if (!firstError_ && errno != 0) firstError_ = errno;
}
