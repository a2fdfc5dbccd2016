// The purchase-order report P1$REPORT and the progress window
// P1$PROGRESSWINDOW of the module "EOC01$EOC01001", as layout data.
//
// Every band and control of the report is one row; its place in the table
// (from 1) is its control number. Texts are Windows-1252.
#pragma once

#include "eoc/layout.h"

namespace eoc01 {

extern const eoc::host::ReportDecl kPurchaseOrderReport;
extern const eoc::host::WindowDecl kProgressWindow;

// Numbers of the bands the module addresses.
inline constexpr int kPageHeaderBand = 1;
inline constexpr int kLogoControl = 12;
inline constexpr int kOrderGroup = 21;
inline constexpr int kOrderHeaderBand = 22;
inline constexpr int kLineBand = 74;
inline constexpr int kTotalsBand = 100;
inline constexpr int kImputationBand = 114;
inline constexpr int kOrderFooterBand = 119;
inline constexpr int kPageFooterBand = 135;
inline constexpr int kLastControl = 135;

// The values the report shows, in the order the module passes them when it
// prepares the report: the group key and then one per value control and text
// box, in control order. A control's `bound` is its index here.
inline constexpr int kBoundValueCount = 53;
// clang-format off
inline constexpr const char* kBoundValueNames[kBoundValueCount] = {
    "GLO:EMPRESA",         "EPR:DIRECCION",       "GLO:FECHA",          "GLO:NIT",
    "EPR:MUNICIPIO",       "GLO:USUARIO",         "CIU:NOMBRE",         "EPR:TELEFONO",
    "GLO:HORA",            "OCP:CNSOCP",          "OCP:NRO_OC",         "LOC:NITPRO",
    "LOC:RAZONSOCIALPRO",  "OCP:IDTERCERO",       "RQU:F_REQUERIDA",    "OCP:DESPACHAR",
    "LOC:NRO_CTZ",         "OCP:F_EMISION",       "LOC:RAZONSOCIALDES", "LOC:DIRECCIONDES",
    "LOC:TELEFONOSDES",    "LOC:TELEFONOSPRO",    "LOC:DIRECCIONPRO",   "LOC:NOMCOMPRADOR",
    "BDG:DESCRIPCION",     "OCP:COMPRADOR",       "OCP:BODEGA",         "LOC:NRO_RQU",
    "LOC:PCIOTOTAL",       "OCPI:MONEDA",         "LOC:UND",            "OCPI:CCOSTO",
    "OCPI:UNDCIAL",        "OCPI:ITEM_OC",        "OCPI:ARTICULO",      "OCPI:Q_OC",
    "OCP:QT_RECIBIDA",     "IPF:TASA",            "OCP:PORC_DSCTO",     "OCPI:DESCRIPCION",
    "OCPI:PCIO_UNT",       "LOC:TOTAL",           "LOC:DESCUENTOSTOTAL", "LOC:DESCUENTOS",
    "LOC:TOTALIVA",        "LOC:TOTALAPAGAR",     "OCPC:ITEM_OCPC",     "OCPC:IMPUTACION",
    "OCPC:COSTO",          "LOC:DSCIPT",          "OCP:OBSERVACIONES",  "LOC:ANX2",
    "OCP:ANX2",
};
// clang-format on

// The progress window's one bound value, the byte PROGRESS:THERMOMETER.
inline constexpr const char* kProgressBoundName = "PROGRESS:THERMOMETER";

}  // namespace eoc01
