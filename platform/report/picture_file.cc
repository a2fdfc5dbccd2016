#include "platform/report/picture_file.h"

#include <QImage>
#include <QImageReader>
#include <QString>

namespace eoc::platform {

Status ReadPictureFile(const std::string& path, DrawImage& image) {
  QImageReader reader(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
  QImage read;
  if (!reader.read(&read) || read.isNull())
    return Status::Error(reader.errorString().toStdString());  // the caller names the file
  const QImage argb = read.convertToFormat(QImage::Format_ARGB32);
  const int w = argb.width(), h = argb.height();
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
      auto over_white = [a](int c) { return static_cast<std::uint8_t>((c * a + 255 * (255 - a) + 127) / 255); };
      dst[3 * x + 0] = over_white(qBlue(p));
      dst[3 * x + 1] = over_white(qGreen(p));
      dst[3 * x + 2] = over_white(qRed(p));
    }
  }
  return Status::Ok();
}

}  // namespace eoc::platform
