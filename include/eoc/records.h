// Record buffers of the host tables that the print run reads.
//
// Every record keeps its fields at the offsets of the table declaration; the
// fields the run names are checked by static_assert below. Fields that the run
// never touches fill the gaps between them (ours to choose, documented in
// docs/architecture.md), so that each table has real columns in field order
// and "SELECT *" fills the buffer column by column.
#pragma once

#include "eoc/export.h"

#include <cstddef>
#include <span>

#include "eoc/table_decl.h"
#include "eoc/types.h"

namespace eoc::host {

// OCP: purchase orders (order header).
struct OcpRecord {
  Text<41> CNSOCP;
  Text<21> COMPANIA;
  Text<3> BODEGA;
  Text<17> NRO_OC;
  Text<21> IDTERCERO;
  Date F_EMISION;
  Text<2> ESTADO;
  Text<21> DESPACHAR;
  Text<2> TRAMITE;
  Date F_ENTREGA;
  Text<61> CONTACTO;
  Text<21> COMPRADOR;
  Text<3> CLASE;
  Text<3> ANX2;
  Text<41> REFERENCIA;
  F64 PORC_DSCTO;
  F64 VALOR_FLETE;
  F64 QT_RECIBIDA;
  Date F_APROBACION;
  Text<2> ORIGEN;
  Text<36> USUARIO;
  Text<256> OBSERVACIONES;
};

// OCPI: order lines.
struct OcpiRecord {
  Text<41> CNSOCP;
  Text<5> ITEM_OC;
  Text<17> ARTICULO;
  Text<251> DESCRIPCION;
  F64 Q_OC;
  F64 Q_RECIBIDA;
  Text<17> REFERENCIA;
  Text<5> UNDCIAL;
  F64 PCIO_UNT;
  Text<4> MONEDA;
  Date F_ENTREGA;
  Text<41> CNSORIGEN;
  Text<303> OBSERVACION;
  Text<21> CCOSTO;
};

// OCPC: cost-imputation lines of an order.
struct OcpcRecord {
  Text<41> CNSOCP;
  Text<5> ITEM_OCPC;
  Text<30> IMPUTACION;
  F64 COSTO;
};

// PRO: third parties (suppliers and delivery parties).
struct ProRecord {
  Text<21> IDTERCERO;
  Text<4> TIPO;
  Text<201> RAZONSOCIAL;
  Text<21> NIT;
  Text<48> CONTACTO;
  Text<179> DIRECCION;
  Text<51> TELEFONOS;
};

// UNC: units of measure per company and warehouse.
struct UncRecord {
  Text<21> COMPANIA;
  Text<3> BODEGA;
  Text<11> UNIDAD;
  Text<5> UNDCIAL;
};

// ART: articles.
struct ArtRecord {
  Text<17> ARTICULO;
  Text<251> DESCRIPCION;
  Text<41> REFERENCIA;
  Text<619> ESPECIFICACION;
  Text<31> IMPUTACION;
};

// IPF: tax and cost imputations with their rates.
struct IpfRecord {
  Text<21> COMPANIA;
  Text<31> IMPUTACION;
  Text<88> DESCRIPCION;
  F64 TASA;
};

// ANX: annex texts (payment forms).
struct AnxRecord {
  Text<3> ANEXO;
  Text<301> TEXTO;
};

// RQU: requisitions.
struct RquRecord {
  Text<41> CNSRQU;
  Text<21> COMPANIA;
  Text<3> BODEGA;
  Text<25> NRO_RQU;
  Date F_REQUERIDA;
};

// RQUI: requisition lines.
struct RquiRecord {
  Text<41> CNSRQU;
  Text<5> ITEM;
  Text<17> ARTICULO;
  F64 CANTIDAD;
};

// CTZ: quotations.
struct CtzRecord {
  Text<41> CNSCTZ;
  Text<21> COMPANIA;
  Text<3> BODEGA;
  Text<25> NRO_CTZ;
  Date F_COTIZACION;
  Text<21> IDTERCERO;
};

// CTZI: quotation lines.
struct CtziRecord {
  Text<41> CNSCTZ;
  Text<5> ITEM;
  Text<17> ARTICULO;
  Text<251> DESCRIPCION;
  F64 CANTIDAD;
  F64 PRECIO;
  Text<59> OBSERVACION;
  Text<41> CNSRQU;
};

// CTZC: cost imputations of a quotation; prepared for use, never read.
struct CtzcRecord {
  Text<41> CNSCTZ;
  Text<31> IMPUTACION;
  F64 COSTO;
};

// EPR: companies.
struct EprRecord {
  Text<21> COMPANIA;
  Text<101> NOMBRE;
  Text<24> NIT;
  Text<41> DIRECCION;
  Text<36> TELEFONO;
  Text<24> FAX;
  Text<6> MUNICIPIO;
};

// CIU: cities (municipalities).
struct CiuRecord {
  Text<6> CODIGO;
  Text<3> DEPARTAMENTO;
  Text<161> NOMBRE;
};

// FUN: employees (the buyer).
struct FunRecord {
  Text<21> CODIGO;
  Text<21> COMPANIA;
  Text<161> NOMBRE2;
  Text<161> NOMBRE1;
};

// BDG: warehouses. The key BDG:BDGLLAVE spans BODEGA alone.
struct BdgRecord {
  Text<21> COMPANIA;
  Text<3> BODEGA;
  Text<41> DESCRIPCION;
};

// WDUM: no data of its own; the order count arrives in its first field.
struct WdumRecord {
  Text<21> VALOR;
};

// The offsets every part of the run relies on.
static_assert(offsetof(OcpRecord, CNSOCP) == 0 && offsetof(OcpRecord, BODEGA) == 62);
static_assert(offsetof(OcpRecord, NRO_OC) == 65 && offsetof(OcpRecord, IDTERCERO) == 82);
static_assert(offsetof(OcpRecord, F_EMISION) == 103 && offsetof(OcpRecord, ESTADO) == 107);
static_assert(offsetof(OcpRecord, DESPACHAR) == 109 && offsetof(OcpRecord, COMPRADOR) == 197);
static_assert(offsetof(OcpRecord, ANX2) == 221 && offsetof(OcpRecord, PORC_DSCTO) == 265);
static_assert(offsetof(OcpRecord, QT_RECIBIDA) == 281 && offsetof(OcpRecord, ORIGEN) == 293);
static_assert(offsetof(OcpRecord, OBSERVACIONES) == 331);
static_assert(offsetof(OcpiRecord, ITEM_OC) == 41 && offsetof(OcpiRecord, ARTICULO) == 46);
static_assert(offsetof(OcpiRecord, DESCRIPCION) == 63 && offsetof(OcpiRecord, Q_OC) == 314);
static_assert(offsetof(OcpiRecord, UNDCIAL) == 347 && offsetof(OcpiRecord, PCIO_UNT) == 352);
static_assert(offsetof(OcpiRecord, MONEDA) == 360 && offsetof(OcpiRecord, CNSORIGEN) == 368);
static_assert(offsetof(OcpiRecord, CCOSTO) == 712);
static_assert(offsetof(OcpcRecord, ITEM_OCPC) == 41 && offsetof(OcpcRecord, IMPUTACION) == 46);
static_assert(offsetof(OcpcRecord, COSTO) == 76);
static_assert(offsetof(ProRecord, RAZONSOCIAL) == 25 && offsetof(ProRecord, NIT) == 226);
static_assert(offsetof(ProRecord, DIRECCION) == 295 && offsetof(ProRecord, TELEFONOS) == 474);
static_assert(offsetof(UncRecord, UNIDAD) == 24);
static_assert(offsetof(ArtRecord, IMPUTACION) == 928);
static_assert(offsetof(AnxRecord, TEXTO) == 3);
static_assert(offsetof(IpfRecord, COMPANIA) == 0 && offsetof(IpfRecord, IMPUTACION) == 21);
static_assert(offsetof(IpfRecord, DESCRIPCION) == 52 && offsetof(IpfRecord, TASA) == 140);
static_assert(offsetof(RquRecord, NRO_RQU) == 65 && offsetof(RquRecord, F_REQUERIDA) == 90);
static_assert(offsetof(RquiRecord, CNSRQU) == 0);
static_assert(offsetof(CtzRecord, CNSCTZ) == 0 && offsetof(CtzRecord, NRO_CTZ) == 65);
static_assert(offsetof(CtziRecord, CNSRQU) == 389);
static_assert(offsetof(EprRecord, COMPANIA) == 0 && offsetof(EprRecord, DIRECCION) == 146);
static_assert(offsetof(EprRecord, TELEFONO) == 187 && offsetof(EprRecord, MUNICIPIO) == 247);
static_assert(offsetof(CiuRecord, CODIGO) == 0 && offsetof(CiuRecord, NOMBRE) == 9);
static_assert(offsetof(FunRecord, CODIGO) == 0 && offsetof(FunRecord, NOMBRE2) == 42);
static_assert(offsetof(FunRecord, NOMBRE1) == 203);
static_assert(offsetof(BdgRecord, BODEGA) == 21 && offsetof(BdgRecord, DESCRIPCION) == 24);
static_assert(offsetof(WdumRecord, VALOR) == 0);

// Declarations of all eighteen tables (seventeen read, CTZC only prepared).
extern EOC_API const TableDecl kOcpDecl, kOcpiDecl, kOcpcDecl, kProDecl, kUncDecl, kArtDecl,
    kIpfDecl, kAnxDecl, kRquDecl, kRquiDecl, kCtzDecl, kCtziDecl, kCtzcDecl, kEprDecl, kCiuDecl,
    kFunDecl, kBdgDecl, kWdumDecl;

// All declarations, in the order above.
// Any thread.
EOC_API std::span<const TableDecl* const> AllTables();

// A key by its name ("EPR:EPRLLAVE") within a table declaration.
// Any thread.
EOC_API const KeyDecl& KeyOf(const TableDecl& table, const char* key_name);

}  // namespace eoc::host
