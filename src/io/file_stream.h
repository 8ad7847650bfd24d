#pragma once
// A regular file as the random-access device a decoder reads, a piece at a time, so that
// a large picture file is never held whole beside its pixels, and the digest of its
// content made on the way. Each byte enters the digest once, in file order: a read
// reaching past what is hashed first reads and hashes what lies before it, and finish()
// hashes whatever the decoder left unread. So the digest is that of the whole file as it
// was read. Read without a decoder, finish() alone makes the digest of the whole file.

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include "io/file_digest.h"

namespace zev::io {

class FileStream final : public QIODevice {
 public:
  // `file` is open for reading; its size now bounds what is read. `digester` may be null.
  FileStream(QFile& file, FileDigester* digester);

  bool isSequential() const override { return false; }
  qint64 size() const override { return size_; }
  bool seek(qint64 position) override;

  // Hashes the rest of the file. False when a read failed, now or before.
  bool finish();
  QString failure() const { return failure_; }

 protected:
  qint64 readData(char* data, qint64 max_size) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  bool load(qint64 offset);
  bool read_piece(qint64 offset);

  QFile& file_;
  FileDigester* digester_;
  qint64 size_;
  qint64 next_ = 0;  // where the next readData reads
  QByteArray piece_;
  qint64 piece_start_ = 0;  // piece_ holds the bytes [piece_start_, piece_start_ + its size)
  qint64 hashed_ = 0;       // the bytes [0, hashed_) are in the digest
  QString failure_;
};

}  // namespace zev::io
