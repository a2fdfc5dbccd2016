// The declarations of the host tables: every field of every record in
// record order, and the keys. A table's label is also its SQL table name
// and a field's name its column name.
#include <cstring>
#include <string_view>

#include "eoc/records.h"

namespace eoc::host {
namespace {

// A record has no padding: its size is the sum of its fields.
template <std::size_t N>
constexpr std::size_t SumOfSizes(const FieldDecl (&fields)[N]) {
  // The asserts below compare this total with sizeof at compile time, so a field left out of a
  // list, or padding in a record, stops the build. The order of the entries does not change the
  // sum; FieldsTileEveryRecordInOrder tests that.
  std::size_t total = 0;
  for (const FieldDecl& f : fields) total += f.size;
  return total;
}

// clang-format off
constexpr FieldDecl kOcpFields[] = {
    EOC_FIELD(OcpRecord, CNSOCP),
    EOC_FIELD(OcpRecord, COMPANIA),
    EOC_FIELD(OcpRecord, BODEGA),
    EOC_FIELD(OcpRecord, NRO_OC),
    EOC_FIELD(OcpRecord, IDTERCERO),
    EOC_FIELD(OcpRecord, F_EMISION),
    EOC_FIELD(OcpRecord, ESTADO),
    EOC_FIELD(OcpRecord, DESPACHAR),
    EOC_FIELD(OcpRecord, TRAMITE),
    EOC_FIELD(OcpRecord, F_ENTREGA),
    EOC_FIELD(OcpRecord, CONTACTO),
    EOC_FIELD(OcpRecord, COMPRADOR),
    EOC_FIELD(OcpRecord, CLASE),
    EOC_FIELD(OcpRecord, ANX2),
    EOC_FIELD(OcpRecord, REFERENCIA),
    EOC_FIELD(OcpRecord, PORC_DSCTO),
    EOC_FIELD(OcpRecord, VALOR_FLETE),
    EOC_FIELD(OcpRecord, QT_RECIBIDA),
    EOC_FIELD(OcpRecord, F_APROBACION),
    EOC_FIELD(OcpRecord, ORIGEN),
    EOC_FIELD(OcpRecord, USUARIO),
    EOC_FIELD(OcpRecord, OBSERVACIONES),
};
// clang-format on
static_assert(sizeof(OcpRecord) == 587 && SumOfSizes(kOcpFields) == sizeof(OcpRecord));
// Key fields are positions in the field list above, counted from 0, so this is CNSOCP. A field
// inserted before a key field shifts its position, and the number here has to follow.
constexpr int kOcpOcpllave[] = {0};
// The order number: range criteria on it select one order among many.
constexpr int kOcpNumero[] = {3};
// Ties the bare 3 to its column: a field inserted before NRO_OC fails the build here instead of
// moving the key to its neighbour.
static_assert(std::string_view(kOcpFields[3].name) == "NRO_OC");
// A key's name starts with its table's label and a colon. Callers of KeyOf pass the whole name,
// prefix included.
constexpr KeyDecl kOcpKeys[] = {{"OCP:OCPLLAVE", kOcpOcpllave}, {"OCP:OCPNUMERO", kOcpNumero}};

// clang-format off
constexpr FieldDecl kOcpiFields[] = {
    EOC_FIELD(OcpiRecord, CNSOCP),
    EOC_FIELD(OcpiRecord, ITEM_OC),
    EOC_FIELD(OcpiRecord, ARTICULO),
    EOC_FIELD(OcpiRecord, DESCRIPCION),
    EOC_FIELD(OcpiRecord, Q_OC),
    EOC_FIELD(OcpiRecord, Q_RECIBIDA),
    EOC_FIELD(OcpiRecord, REFERENCIA),
    EOC_FIELD(OcpiRecord, UNDCIAL),
    EOC_FIELD(OcpiRecord, PCIO_UNT),
    EOC_FIELD(OcpiRecord, MONEDA),
    EOC_FIELD(OcpiRecord, F_ENTREGA),
    EOC_FIELD(OcpiRecord, CNSORIGEN),
    EOC_FIELD(OcpiRecord, OBSERVACION),
    EOC_FIELD(OcpiRecord, CCOSTO),
};
// clang-format on
static_assert(sizeof(OcpiRecord) == 733 && SumOfSizes(kOcpiFields) == sizeof(OcpiRecord));
// The order counts: KeyedSelectText writes the conditions and BindKey binds the values in this
// order, so CNSOCP is parameter 1 and ITEM_OC parameter 2.
constexpr int kOcpiOcpillave[] = {0, 1};
// A read by this key has the text "SELECT * FROM OCPI WHERE CNSOCP = ? AND ITEM_OC = ? LIMIT 1".
constexpr KeyDecl kOcpiKeys[] = {{"OCPI:OCPILLAVE", kOcpiOcpillave}};

// clang-format off
constexpr FieldDecl kOcpcFields[] = {
    EOC_FIELD(OcpcRecord, CNSOCP),
    EOC_FIELD(OcpcRecord, ITEM_OCPC),
    EOC_FIELD(OcpcRecord, IMPUTACION),
    EOC_FIELD(OcpcRecord, COSTO),
};
// clang-format on
static_assert(sizeof(OcpcRecord) == 84 && SumOfSizes(kOcpcFields) == sizeof(OcpcRecord));
// CNSOCP and ITEM_OCPC. BindKey takes both values from the record itself, so both fields must be
// set before a keyed read.
constexpr int kOcpcOcpcllave[] = {0, 1};
constexpr KeyDecl kOcpcKeys[] = {{"OCPC:OCPCLLAVE", kOcpcOcpcllave}};

// clang-format off
constexpr FieldDecl kProFields[] = {
    EOC_FIELD(ProRecord, IDTERCERO),
    EOC_FIELD(ProRecord, TIPO),
    EOC_FIELD(ProRecord, RAZONSOCIAL),
    EOC_FIELD(ProRecord, NIT),
    EOC_FIELD(ProRecord, CONTACTO),
    EOC_FIELD(ProRecord, DIRECCION),
    EOC_FIELD(ProRecord, TELEFONOS),
};
// clang-format on
static_assert(sizeof(ProRecord) == 525 && SumOfSizes(kProFields) == sizeof(ProRecord));
// IDTERCERO alone; TIPO, the next field, takes no part in the read.
constexpr int kProProllave[] = {0};
constexpr KeyDecl kProKeys[] = {{"PRO:PROLLAVE", kProProllave}};

// clang-format off
constexpr FieldDecl kUncFields[] = {
    EOC_FIELD(UncRecord, COMPANIA),
    EOC_FIELD(UncRecord, BODEGA),
    EOC_FIELD(UncRecord, UNIDAD),
    EOC_FIELD(UncRecord, UNDCIAL),
};
// clang-format on
static_assert(sizeof(UncRecord) == 40 && SumOfSizes(kUncFields) == sizeof(UncRecord));
// Positions need not be adjacent: 0, 1 and 3 are COMPANIA, BODEGA and UNDCIAL. UNIDAD, at 2, is
// left out, so a read by this key finds it rather than asks for it.
constexpr int kUncUncllave[] = {0, 1, 3};
constexpr KeyDecl kUncKeys[] = {{"UNC:UNCLLAVE", kUncUncllave}};

// clang-format off
constexpr FieldDecl kArtFields[] = {
    EOC_FIELD(ArtRecord, ARTICULO),
    EOC_FIELD(ArtRecord, DESCRIPCION),
    EOC_FIELD(ArtRecord, REFERENCIA),
    EOC_FIELD(ArtRecord, ESPECIFICACION),
    EOC_FIELD(ArtRecord, IMPUTACION),
};
// clang-format on
static_assert(sizeof(ArtRecord) == 959 && SumOfSizes(kArtFields) == sizeof(ArtRecord));
// ARTICULO, the column through which a row of OCPI finds its row here.
constexpr int kArtArtllave[] = {0};
constexpr KeyDecl kArtKeys[] = {{"ART:ARTLLAVE", kArtArtllave}};

// clang-format off
constexpr FieldDecl kIpfFields[] = {
    EOC_FIELD(IpfRecord, COMPANIA),
    EOC_FIELD(IpfRecord, IMPUTACION),
    EOC_FIELD(IpfRecord, DESCRIPCION),
    EOC_FIELD(IpfRecord, TASA),
};
// clang-format on
static_assert(sizeof(IpfRecord) == 148 && SumOfSizes(kIpfFields) == sizeof(IpfRecord));
// COMPANIA and IMPUTACION. The relations name only IMPUTACION as the column that finds these rows,
// but a read by this key needs the company in the record as well.
constexpr int kIpfIpfllave[] = {0, 1};
constexpr KeyDecl kIpfKeys[] = {{"IPF:IPFLLAVE", kIpfIpfllave}};

constexpr FieldDecl kAnxFields[] = {
    EOC_FIELD(AnxRecord, ANEXO),
    EOC_FIELD(AnxRecord, TEXTO),
};
static_assert(sizeof(AnxRecord) == 304 && SumOfSizes(kAnxFields) == sizeof(AnxRecord));
// ANEXO, the value that ANX2 of an OCP row holds to find its text.
constexpr int kAnxAnxllave[] = {0};
constexpr KeyDecl kAnxKeys[] = {{"ANX:ANXLLAVE", kAnxAnxllave}};

// clang-format off
constexpr FieldDecl kRquFields[] = {
    EOC_FIELD(RquRecord, CNSRQU),
    EOC_FIELD(RquRecord, COMPANIA),
    EOC_FIELD(RquRecord, BODEGA),
    EOC_FIELD(RquRecord, NRO_RQU),
    EOC_FIELD(RquRecord, F_REQUERIDA),
};
// clang-format on
static_assert(sizeof(RquRecord) == 94 && SumOfSizes(kRquFields) == sizeof(RquRecord));
// CNSRQU only. NRO_RQU has no key of its own, unlike NRO_OC in OCP.
constexpr int kRquRqullave[] = {0};
constexpr KeyDecl kRquKeys[] = {{"RQU:RQULLAVE", kRquRqullave}};

// clang-format off
constexpr FieldDecl kRquiFields[] = {
    EOC_FIELD(RquiRecord, CNSRQU),
    EOC_FIELD(RquiRecord, ITEM),
    EOC_FIELD(RquiRecord, ARTICULO),
    EOC_FIELD(RquiRecord, CANTIDAD),
};
// clang-format on
static_assert(sizeof(RquiRecord) == 71 && SumOfSizes(kRquiFields) == sizeof(RquiRecord));
// CNSRQU and ITEM, so the key names a single line, while CNSRQU alone is shared with the RQU row
// it belongs to.
constexpr int kRquiRquillave[] = {0, 1};
constexpr KeyDecl kRquiKeys[] = {{"RQUI:RQUILLAVE", kRquiRquillave}};

// clang-format off
constexpr FieldDecl kCtzFields[] = {
    EOC_FIELD(CtzRecord, CNSCTZ),
    EOC_FIELD(CtzRecord, COMPANIA),
    EOC_FIELD(CtzRecord, BODEGA),
    EOC_FIELD(CtzRecord, NRO_CTZ),
    EOC_FIELD(CtzRecord, F_COTIZACION),
    EOC_FIELD(CtzRecord, IDTERCERO),
};
// clang-format on
static_assert(sizeof(CtzRecord) == 115 && SumOfSizes(kCtzFields) == sizeof(CtzRecord));
// CNSCTZ, which is also the first key field of CTZI and CTZC: one value leads from the CTZ row to
// the rows of both.
constexpr int kCtzCtzllave[] = {0};
constexpr KeyDecl kCtzKeys[] = {{"CTZ:CTZLLAVE", kCtzCtzllave}};

// clang-format off
constexpr FieldDecl kCtziFields[] = {
    EOC_FIELD(CtziRecord, CNSCTZ),
    EOC_FIELD(CtziRecord, ITEM),
    EOC_FIELD(CtziRecord, ARTICULO),
    EOC_FIELD(CtziRecord, DESCRIPCION),
    EOC_FIELD(CtziRecord, CANTIDAD),
    EOC_FIELD(CtziRecord, PRECIO),
    EOC_FIELD(CtziRecord, OBSERVACION),
    EOC_FIELD(CtziRecord, CNSRQU),
};
// clang-format on
static_assert(sizeof(CtziRecord) == 430 && SumOfSizes(kCtziFields) == sizeof(CtziRecord));
// CNSCTZ and ITEM, the same pattern as OCPI and RQUI.
constexpr int kCtziCtzillave[] = {0, 1};
constexpr KeyDecl kCtziKeys[] = {{"CTZI:CTZILLAVE", kCtziCtzillave}};

// clang-format off
constexpr FieldDecl kCtzcFields[] = {
    EOC_FIELD(CtzcRecord, CNSCTZ),
    EOC_FIELD(CtzcRecord, IMPUTACION),
    EOC_FIELD(CtzcRecord, COSTO),
};
// clang-format on
static_assert(sizeof(CtzcRecord) == 80 && SumOfSizes(kCtzcFields) == sizeof(CtzcRecord));
// CNSCTZ and IMPUTACION. The second field differs from that of OCPC, whose key goes by ITEM_OCPC
// and leaves IMPUTACION out.
constexpr int kCtzcCtzcllave[] = {0, 1};
constexpr KeyDecl kCtzcKeys[] = {{"CTZC:CTZCLLAVE", kCtzcCtzcllave}};

// clang-format off
constexpr FieldDecl kEprFields[] = {
    EOC_FIELD(EprRecord, COMPANIA),
    EOC_FIELD(EprRecord, NOMBRE),
    EOC_FIELD(EprRecord, NIT),
    EOC_FIELD(EprRecord, DIRECCION),
    EOC_FIELD(EprRecord, TELEFONO),
    EOC_FIELD(EprRecord, FAX),
    EOC_FIELD(EprRecord, MUNICIPIO),
};
// clang-format on
static_assert(sizeof(EprRecord) == 253 && SumOfSizes(kEprFields) == sizeof(EprRecord));
// COMPANIA, so the company code by itself selects the row.
constexpr int kEprEprllave[] = {0};
constexpr KeyDecl kEprKeys[] = {{"EPR:EPRLLAVE", kEprEprllave}};

// clang-format off
constexpr FieldDecl kCiuFields[] = {
    EOC_FIELD(CiuRecord, CODIGO),
    EOC_FIELD(CiuRecord, DEPARTAMENTO),
    EOC_FIELD(CiuRecord, NOMBRE),
};
// clang-format on
static_assert(sizeof(CiuRecord) == 170 && SumOfSizes(kCiuFields) == sizeof(CiuRecord));
// CODIGO, matched by the MUNICIPIO of an EPR row; DEPARTAMENTO is not needed to find it.
constexpr int kCiuCiullave[] = {0};
constexpr KeyDecl kCiuKeys[] = {{"CIU:CIULLAVE", kCiuCiullave}};

// clang-format off
constexpr FieldDecl kFunFields[] = {
    EOC_FIELD(FunRecord, CODIGO),
    EOC_FIELD(FunRecord, COMPANIA),
    EOC_FIELD(FunRecord, NOMBRE2),
    EOC_FIELD(FunRecord, NOMBRE1),
};
// clang-format on
static_assert(sizeof(FunRecord) == 364 && SumOfSizes(kFunFields) == sizeof(FunRecord));
// CODIGO alone, although the record also has a COMPANIA. If two companies shared a code, the read
// would not tell them apart and would return one row, because of its LIMIT 1.
constexpr int kFunFunllave[] = {0};
constexpr KeyDecl kFunKeys[] = {{"FUN:FUNLLAVE", kFunFunllave}};

// clang-format off
constexpr FieldDecl kBdgFields[] = {
    EOC_FIELD(BdgRecord, COMPANIA),
    EOC_FIELD(BdgRecord, BODEGA),
    EOC_FIELD(BdgRecord, DESCRIPCION),
};
// clang-format on
static_assert(sizeof(BdgRecord) == 65 && SumOfSizes(kBdgFields) == sizeof(BdgRecord));
// Position 1 is BODEGA, not the first field. The COMPANIA in the record has no effect on a read by
// this key.
constexpr int kBdgBdgllave[] = {1};
constexpr KeyDecl kBdgKeys[] = {{"BDG:BDGLLAVE", kBdgBdgllave}};

// With a single field, ColumnMap::Map accepts a one-column result whatever that column is called,
// so an SQL expression can fill this record too.
constexpr FieldDecl kWdumFields[] = {
    EOC_FIELD(WdumRecord, VALOR),
};
static_assert(sizeof(WdumRecord) == 21 && SumOfSizes(kWdumFields) == sizeof(WdumRecord));

}  // namespace

// constinit makes the compiler prove that each declaration is built at compile time, so code that
// runs during static initialisation elsewhere can already use it. The record size comes from
// sizeof, which the asserts above tie to the field list.
constinit const TableDecl kOcpDecl{"OCP", kOcpFields, sizeof(OcpRecord), kOcpKeys};
constinit const TableDecl kOcpiDecl{"OCPI", kOcpiFields, sizeof(OcpiRecord), kOcpiKeys};
constinit const TableDecl kOcpcDecl{"OCPC", kOcpcFields, sizeof(OcpcRecord), kOcpcKeys};
constinit const TableDecl kProDecl{"PRO", kProFields, sizeof(ProRecord), kProKeys};
constinit const TableDecl kUncDecl{"UNC", kUncFields, sizeof(UncRecord), kUncKeys};
constinit const TableDecl kArtDecl{"ART", kArtFields, sizeof(ArtRecord), kArtKeys};
constinit const TableDecl kIpfDecl{"IPF", kIpfFields, sizeof(IpfRecord), kIpfKeys};
constinit const TableDecl kAnxDecl{"ANX", kAnxFields, sizeof(AnxRecord), kAnxKeys};
constinit const TableDecl kRquDecl{"RQU", kRquFields, sizeof(RquRecord), kRquKeys};
constinit const TableDecl kRquiDecl{"RQUI", kRquiFields, sizeof(RquiRecord), kRquiKeys};
constinit const TableDecl kCtzDecl{"CTZ", kCtzFields, sizeof(CtzRecord), kCtzKeys};
constinit const TableDecl kCtziDecl{"CTZI", kCtziFields, sizeof(CtziRecord), kCtziKeys};
constinit const TableDecl kCtzcDecl{"CTZC", kCtzcFields, sizeof(CtzcRecord), kCtzcKeys};
constinit const TableDecl kEprDecl{"EPR", kEprFields, sizeof(EprRecord), kEprKeys};
constinit const TableDecl kCiuDecl{"CIU", kCiuFields, sizeof(CiuRecord), kCiuKeys};
constinit const TableDecl kFunDecl{"FUN", kFunFields, sizeof(FunRecord), kFunKeys};
constinit const TableDecl kBdgDecl{"BDG", kBdgFields, sizeof(BdgRecord), kBdgKeys};
// Has no keys, so KeyOf traps for every name asked of this table.
constinit const TableDecl kWdumDecl{"WDUM", kWdumFields, sizeof(WdumRecord), {}};

// The list is kept by hand: a new declaration has to be added here too, and the count of 18 in the
// test raised with it.
std::span<const TableDecl* const> AllTables() {
  // Static because the returned span only points at the array; it has to outlive the call.
  static const TableDecl* const kAll[] = {&kOcpDecl, &kOcpiDecl, &kOcpcDecl, &kProDecl, &kUncDecl,
                                          &kArtDecl, &kIpfDecl,  &kAnxDecl,  &kRquDecl, &kRquiDecl,
                                          &kCtzDecl, &kCtziDecl, &kCtzcDecl, &kEprDecl, &kCiuDecl,
                                          &kFunDecl, &kBdgDecl,  &kWdumDecl};
  return kAll;
}

// Searches the table's own keys in order and returns a reference to the declaration itself, not a
// copy. It never reports failure, so the name must be one the table declares.
const KeyDecl& KeyOf(const TableDecl& table, const char* key_name) {
  for (const KeyDecl& k : table.keys) {
    // The whole name has to match, case included: "OCPLLAVE" without its "OCP:" is unknown and
    // reaches the trap.
    if (std::strcmp(k.name, key_name) == 0) return k;
  }
  // Key names are fixed in the code; an unknown one is a programming error.
  __builtin_trap();
}

}  // namespace eoc::host
