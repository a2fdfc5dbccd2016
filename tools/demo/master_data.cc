// Companies, cities, warehouses, buyers, units, tax and cost imputations,
// annexes, articles and third parties.
#include <cstdio>
#include <string>

#include "tools/demo/demo_world.h"
#include "tools/demo/vocabulary.h"

namespace eoc::demo {
namespace {

using platform::Status;

// Counts only the randomly made suppliers. ThirdParties() adds two planted ones, so with the eight
// delivery parties PRO gets 50 rows.
constexpr int kSuppliers = 40;
constexpr int kDeliveryParties = 8;

// Pads with zeros but does not cut: 7 at width 3 gives "007" and 1234 gives "1234". The width must
// stay below the buffer's 32 characters.
std::string Digits(std::uint64_t n, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llu", width, static_cast<unsigned long long>(n));
  return buf;
}

// A Colombian-style tax identifier: "860.123.456-7".
std::string Nit(std::uint64_t n) {
  // The modulus keeps the number to nine digits, which the three substr() calls rely on. The digit
  // after the dash is the number's own last one: 860123456 gives "860.123.456-6".
  const std::string d = Digits(n % 1000000000, 9);
  return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" +
         std::to_string(n % 10);
}

// Makes five calls on the generator. Adding or dropping one changes what is drawn afterwards, and
// so the later rows of every seed.
std::string Address(SplitMix& rng) {
  return std::string(rng.Pick(Streets())) + " " + std::to_string(rng.Between(1, 180)) + " No. " +
         std::to_string(rng.Between(1, 99)) + "-" + std::to_string(rng.Between(1, 99)) + ", " +
         rng.Pick(Places());
}

// The bounds given to Below() match the padded widths, so the lengths stay fixed: draws of 6, 42
// and 5 give "(606) 0000042 - 3000000005".
std::string Phones(SplitMix& rng) {
  return "(60" + std::to_string(rng.Between(1, 8)) + ") " + Digits(rng.Below(10000000), 7) +
         " - 3" + Digits(rng.Below(1000000000), 9);
}

// Ids, kinds and tax identifiers go in with Text, as full texts must leave them alone. Prose is
// for the descriptive fields that may be filled out, phones with words of their own.
Status Supplier(RowWriter& out, const std::string& id, const char* kind, const std::string& name,
                const std::string& nit, const std::string& address, const std::string& phones,
                const std::string& contact) {
  return out.Add(Row(host::kProDecl)
                     .Text("IDTERCERO", id)
                     .Text("TIPO", kind)
                     .Prose("RAZONSOCIAL", name)
                     .Text("NIT", nit)
                     .Prose("CONTACTO", contact)
                     .Prose("DIRECCION", address)
                     .Prose("TELEFONOS", phones, PhoneWords()));
}

// Takes no random generator, so the seed has no effect on these rows; PeopleAndCodes() is the same
// in this.
Status WritePlaces(RowWriter& out) {
  for (const City& c : Cities()) {
    Status s = out.Add(Row(host::kCiuDecl)
                           .Text("CODIGO", c.code)
                           .Text("DEPARTAMENTO", c.department)
                           .Prose("NOMBRE", c.name));
    if (!s.ok()) return s;
  }
  for (const Company& c : Companies()) {
    Status s = out.Add(Row(host::kEprDecl)
                           .Text("COMPANIA", c.code)
                           .Prose("NOMBRE", c.name)
                           .Text("NIT", c.nit)
                           .Prose("DIRECCION", c.address)
                           .Text("TELEFONO", c.phone)
                           .Text("FAX", c.fax)
                           .Text("MUNICIPIO", c.city));
    if (!s.ok()) return s;
  }
  for (const Warehouse& w : Warehouses()) {
    Status s = out.Add(Row(host::kBdgDecl)
                           .Text("COMPANIA", w.company)
                           .Text("BODEGA", w.code)
                           .Text("DESCRIPCION", w.description));
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

Status PeopleAndCodes(RowWriter& out) {
  for (const Company& c : Companies()) {
    // Every company gets the full list of buyers, told apart by the company code inside
    // BuyerCode().
    for (std::size_t i = 0; i < Buyers().size(); ++i) {
      Status s = out.Add(Row(host::kFunDecl)
                             .Text("CODIGO", BuyerCode(c.code, i))
                             .Text("COMPANIA", c.code)
                             .Prose("NOMBRE2", Buyers()[i].surnames)
                             .Prose("NOMBRE1", Buyers()[i].given));
      if (!s.ok()) return s;
    }
  }
  // Units per company and warehouse; the last company's second half is
  // missing, so some of its lines find no unit.
  for (const Warehouse& w : Warehouses()) {
    // Building a string makes this a comparison of text; the company codes are C strings, and ==
    // on two of those would compare pointers.
    const bool partial = std::string(w.company) == Companies().back().code;
    // Integer division keeps the first half, rounded down: of 7 units, 3 are written. Reordering
    // Units() therefore changes which ones are missing.
    const std::size_t n = partial ? Units().size() / 2 : Units().size();
    for (std::size_t i = 0; i < n; ++i) {
      Status s = out.Add(Row(host::kUncDecl)
                             .Text("COMPANIA", w.company)
                             .Text("BODEGA", w.code)
                             .Text("UNIDAD", Units()[i].text)
                             .Text("UNDCIAL", Units()[i].code));
      if (!s.ok()) return s;
    }
  }
  for (const Company& c : Companies()) {
    // Recognises the first company by its address, which works because c is a reference into the
    // list. Taking c by value would make this false for every company, and all would get
    // rate_other.
    const bool first = &c == &Companies()[0];
    for (const TaxImputation& t : TaxImputations()) {
      Status s = out.Add(Row(host::kIpfDecl)
                             .Text("COMPANIA", c.code)
                             .Text("IMPUTACION", t.code)
                             .Text("DESCRIPCION", t.description)
                             .Number("TASA", first ? t.rate_01 : t.rate_other));
      if (!s.ok()) return s;
    }
    // Cost imputations share the table of the tax ones, with a rate of zero in every company.
    for (const TaxImputation& t : CostImputations()) {
      Status s = out.Add(Row(host::kIpfDecl)
                             .Text("COMPANIA", c.code)
                             .Text("IMPUTACION", t.code)
                             .Text("DESCRIPCION", t.description)
                             .Number("TASA", 0));
      if (!s.ok()) return s;
    }
  }
  for (const Annex& a : Annexes()) {
    Status s = out.Add(Row(host::kAnxDecl).Text("ANEXO", a.code).Prose("TEXTO", a.text));
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

Status ArticlesOf(RowWriter& out, SplitMix& rng, DemoWorld& world) {
  // Three articles per kind, with their own prices and references.
  for (std::size_t i = 0; i < Articles().size() * 3; ++i) {
    // Goes round the kinds three times: with 10 kinds, i = 0, 10 and 20 share kind 0 and get the
    // codes A-00001, A-00011 and A-00021.
    const std::size_t kind = i % Articles().size();
    const Article& a = Articles()[kind];
    // The price varies around the kind's own: 1000 with a draw of 95 gives 950. It is kept only in
    // the key, for the orders to use; the row below has no price.
    ArticleKey key{"A-" + Digits(i + 1, 5), kind,
                   a.price * static_cast<double>(rng.Between(80, 125)) / 100.0};
    Status s = out.Add(
        Row(host::kArtDecl)
            .Text("ARTICULO", key.code)
            .Prose("DESCRIPCION", a.description)
            .Text("REFERENCIA", "REF-" + Digits(rng.Below(100000), 5))
            .Text("ESPECIFICACION", std::string(a.description) + ". " + rng.Pick(LineNotes()))
            .Text("IMPUTACION", a.tax));
    if (!s.ok()) return s;
    // Moved last, because the row above still reads key.code, and only after Add() succeeded.
    world.articles.push_back(std::move(key));
  }
  // An article code with a single quote, and one whose tax imputation has
  // no IPF row.
  world.quoted_article = "A-O'NEIL-01";
  // Neither planted code joins world.articles, so a pick from that list cannot meet them; orders
  // have to use these two fields by name.
  world.untaxed_article = "A-SINIVA-01";
  Status s = out.Add(Row(host::kArtDecl)
                         .Text("ARTICULO", world.quoted_article)
                         .Text("DESCRIPCION", "Válvula de bola 1\" marca O'Neil, cuerpo en bronce")
                         .Text("IMPUTACION", "IVA19"));
  if (!s.ok()) return s;
  // The case holds only while IVA-PEND is in neither TaxImputations() nor CostImputations(), the
  // two lists that fill IPF.
  return out.Add(Row(host::kArtDecl)
                     .Text("ARTICULO", world.untaxed_article)
                     .Text("DESCRIPCION", "Repuesto importado sin clasificación arancelaria")
                     .Text("IMPUTACION", "IVA-PEND"));
}

Status ThirdParties(RowWriter& out, SplitMix& rng, DemoWorld& world) {
  for (int i = 0; i < kSuppliers; ++i) {
    // Falls from 800000000 up to 899999999, so it has nine digits and Nit() keeps it whole.
    const std::uint64_t n = 800000000 + rng.Below(100000000);
    // The id ends in the loop counter's last digit and the NIT in the number's: 812345678 at i = 3
    // gives id "812345678-3" but NIT "812.345.678-8". Names are random picks and may repeat, so
    // the id is what identifies a supplier.
    SupplierKey key{Digits(n, 9) + "-" + std::to_string(i % 10),
                    std::string(rng.Pick(SupplierKinds())) + " " + rng.Pick(SupplierCores()) + " " +
                        rng.Pick(SupplierForms())};
    Status s = Supplier(out, key.id, "PRV", key.name, Nit(n), Address(rng), Phones(rng),
                        rng.Pick(Contacts()));
    if (!s.ok()) return s;
    world.suppliers.push_back(std::move(key));
  }
  for (int i = 0; i < kDeliveryParties; ++i) {
    // Ids run from "DES-001" to "DES-008"; the prefix keeps them apart from supplier ids, which
    // start with a digit.
    SupplierKey key{
        "DES-" + Digits(static_cast<std::uint64_t>(i) + 1, 3),
        std::string("Transportes ") + rng.Pick(SupplierCores()) + " " + rng.Pick(SupplierForms())};
    Status s = Supplier(out, key.id, "DES", key.name, Nit(900000000 + rng.Below(99999999)),
                        Address(rng), Phones(rng), "Coordinador de despachos");
    if (!s.ok()) return s;
    world.delivery_parties.push_back(std::move(key));
  }
  // Quotes stand in the id, name, address and contact, so both lookups by key and printed texts
  // meet them. Like the long supplier below, this one stays out of world.suppliers and is reached
  // through its own field.
  world.quoted_supplier = "860'555'010-2";
  Status s = Supplier(out, world.quoted_supplier, "PRV", "Ferretería D'Alessandro & Cía. Ltda.",
                      "860.555.010-2", "Calle 10 No. 4-21 'Edificio El Prado', local 3",
                      "(605) 330 1122", "Sr. D'Alessandro");
  if (!s.ok()) return s;
  world.long_supplier = "890-LARGO-0001";
  // This name passes 60 characters and the address below passes 160, the lengths that demo_test.cc
  // looks beyond; shortening either can lose its case.
  const std::string long_name =
      "Comercializadora Internacional de Insumos Agroindustriales del Eje Cafetero S.A.S.";
  const std::string long_address =
      "Kilómetro 7 vía Pereira – Cerritos, Parque Industrial La Badea, manzana 4, bodega 12, "
      "entrada por la portería sur, frente a la estación de servicio El Cóndor, Dosquebradas, "
      "Risaralda, Colombia";
  return Supplier(out, world.long_supplier, "PRV", long_name, "890.123.999-0", long_address,
                  "(606) 322 4455 - (606) 322 4456 - 315 123 4567 - 300 765 4321",
                  "Dra. Ángela Marín");
}

}  // namespace

// Index 0 in company "01" gives "CMP01-1". Orders need this same form for their buyer to match
// FUN.CODIGO.
std::string BuyerCode(const char* company, std::size_t index) {
  return "CMP" + std::string(company) + "-" + std::to_string(index + 1);
}

// Articles draw from the generator before third parties, and the orders go on from where these
// stop. Swapping the steps or adding a draw changes the data of every seed.
Status WriteMasterData(RowWriter& out, SplitMix& rng, DemoWorld& world) {
  if (Status s = WritePlaces(out); !s.ok()) return s;
  if (Status s = PeopleAndCodes(out); !s.ok()) return s;
  if (Status s = ArticlesOf(out, rng, world); !s.ok()) return s;
  return ThirdParties(out, rng, world);
}

}  // namespace eoc::demo
