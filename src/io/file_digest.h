#pragma once
// A strong digest of a file's content: its length and its BLAKE2b-256 hash, which the
// picture store keeps for a large file instead of the file's bytes. BLAKE2b is the
// fastest strong hash Qt offers here, about 700 MB/s against 110 MB/s for SHA-256; a
// byte comparison runs at about 9 GB/s, so small files keep their bytes
// (bench/store_bench.cpp measures both).

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QtGlobal>

namespace zev::io {

struct FileDigest {
  qint64 size = 0;
  QByteArray hash;
  bool operator==(const FileDigest&) const = default;
};

// A digest made from the content a piece at a time.
class FileDigester {
 public:
  void add(QByteArrayView piece);
  FileDigest result() const;

 private:
  QCryptographicHash hash_{QCryptographicHash::Blake2b_256};
  qint64 size_ = 0;
};

FileDigest digest_of(const QByteArray& bytes);

}  // namespace zev::io
