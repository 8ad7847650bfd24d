#pragma once
// Replacing a file as one step: readers of the file see either the earlier content or
// the new one, never a part, and a failure leaves the earlier file as it was.

#include <QByteArray>
#include <string>

namespace zev::io {

// Writes `bytes` to `path` through a temporary file in the same folder and a rename:
// follows a symlink target and replaces the file it points to; refuses (before writing
// anything) a target that exists but is not a regular file; keeps the replaced file's
// permission bits (a new file gets 0666 less the umask); the temporary name fits whatever
// name fits. Throws zev::Error "cannot write "<path>": <cause>".
void replace_file(const std::string& path, const QByteArray& bytes);

}  // namespace zev::io
