/*
 * Puts the host globals and the database into a known state, then drives printing either as one
 * whole EOC01 call or order by order. The globals and rows must be in place before a run starts,
 * which SetUp arranges for each test. RunOnce gathers what a run leaves in several places, the
 * statement trace, stderr, the clipboard and the globals, into one Outcome. OpenRun instead keeps
 * a run open from its constructor to its destructor, so a test can change rows between prints.
 */
#include "eoc01/testing/run_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "eoc/globals.h"
#include "eoc01/document/print_order.h"
#include "eoc01/output/output.h"
#include "eoc01/run/procedure.h"

extern "C" void EOC01();

namespace eoc01::test {

namespace host = eoc::host;

void ResetHostGlobals() {
  host::GlobalsLock lock;
  host::GloGlobals& g = host::GLO;
  g.CIAUSR = "C1";
  g.BODEGA = "B1";
  // The literal is split because a hex escape takes every hex digit after it: unsplit, the "a"
  // would join \xED.
  g.EMPRESA =
      "Compa\xF1\xED"
      "a Uno";  // Compañía Uno
  g.NIT = "900123";
  g.USUARIO = "ana";
  g.FECHA = 0;
  g.HORA = 0;
  g.PRCIMP = 0;
  g.SALTORPMTO = 0;
  g.QCL.Free();
  g.QTX.Free();
  host::ZafGlobals& z = host::ZAF;
  z.PROCESO.Clear();
  z.DESTINO.Clear();
  z.GENPRINT.Clear();
  z.SAVPRINTER.Clear();
  z.TMPFILE.Clear();
  z.NCOPIAS = 1;
  z.SLCFONT = 0;
  z.TYPEFACE.Clear();
  z.FONTSIZE = 0;
  z.FONTCOLOR = 0;
  z.FONTSTYLE = 0;
  z.LANDSCAPE = 0;
  host::GLOBALREQUEST = 7;
  host::GLOBALRESPONSE = 9;
}

// Both orders come to 100, the COSTO of their imputation lines: O1 is 1 x 100 and O2 is 2 x 50. O2
// reaches R1 indirectly, through the line of quotation Q1.
void InsertOrders(eoc::test::TestDatabase& db) {
  db.Exec(
      "INSERT INTO EPR (COMPANIA, NOMBRE, NIT, DIRECCION, TELEFONO, MUNICIPIO) VALUES "
      "('C1', 'Compañía Uno', '900123', 'Calle 1 # 2-3', '5551234', '11001');"
      "INSERT INTO CIU (CODIGO, NOMBRE) VALUES ('11001', 'Bogotá');"
      "INSERT INTO FUN (CODIGO, COMPANIA, NOMBRE2, NOMBRE1) VALUES ('F1', 'C1', 'Pérez', 'Ana');"
      "INSERT INTO BDG (COMPANIA, BODEGA, DESCRIPCION) VALUES ('C1', 'B1', 'Bodega Central');"
      "INSERT INTO PRO (IDTERCERO, RAZONSOCIAL, NIT, DIRECCION, TELEFONOS) VALUES "
      "('P1', 'Proveedor Uno', '800-1', 'Carrera 7', '111'),"
      "('P2', 'Destino Dos', '800-2', 'Avenida 9', '222');"
      "INSERT INTO UNC (COMPANIA, BODEGA, UNIDAD, UNDCIAL) VALUES ('C1', 'B1', 'UND', 'U1');"
      "INSERT INTO ART (ARTICULO, DESCRIPCION, IMPUTACION) VALUES ('ART1', 'Papel', 'IVA16');"
      "INSERT INTO IPF (COMPANIA, IMPUTACION, DESCRIPCION, TASA) VALUES "
      "('C1', 'IVA16', 'IVA general', 16), ('C1', 'IMP1', 'Costo de compras', 0);"
      "INSERT INTO ANX (ANEXO, TEXTO) VALUES ('A1', 'Contado');"
      "INSERT INTO RQU (CNSRQU, COMPANIA, BODEGA, NRO_RQU, F_REQUERIDA) VALUES "
      "('R1', 'C1', 'B1', 'RQ-1', '2026-01-15');"
      "INSERT INTO RQUI (CNSRQU, ITEM, ARTICULO, CANTIDAD) VALUES ('R1', '1', 'ART1', 1);"
      "INSERT INTO CTZ (CNSCTZ, COMPANIA, BODEGA, NRO_CTZ) VALUES ('Q1', 'C1', 'B1', 'CT-1');"
      "INSERT INTO CTZI (CNSCTZ, ITEM, ARTICULO, CNSRQU) VALUES ('Q1', '1', 'ART1', 'R1');"
      "INSERT INTO OCP (CNSOCP, COMPANIA, BODEGA, NRO_OC, IDTERCERO, ESTADO, DESPACHAR, TRAMITE,"
      " COMPRADOR, ANX2, PORC_DSCTO, ORIGEN) VALUES "
      "('O1', 'C1', 'B1', '100', 'P1', '1', 'P2', '1', 'F1', 'A1', 10, '1'),"
      "('O2', 'C1', 'B1', '200', 'P1', '1', 'P2', '2', 'F1', 'A1', 0, '');"
      "INSERT INTO OCPI (CNSOCP, ITEM_OC, ARTICULO, DESCRIPCION, Q_OC, UNDCIAL, PCIO_UNT,"
      " CNSORIGEN) VALUES "
      "('O1', '1', 'ART1', 'Papel carta', 1, 'U1', 100, 'R1'),"
      "('O2', '1', 'ART1', 'Papel carta', 2, 'U1', 50, 'Q1');"
      "INSERT INTO OCPC (CNSOCP, ITEM_OCPC, IMPUTACION, COSTO) VALUES "
      "('O1', '1', 'IMP1', 100), ('O2', '1', 'IMP1', 100)");
}

// Going on at a stop lets a run with a refused statement continue, so its later statements are
// traced too.
eoc::platform::UnattendedAnswers QuietAnswers() {
  eoc::platform::UnattendedAnswers a;
  a.device.destination = "Impresora";
  a.print_after_preview = false;
  a.go_on_at_stop = true;
  return a;
}

// Splits at newlines, keeping empty lines and a last line without its newline: "a\n\nb" gives "a",
// "" and "b".
std::vector<std::string> ReadTrace(std::FILE* trace) {
  std::vector<std::string> lines;
  std::fflush(trace);
  std::rewind(trace);
  std::string line;
  // An int keeps the byte 0xFF distinct from EOF.
  for (int c; (c = std::fgetc(trace)) != EOF;) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

Outcome RunOnce(const eoc::platform::UnattendedAnswers& answers) {
  eoc::platform::InstallUi(eoc::platform::MakeUnattendedUi(answers));
  // Emptied so that text found afterwards comes from this run.
  eoc::platform::Ui().SetClipboard("");
  Outcome out;
  ::testing::internal::CaptureStderr();
  out.statements = StatementsDuring([] { ::EOC01(); });
  out.messages = ::testing::internal::GetCapturedStderr();
  out.clipboard = eoc::platform::Ui().Clipboard();
  host::GlobalsLock lock;
  out.response = host::GLOBALRESPONSE;
  for (const host::QtxEntry& e : host::GLO.QTX.Snapshot())
    out.printed.emplace_back(e.CNSOCP.view());
  return out;
}

OpenRun::OpenRun() : run_(std::make_unique<RunState>()) {
  OpenTables(*run_);
  run_->report->Open();
  AttachPageList(*run_);
}

// Closes in the reverse of the opening order: the report first, then the run.
OpenRun::~OpenRun() {
  run_->report->EndReport();
  run_->report->Close();
  try {
    // Destructors are noexcept by default, so an ExitPoint leaving here would terminate the
    // program; caught, it still lets Release follow.
    EndRun(*run_);
  } catch (const ExitPoint&) {
  }
  run_->Release();
}

void OpenRun::PrintOrder(const std::string& cnsocp) {
  // The run reads in one snapshot of the database; the test wrote the order
  // after it began, so the thread's connections start anew and see it.
  eoc::platform::CloseThreadDatabase();
  host::Table& ocp = run_->tables.OCP;
  ocp.RunStatement("SELECT * FROM OCP WHERE CNSOCP = '" + cnsocp + "'");
  ASSERT_TRUE(host::LastError().ok()) << host::LastError().message();
  ASSERT_EQ(ocp.access().Next(), 0) << cnsocp;
  // The key is unique: the next read ends the rows and leaves the buffer,
  // so no read of the order stays open while the test writes.
  ASSERT_NE(ocp.access().Next(), 0) << cnsocp;
  // Qualified because the member of the same name hides the free function.
  eoc01::PrintOrder(*run_);
}

void OrdersOnEachDatabase::SetUp() {
  OnEachDatabase::SetUp();
  // A skip in the base SetUp returns from that function alone, so it is checked here before the
  // database is used.
  if (IsSkipped()) return;
  ResetHostGlobals();
  InsertOrders(db());
}

}  // namespace eoc01::test
