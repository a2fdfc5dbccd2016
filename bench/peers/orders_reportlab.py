#!/usr/bin/python3
"""Peer of the purchase-order pages, for the pages benchmark.

Reads the orders of one company and warehouse from a SQLite demo database
with the same per-line lookups the print run makes, lays the purchase-order
form out with the same bands, positions and page breaks, and draws the pages
into one PDF with ReportLab. Reads every row first, then lays out and draws,
and prints "pages N seconds S read R draw D" (S = R + D: from opening the
database to the saved PDF, interpreter start-up excluded).

    /usr/bin/python3 orders_reportlab.py --db demo.sqlite --company 01 \
        --warehouse 01 [--mode 0] --out peer.pdf
"""

import argparse
import datetime
import sqlite3
import time

from reportlab.lib.utils import simpleSplit
from reportlab.pdfbase.pdfmetrics import stringWidth
from reportlab.pdfgen import canvas

# Report units: thousandths of an inch.
PAPER_W, PAPER_H = 8500, 11000
DETAIL_X, DETAIL_Y, DETAIL_H = 250, 938, 8792
PAGE_HEADER_AT = (281, 125)

REGULAR, BOLD, BOLD_UL, BOLD_IT_UL = 400, 700, 8892, 12988
FACES = {REGULAR: "Helvetica", BOLD: "Helvetica-Bold", BOLD_UL: "Helvetica-Bold",
         BOLD_IT_UL: "Helvetica-BoldOblique"}

# Visible controls per band: (kind, x, y, w, value or text, picture, size,
# style, align, offset). Kinds: t text, v value, b text box, p page number,
# h/v-line "lh" / "lv" (w or h is the length). Hidden controls never print
# and are left out.
PAGE_HEADER = [
    ("p", 6823, 135, 1031, None, "page", 8, REGULAR, "l", 0),
    ("t", 4958, 83, 1771, "ORDEN DE COMPRA", None, 12, BOLD_IT_UL, "c", 0),
    ("v", 2781, 271, 0, "EPR.DIRECCION", "s40", 8, REGULAR, "l", 0),
    ("t", 2250, 271, 0, "Dirección: ", None, 8, REGULAR, "l", 0),
    ("t", 6583, 313, 615, "Fecha :", None, 8, REGULAR, "r", 0),
    ("v", 7219, 313, 646, "GLO.FECHA", "d6.", 8, REGULAR, "l", 0),
    ("v", 2906, 125, 0, "GLO.NIT", "s16", 8, REGULAR, "l", 0),
    ("t", 2708, 125, 0, "NIT ", None, 8, REGULAR, "l", 0),
    ("v", 2750, 583, 0, "CIU.NOMBRE", "s45", 8, REGULAR, "l", 0),
    ("v", 3000, 427, 0, "EPR.TELEFONO", "s12", 8, REGULAR, "l", 0),
    ("t", 2479, 417, 0, "Teléfono: ", None, 8, REGULAR, "l", 0),
    ("t", 6750, 479, 458, "Hora :", None, 8, REGULAR, "r", 0),
    ("v", 7229, 479, 573, "GLO.HORA", "t4.", 8, REGULAR, "l", 0),
]
ORDER_HEADER = [
    ("t", 5302, 31, 0, "Orden de Compra Nro.:", None, 9, BOLD_IT_UL, "l", 0),
    ("v", 6740, 42, 0, "OCP.NRO_OC", "s16", 8, REGULAR, "l", 0),
    ("t", 2656, 42, 0, "Cotización Nro.:", None, 9, BOLD_IT_UL, "l", 0),
    ("t", 271, 52, 0, "Requisición Nro.:", None, 9, BOLD_IT_UL, "l", 0),
    ("t", 135, 271, 0, "Proveedor :", None, 8, BOLD_UL, "l", 0),
    ("v", 4729, 260, 0, "LOC.NITPRO", "s20", 8, REGULAR, "l", 0),
    ("v", 844, 260, 0, "LOC.RAZONSOCIALPRO", "s60", 8, REGULAR, "l", 0),
    ("t", 31, 625, 0, "Despachar a :", None, 8, BOLD_UL, "l", 0),
    ("v", 7115, 604, 0, "RQU.F_REQUERIDA", "d6.", 8, REGULAR, "l", 0),
    ("v", 3698, 31, 0, "LOC.NRO_CTZ", "s16", 8, REGULAR, "l", 0),
    ("v", 7104, 375, 0, "OCP.F_EMISION", "d6.", 8, REGULAR, "l", 0),
    ("t", 6208, 594, 0, "Fecha Entrega :", None, 8, BOLD_UL, "l", 0),
    ("v", 833, 625, 0, "LOC.RAZONSOCIALDES", "s60", 8, REGULAR, "l", 0),
    ("t", 198, 458, 0, "Dirección :", None, 8, BOLD_UL, "l", 0),
    ("t", 3031, 813, 0, "Teléfonos :", None, 8, BOLD_UL, "l", 0),
    ("t", 198, 823, 0, "Dirección :", None, 8, BOLD_UL, "l", 0),
    ("v", 833, 823, 0, "LOC.DIRECCIONDES", "s160", 8, REGULAR, "l", 0),
    ("v", 3719, 802, 0, "LOC.TELEFONOSDES", "s35", 8, REGULAR, "l", 0),
    ("v", 3740, 448, 0, "LOC.TELEFONOSPRO", "s35", 8, REGULAR, "l", 0),
    ("v", 833, 448, 0, "LOC.DIRECCIONPRO", "s160", 8, REGULAR, "l", 0),
    ("t", 3052, 448, 0, "Teléfonos :", None, 8, BOLD_UL, "l", 0),
    ("t", 4427, 260, 0, "Nit :", None, 8, BOLD_UL, "l", 0),
    ("t", 21, 1302, 0, "Item", None, 8, REGULAR, "l", 0),
    ("t", 552, 1302, 0, "Articulo", None, 8, REGULAR, "l", 0),
    ("t", 1458, 1302, 0, "Descripcion", None, 8, REGULAR, "l", 0),
    ("t", 4073, 1198, 0, "Cantidad", None, 8, REGULAR, "l", 0),
    ("t", 3510, 1313, 0, "Unidad", None, 8, REGULAR, "l", 0),
    ("t", 7135, 1219, 0, "Precio ", None, 8, REGULAR, "l", 0),
    ("v", 823, 1021, 0, "LOC.NOMCOMPRADOR", "s60", 8, REGULAR, "l", 0),
    ("lv", 7896, 10, 1500, None, None, 0, 0, "", 0),
    ("t", 73, 1021, 0, "Comprador :", None, 8, BOLD_UL, "l", 0),
    ("t", 4823, 1323, 0, "Recibida", None, 8, REGULAR, "l", 0),
    ("t", 4135, 1323, 0, "Pedida", None, 8, REGULAR, "l", 0),
    ("t", 4823, 1198, 0, "Cantidad", None, 8, REGULAR, "l", 0),
    ("t", 260, 1302, 0, "C.C.", None, 8, REGULAR, "l", 0),
    ("t", 6677, 1302, 0, "Unitario", None, 8, REGULAR, "l", 0),
    ("t", 7573, 1302, 0, "Total", None, 8, REGULAR, "l", 0),
    ("t", 5875, 1302, 0, "Descuentos%", None, 8, REGULAR, "l", 0),
    ("t", 5552, 1302, 292, "IVA%", None, 8, REGULAR, "l", 0),
    ("lh", 10, 1208, 7885, None, None, 0, 0, "", 0),
    ("lh", 21, 10, 7885, None, None, 0, 0, "", 0),
    ("lv", 0, 10, 1500, None, None, 0, 0, "", 0),
    ("v", 1365, 42, 0, "LOC.NRO_RQU", "s16", 8, REGULAR, "l", 0),
    ("t", 6250, 365, 0, "Fecha Pedido :", None, 8, BOLD_UL, "l", 0),
]
LINE_BAND = [
    ("lh", 10, 21, 7885, None, None, 0, 0, "", 0),
    ("v", 7031, 52, 844, "LOC.PCIOTOTAL", "n15.2b", 8, REGULAR, "r", 60),
] + [("lv", x, y, 490, None, None, 0, 0, "", 0) for x, y in (
    (7896, 21), (10, 21), (5948, 31), (5281, 31), (4573, 31), (3896, 31), (3510, 21),
    (521, 21), (260, 21), (1354, 31))] + [
    ("v", 3563, 63, 240, "LOC.UND", "s3", 8, REGULAR, "r", 0),
    ("v", 281, 63, 0, "OCPI.CCOSTO", "s4", 8, BOLD, "l", 0),
    ("lh", 21, 510, 7885, None, None, 0, 0, "", 0),
    ("v", 21, 63, 0, "OCPI.ITEM_OC", "s4", 8, BOLD, "l", 0),
    ("v", 542, 63, 792, "OCPI.ARTICULO", "s16", 8, REGULAR, "l", 0),
    ("v", 3917, 63, 635, "OCPI.Q_OC", "n12.2", 8, REGULAR, "l", 0),
    ("v", 4759, 63, 501, "OCP.QT_RECIBIDA", "n9.2", 8, REGULAR, "l", 0),
    ("v", 5560, 63, 378, "IPF.TASA", "n7.2", 8, REGULAR, "l", 0),
    ("v", 6000, 63, 302, "OCP.PORC_DSCTO", "n4.1", 8, REGULAR, "l", 0),
    ("b", 1406, 63, 2073, "OCPI.DESCRIPCION", 427, 8, REGULAR, "l", 0),
    ("v", 6281, 52, 0, "OCPI.PCIO_UNT", "n13.2b", 8, REGULAR, "r", 60),
]
TOTALS_BAND = [
    ("lv", 10, 0, 780, None, None, 0, 0, "", 0),
    ("t", 5463, 10, 0, "SubTotal de la Orden.......", None, 8, REGULAR, "l", 0),
    ("v", 6855, 10, 0, "LOC.TOTAL", "n18.2b", 8, REGULAR, "r", 60),
    ("lv", 7896, 10, 780, None, None, 0, 0, "", 0),
    ("t", 5990, 198, 0, "Descuentos........", None, 8, REGULAR, "l", 0),
    ("v", 6847, 188, 0, "LOC.DESCUENTOSTOTAL", "n18.2", 8, REGULAR, "l", 0),
    ("t", 6354, 365, 0, "I.V.A.......", None, 8, REGULAR, "l", 0),
    ("v", 6847, 375, 0, "LOC.TOTALIVA", "n18.2", 8, REGULAR, "l", 0),
    ("v", 6750, 552, 0, "LOC.TOTALAPAGAR", "n18.2", 9, BOLD, "l", 0),
    ("t", 5588, 552, 0, "TOTAL A PAGAR........", None, 8, REGULAR, "l", 0),
    ("lh", 10, 781, 7885, None, None, 0, 0, "", 0),
]
ORDER_FOOTER = [
    ("lv", 10, 10, 700, None, None, 0, 0, "", 0),
    ("lh", 10, 10, 7885, None, None, 0, 0, "", 0),
    ("b", 1198, 94, 6542, "OCP.OBSERVACIONES", 365, 8, REGULAR, "l", 0),
    ("t", 177, 94, 0, "Observaciones :", None, 8, BOLD_UL, "l", 0),
    ("t", 5198, 729, 0, "Nota: Favor Citar el número de esta orden de compra", None, 8,
     REGULAR, "l", 0),
    ("t", 5917, 885, 0, "en la factura correspondiente", None, 8, REGULAR, "l", 0),
    ("v", 1198, 510, 6063, "LOC.ANX2", "s255", 8, REGULAR, "l", 0),
    ("lv", 7885, 10, 700, None, None, 0, 0, "", 0),
    ("t", 198, 500, 0, "Forma de Pago:", None, 8, BOLD_UL, "l", 0),
    ("lh", 10, 698, 7885, None, None, 0, 0, "", 0),
    ("lh", 3135, 1229, 1396, None, None, 0, 0, "", 0),
    ("t", 3708, 1260, 0, "Recibe", None, 8, BOLD, "l", 0),
    ("lh", 458, 1229, 1583, None, None, 0, 0, "", 0),
    ("t", 458, 1260, 0, "Vo. Bo. Dirección Comercial", None, 8, BOLD, "c", 0),
]
HEIGHTS = {"header": 1510, "line": 542, "totals": 813, "imputation": 177, "footer": 1438}


def number(picture, v):
    """nW.D[b], n-W.Db: W positions, D decimals, thousands separators."""
    blank = picture.endswith("b")
    spec = picture[1:].rstrip("b").lstrip("-")
    width, decimals = (int(p) for p in spec.split("."))
    v = float(v or 0)
    if blank and v == 0:
        return ""
    text = f"{v:,.{decimals}f}"
    return text.rjust(width) if len(text) <= width else "#" * width


def civil(iso):
    if not iso:
        return ""
    try:
        d = datetime.date.fromisoformat(str(iso)[:10])
    except ValueError:
        return ""
    return d.strftime("%d.%m.%Y")


def formatted(picture, v):
    if picture.startswith("s"):
        return ("" if v is None else str(v))[: int(picture[1:])]
    if picture.startswith("n"):
        return number(picture, v)
    if picture == "d6.":
        return civil(v)
    if picture == "t4.":
        return v
    return str(v)


class Pages:
    """Stacks bands in the detail area and draws them onto the canvas."""

    def __init__(self, out, values):
        self.c = canvas.Canvas(out, pagesize=(PAPER_W * 72 / 1000, PAPER_H * 72 / 1000),
                               pageCompression=0)
        self.values = values
        self.page = 0
        self.y = None  # next free place in the detail area; None: no page open

    def pt(self, x, y):
        return x * 72 / 1000, (PAPER_H - y) * 72 / 1000

    def draw(self, controls, ox, oy):
        c = self.c
        for kind, x, y, w, what, picture, size, style, align, offset in controls:
            if kind == "lh" or kind == "lv":
                x1, y1 = self.pt(ox + x, oy + y)
                x2, y2 = self.pt(ox + x + (w if kind == "lh" else 0),
                                 oy + y + (w if kind == "lv" else 0))
                c.line(x1, y1, x2, y2)
                continue
            face = FACES[style]
            points = size
            if kind == "t":
                texts = [what]
            elif kind == "p":
                texts = [f"Pagina {self.page:>4}"]
            elif kind == "b":
                text = self.values.get(what) or ""
                lines = simpleSplit(text, face, points, w * 72 / 1000)
                texts = lines[: max(1, int(picture // (points * 1000 / 72 * 1.15)))]
            else:
                texts = [formatted(picture, self.values.get(what))]
            c.setFont(face, points)
            line_h = points * 1000 / 72 * 1.15
            for i, t in enumerate(texts):
                if not t:
                    continue
                tx = ox + x
                if align in ("r", "c") and w:
                    tw = stringWidth(t, face, points) * 1000 / 72
                    tx = ox + x + w - tw - offset if align == "r" else ox + x + (w - tw) / 2 + offset
                px, py = self.pt(tx, oy + y + i * line_h + points * 1000 / 72)
                c.drawString(px, py, t)
                if style in (BOLD_UL, BOLD_IT_UL):
                    c.line(px, py - 1, px + stringWidth(t, face, points), py - 1)

    def band(self, controls, height):
        if self.y is not None and self.y + height > DETAIL_Y + DETAIL_H:
            self.finish_page()
        if self.y is None:
            self.page += 1
            self.draw(PAGE_HEADER, *PAGE_HEADER_AT)
            self.y = DETAIL_Y
        self.draw(controls, DETAIL_X, self.y)
        self.y += height

    def finish_page(self):
        if self.y is not None:
            self.c.showPage()
            self.y = None

    def save(self):
        self.finish_page()
        self.c.save()


def row_dict(cur, table, where, args):
    cur.execute(f"SELECT * FROM {table} WHERE {where}", args)
    names = [d[0] for d in cur.description]
    rows = cur.fetchall()
    return [dict(zip(names, r)) for r in rows]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--db", required=True)
    ap.add_argument("--company", default="01")
    ap.add_argument("--warehouse", default="01")
    ap.add_argument("--mode", type=int, default=0)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()

    start = time.perf_counter()
    db = sqlite3.connect(a.db)
    cur = db.cursor()
    now = datetime.datetime.now()
    v = {"GLO.FECHA": now.date().isoformat(), "GLO.HORA": now.strftime("%H.%M.%S"),
         "GLO.NIT": "900123456-7"}
    for r in row_dict(cur, "EPR", "COMPANIA = ?", (a.company,)):
        v.update({"EPR." + k: val for k, val in r.items()})
        for ciu in row_dict(cur, "CIU", "CODIGO = ?", (r["MUNICIPIO"],)):
            v["CIU.NOMBRE"] = ciu["NOMBRE"]
    # Phase 1: the rows, with the per-line lookups the print run makes, into
    # the values of every band (what the run's working values hold).
    state = "TRAMITE >= '2'" if a.mode == 1 else "TRAMITE = '1'"
    orders = row_dict(cur, "OCP", f"COMPANIA = ? AND BODEGA = ? AND {state} ORDER BY COMPANIA",
                      (a.company, a.warehouse))
    bands = []  # (controls, height, values)
    for order in orders:
        v.update({"OCP." + k: val for k, val in order.items()})
        for fun in row_dict(cur, "FUN", "CODIGO = ?", (order["COMPRADOR"],)):
            v["LOC.NOMCOMPRADOR"] = f"{fun['NOMBRE1'] or ''} {fun['NOMBRE2'] or ''}".strip()
        for key in ("LOC.RAZONSOCIALPRO", "LOC.NITPRO", "LOC.DIRECCIONPRO", "LOC.TELEFONOSPRO",
                    "LOC.RAZONSOCIALDES", "LOC.DIRECCIONDES", "LOC.TELEFONOSDES", "LOC.ANX2"):
            v[key] = ""
        totals = {"LOC.TOTAL": 0.0, "LOC.DESCUENTOSTOTAL": 0.0, "LOC.TOTALIVA": 0.0}
        lines = row_dict(cur, "OCPI", "CNSOCP = ?", (order["CNSOCP"],))
        for i, line in enumerate(lines):
            v.update({"OCPI." + k: val for k, val in line.items()})
            for p in row_dict(cur, "PRO", "IDTERCERO = ?", (order["IDTERCERO"],)):
                v.update({"LOC.RAZONSOCIALPRO": p["RAZONSOCIAL"], "LOC.NITPRO": p["NIT"],
                          "LOC.DIRECCIONPRO": p["DIRECCION"], "LOC.TELEFONOSPRO": p["TELEFONOS"]})
            for p in row_dict(cur, "PRO", "IDTERCERO = ?", (order["DESPACHAR"],)):
                v.update({"LOC.RAZONSOCIALDES": p["RAZONSOCIAL"],
                          "LOC.DIRECCIONDES": p["DIRECCION"], "LOC.TELEFONOSDES": p["TELEFONOS"]})
            for u in row_dict(cur, "UNC", "COMPANIA = ? AND BODEGA = ? AND UNDCIAL = ?",
                              (a.company, a.warehouse, line["UNDCIAL"])):
                v["LOC.UND"] = (u["UNIDAD"] or "")[:3]
            for art in row_dict(cur, "ART", "ARTICULO = ?", (line["ARTICULO"],)):
                for ipf in row_dict(cur, "IPF", "IMPUTACION = ?", (art["IMPUTACION"],)):
                    v["IPF.TASA"] = ipf["TASA"]
            for anx in row_dict(cur, "ANX", "ANEXO = ?", (order["ANX2"],)):
                v["LOC.ANX2"] = (anx["TEXTO"] or "")[:255]
            if (order["ORIGEN"] or "") == "1":
                v["LOC.NRO_RQU"] = ""
                for rqui in row_dict(cur, "RQUI", "CNSRQU = ?", (line["CNSORIGEN"],)):
                    for rqu in row_dict(cur, "RQU", "CNSRQU = ?", (rqui["CNSRQU"],)):
                        v["LOC.NRO_RQU"] = rqu["NRO_RQU"]
                        v["RQU.F_REQUERIDA"] = rqu["F_REQUERIDA"]
            elif not (order["ORIGEN"] or "").strip():
                for ctz in row_dict(cur, "CTZ", "CNSCTZ = ?", (line["CNSORIGEN"],)):
                    v["LOC.NRO_CTZ"] = ctz["NRO_CTZ"]
                    for ctzi in row_dict(cur, "CTZI", "CNSCTZ = ?", (ctz["CNSCTZ"],)):
                        for rqui in row_dict(cur, "RQUI", "CNSRQU = ?", (ctzi["CNSRQU"],)):
                            for rqu in row_dict(cur, "RQU", "CNSRQU = ?", (rqui["CNSRQU"],)):
                                v["LOC.NRO_RQU"] = rqu["NRO_RQU"]
            total = float(line["Q_OC"] or 0) * float(line["PCIO_UNT"] or 0)
            rate = float(v.get("IPF.TASA") or 0)
            percent = float(order["PORC_DSCTO"] or 0)
            discount = total * percent / 100 if percent > 0 else 0.0
            v["LOC.PCIOTOTAL"] = total
            totals["LOC.TOTAL"] += total
            totals["LOC.DESCUENTOSTOTAL"] += discount
            totals["LOC.TOTALIVA"] += (total - discount) * rate / 100 if rate > 0 else 0.0
            if i == 0:
                bands.append((ORDER_HEADER, HEIGHTS["header"], dict(v)))
            bands.append((LINE_BAND, HEIGHTS["line"], dict(v)))
        v["LOC.NRO_CTZ"] = ""
        if not lines:
            continue
        v.update(totals)
        v["LOC.TOTALAPAGAR"] = (totals["LOC.TOTAL"] - totals["LOC.DESCUENTOSTOTAL"]
                                + totals["LOC.TOTALIVA"])
        bands.append((TOTALS_BAND, HEIGHTS["totals"], dict(v)))
        for _ in row_dict(cur, "OCPC", "CNSOCP = ?", (order["CNSOCP"],)):
            bands.append(([], HEIGHTS["imputation"], v))
        bands.append((ORDER_FOOTER, HEIGHTS["footer"], dict(v)))
    read = time.perf_counter() - start

    # Phase 2: layout and drawing into the PDF.
    draw_start = time.perf_counter()
    pages = Pages(a.out, v)
    for controls, height, values in bands:
        pages.values = values
        pages.band(controls, height)
    pages.save()
    draw = time.perf_counter() - draw_start
    print(f"pages {pages.page} seconds {read + draw:.3f} read {read:.3f} draw {draw:.3f}")


if __name__ == "__main__":
    main()
