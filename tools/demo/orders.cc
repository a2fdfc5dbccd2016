// The purchase orders with their lines, cost imputations and origin
// documents (requisitions, quotations), one order at a time. The first
// orders are planted awkward cases; the rest are drawn at random.
#include <cstdio>
#include <string>

#include "tools/demo/demo_world.h"
#include "tools/demo/vocabulary.h"

namespace eoc::demo {
namespace {

using platform::Status;

// Each trait is one bit, so a planted order can combine several. Randomly drawn orders keep
// kPlain, so the branches that test these bits act only on orders from kPlanted.
enum Trait : unsigned {
  kPlain = 0,
  kMissingSupplier = 1u << 0,   // supplier and delivery party have no PRO row
  kMissingUnit = 1u << 1,       // first line's unit has no UNC row
  kMissingArticle = 1u << 2,    // second line's article has no ART row
  kEmptyRequisition = 1u << 3,  // the requisition exists but has no lines
  kNoLines = 1u << 4,
  kQuotes = 1u << 5,            // single quotes in keys and texts
  kMissingQuotation = 1u << 6,  // lines name a quotation that does not exist
  kSameDelivery = 1u << 7,      // the supplier is also the delivery party
  kMissingBuyer = 1u << 8,
  kMissingAnnex = 1u << 9,
  kLongTexts = 1u << 10,          // long supplier name and address, long annex
  kNoTaxRate = 1u << 11,          // first line's article has no IPF row
  kManyLines = 1u << 12,          // enough lines for several pages
  kMissingImputation = 1u << 13,  // a cost-imputation line with no IPF row
};

// An entry's position in kPlanted is the index of the order it shapes, so inserting one renumbers
// the cases after it.
struct Planted {
  const char* name;
  const char* company;
  const char* warehouse;
  char tramite;
  char estado;
  const char* origen;
  unsigned traits;
};

// All in the demo's company and warehouse and tramit state 1 unless the
// case is about leaving them.
// clang-format off
constexpr Planted kPlanted[] = {
    {"many lines from a requisition", "01", "01", '1', '1', "1", kManyLines},
    {"unknown supplier and delivery party", "01", "01", '1', '0', "1",
     kMissingSupplier | kMissingImputation},
    {"unknown unit and unknown article", "01", "01", '1', '1', "1",
     kMissingUnit | kMissingArticle},
    {"requisition without lines", "01", "01", '1', '1', "1", kEmptyRequisition},
    {"order without lines", "01", "01", '1', '1', "1", kNoLines},
    {"single quotes", "01", "01", '1', '1', "", kQuotes},
    {"quotation chain", "01", "01", '1', '0', "", kPlain},
    {"other origin", "01", "01", '1', '1', "2", kPlain},
    {"supplier delivers; no buyer, no annex", "01", "01", '1', '1', "1",
     kSameDelivery | kMissingBuyer | kMissingAnnex},
    {"status beyond 1", "01", "01", '1', '2', "1", kPlain},
    {"unknown quotation", "01", "01", '1', '1', "", kMissingQuotation},
    {"long texts", "01", "01", '1', '1', "1", kLongTexts},
    {"article without tax rate", "01", "01", '1', '1', "1", kNoTaxRate},
    {"tramit state 2", "01", "01", '2', '1', "1", kPlain},
    {"tramit state 3", "01", "01", '3', '3', "", kPlain},
    {"other warehouse", "01", "02", '1', '1', "1", kPlain},
    {"other company", "02", "01", '1', '1', "", kPlain},
    {"company without city", "03", "01", '1', '1', "1", kMissingUnit},
};
// clang-format on

constexpr int kEstadoWeights[] = {30, 40, 20, 10};  // "0".."3"
// Index 0 stands for "1" here, since PlanOrder adds one to the drawn index; kEstadoWeights is used
// without that shift.
constexpr int kTramiteWeights[] = {50, 30, 20};     // "1".."3"
// The drawn index picks the entry of kOrigenes, so both arrays must keep the same length and
// order.
constexpr int kOrigenWeights[] = {50, 40, 10};      // "1", blank, "2"
constexpr const char* kOrigenes[] = {"1", "", "2"};
constexpr double kDiscounts[] = {0, 0, 0, 2, 5, 7.5, 10};
constexpr double kFreights[] = {0, 0, 85000, 120000, 250000};

// Pads with zeros on the left: Digits(1, 7) gives "0000001". A number longer than `width` keeps
// all its digits.
std::string Digits(long n, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*ld", width, n);
  return buf;
}

// ISO date of a day counted from 2024-01-01 (days may be negative).
std::string IsoDate(long day) {
  // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
  long z = day + 19723 + 719468;
  // Division truncates toward zero, so a negative z is lowered first to get the floor and keep doe
  // from going negative. Day 0 gives z = 739191, era 5 and doe 8706.
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  // Years begin in March here, which puts the leap day last. Day 0 has yoe 23 and doy 306, that is
  // 306 days after 1 March 2023.
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March as 0, so 10 and 11 are January and February of the next calendar
  // year; hence the extra one in y. Day 0 has mp 10 and d 1 and ends as 2024-01-01.
  const long m = mp < 10 ? mp + 3 : mp - 9;
  const long y = yoe + era * 400 + (m <= 2);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld", y, m, d);
  return buf;
}

struct Plan {
  std::string company, warehouse, tramite, estado, origen;
  unsigned traits = kPlain;
};

// A planted index returns its fixed values without touching the generator. Later ones draw
// company, warehouse, tramite, estado and origen in that order; reordering the draws changes the
// data a seed produces.
Plan PlanOrder(long index, SplitMix& rng) {
  Plan p;
  if (index < static_cast<long>(std::size(kPlanted))) {
    const Planted& k = kPlanted[index];
    return {k.company, k.warehouse, std::string(1, k.tramite), std::string(1, k.estado),
            k.origen,  k.traits};
  }
  // The loop fills one slot per company, so eight is the upper limit for Companies(); the span
  // hides the unused slots from the draw.
  int company_weights[8] = {};
  const auto companies = Companies();
  for (std::size_t i = 0; i < companies.size(); ++i) company_weights[i] = companies[i].order_weight;
  p.company = companies[rng.Weighted(std::span<const int>(company_weights, companies.size()))].code;
  // Only the chosen company's warehouses are gathered, wh and wh_weights sharing an index, so a
  // company is never paired with another's warehouse. A company that can be drawn needs between
  // one and sixteen of them.
  int wh_weights[16] = {};
  const Warehouse* wh[16] = {};
  std::size_t n = 0;
  for (const Warehouse& w : Warehouses()) {
    if (p.company == w.company) {
      wh[n] = &w;
      wh_weights[n++] = w.order_weight;
    }
  }
  p.warehouse = wh[rng.Weighted(std::span<const int>(wh_weights, n))]->code;
  p.tramite = std::to_string(1 + rng.Weighted(kTramiteWeights));
  p.estado = std::to_string(rng.Weighted(kEstadoWeights));
  p.origen = kOrigenes[rng.Weighted(kOrigenWeights)];
  return p;
}

// Keeps references only, so the row writer, generator and world must outlive it. Its methods share
// the one generator, so the order of their calls affects the data of a seed.
class OrderWriter {
 public:
  OrderWriter(RowWriter& out, SplitMix& rng, const DemoWorld& world)
      : out_(out), rng_(rng), world_(world) {}

  // Adds origin documents, header, lines and imputations in that order and returns at the first
  // failure; rows added before it stay with the RowWriter.
  Status Write(long index) {
    const Plan p = PlanOrder(index, rng_);
    const auto has = [&](Trait t) { return (p.traits & t) != 0; };
    // The running number keeps keys distinct within a run: index 0 in company 01, warehouse 01
    // gives "01-01-0000001", shared by the order and its documents.
    const std::string suffix = p.company + "-" + p.warehouse + "-" + Digits(index + 1, 7);
    const std::string cnsocp = "OCP-" + suffix + (has(kQuotes) ? "-D'A" : "");
    const long day = rng_.Between(0, 729);
    // The quotation gets the same number of lines, and so does the requisition unless it is
    // planted empty, but their articles are drawn independently of the order's.
    const long lines = has(kNoLines) ? 0 : has(kManyLines) ? 24 : rng_.Between(1, 7);

    // Origin documents first: the lines point at them.
    const std::string rqu = "RQU-" + suffix;
    const std::string ctz = has(kMissingQuotation) ? "CTZ-NO-EXISTE" : "CTZ-" + suffix;
    // Origin "1" points the lines at the requisition, blank at the quotation, and "2" at a DOC key
    // for which no row is added here.
    std::string origin_key = p.origen == "1" ? rqu : p.origen.empty() ? ctz : "DOC-" + suffix;
    // A blank origin needs the requisition too, because each quotation line names it in CNSRQU.
    if (p.origen != "2") {
      if (Status s = Requisition(rqu, p, day, has(kEmptyRequisition) ? 0 : lines); !s.ok()) {
        return s;
      }
    }
    // Chosen before the quotation is written, so that quotation and order carry the same supplier.
    const std::string supplier = has(kQuotes)      ? world_.quoted_supplier
                                 : has(kLongTexts) ? world_.long_supplier
                                                   : rng_.Pick(world_.suppliers).id;
    if (p.origen.empty() && !has(kMissingQuotation)) {
      if (Status s = Quotation(ctz, rqu, p, day, supplier, lines); !s.ok()) return s;
    }

    std::string supplier_id = has(kMissingSupplier) ? "999999999-9" : supplier;
    std::string delivery = has(kMissingSupplier) ? "DES-999"
                           : has(kSameDelivery)  ? supplier_id
                                                 : rng_.Pick(world_.delivery_parties).id;
    // The first order is pinned to the last buyer; the others draw one, so the list must not be
    // empty.
    const std::size_t buyer = index == 0 ? Buyers().size() - 1 : rng_.Below(Buyers().size());
    const std::string annex = has(kMissingAnnex) ? "99"
                              : has(kLongTexts)  ? Annexes().back().code
                                                 : rng_.Pick(Annexes()).code;
    std::string observations = has(kQuotes) ? "Entregar a 'Don Álvaro' en la portería; el pedido "
                                              "'urgente' va primero."
                               : has(kLongTexts) ? Observations().back()
                                                 : rng_.Pick(Observations());
    const bool received = p.tramite == "3";
    // Chained calls run left to right, so the draws follow the order of the fields, and moving a
    // field that draws changes the data of a seed. Delivery and approval count from the emission
    // day: day 0 plus a drawn 30 gives F_ENTREGA 2024-01-31.
    Status s = out_.Add(
        Row(host::kOcpDecl)
            .Text("CNSOCP", cnsocp)
            .Text("COMPANIA", p.company)
            .Text("BODEGA", p.warehouse)
            .Text("NRO_OC", "OC-" + Digits(index + 1, 7))
            .Text("IDTERCERO", supplier_id)
            .Date("F_EMISION", IsoDate(day))
            .Text("ESTADO", p.estado)
            .Text("DESPACHAR", delivery)
            .Text("TRAMITE", p.tramite)
            .Date("F_ENTREGA", IsoDate(day + rng_.Between(15, 60)))
            .Text("CONTACTO", rng_.Pick(Contacts()))
            .Text("COMPRADOR", has(kMissingBuyer) ? "CMP99-9" : BuyerCode(p.company.c_str(), buyer))
            .Text("CLASE", "OC")
            .Text("ANX2", annex)
            .Text("REFERENCIA", "Solicitud " + Digits(rng_.Below(100000), 5))
            .Number("PORC_DSCTO", rng_.Pick(kDiscounts))
            .Number("VALOR_FLETE", rng_.Pick(kFreights))
            .Number("QT_RECIBIDA", received ? rng_.Between(1, 50) : 0)
            .Date("F_APROBACION", IsoDate(day + rng_.Between(0, 3)))
            .Text("ORIGEN", p.origen)
            .Text("USUARIO", "compras" + p.company)
            .Prose("OBSERVACIONES", observations));
    if (!s.ok()) return s;

    double total = 0;
    for (long j = 0; j < lines; ++j) {
      // Line adds its amount to `total` through the reference, which is why the imputations, being
      // shares of that sum, come last.
      if (Status ls = Line(cnsocp, j, p.traits, origin_key, total); !ls.ok()) return ls;
    }
    return Imputations(cnsocp, has(kManyLines) ? 2 : rng_.Between(0, 2), has(kMissingImputation),
                       total);
  }

 private:
  // The article of line `j`: drawn, or the planted one of the order's case.
  std::string ArticleOf(long j, unsigned traits, const ArticleKey*& known) {
    // Drawn even when a planted key is returned, because Line takes unit, description and price
    // from `known` and needs a real article behind an unknown key.
    known = &rng_.Pick(world_.articles);
    if (j == 0 && (traits & kQuotes)) return world_.quoted_article;
    if (j == 0 && (traits & kNoTaxRate)) return world_.untaxed_article;
    if (j == 1 && (traits & kMissingArticle)) return "A-NO-EXISTE";
    return known->code;
  }

  Status Line(const std::string& cnsocp, long j, unsigned traits, const std::string& origin_key,
              double& total) {
    const ArticleKey* known = nullptr;
    const std::string article = ArticleOf(j, traits, known);
    const Article& kind = Articles()[known->kind];
    const std::string unit = j == 0 && (traits & kMissingUnit) ? "ZZ" : kind.unit;
    // Quantities of an ordinary purchase, so that an order's tax and discount
    // totals usually fit the columns of the form.
    const double qty = static_cast<double>(rng_.Between(1, 24)) / (rng_.Percent(25) ? 2.0 : 1.0);
    // About four prices in five lose their decimals; the others are cut, not rounded, to two:
    // 1234.567 becomes 1234.56.
    const double price = rng_.Percent(80) ? static_cast<double>(static_cast<long>(known->price))
                                          : static_cast<long>(known->price * 100) / 100.0;
    total += qty * price;
    std::string description = kind.description;
    const char* note = rng_.Pick(LineNotes());
    if ((traits & kManyLines) || *note) description += ". " + std::string(note ? note : "");
    if (traits & kQuotes) description += " Marca 'La Económica'.";
    // OBSERVACION draws its own note, independent of the one in the description. The empty
    // F_ENTREGA leaves the line without a delivery date of its own.
    return out_.Add(Row(host::kOcpiDecl)
                        .Text("CNSOCP", cnsocp)
                        .Text("ITEM_OC", Digits(j + 1, 3))
                        .Text("ARTICULO", article)
                        .Prose("DESCRIPCION", description)
                        .Number("Q_OC", qty)
                        .Number("Q_RECIBIDA", 0)
                        .Text("REFERENCIA", "REF-" + Digits(rng_.Below(100000), 5))
                        .Text("UNDCIAL", unit)
                        .Number("PCIO_UNT", price)
                        .Text("MONEDA", "COP")
                        .Date("F_ENTREGA", "")
                        .Text("CNSORIGEN", origin_key)
                        .Text("OBSERVACION", rng_.Pick(LineNotes()))
                        .Text("CCOSTO", rng_.Pick(CostCentres())));
  }

  // Splits the total into `count` equal shares cut to whole units, so their sum can fall short:
  // 1001 over two gives 500 and 500. With a count of zero the loop, and so the division, is never
  // reached.
  Status Imputations(const std::string& cnsocp, long count, bool missing, double total) {
    for (long k = 0; k < count; ++k) {
      const std::string code = missing && k == 0 ? "99999999" : rng_.Pick(CostImputations()).code;
      Status s =
          out_.Add(Row(host::kOcpcDecl)
                       .Text("CNSOCP", cnsocp)
                       .Text("ITEM_OCPC", Digits(k + 1, 3))
                       .Text("IMPUTACION", code)
                       .Number("COSTO", static_cast<long>(total / static_cast<double>(count))));
      if (!s.ok()) return s;
    }
    return Status::Ok();
  }

  // The key must start with a four-character prefix, which substr(4) drops: "RQU-01-01-0000001"
  // gives the number "RQ-01-01-0000001".
  Status Requisition(const std::string& key, const Plan& p, long day, long lines) {
    Status s = out_.Add(Row(host::kRquDecl)
                            .Text("CNSRQU", key)
                            .Text("COMPANIA", p.company)
                            .Text("BODEGA", p.warehouse)
                            .Text("NRO_RQU", "RQ-" + key.substr(4))
                            .Date("F_REQUERIDA", IsoDate(day + rng_.Between(10, 45))));
    // The head's status is part of the condition, so a failed head gets no lines and a failed line
    // ends the loop with its error in `s`.
    for (long j = 0; s.ok() && j < lines; ++j) {
      s = out_.Add(Row(host::kRquiDecl)
                       .Text("CNSRQU", key)
                       .Text("ITEM", Digits(j + 1, 3))
                       .Text("ARTICULO", rng_.Pick(world_.articles).code)
                       .Number("CANTIDAD", rng_.Between(1, 400)));
    }
    return s;
  }

  // Dated shortly before the order, so the day can turn negative: day 0 less 10 is 2023-12-22.
  Status Quotation(const std::string& key, const std::string& rqu, const Plan& p, long day,
                   const std::string& supplier, long lines) {
    Status s = out_.Add(Row(host::kCtzDecl)
                            .Text("CNSCTZ", key)
                            .Text("COMPANIA", p.company)
                            .Text("BODEGA", p.warehouse)
                            .Text("NRO_CTZ", "CT-" + key.substr(4))
                            .Date("F_COTIZACION", IsoDate(day - rng_.Between(1, 10)))
                            .Text("IDTERCERO", supplier));
    for (long j = 0; s.ok() && j < lines; ++j) {
      const ArticleKey& a = rng_.Pick(world_.articles);
      s = out_.Add(Row(host::kCtziDecl)
                       .Text("CNSCTZ", key)
                       .Text("ITEM", Digits(j + 1, 3))
                       .Text("ARTICULO", a.code)
                       .Text("DESCRIPCION", Articles()[a.kind].description)
                       .Number("CANTIDAD", rng_.Between(1, 400))
                       .Number("PRECIO", static_cast<long>(a.price))
                       .Text("OBSERVACION", "Oferta válida por 30 días")
                       .Text("CNSRQU", rqu));
    }
    return s;
  }

  RowWriter& out_;
  SplitMix& rng_;
  const DemoWorld& world_;
};

}  // namespace

// Indexes start at 0, so fewer than eighteen orders cover only the first planted cases. Finish is
// left to the caller; until then the last rows may still be pending in `out`.
Status WriteOrders(RowWriter& out, SplitMix& rng, const DemoWorld& world, long orders,
                   const std::function<void(long)>& progress) {
  OrderWriter writer(out, rng, world);
  for (long i = 0; i < orders; ++i) {
    if (Status s = writer.Write(i); !s.ok()) return s;
    // With 1000 orders the callback receives 500, 1000 and, from the call after the loop, 1000
    // again, so it must accept a repeated count.
    if (progress && (i + 1) % 500 == 0) progress(i + 1);
  }
  if (progress) progress(orders);
  return Status::Ok();
}

}  // namespace eoc::demo
