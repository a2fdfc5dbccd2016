#include "eoc01/statements/read_plan.h"

#include <vector>

namespace eoc01 {
namespace {

using host::kArtDecl;
using host::kCtzDecl;
using host::kCtziDecl;
using host::kOcpDecl;
using host::kOcpiDecl;
using host::kRquiDecl;

// The order row gives its lines, imputation lines, parties and annex; a
// line its unit, article and origin (requisition or quotation); the article
// its tax rate; a requisition line its requisition; a quotation its lines,
// and those their requisition lines. A line's origin is a requisition when
// its order's ORIGEN is "1", a quotation when it is empty.
// clang-format off
constexpr ReadFollows kReadPlan[] = {
    {Query::kOrderLines,                &kOcpDecl,  {"CNSOCP"}},
    {Query::kImputationLines,           &kOcpDecl,  {"CNSOCP"}},
    {Query::kSupplier,                  &kOcpDecl,  {"IDTERCERO"}},
    {Query::kDeliveryParty,             &kOcpDecl,  {"DESPACHAR"}},
    {Query::kAnnex,                     &kOcpDecl,  {"ANX2"}},
    {Query::kUnit,                      &kOcpiDecl, {nullptr, nullptr, "UNDCIAL"}},
    {Query::kArticle,                   &kOcpiDecl, {"ARTICULO"}},
    {Query::kRequisitionLines,          &kOcpiDecl, {"CNSORIGEN"}, "1"},
    {Query::kQuotation,                 &kOcpiDecl, {"CNSORIGEN"}, ""},
    {Query::kTaxRate,                   &kArtDecl,  {"IMPUTACION"}},
    {Query::kRequisition,               &kRquiDecl, {"CNSRQU"}},
    {Query::kQuotationLines,            &kCtzDecl,  {"CNSCTZ"}},
    {Query::kQuotationRequisitionLines, &kCtziDecl, {"CNSRQU"}},
};
// clang-format on

// The order row gives its buyer and its warehouse; an imputation line, with
// the run's company, its imputation.
// clang-format off
constexpr KeyedFollows kKeyedPlan[] = {
    {&kOcpDecl,  &host::kFunDecl, "FUN:FUNLLAVE", {"COMPRADOR"}},
    {&kOcpDecl,  &host::kBdgDecl, "BDG:BDGLLAVE", {"BODEGA"}},
    {&host::kOcpcDecl, &host::kIpfDecl, "IPF:IPFLLAVE", {nullptr, "IMPUTACION"}},
};
// clang-format on

}  // namespace

std::span<const ReadFollows> ReadPlan() { return kReadPlan; }
std::span<const KeyedFollows> KeyedReadPlan() { return kKeyedPlan; }

void PlanRunReads(const StatementContext& run) {
  std::vector<host::PlannedRead> plan;
  for (const ReadFollows& f : kReadPlan) {
    const StatementDecl& decl = StatementOf(f.query);
    host::PlannedRead read{f.from, &decl.table(run.tables).decl(), {}, decl.tail, {}};
    if (f.order_origin) read.when = {&host::kOcpDecl, "ORIGEN", f.order_origin};
    for (int i = 0; i < 3 && decl.pieces[i].text != nullptr; ++i) {
      const StatementPiece& piece = decl.pieces[i];
      // A value of the run is the same for every row: it is given now.
      read.pieces[i] = {piece.text, f.columns[i],
                        f.columns[i] ? std::string_view() : piece.value(run)};
    }
    plan.push_back(read);
  }
  host::PlanReads(plan);
  std::vector<host::PlannedKeyedRead> keyed;
  for (const KeyedFollows& f : kKeyedPlan) {
    host::PlannedKeyedRead read{f.from, f.to, &host::KeyOf(*f.to, f.key), {}, {}, {}};
    for (std::size_t i = 0; i < std::size(f.columns); ++i) {
      read.columns[i] = f.columns[i];
      if (!f.columns[i]) read.values[i] = run.company;
    }
    keyed.push_back(read);
  }
  host::PlanKeyedReads(keyed);
}

void EndReadPlan() {
  host::PlanReads({});
  host::PlanKeyedReads({});
}

}  // namespace eoc01
