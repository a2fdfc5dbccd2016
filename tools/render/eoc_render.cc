// eoc-render: page images (Windows metafiles written by the report engine)
// to PNG files or one PDF, through the same renderer as the preview and the
// printer.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QSizeF>
#include <QtGlobal>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "eoc/host_api/atomic_file.h"
#include "eoc/host_api/private_runtime_dir.h"
#include "eoc/host_api/render.h"
#include "eoc/host_api/windows1252.h"
#include "tools/render/render_options.h"

namespace {

using eoc::platform::Status;
using eoc::tools::RenderOptions;

// Messages are Windows-1252, like the platform's; the path is UTF-8.
Status CannotWrite(const std::string& path) {
  // The lossy flag is dropped, since it could only affect the wording of the message.
  bool lossy = false;
  return Status::IoError("no se pudo escribir " + eoc::platform::Utf8To1252(path, lossy));
}

// A status of the file layer, whose messages are UTF-8, in our texts.
Status In1252(const Status& s) {
  if (s.ok()) return s;
  bool lossy = false;
  return Status::IoError(eoc::platform::Utf8To1252(s.message(), lossy));
}

// A PNG is encoded in memory and written by us: libpng writing to a file
// itself prints its own error on a full disk ("libpng error: Write Error").
Status WritePng(const QImage& image, const std::string& path) {
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return CannotWrite(path);
  eoc::platform::AtomicFile file;
  Status s = file.Begin(path);
  if (s.ok())
    s = file.Write(std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
  if (s.ok()) s = file.Commit();
  return In1252(s);
}

Status RenderPng(const std::string& in, const std::string& dir, int dpi) {
  QSizeF inches;
  if (Status s = eoc::platform::PageSizeInches(in, inches); !s.ok()) return s;
  const long long width = std::llround(inches.width() * dpi);
  const long long height = std::llround(inches.height() * dpi);
  QImage image;
  if (width * height <= eoc::tools::kMaxPngPixels)
    image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  if (image.isNull()) {
    bool lossy = false;
    return Status::LimitReached("imagen de p\xE1gina " + eoc::platform::Utf8To1252(in, lossy) +
                                ": a " + std::to_string(dpi) +
                                " ppp ser\xED"
                                "a una imagen de " +
                                std::to_string(width) + " \xD7 " + std::to_string(height) +
                                " p\xEDxeles, m\xE1s de lo que se dibuja en memoria (" +
                                std::to_string(eoc::tools::kMaxPngPixels / 1000000) +
                                " millones de p\xEDxeles); use un --dpi menor");
  }
  image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
  image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (Status s = eoc::platform::RenderPage(painter, in, QRectF(image.rect())); !s.ok()) return s;
  }
  const std::string out =
      (std::filesystem::path(dir) / std::filesystem::path(in).stem()).string() + ".png";
  if (Status s = WritePng(image, out); !s.ok()) return s;
  std::printf("%s\n", out.c_str());
  return Status::Ok();
}

// The PDF is made by the print files' own writer: the same file a print
// to "Disco" makes of these pages.
Status RenderPdf(const std::vector<std::string>& inputs, const std::string& out) {
  if (Status s = eoc::platform::WritePagesPdf(inputs, out, "eoc-render"); !s.ok()) return s;
  std::printf("%s\n", out.c_str());
  return Status::Ok();
}

constexpr const char* kUsage =
    "uso: eoc-render PÁGINA.wmf... --png CARPETA [--dpi N] | --pdf ARCHIVO.pdf\n"
    "     eoc-render --help   (ayuda)\n";

void Help() {
  std::printf(
      "eoc-render %s: dibuja las imágenes de página (.wmf) del reporte en PNG o en un PDF,\n"
      "con el mismo dibujo que la vista previa y la impresora.\n\n%s\n"
      "Opciones:\n"
      "  --png CARPETA       un PNG por página, con el nombre de la imagen (%d ppp)\n"
      "  --pdf ARCHIVO.pdf   todas las páginas en un PDF, como el archivo de impresión\n"
      "  --dpi N             resolución de los PNG, de 10 a 2400 puntos por pulgada\n"
      "  --version           la versión\n\n"
      "Estado de salida: 0 terminado, 1 error (una línea en la salida de errores).\n",
      EOC_VERSION, kUsage, eoc::tools::kDefaultPngDpi);
}

// Qt, and libpng under Qt's image writer, tell their troubles on stderr in
// their own words; a failure is told once, in ours.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) std::fprintf(stderr, "eoc-render: %s\n", text.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  RenderOptions options;
  if (const auto parsed = eoc::tools::ParseRenderOptions(args, options); !parsed.ok()) {
    std::fprintf(stderr, "eoc-render: %s\n%s", parsed.message().c_str(), kUsage);
    return 1;
  }
  if (options.help) {
    Help();
    return 0;
  }
  if (options.version) {
    std::printf("eoc-render %s\n", EOC_VERSION);
    return 0;
  }
  qInstallMessageHandler(QuietQt);
  // Fonts need a GUI application but no screen: without a display, use the
  // offscreen platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  const eoc::platform::PrivateRuntimeDir runtime_dir;
  QGuiApplication app(argc, argv);

  Status s;
  if (!options.pdf.empty()) {
    s = RenderPdf(options.inputs, options.pdf);
  } else {
    std::error_code ec;
    std::filesystem::create_directories(options.png_dir, ec);
    const int dpi = options.dpi ? options.dpi : eoc::tools::kDefaultPngDpi;
    for (const std::string& in : options.inputs) {
      s = RenderPng(in, options.png_dir, dpi);
      if (!s.ok()) break;
    }
  }
  if (!s.ok()) {
    // The platform's messages are Windows-1252, like the host's texts.
    std::fprintf(stderr, "eoc-render: %s\n", eoc::platform::Utf8From1252(s.message()).c_str());
    return 1;
  }
  return 0;
}
