/*
 * Turns parsed command-line options into the request a print run works from, or stops at the first
 * bad value with a Spanish message for the user. Small readers each check one kind of value (field
 * text, number, word from a list, range, font, output name) and report through a Status;
 * ReadPrintRequest calls them and adds the rules that tie options together. Text bound for
 * fixed-size fields is converted from UTF-8 to Windows-1252 before it is measured. Order matters:
 * the interface is read first because it decides whether the destination may be missing, and the
 * destination is read before the file, preview and per-order checks that depend on it.
 */
#include "app/print_request.h"

#include <charconv>
#include <climits>
#include <cstdlib>

#include "eoc/globals.h"
#include "eoc/host_api/windows1252.h"
#include "eoc/layout.h"

namespace eoc::app {
namespace {

using platform::Status;

// clang-format off
constexpr OptionSpec kSpecs[] = {
    {"--db", "URL", false, "base de datos: sqlite:RUTA o postgresql://usuario@servidor:puerto/base"},
    {"--company", "C", false, "compañía actual (GLO.CIAUSR)"},
    {"--warehouse", "W", false, "bodega actual (GLO.BODEGA)"},
    {"--mode", "N", false, "modo de impresión (GLO.PRCIMP): 1 = trámite 2 en adelante; otro = trámite 1"},
    {"--new-page", nullptr, false, "cada orden empieza en una página nueva"},
    {"--range", "COL:DESDE:HASTA", true, "rango sobre una columna de OCP (GLO.QCL)"},
    {"--dest", "DESTINO", false, "printer | Disco | MetaFile | Archivo"},
    {"--printer", "NOMBRE", false, "impresora (por omisión la del sistema)"},
    {"--generic-printer", "NOMBRE", false,
     "impresora genérica de Disco: sólo PDF, el PDF que escribe el programa (por omisión)"},
    {"--copies", "N", false, "número de copias (1 a 999)"},
    {"--job-wait", "SEGUNDOS", false,
     "espera hasta que CUPS termine el trabajo de la impresora (por omisión 60; 0 = no esperar)"},
    {"--file", "BASE", false, "ruta base de los archivos de salida (hasta 60 caracteres)"},
    {"--font", "TIPO,TAMAÑO,ESTILO", false,
     "una fuente para todo el reporte; ESTILO: número o regular|bold|italic|underline unidos con +"},
    {"--landscape", nullptr, false, "páginas apaisadas"},
    {"--preview", "show|print|skip", false,
     "vista previa: mostrar, imprimir sin preguntar, no imprimir (sin ventanas, por omisión se "
     "imprime, salvo con MetaFile)"},
    {"--on-error", "end|continue", false, "respuesta ante una instrucción SQL rechazada (por omisión end)"},
    {"--cancel", nullptr, false, "cancelar la elección del dispositivo (respuesta 2)"},
    {"--ui", "auto|qt|offscreen|unattended", false,
     "interfaz: ventanas, Qt sin pantalla, o respuestas de las opciones"},
    {"--trace-sql", "ARCHIVO", false, "escribe cada instrucción enviada, una por línea"},
    {"--trace-reads", "ARCHIVO", false,
     "escribe cada lectura de la base de datos, instrucciones y lecturas por clave con sus valores"},
    {"--trace-wire", "ARCHIVO", false,
     "escribe lo que recibió el servidor, en su orden (las lecturas ya respondidas no van)"},
    {"--module", "RUTA", false, "módulo a cargar (por omisión eoc/libeoc01.so junto a libeochost)"},
    {"--empresa", "TEXTO", false,
     "nombre de la empresa (GLO.EMPRESA; su control está oculto en la página)"},
    {"--nit", "TEXTO", false, "NIT de la empresa en el encabezado (por omisión el de la compañía)"},
    {"--usuario", "TEXTO", false, "usuario (GLO.USUARIO, por omisión $USER; su control está oculto)"},
    {"--json", nullptr, false, "el resumen como un objeto JSON (claves en el README)"},
    {"--per-order", "CARPETA", false,
     "un documento por orden (Disco: CARPETA/<orden>.pdf; MetaFile: CARPETA/<orden>/) y el manifiesto"},
    {"--jobs", "N", false, "con --per-order: procesos a la vez (por omisión uno por núcleo, hasta 8)"},
    {"--pdf-a", nullptr, false, "archivos de impresión en PDF/A-1b (fuentes incrustadas, metadatos XMP)"},
};
// clang-format on

constexpr std::size_t kFileBaseLimit = 60;  // ZAF.TMPFILE
// The error texts for --font and --file spell out 20 and 60 as words of the message, so a change
// to either limit has to be made there too.
constexpr std::size_t kTypefaceLimit = 20;  // ZAF.TYPEFACE
// The fields the texts go into: a longer text would be cut there and so
// select other orders than the ones asked for.
constexpr std::size_t kCompanyLimit = decltype(host::GloGlobals::CIAUSR)::kCapacity;
constexpr std::size_t kWarehouseLimit = decltype(host::GloGlobals::BODEGA)::kCapacity;
// Taken from DESDE but applied to both bounds of a range.
constexpr std::size_t kBoundLimit = decltype(host::QclEntry::DESDE)::kCapacity;
constexpr std::size_t kColumnLimit = decltype(host::QclEntry::COLUMNA)::kCapacity;
// The page header's texts: a longer one would be printed cut.
constexpr std::size_t kEmpresaLimit = decltype(host::GloGlobals::EMPRESA)::kCapacity;
constexpr std::size_t kNitLimit = decltype(host::GloGlobals::NIT)::kCapacity;
constexpr std::size_t kUsuarioLimit = decltype(host::GloGlobals::USUARIO)::kCapacity;
// The longest path the system opens (PATH_MAX counts the final zero byte).
constexpr std::size_t kPathLimit = PATH_MAX - 1;
// Font sizes whose texts still fall on a page image, and style numbers made
// of a weight (0 to 1000) and the italic and underline flags.
constexpr long kFontSizeLimit = 500;
constexpr long kWeightLimit = 1000;
// ReadFont clears these bits from a numeric style to see the weight alone.
constexpr long kStyleFlags = host::kStyleItalic | host::kStyleUnderline;

// A Windows-1252 text of at most `limit` characters (and not empty when
// `required`), for a field of that size.
Status FitsField(std::string_view option, const std::string& text, std::size_t limit,
                 bool required = false) {
  if (required && text.empty()) {
    return Status::InvalidInput("valor no v\u00e1lido para " + std::string(option) +
                                ": est\u00e1 vac\u00edo");
  }
  // The size is in bytes, which equals characters only because the text is already Windows-1252;
  // call this after To1252, never on the UTF-8 original.
  if (text.size() > limit) {
    return Status::InvalidInput("valor no v\u00e1lido para " + std::string(option) + ": \"" +
                                Shown(platform::Utf8From1252(text)) + "\" tiene " +
                                std::to_string(text.size()) + " caracteres, el m\u00e1ximo es " +
                                std::to_string(limit));
  }
  return Status::Ok();
}

// The output is assigned even when the conversion loses characters, so it may be used only after
// an Ok status.
Status To1252(std::string_view option, const std::string& utf8, std::string& out) {
  bool lossy = false;
  out = platform::Utf8To1252(utf8, lossy);
  if (lossy) {
    return Status::InvalidInput("valor no válido para " + std::string(option) +
                                ": tiene caracteres que Windows-1252 no representa");
  }
  return Status::Ok();
}

// A text that is printed or sent as it is given: no control character.
Status NoControlCharacter(std::string_view option, std::string_view utf8) {
  if (!HasControlCharacter(utf8)) return Status::Ok();
  return Status::InvalidInput("valor no v\u00e1lido para " + std::string(option) +
                              ": contiene un car\u00e1cter de control");
}

// A text of the page header (GLO.EMPRESA, GLO.NIT, GLO.USUARIO).
Status HeaderText(std::string_view option, const std::string& utf8, std::size_t limit,
                  std::string& out) {
  // Control characters are looked for in the UTF-8 input, and the length is measured on the
  // converted text, where a letter such as ñ counts once instead of twice. An empty text passes
  // all three steps.
  Status s = NoControlCharacter(option, utf8);
  if (s.ok()) s = To1252(option, utf8, out);
  if (s.ok()) s = FitsField(option, out, limit);
  return s;
}

// Every name the run writes under (--file, the traces, the per-order
// folder) is said in messages and written in an index or a manifest, one
// line each: not empty, UTF-8 without control characters, a path the
// system opens, and for a file not ending in "/". --file's base also fills
// ZAF.TMPFILE, which holds 60 characters; the other names take the system's
// own limit on a path.
Status OutputName(std::string_view option, const std::string& name, bool folder) {
  auto bad = [option](const std::string& why) {
    return Status::InvalidInput("valor no v\u00e1lido para " + std::string(option) + ": " + why);
  };
  if (name.empty()) return bad("est\u00e1 vac\u00edo");
  if (Status s = NoControlCharacter(option, name); !s.ok()) return s;
  // A name that Printable would alter is refused. Control characters were already reported by the
  // step above, so this message is left to speak of the encoding.
  if (Printable(name) != name) return bad("no es texto UTF-8 v\u00e1lido");
  // Measured in bytes of the name as given, since the system's limit counts bytes and not
  // characters.
  if (name.size() > kPathLimit) {
    return bad("la ruta tiene " + std::to_string(name.size()) + " bytes, el m\u00e1ximo es " +
               std::to_string(kPathLimit));
  }
  // Reading the last character is valid because an empty name has already returned. A folder may
  // end in a slash.
  if (!folder && name.back() == '/') return bad("termina en / y no nombra un archivo");
  return Status::Ok();
}

// Reads a whole decimal number between lo and hi, both included. On a range error the output
// already holds the rejected number, so callers use it only after Ok.
Status Integer(std::string_view option, const std::string& text, long lo, long hi, long& out) {
  const char* end = text.data() + text.size();
  // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" fail. "12x" parses as 12
  // but stops before the x, which the end-pointer test catches, and a number too big for long
  // comes back as an error instead of wrapping.
  const auto r = std::from_chars(text.data(), end, out);
  if (text.empty() || r.ec != std::errc() || r.ptr != end || out < lo || out > hi) {
    return Status::InvalidInput("valor no válido para " + std::string(option) + ": \"" +
                                Shown(text) + "\" (se espera un número de " + std::to_string(lo) +
                                " a " + std::to_string(hi) + ")");
  }
  return Status::Ok();
}

// A spelling accepted on the command line and the number it selects. Choice casts that number to
// the caller's type, so the tables below must agree with the enumerators of UiChoice and
// PreviewChoice.
struct Word {
  const char* text;
  int value;
};

// One of `words` (case ignored).
template <class T, std::size_t N>
Status Choice(std::string_view option, const std::string& text, const Word (&words)[N], T& out) {
  // Folds only A to Z, so the result does not depend on the locale.
  auto lower = [](std::string s) {
    for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return s;
  };
  std::string allowed;
  for (const Word& w : words) {
    if (lower(w.text) == lower(text)) {
      out = static_cast<T>(w.value);
      return Status::Ok();
    }
    // The list grows as words fail to match, so it is complete exactly when the error message
    // needs it; for --preview it reads "show, print, skip".
    allowed += (allowed.empty() ? "" : ", ") + std::string(w.text);
  }
  return Status::InvalidInput("valor no válido para " + std::string(option) + ": \"" + Shown(text) +
                              "\" (se espera " + allowed + ")");
}

constexpr Word kDestinations[] = {{"printer", 0}, {"Disco", 1}, {"MetaFile", 2}, {"Archivo", 3}};
// Indexed by the value from kDestinations, so the two must keep the same order: "printer" gives 0
// and so "Impresora". ReadPrintRequest also compares these numbers directly (1 for Disco, 2 for
// MetaFile).
constexpr const char* kDestinationWords[] = {"Impresora", "Disco", "MetaFile", "Archivo"};
constexpr Word kPreviews[] = {{"show", 0}, {"print", 1}, {"skip", 2}};
constexpr Word kOnError[] = {{"end", 0}, {"continue", 1}};
constexpr Word kUis[] = {{"auto", 0}, {"qt", 1}, {"offscreen", 2}, {"unattended", 3}};
// Values that ReadFont adds together when words are joined by "+", not alternatives as in the
// tables above.
constexpr Word kStyles[] = {{"regular", host::kWeightRegular},
                            {"bold", host::kWeightBold},
                            {"italic", host::kStyleItalic},
                            {"underline", host::kStyleUnderline}};

// Splits at the first two colons only, so a later colon belongs to the upper bound: "A:1:2:3"
// gives column A, from "1", to "2:3". The column may not be empty but the bounds may, so "A::" is
// accepted.
Status ReadRange(const std::string& text, RangeCriterion& out) {
  const auto first = text.find(':');
  // Without a first colon the second is npos as well, so the single npos test below covers both
  // missing separators.
  const auto second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos || first == 0) {
    return Status::InvalidInput("valor no válido para --range: \"" + Shown(text) +
                                "\" (se espera COL:DESDE:HASTA)");
  }
  Status s = NoControlCharacter("--range", text);
  if (s.ok()) s = To1252("--range", text.substr(0, first), out.column);
  // For "COL:10:20" the colons are at 3 and 6, so this takes 2 characters from position 4, "10".
  if (s.ok()) s = To1252("--range", text.substr(first + 1, second - first - 1), out.from);
  if (s.ok()) s = To1252("--range", text.substr(second + 1), out.to);
  if (s.ok()) s = FitsField("--range (COL)", out.column, kColumnLimit);
  if (s.ok()) s = FitsField("--range (DESDE)", out.from, kBoundLimit);
  if (s.ok()) s = FitsField("--range (HASTA)", out.to, kBoundLimit);
  return s;
}

// "TIPO,TAMAÑO[,ESTILO]"; ESTILO a number or words joined by "+".
Status ReadFont(const std::string& text, platform::DeviceAnswer& device) {
  const auto c1 = text.find(',');
  const auto c2 = c1 == std::string::npos ? c1 : text.find(',', c1 + 1);
  // Built once up front because the failures of general form below share this message; only the
  // more specific limits have their own.
  Status bad = Status::InvalidInput("valor no válido para --font: \"" + Shown(text) +
                                    "\" (se espera TIPO,TAMAÑO,ESTILO, p. ej. Arial,9,bold)");
  if (c1 == std::string::npos || c1 == 0) return bad;
  Status s = To1252("--font", text.substr(0, c1), device.typeface);
  if (!s.ok()) return s;
  if (device.typeface.size() > kTypefaceLimit) {
    return Status::InvalidInput("valor no válido para --font: el tipo tiene más de 20 caracteres");
  }
  long size = 0;
  // With no second comma the count is npos, which takes the rest of the text. For "Arial,9,bold"
  // the commas are at 5 and 7, so one character is taken from position 6, "9".
  const std::string size_text = text.substr(c1 + 1, c2 == std::string::npos ? c2 : c2 - c1 - 1);
  // The range here is wider than the real limit on purpose of the message: 501 to 999 parse and
  // then get the text that names the maximum, while 0 or 1000 get the general one.
  if (!Integer("--font", size_text, 1, 999, size).ok()) return bad;
  if (size > kFontSizeLimit) {
    return Status::InvalidInput("valor no v\u00e1lido para --font: el tama\u00f1o " + size_text +
                                " pasa del m\u00e1ximo de " + std::to_string(kFontSizeLimit) +
                                " puntos");
  }
  device.font_size = static_cast<int>(size);
  device.font_style = host::kWeightRegular;
  if (c2 != std::string::npos) {
    const std::string style = text.substr(c2 + 1);
    long number = 0;
    // The style is tried as a number first and read as words only if that fails. The upper bound
    // is the largest 32-bit int, so the cast below loses nothing.
    if (Integer("--font", style, 0, 0x7FFFFFFF, number).ok()) {
      // With the italic and underline bits cleared, what remains must be a weight. Any other bit
      // from 1024 up leaves a remainder above 1000, so unknown flags are refused by the same test.
      if ((number & ~kStyleFlags) > kWeightLimit) {
        return Status::InvalidInput(
            "valor no v\u00e1lido para --font: el estilo " + style + " no es un peso de 0 a " +
            std::to_string(kWeightLimit) + " m\u00e1s " + std::to_string(host::kStyleItalic) +
            " (cursiva) y " + std::to_string(host::kStyleUnderline) + " (subrayado)");
      }
      device.font_style = static_cast<int>(number);
    } else {
      int sum = 0;
      std::size_t from = 0;
      // The bound includes the end of the text so that an empty last word is still examined. For
      // "bold+" the second pass starts at 5, the size, and reads "", which Choice refuses; an
      // empty style fails the same way on the first pass.
      while (from <= style.size()) {
        const auto plus = style.find('+', from);
        const std::string word = style.substr(from, plus == std::string::npos ? plus : plus - from);
        int v = 0;
        if (!Choice("--font", word, kStyles, v).ok()) return bad;
        // Italic and underline add to the regular weight unless bold is named.
        sum += v;
        if (plus == std::string::npos) break;
        from = plus + 1;
      }
      // Relies on the italic and underline values being multiples of 4096, so a remainder means
      // that a weight was named. "italic" alone leaves none and gets the regular weight added;
      // "bold+italic" is kept as summed.
      const bool weight = sum % 4096 != 0;
      device.font_style = weight ? sum : sum + host::kWeightRegular;
    }
  }
  // Set last, so the font is marked as chosen only when type, size and style have all been
  // accepted, even though the other fields are filled along the way.
  device.font = true;
  return Status::Ok();
}

}  // namespace

// The span views a constant array with static lifetime, so callers may keep it.
std::span<const OptionSpec> PrintOptionSpecs() { return kSpecs; }

// Fills r step by step and returns at the first error, leaving it partly filled, so r is usable
// only after Ok. Expects a fresh r: ranges and notices are appended to, and ui, preview, job_wait
// and jobs keep the values they came with when their option is absent.
Status ReadPrintRequest(const ParsedOptions& o, PrintRequest& r) {
  Status s = Status::Ok();
  if (o.Has("--ui") && !(s = Choice("--ui", o.Get("--ui"), kUis, r.ui)).ok()) return s;
  // With windows the device dialog asks for the destination and the file.
  const bool dialog_asks = r.ui == UiChoice::kQt;
  for (const char* required : {"--db", "--company", "--warehouse", "--dest"}) {
    if (!o.Has(required) && !(dialog_asks && std::string_view(required) == "--dest"))
      return Status::InvalidInput(std::string("falta la opción ") + required);
  }
  r.db_url = o.Get("--db");
  r.company_utf8 = o.Get("--company");
  s = To1252("--company", r.company_utf8, r.company);
  if (s.ok()) s = To1252("--warehouse", o.Get("--warehouse"), r.warehouse);
  // The company must not be empty, while an empty warehouse passes.
  if (s.ok()) s = FitsField("--company", r.company, kCompanyLimit, true);
  if (s.ok()) s = FitsField("--warehouse", r.warehouse, kWarehouseLimit);
  if (!s.ok()) return s;
  long mode = 0;
  if (o.Has("--mode") && !(s = Integer("--mode", o.Get("--mode"), 0, 255, mode)).ok()) return s;
  r.mode = static_cast<int>(mode);
  r.new_page = o.Has("--new-page");
  for (const std::string& text : o.All("--range")) {
    RangeCriterion c;
    if (!(s = ReadRange(text, c)).ok()) return s;
    r.ranges.push_back(std::move(c));
  }

  platform::DeviceAnswer& d = r.answers.device;
  // Stays 0, the printer's number, when the dialog is to ask. The later tests on the destination
  // then treat the run as a printer run.
  int dest = 0;
  if (o.Has("--dest")) {
    if (!(s = Choice("--dest", o.Get("--dest"), kDestinations, dest)).ok()) return s;
    d.destination = kDestinationWords[dest];
  } else {
    d.destination.clear();  // the dialog opens on its own first choice
  }
  if (o.Has("--printer") && !(s = To1252("--printer", o.Get("--printer"), d.printer)).ok())
    return s;
  if (o.Has("--generic-printer") &&
      !(s = To1252("--generic-printer", o.Get("--generic-printer"), d.generic_printer)).ok()) {
    return s;
  }
  long copies = 1;
  if (o.Has("--copies") && !(s = Integer("--copies", o.Get("--copies"), 1, 999, copies)).ok()) {
    return s;
  }
  d.copies = static_cast<int>(copies);
  if (o.Has("--file")) {
    if (!(s = OutputName("--file", o.Get("--file"), false)).ok()) return s;
    // The name is checked as UTF-8 for the system and then converted, because the 60 is counted in
    // Windows-1252 characters: 59 plain letters and an ñ are 61 bytes as given but fit.
    if (!(s = To1252("--file", o.Get("--file"), d.file_base)).ok()) return s;
    if (d.file_base.size() > kFileBaseLimit) {
      return Status::InvalidInput(
          "valor no válido para --file: la ruta tiene más de 60 caracteres");
    }
  } else if (dest != 0 && !o.Has("--per-order") && !dialog_asks) {
    // Reached for a destination other than the printer when nothing else will supply a name:
    // --per-order names its own files and the dialog asks for one.
    return Status::InvalidInput("el destino " + Shown(o.Get("--dest")) + " necesita --file BASE");
  }
  if (o.Has("--font") && !(s = ReadFont(o.Get("--font"), d)).ok()) return s;
  d.landscape = o.Has("--landscape");
  d.cancel = o.Has("--cancel");

  if (o.Has("--preview") &&
      !(s = Choice("--preview", o.Get("--preview"), kPreviews, r.preview)).ok()) {
    return s;
  }
  // Unattended, a run without an answer prints, as a user at the preview
  // usually does; MetaFile's page images are already the output.
  constexpr int kMetaFile = 2;
  // "print" gives true even for MetaFile, and "show" or "skip" gives false for any destination.
  // The destination decides only when --preview was not given.
  r.answers.print_after_preview =
      r.preview == PreviewChoice::kPrint || (!o.Has("--preview") && dest != kMetaFile);
  // 0 is "end", so without the option the run does not go on after a rejected statement.
  int on_error = 0;
  if (o.Has("--on-error") &&
      !(s = Choice("--on-error", o.Get("--on-error"), kOnError, on_error)).ok()) {
    return s;
  }
  r.answers.go_on_at_stop = on_error == 1;

  if (o.Has("--job-wait")) {
    long wait = 0;
    if (!(s = Integer("--job-wait", o.Get("--job-wait"), 0, 86400, wait)).ok()) return s;
    r.job_wait = static_cast<int>(wait);
  }
  r.pdf_a = o.Has("--pdf-a");
  r.per_order_dir = o.Get("--per-order");
  if (o.Has("--jobs")) {
    long jobs = 0;
    // Tested before the number is read, so --jobs without its partner gets this message even when
    // its value is also bad.
    if (!o.Has("--per-order")) return Status::InvalidInput("--jobs va con --per-order");
    if (!(s = Integer("--jobs", o.Get("--jobs"), 1, 64, jobs)).ok()) return s;
    r.jobs = static_cast<int>(jobs);
  }
  if (o.Has("--per-order")) {
    if (!(s = OutputName("--per-order", r.per_order_dir, true)).ok()) return s;
    // Also refuses a run where --dest was left to the dialog, since dest is then 0.
    if (dest != 1 && dest != 2)
      return Status::InvalidInput("--per-order va con --dest Disco o --dest MetaFile");
    if (o.Has("--file")) return Status::InvalidInput("--per-order nombra sus archivos: sin --file");
    // Comes before the trace names are checked, so the forbidden combination is reported ahead of
    // a bad file name.
    if (o.Has("--trace-sql") || o.Has("--trace-reads") || o.Has("--trace-wire")) {
      return Status::InvalidInput(
          "--per-order no admite --trace-sql, --trace-reads ni --trace-wire");
    }
    if (o.Has("--cancel")) return Status::InvalidInput("--per-order no admite --cancel");
    // The Has test limits this to a skip the user typed; the value r.preview came with does not
    // count.
    if (o.Has("--preview") && r.preview == PreviewChoice::kSkip) {
      return Status::InvalidInput("--per-order imprime cada documento: no admite --preview skip");
    }
  }
  r.trace_file = o.Get("--trace-sql");
  r.reads_file = o.Get("--trace-reads");
  r.wire_file = o.Get("--trace-wire");
  for (const char* trace : {"--trace-sql", "--trace-reads", "--trace-wire"}) {
    // Only given options are checked, because OutputName refuses an empty name. Unlike the --file
    // base, these paths stay as typed and are not converted.
    if (o.Has(trace) && !(s = OutputName(trace, o.Get(trace), false)).ok()) return s;
  }
  r.module_path = o.Get("--module");
  r.json = o.Has("--json");
  // Together with has_nit, tells an option given with an empty text, which HeaderText accepts,
  // from one that is absent.
  r.has_empresa = o.Has("--empresa");
  r.has_nit = o.Has("--nit");
  if (!(s = HeaderText("--empresa", o.Get("--empresa"), kEmpresaLimit, r.empresa)).ok()) return s;
  if (!(s = HeaderText("--nit", o.Get("--nit"), kNitLimit, r.nit)).ok()) return s;
  if (o.Has("--usuario"))
    return HeaderText("--usuario", o.Get("--usuario"), kUsuarioLimit, r.usuario);
  // The login name is not the user's choice: one that Windows-1252 cannot
  // hold is printed with "?" in place of what it lacks (and of control
  // characters), one too long for its field cut there, and the user is told.
  const char* user = std::getenv("USER");
  // An unset and an empty USER both fall back to "eoc", so the name to convert is not empty.
  const std::string login = user && *user ? user : "eoc";
  bool lossy = false;
  r.usuario = platform::Utf8To1252(login, lossy);
  // Works on the converted text, one byte per character, so each replacement keeps the length that
  // is measured next.
  for (char& c : r.usuario) {
    if (HasControlCharacter(std::string_view(&c, 1))) {
      c = '?';
      lossy = true;
    }
  }
  const bool cut = r.usuario.size() > kUsuarioLimit;
  // Cutting after the conversion cannot split a character, as it could in UTF-8.
  if (cut) r.usuario.resize(kUsuarioLimit);
  if (lossy || cut) {
    // Holds one reason or both, joined by " y " when the name was altered and is also too long.
    std::string why = lossy ? "tiene caracteres que Windows-1252 no representa o de control" : "";
    if (cut) {
      why += std::string(lossy ? " y " : "") + "tiene m\u00e1s de " +
             std::to_string(kUsuarioLimit) + " caracteres";
    }
    // A notice, not an error: the run goes on. The name is quoted after replacement and cutting,
    // converted back to UTF-8 for the message, so the user sees what will be printed.
    r.notices.push_back("el usuario de $USER " + why + "; se imprime \"" +
                        Shown(platform::Utf8From1252(r.usuario)) + "\" (--usuario lo elige)");
  }
  return Status::Ok();
}

}  // namespace eoc::app
