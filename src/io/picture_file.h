#pragma once
// Pictures in two steps: the file's bytes, then the picture they hold. A caller that keeps
// pictures can read the bytes, compare them with what it holds and decode only what is new.

#include <QByteArray>
#include <QIODevice>
#include <QtGlobal>
#include <string>

#include "io/file_digest.h"
#include "render/picture_source.h"

namespace zev::io {

// The whole file at `path`; refuses at once (zev::Error naming the path) anything that
// is not a regular file (a folder, a FIFO, a device, a socket), a file that cannot be
// opened or read, and a file larger than the limit on decoded pictures.
QByteArray read_picture_file(const std::string& path);

// Whether the file at `path` holds exactly `bytes`, compared a piece at a time as it is
// read, refused in the same cases.
bool picture_file_holds(const std::string& path, const QByteArray& bytes);

// The digest of the same content, refused in the same cases, read a piece at a time:
// a large file is never held whole.
FileDigest digest_picture_file(const std::string& path);

// Decodes picture bytes, converted to straight RGBA (the content decides the format);
// `path` only names the file in messages. Throws zev::Error naming the file and the cause.
render::Picture decode_picture(const QByteArray& bytes, const std::string& path);
// The same from an open random-access device, read from its start.
render::Picture decode_picture(QIODevice& content, const std::string& path);

// The picture file at `path` decoded as it is read, a piece at a time, so that it is never
// held whole; the digest of its whole content goes to `digest` when given. Refused as by
// read_picture_file, failing as decode_picture does.
render::Picture decode_picture_file(const std::string& path, FileDigest* digest);

// The one way a picture is refused: zev::Error("cannot read picture PATH: CAUSE"), the path
// quoted with escapes.
[[noreturn]] void refuse_picture(const std::string& path, const std::string& cause);

// Refuses a picture of `width` x `height` pixels as over the bound on pictures.
[[noreturn]] void refuse_too_large(const std::string& path, qint64 width, qint64 height);

}  // namespace zev::io
