// P1$REPORT: every band and control of the purchase-order report, one row
// each, in declaration order depth first (row i is control number i + 1).
//
// Row columns: name, kind, x, y, w, h, font, alignment, offset, fixed text,
// picture, bound value index, hidden. Positions in thousandths of an inch;
// band controls are relative to their band. Non-ASCII characters are written
// as Windows-1252 escapes, with the readable text beside them.
#include "eoc01/layout/report_layout.h"

#include <iterator>

namespace eoc01 {
namespace {

using eoc::host::Align;
using eoc::host::ControlDecl;
using eoc::host::FontSpec;
using K = eoc::host::Kind;

// Fills the x, y, w or h column where a row gives no number of its own. The group row uses it in
// all four, the header and footer of the group in the width alone. Controls inside a band have a
// numeric x and y throughout, so it appears there just in w and h, as a pair. Write 0 where the
// measure really is zero, as in the width of a vertical line.
constexpr int A = eoc::host::kAuto;
// Also a filler. Rows are initialised by position, so a row that needs an offset, a text, a
// picture or a bound index has to spell out its font and alignment first. Rows that stop after the
// height, such as the lines, end up left-aligned too, which the layout test checks on control 133.
constexpr Align kL = Align::kLeft;
// The offset column belongs to the alignment. The four right-aligned amounts whose pictures end in
// "b" (n13.2b, n15.2b, n18.2b, n-18.2b) carry offset 60, while right-aligned texts and the unit
// column carry 0. The amounts with a plain n18.2 picture are left-aligned, so changing a picture
// or an alignment alone breaks this pairing.
constexpr Align kR = Align::kRight;
// Used by three rows. Two of them give a box: the title runs from x 4958 over a width of 1771, so
// its middle is near 5843 within the header band. The signature caption, control 134, has no
// numeric width, so its row alone does not tell where its middle falls.
constexpr Align kC = Align::kCenter;
// Goes in the last column, so the picture and the bound index must be written before it; hidden
// texts therefore carry "nullptr, -1". If the -1 were dropped, the true would land in the index
// column, convert to 1 and bind the text to EPR:DIRECCION while leaving it visible. A hidden row
// still takes up a control number, and a hidden value keeps its index, so hiding a control
// renumbers nothing.
constexpr bool kHidden = true;

// Names no typeface, size or style: a null pointer and two zeros, the same as in rows that leave
// the font out. The report declares Arial, size 8, style 400 as its default font, and the column
// widths of the line band are worked out for that size, so a larger default would need those
// columns measured again.
constexpr FontSpec kNone{};
// Gives a style and leaves typeface and size unset. The style is one number for the whole look,
// not a flag added to the default's 400, so 700 replaces it. Used for the cost centre and item
// number of an order line and for two of the signature captions, the third being centred as well.
constexpr FontSpec kBold{nullptr, 0, 700};
// The style is kBold's 700 plus 8192, held in the same single number, so a change to the 700 has
// to be repeated in the other combined styles below. It marks the labels of the order header. The
// continuation line repeats the supplier label in this font, so both places change together if
// this constant is edited.
constexpr FontSpec kBoldUl{nullptr, 0, 8892};
// Differs from kBoldUl just in naming the typeface. The report's default is also Arial, yet the
// two are not interchangeable: the layout test compares the typeface itself and expects "Arial"
// for control 123 but null for control 27. Used by the two labels of the order footer.
constexpr FontSpec kArialBoldUl{"Arial", 0, 8892};
// Sets the size to 9 but no typeface. The style 12988 is kBoldUl's 8892 plus 4096. The three
// number captions of the order header use it, and so does the order caption of the continuation
// line, which keeps the two looking alike on the first and later pages of an order.
constexpr FontSpec kBoldItUl9{nullptr, 9, 12988};
// Used by the report title alone. At 12 points a character cell is about 12 * 1000 / 72 = 167
// thousandths of an inch high, and the title's box is 188 high and 1771 wide, so there is little
// room to raise the size without enlarging the box as well.
constexpr FontSpec kArialBoldItUl12{"Arial", 12, 12988};
// Used by the amount to pay alone. That row starts at x 6750, which is 97 to the left of the 6847
// shared by the discount and tax totals above it, and it is left-aligned. Its right end therefore
// moves with the size, and a change here shifts its digits against the amounts above.
constexpr FontSpec kArialBold9{"Arial", 9, 700};

// clang-format off
constexpr ControlDecl kRows[] = {
    // 1: page header, placed on the page.
    {"?UNNAMED", K::kPageHeader, 281, 125, 7896, 760},
    {"?GLO:EMPRESA", K::kValue, 83, 0, 2594, 135, kNone, kC, 2, nullptr, "s40", 0, kHidden},
    {"?PAGECOUNT", K::kPageNumber, 6823, 135, 1031, 135, kNone, kL, 0, nullptr, "pPagina <<<#p"},
    {"?STRING36", K::kText, 1052, 198, A, A, kNone, kL, 0, "Sistema - Talverin", nullptr, -1, kHidden},
    {"?UNNAMED:2", K::kText, 4958, 83, 1771, 188, kArialBoldItUl12, kC, 0, "ORDEN DE COMPRA"},
    {"?EPR:DIRECCION", K::kValue, 2781, 271, A, A, kNone, kL, 0, nullptr, "s40", 1},
    // "Dirección: "
    {"?STRING83", K::kText, 2250, 271, A, A, kNone, kL, 0, "Direcci\363n: "},
    {"?STRING38", K::kText, 6583, 313, 615, 135, kNone, kR, 0, "Fecha :"},
    {"?GLO:FECHA", K::kValue, 7219, 313, 646, 135, kNone, kL, 0, nullptr, "d6.", 2},
    {"?GLO:NIT", K::kValue, 2906, 125, A, A, kNone, kL, 0, nullptr, "s16", 3},
    {"?STRING82", K::kText, 2708, 125, A, A, kNone, kL, 0, "NIT "},
    {"?LOGO", K::kImage, 104, 146, 865, 573},
    {"?STRING37", K::kText, 1063, 375, A, A, kNone, kL, 0, "Ref - Zorat:RptOCP", nullptr, -1, kHidden},
    {"?EPR:MUNICIPIO", K::kValue, 2375, 583, 365, 167, kNone, kL, 0, nullptr, "s5", 4, kHidden},
    {"?GLO:USUARIO", K::kValue, 1083, 542, A, A, kNone, kL, 0, nullptr, "s12", 5, kHidden},
    {"?CIU:NOMBRE", K::kValue, 2750, 583, A, A, kNone, kL, 0, nullptr, "s45", 6},
    {"?EPR:TELEFONO", K::kValue, 3000, 427, A, A, kNone, kL, 0, nullptr, "s12", 7},
    // "Teléfono: "
    {"?STRING84", K::kText, 2479, 417, A, A, kNone, kL, 0, "Tel\351fono: "},
    {"?STRING39", K::kText, 6750, 479, 458, 135, kNone, kR, 0, "Hora :"},
    {"?GLO:HORA", K::kValue, 7229, 479, 573, 135, kNone, kL, 0, nullptr, "t4.", 8},

    // 21: the order group, a break on OCP:CNSOCP.
    {"?UNNAMED:4", K::kGroup, A, A, A, A, kNone, kL, 0, nullptr, nullptr, 9},

    // 22: order header.
    {"?UNNAMED:3", K::kGroupHeader, 0, 0, A, 1510},
    {"?STRING11", K::kText, 5302, 31, A, A, kBoldItUl9, kL, 0, "Orden de Compra Nro.:"},
    {"?OCP:NRO_OC", K::kValue, 6740, 42, A, A, kNone, kL, 0, nullptr, "s16", 10},
    // "Cotización Nro.:"
    {"?STRING61", K::kText, 2656, 42, A, A, kBoldItUl9, kL, 0, "Cotizaci\363n Nro.:"},
    // "Requisición Nro.:"
    {"?STRING60", K::kText, 271, 52, A, A, kBoldItUl9, kL, 0, "Requisici\363n Nro.:"},
    {"?STRING59", K::kText, 135, 271, A, A, kBoldUl, kL, 0, "Proveedor :"},
    {"?LOC:NITPRO", K::kValue, 4729, 260, A, A, kNone, kL, 0, nullptr, "s20", 11},
    {"?LOC:RAZONSOCIALPRO", K::kValue, 844, 260, A, A, kNone, kL, 0, nullptr, "s60", 12},
    {"?OCP:IDTERCERO", K::kValue, 3073, 260, A, A, kNone, kL, 0, nullptr, "s20", 13, kHidden},
    {"?STRING59:2", K::kText, 31, 625, A, A, kBoldUl, kL, 0, "Despachar a :"},
    {"?RQU:F_REQUERIDA", K::kValue, 7115, 604, A, A, kNone, kL, 0, nullptr, "d6.", 14},
    {"?OCP:DESPACHAR", K::kValue, 3021, 625, A, A, kNone, kL, 0, nullptr, "s20", 15, kHidden},
    {"?LOC:NRO_CTZ", K::kValue, 3698, 31, A, A, kNone, kL, 0, nullptr, "s16", 16},
    {"?OCP:F_EMISION", K::kValue, 7104, 375, A, A, kNone, kL, 0, nullptr, "d6.", 17},
    {"?STRING17:2", K::kText, 6208, 594, A, A, kBoldUl, kL, 0, "Fecha Entrega :"},
    {"?LOC:RAZONSOCIALDES", K::kValue, 833, 625, A, A, kNone, kL, 0, nullptr, "s60", 18},
    // "Dirección :"
    {"?STRING47", K::kText, 198, 458, A, A, kBoldUl, kL, 0, "Direcci\363n :"},
    // "Teléfonos :"
    {"?STRING46:2", K::kText, 3031, 813, A, A, kBoldUl, kL, 0, "Tel\351fonos :"},
    // "Dirección :"
    {"?STRING47:2", K::kText, 198, 823, A, A, kBoldUl, kL, 0, "Direcci\363n :"},
    {"?LOC:DIRECCIONDES", K::kValue, 833, 823, A, A, kNone, kL, 0, nullptr, "s160", 19},
    {"?LOC:TELEFONOSDES", K::kValue, 3719, 802, A, A, kNone, kL, 0, nullptr, "s35", 20},
    {"?LOC:TELEFONOSPRO", K::kValue, 3740, 448, A, A, kNone, kL, 0, nullptr, "s35", 21},
    {"?LOC:DIRECCIONPRO", K::kValue, 833, 448, A, A, kNone, kL, 0, nullptr, "s160", 22},
    // "Teléfonos :"
    {"?STRING46", K::kText, 3052, 448, A, A, kBoldUl, kL, 0, "Tel\351fonos :"},
    {"?STRING45", K::kText, 4427, 260, A, A, kBoldUl, kL, 0, "Nit :"},
    {"?STRING20", K::kText, 21, 1302, A, A, kNone, kL, 0, "Item"},
    {"?STRING21", K::kText, 552, 1302, A, A, kNone, kL, 0, "Articulo"},
    {"?STRING22", K::kText, 1458, 1302, A, A, kNone, kL, 0, "Descripcion"},
    {"?STRING27", K::kText, 4073, 1198, A, A, kNone, kL, 0, "Cantidad"},
    {"?STRING31", K::kText, 3510, 1313, A, A, kNone, kL, 0, "Unidad"},
    {"?STRING33", K::kText, 7135, 1219, A, A, kNone, kL, 0, "Precio "},
    {"?LOC:NOMCOMPRADOR", K::kValue, 823, 1021, A, A, kNone, kL, 0, nullptr, "s60", 23},
    {"?BDG:DESCRIPCION", K::kValue, 5740, 1031, A, A, kNone, kL, 0, nullptr, "s40", 24, kHidden},
    {"?STRING53", K::kText, 6208, 865, A, A, kBoldUl, kL, 0, "Bodega:", nullptr, -1, kHidden},
    {"?OCP:COMPRADOR", K::kValue, 3021, 1021, 823, 177, kNone, kL, 0, nullptr, "s20", 25, kHidden},
    {"?OCP:BODEGA", K::kValue, 6719, 865, A, A, kNone, kL, 0, nullptr, "s2", 26, kHidden},
    {"?LINE10:12", K::kLine, 7896, 10, 0, 1500},
    {"?STRING51", K::kText, 73, 1021, A, A, kBoldUl, kL, 0, "Comprador :"},
    {"?STRING35", K::kText, 7427, 844, A, A, kNone, kL, 0, "Moneda", nullptr, -1, kHidden},
    {"?STRING27:3", K::kText, 4823, 1323, A, A, kNone, kL, 0, "Recibida"},
    {"?STRING27:4", K::kText, 4135, 1323, A, A, kNone, kL, 0, "Pedida"},
    {"?STRING27:2", K::kText, 4823, 1198, A, A, kNone, kL, 0, "Cantidad"},
    {"?STRING76", K::kText, 260, 1302, A, A, kNone, kL, 0, "C.C."},
    {"?STRING40", K::kText, 6677, 1302, A, A, kNone, kL, 0, "Unitario"},
    {"?STRING41", K::kText, 7573, 1302, A, A, kNone, kL, 0, "Total"},
    {"?STRING69", K::kText, 5875, 1302, A, A, kNone, kL, 0, "Descuentos%"},
    {"?STRING65", K::kText, 5552, 1302, 292, 177, kNone, kL, 0, "IVA%"},
    {"?LINE1:2", K::kLine, 10, 1208, 7885, 0},
    {"?LINE1:4", K::kLine, 21, 10, 7885, 0},
    {"?LINE10:11", K::kLine, 0, 10, 0, 1500},
    {"?LOC:NRO_RQU", K::kValue, 1365, 42, A, A, kNone, kL, 0, nullptr, "s16", 27},
    {"?STRING17", K::kText, 6250, 365, A, A, kBoldUl, kL, 0, "Fecha Pedido :"},

    // 74: line band, one per order line. Its numbers have as many positions
    // as their columns hold at 8 pt, each moved right by the blanks it lost
    // so that what it prints stands where the wider picture put it; a value
    // with more digits is drawn whole and smaller within its column.
    {"?RPT:DETAIL", K::kDetail, A, 10, A, 542},
    {"?LINE1", K::kLine, 10, 21, 7885, 0},
    {"?LOC:PCIOTOTAL", K::kValue, 7031, 52, 844, 177, kNone, kR, 60, nullptr, "n15.2b", 28},
    {"?OCPI:MONEDA", K::kValue, 7646, 198, A, A, kNone, kL, 0, nullptr, "s3", 29, kHidden},
    {"?LINE10:9", K::kLine, 7896, 21, 0, 490},
    {"?LINE10:8", K::kLine, 10, 21, 0, 490},
    {"?LINE10:7", K::kLine, 5948, 31, 0, 490},
    {"?LINE10:6", K::kLine, 5281, 31, 0, 490},
    {"?LINE10:5", K::kLine, 4573, 31, 0, 490},
    {"?LINE10:4", K::kLine, 3896, 31, 0, 490},
    {"?LINE10:3", K::kLine, 3510, 21, 0, 490},
    {"?LINE10:2", K::kLine, 521, 21, 0, 490},
    {"?LINE10:10", K::kLine, 260, 21, 0, 490},
    {"?LOC:UND", K::kValue, 3563, 63, 240, 177, kNone, kR, 0, nullptr, "s3", 30},
    {"?OCPI:CCOSTO", K::kValue, 281, 63, A, A, kBold, kL, 0, nullptr, "s4", 31},
    {"?OCPI:UNDCIAL", K::kValue, 3594, 219, A, A, kNone, kL, 0, nullptr, "s3", 32, kHidden},
    {"?LINE1:3", K::kLine, 21, 510, 7885, 0},
    {"?OCPI:ITEM_OC", K::kValue, 21, 63, A, A, kBold, kL, 0, nullptr, "s4", 33},
    {"?OCPI:ARTICULO", K::kValue, 542, 63, 792, 177, kNone, kL, 0, nullptr, "s16", 34},
    {"?OCPI:Q_OC", K::kValue, 3917, 63, 635, 177, kNone, kL, 0, nullptr, "n12.2", 35},
    {"?OCP:QT_RECIBIDA", K::kValue, 4759, 63, 501, 177, kNone, kL, 0, nullptr, "n9.2", 36},
    {"?IPF:TASA", K::kValue, 5560, 63, 378, 146, kNone, kL, 0, nullptr, "n7.2", 37},
    {"?OCP:PORC_DSCTO", K::kValue, 6000, 63, 302, 135, kNone, kL, 0, nullptr, "n4.1", 38},
    {"?OCPI:DESCRIPCION", K::kTextBox, 1406, 63, 2073, 427, kNone, kL, 0, nullptr, nullptr, 39},
    {"?LINE10:1", K::kLine, 1354, 31, 0, 490},
    {"?OCPI:PCIO_UNT", K::kValue, 6281, 52, A, A, kNone, kR, 60, nullptr, "n13.2b", 40},

    // 100: totals band, one per order.
    {"?RPT:DETAIL1", K::kDetail, A, A, A, 813},
    {"?LINE10:16", K::kLine, 10, 0, 0, 780},
    {"?STRING42", K::kText, 5463, 10, A, A, kNone, kL, 0, "SubTotal de la Orden......."},
    {"?LOC:TOTAL", K::kValue, 6855, 10, A, A, kNone, kR, 60, nullptr, "n18.2b", 41},
    {"?LINE10:15", K::kLine, 7896, 10, 0, 780},
    {"?STRING72", K::kText, 5990, 198, A, A, kNone, kL, 0, "Descuentos........"},
    {"?LOC:DESCUENTOSTOTAL", K::kValue, 6847, 188, A, A, kNone, kL, 0, nullptr, "n18.2", 42},
    {"?LOC:DESCUENTOS", K::kValue, 4982, 208, A, A, kNone, kL, 0, nullptr, "n18.2", 43, kHidden},
    {"?STRING67", K::kText, 6354, 365, A, A, kNone, kL, 0, "I.V.A......."},
    {"?LOC:TOTALIVA", K::kValue, 6847, 375, A, A, kNone, kL, 0, nullptr, "n18.2", 44},
    {"?LOC:TOTALAPAGAR", K::kValue, 6750, 552, A, A, kArialBold9, kL, 0, nullptr, "n18.2", 45},
    {"?STRING43", K::kText, 1969, 573, A, A, kBoldUl, kL, 0, "IMPUESTOS", nullptr, -1, kHidden},
    {"?STRING71", K::kText, 5588, 552, A, A, kNone, kL, 0, "TOTAL A PAGAR........"},
    {"?LINE1:6", K::kLine, 10, 781, 7885, 0},

    // 114: imputation band, one per cost-imputation line; all hidden.
    {"?RPT:DETAIL2", K::kDetail, A, A, A, 177},
    {"?OCPC:ITEM_OCPC", K::kValue, 1552, 10, A, A, kNone, kL, 0, nullptr, "s4", 46, kHidden},
    {"?OCPC:IMPUTACION", K::kValue, 1927, 10, A, A, kNone, kL, 0, nullptr, "s16", 47, kHidden},
    {"?OCPC:COSTO", K::kValue, 6971, 10, A, A, kNone, kR, 60, nullptr, "n-18.2b", 48, kHidden},
    {"?LOC:DSCIPT", K::kValue, 3104, 10, A, A, kNone, kL, 0, nullptr, "s45", 49, kHidden},

    // 119: order footer.
    {"?RPT:FOOTER", K::kGroupFooter, 0, 0, A, 1438},
    {"?LINE10:13", K::kLine, 10, 10, 0, 700},
    {"?LINE1:5", K::kLine, 10, 10, 7885, 0},
    {"?OCP:OBSERVACIONES", K::kTextBox, 1198, 94, 6542, 365, kNone, kL, 0, nullptr, nullptr, 50},
    {"?STRING58", K::kText, 177, 94, A, A, kArialBoldUl, kL, 0, "Observaciones :"},
    // "Nota: Favor Citar el número de esta orden de compra"
    {"?STRING78", K::kText, 5198, 729, A, A, kNone, kL, 0,
     "Nota: Favor Citar el n\372mero de esta orden de compra"},
    {"?STRING79", K::kText, 5917, 885, A, A, kNone, kL, 0, "en la factura correspondiente"},
    {"?LOC:ANX2", K::kValue, 1198, 510, 6063, 177, kNone, kL, 0, nullptr, "s255", 51},
    {"?LINE10:14", K::kLine, 7885, 10, 0, 700},
    {"?STRING58:2", K::kText, 198, 500, A, A, kArialBoldUl, kL, 0, "Forma de Pago:"},
    {"?OCP:ANX2", K::kValue, 844, 333, A, A, kNone, kL, 0, nullptr, "s2", 52, kHidden},
    {"?LINE1:7", K::kLine, 10, 698, 7885, 0},
    {"?LINE8", K::kLine, 3135, 1229, 1396, 0},
    {"?STRING56", K::kText, 3708, 1260, A, A, kBold, kL, 0, "Recibe"},
    {"?LINE7", K::kLine, 458, 1229, 1583, 0},
    // "Vo. Bo. Dirección Comercial"
    {"?STRING55", K::kText, 458, 1260, A, A, kBold, kC, 0, "Vo. Bo. Direcci\363n Comercial"},

    // 135: page footer, placed on the page; no controls.
    {"?UNNAMED:5", K::kPageFooter, 271, 9833, 7906, 250},
};

// The continuation line under the page header of a page where an order goes
// on from the page before: the order's number and its supplier, in the
// order header's fonts. Its rows are not numbered.
constexpr ControlDecl kContinuationRows[] = {
    {"?CONTINUACION", K::kDetail, 0, 0, A, 250},
    {"?STRING59", K::kText, 135, 42, A, A, kBoldUl, kL, 0, "Proveedor :"},
    {"?LOC:RAZONSOCIALPRO", K::kValue, 844, 42, A, A, kNone, kL, 0, nullptr, "s60", 12},
    {"?STRING11", K::kText, 4240, 31, A, A, kBoldItUl9, kL, 0, "Orden de Compra Nro.:"},
    {"?OCP:NRO_OC", K::kValue, 5678, 42, A, A, kNone, kL, 0, nullptr, "s16", 10},
    // "(continuación)"
    {"?STRING11:2", K::kText, 6740, 42, A, A, kNone, kL, 0, "(continuaci\363n)"},
};
// clang-format on

static_assert(std::size(kRows) == kLastControl, "the report has 135 numbered rows");

}  // namespace

// The header's extern declaration gives this constant external linkage; without that include it
// would be private to this source file. The areas fit each other: the page header ends at 125 +
// 760 = 885, above the detail area at 938, which ends at 9730, above the page footer at 9833. All
// three share the right edge 8177, for example 250 + 7927. kTotalsBand is a row number in kRows,
// so a row inserted before the totals shifts it and the later band constants. The assertion above
// notices a changed count, but not two rows that were swapped.
const eoc::host::ReportDecl kPurchaseOrderReport = {
    "EOC01$EOC01001",
    "P1$REPORT",
    250,
    938,
    7927,
    8792,  // detail area
    8500,
    11000,
    1,  // US Letter
    "Arial",
    8,
    400,  // default font
    kRows,
    kTotalsBand,  // the totals take the order's last line with them
    kContinuationRows,
};

}  // namespace eoc01
