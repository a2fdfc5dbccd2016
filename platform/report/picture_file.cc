/*
 * Opens an image by descriptor, lets Qt decode it, shrinks it when it passes a limit, and blends
 * it over white into padded blue-green-red rows, bottom row first. The descriptor belongs to this
 * code until QFile accepts it. The caller's image is touched only after decoding has succeeded, so
 * a failed read leaves it as it was.
 */
#include "platform/report/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/regular_file.h"

namespace eoc::platform {
namespace {

Status OpenRegular(const std::string& path, int& fd) {
  fd = OpenRegularFile(path, O_RDONLY);
  if (fd >= 0) return Status::Ok();
  if (errno == EISDIR || errno == kNotRegular) return Status::IoError("no es un archivo regular");
  return Status::IoError(std::strerror(errno));
}

}  // namespace

Status ReadPictureFile(const std::string& path, int max_w, int max_h, DrawImage& image) {
  int fd = -1;
  if (Status s = OpenRegular(path, fd); !s.ok()) return s;
  QFile file;
  // Once open succeeds QFile closes the descriptor; when it fails the descriptor is still ours to
  // close.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return Status::IoError("no se pudo abrir");
  }
  QImageReader reader(&file);
  QImage read;
  if (!reader.read(&read) || read.isNull())
    return Status::IoError(reader.errorString().toStdString());  // the caller names the file
  if ((max_w > 0 && read.width() > max_w) || (max_h > 0 && read.height() > max_h)) {
    // A limit of 0 uses the picture's own size, and no side grows: 4000 x 1000 within 1000 x 1000
    // becomes 1000 x 250.
    read = read.scaled(max_w > 0 ? std::min(max_w, read.width()) : read.width(),
                       max_h > 0 ? std::min(max_h, read.height()) : read.height(),
                       Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  const QImage argb = read.convertToFormat(QImage::Format_ARGB32);
  const int w = argb.width(), h = argb.height();
  // Rows are padded to a multiple of 4 bytes: 5 pixels need 15 bytes and take 16.
  const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
  image.pixel_w = w;
  image.pixel_h = h;
  image.bgr.assign(stride * static_cast<std::size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    std::uint8_t* dst = image.bgr.data() + stride * static_cast<std::size_t>(h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const QRgb p = src[x];
      const int a = qAlpha(p);
      auto over_white = [a](int c) {
        // Adding 127 rounds to nearest: black at alpha 128 gives 32512 / 255, stored as 127.
        return static_cast<std::uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
      };
      dst[3 * x + 0] = over_white(qBlue(p));
      dst[3 * x + 1] = over_white(qGreen(p));
      dst[3 * x + 2] = over_white(qRed(p));
    }
  }
  return Status::Ok();
}

}  // namespace eoc::platform
