/*
 * Serves reads at changing positions out of one piece of the file, at most 1 MiB, while the digest
 * still takes the bytes in order. readData() copies from that piece and has load() replace it when
 * next_ falls outside. load() and finish() both go through read_piece(), which alone reads the
 * file and advances hashed_.
 */
#include "io/file_stream.h"

#include <algorithm>
#include <cstring>

namespace zev::io {
namespace {

constexpr qint64 kPieceBytes = qint64{1} << 20;

}  // namespace

FileStream::FileStream(QFile& file, FileDigester* digester)
    : file_(file), digester_(digester), size_(file.size()) {
  // Unbuffered keeps QIODevice from reading ahead, so next_ stays in step with the device's own
  // position.
  QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool FileStream::seek(qint64 position) {
  if (!QIODevice::seek(position)) {
    return false;
  }
  next_ = position;
  return true;
}

bool FileStream::finish() {
  while (failure_.isEmpty() && digester_ != nullptr && hashed_ < size_) {
    if (!read_piece(hashed_)) {
      break;
    }
  }
  return failure_.isEmpty();
}

qint64 FileStream::readData(char* data, qint64 max_size) {
  qint64 done = 0;
  while (done < max_size && next_ < size_) {
    if (next_ < piece_start_ || next_ >= piece_start_ + piece_.size()) {
      if (!load(next_)) {
        // Bytes already copied are given up on a failure, but returned when the file merely ended
        // early.
        return failure_.isEmpty() ? done : -1;
      }
    }
    const qint64 count = std::min(max_size - done, piece_start_ + piece_.size() - next_);
    std::memcpy(data + done, piece_.constData() + (next_ - piece_start_),
                static_cast<std::size_t>(count));
    done += count;
    next_ += count;
  }
  return done;
}

// Makes piece_ hold the bytes from `offset`, hashing everything before them first.
bool FileStream::load(qint64 offset) {
  while (digester_ != nullptr && hashed_ < offset) {
    if (!read_piece(hashed_)) {
      return false;
    }
  }
  return read_piece(offset);
}

// False at a read failure, and where the file ends early (it shrank meanwhile).
bool FileStream::read_piece(qint64 offset) {
  piece_.clear();
  if (!file_.seek(offset)) {
    failure_ = file_.errorString();
    return false;
  }
  piece_ = file_.read(std::min(kPieceBytes, size_ - offset));
  if (file_.error() != QFileDevice::NoError) {
    failure_ = file_.errorString();
    piece_.clear();
    return false;
  }
  piece_start_ = offset;
  const qint64 end = offset + piece_.size();
  // A piece may overlap what is hashed: with hashed_ at 100 and a piece covering 60 to 160, the
  // first 40 bytes are skipped and hashed_ becomes 160.
  if (offset <= hashed_ && end > hashed_) {
    if (digester_ != nullptr) {
      digester_->add(QByteArrayView(piece_).sliced(hashed_ - offset));
    }
    hashed_ = end;
  }
  return !piece_.isEmpty();
}

}  // namespace zev::io
