/*
 * Keeps the fixed word lists and code rows of the demo data in constexpr arrays and lends each
 * array out as a read-only span. The functions copy nothing and hold no state, so they may be
 * called in any order, and the spans stay valid for the whole run. Rows refer to one another by
 * code text: a warehouse to its company, a company to its city, an article to its unit and tax.
 * Nothing here checks these links, so a changed code has to be changed in the referring rows too.
 */
#include "tools/demo/vocabulary.h"

namespace eoc::demo {
namespace {

// clang-format off
constexpr City kCities[] = {
    {"11001", "11", "Bogotá, D.C."},
    {"05001", "05", "Medellín"},
    {"76001", "76", "Santiago de Cali"},
    {"08001", "08", "Barranquilla"},
    {"68001", "68", "Bucaramanga"},
    {"13001", "13", "Cartagena de Indias"},
    {"66001", "66", "Pereira"},
    {"17001", "17", "Manizales"},
};
// clang-format on

// Company "03" names a municipality with no city row.
// clang-format off
constexpr Company kCompanies[] = {
    {"01", "Suministros Andinos S.A.S.", "900.123.456-7", "Av. Calle 26 No. 69-76 Torre 2 Of. 801",
     "(601) 742 5500 ext. 120", "(601) 742 5501", "11001", 60},
    {"02", "Compañía Cafetera del Quindío Ltda.", "800.765.432-1", "Carrera 43A No. 1 Sur-100 Piso 3",
     "(604) 444 1230", "", "05001", 30},
    {"03", "Industrias Metalmecánicas Ñapanga S.A.", "860.001.002-3", "Calle 13 No. 30-45 Bodega 7",
     "(602) 385 9000", "(602) 385 9001", "99999", 10},
};
// clang-format on

// clang-format off
constexpr Warehouse kWarehouses[] = {
    {"01", "01", "Almacén Principal", 70},
    {"01", "02", "Bodega de Materias Primas", 20},
    {"01", "03", "Centro de Distribución Norte", 10},
    {"02", "01", "Almacén Central Medellín", 80},
    {"02", "02", "Bodega de Café Pergamino", 20},
    {"03", "01", "Almacén de Repuestos", 100},
};
// clang-format on

// clang-format off
constexpr Person kBuyers[] = {
    {"María José", "Rodríguez Peña"},
    {"Andrés Felipe", "Gómez Ñáñez"},
    {"Luz Ángela", "Castaño Ruiz"},
    {"Jesús Antonio", "Muñoz Ocampo"},
    {"Sofía", "Pérez de la Peña"},
    {"Óscar Iván", "Londoño Gutiérrez"},
    // Together longer than the 59 characters the order header keeps.
    {"María de los Ángeles Concepción", "Fernández de Soto y Valderrama Uribe"},
};
// clang-format on

constexpr Unit kUnits[] = {
    {"UND", "UND"},  {"KG", "KGS"},   {"CJ", "CAJA"}, {"GL", "GALÓN"}, {"MT", "METRO"},
    {"RS", "RESMA"}, {"LT", "LITRO"}, {"PAR", "PAR"}, {"M2", "M²"},    {"BTO", "BULTO"},
};

// The same tax code in several companies, once with different rates, so
// the company-free rate lookup meets rows of other companies.
// clang-format off
constexpr TaxImputation kTaxes[] = {
    {"IVA19", "IVA general 19 %", 19, 19},
    {"IVA5", "IVA reducido 5 % (bienes de la canasta básica)", 5, 5},
    {"EXCLUIDO", "Bienes excluidos de IVA", 0, 0},
    {"IVA16", "IVA 16 % régimen de transición", 16, 19},
};
// clang-format on

// clang-format off
constexpr TaxImputation kCostImputations[] = {
    {"51350501", "Mantenimiento y reparaciones – maquinaria y equipo", 0, 0},
    {"51953001", "Útiles, papelería y fotocopias", 0, 0},
    {"14050101", "Inventario de materias primas – café pergamino", 0, 0},
    {"52450101", "Combustibles y lubricantes para vehículos de reparto", 0, 0},
    {"51250201", "Elementos de aseo y cafetería", 0, 0},
};
// clang-format on

// clang-format off
constexpr Article kArticles[] = {
    {"Papel bond carta 75 g/m², resma x 500 hojas", "RS", "IVA19", 14500},
    {"Tóner láser negro referencia 26A, rendimiento 3.100 páginas", "UND", "IVA19", 389000},
    {"Café pergamino seco tipo Federación, excelso UGQ", "KG", "EXCLUIDO", 15800},
    {"Azúcar refinada en sobres de 5 g, caja x 1.000", "CJ", "IVA5", 46000},
    {"Tornillo hexagonal galvanizado 1/2\" x 2\" con tuerca y arandela", "UND", "IVA19", 850},
    {"Guantes de nitrilo talla M, caja x 100 unidades", "CJ", "IVA19", 32000},
    {"Aceite hidráulico ISO 68, caneca x 5 galones", "GL", "IVA19", 61000},
    {"Cable de cobre THHN calibre 12 AWG, rollo x 100 m", "MT", "IVA19", 2950},
    {"Detergente líquido biodegradable para pisos, garrafa x 20 L", "LT", "IVA19", 4100},
    {"Botas de seguridad con puntera de acero, caña alta", "PAR", "IVA19", 142000},
    {"Fertilizante granulado NPK 15-15-15, bulto x 50 kg", "BTO", "IVA5", 128000},
    {"Lámina de acero inoxidable calibre 18, 1,22 m x 2,44 m", "M2", "IVA16", 187000},
    {"Cinta de enmascarar de 1\" x 40 m, paquete x 12", "UND", "IVA19", 3100},
    {"Agua potable en botellón retornable x 20 L", "UND", "EXCLUIDO", 9800},
    {"Rodamiento de bolas 6205-2RS, sellado", "UND", "IVA19", 23500},
    {"Servilletas de cafetería 27 x 27 cm, paquete x 300", "UND", "IVA19", 5400},
    {"Overol de dril con cinta reflectiva, talla L", "UND", "IVA19", 69000},
    {"Filtro de aire para montacargas, referencia FA-2207", "UND", "IVA16", 98000},
    {"Costal de fique para café, 70 kg", "UND", "EXCLUIDO", 6300},
    {"Silla ergonómica con soporte lumbar y brazos graduables", "UND", "IVA19", 615000},
};
// clang-format on

// clang-format off
constexpr Annex kAnnexes[] = {
    {"01", "Contado"},
    {"02", "Crédito 30 días"},
    {"03", "Crédito 60 días"},
    {"04", "50 % anticipo y saldo contra entrega a satisfacción"},
    {"05", "Pago a 90 días contra factura con el sello de 'recibido a satisfacción' del almacén"},
    // Longer than the 255 characters the order footer keeps.
    {"06",
     "Condiciones de pago: 30 % de anticipo con la aceptación de la orden, 40 % contra la "
     "entrega total de los bienes en la bodega indicada y el 30 % restante a los 60 días "
     "siguientes a la radicación de la factura electrónica, previa verificación de calidad, "
     "cantidades y documentos soporte por parte del área de compras y de la interventoría."},
};
// clang-format on

constexpr const char* kSupplierKinds[] = {
    "Distribuidora", "Comercializadora", "Ferretería",  "Suministros", "Papelería",
    "Laboratorios",  "Importadora",      "Inversiones", "Tecnología",  "Servicios Industriales",
};
// Character counts and byte counts differ here: in UTF-8 "El Ñandú" is 8 characters but 10 bytes,
// so a width limit must say which of the two it means.
constexpr const char* kSupplierCores[] = {
    "El Cóndor",   "La Montaña",     "Andina",   "del Pacífico",  "San José",     "Santa Bárbara",
    "Los Ángeles", "Núñez Hermanos", "El Ñandú", "Araújo & Cía.", "La Esperanza", "Guadalupe",
};
// With 10 kinds, 12 cores and 5 forms, one part from each gives 600 different names. Joined by
// single spaces, the longest has 22 + 1 + 14 + 1 + 15 = 53 characters.
constexpr const char* kSupplierForms[] = {"S.A.S.", "Ltda.", "S.A.", "E.U.", "y Cía. S. en C."};

// The length of a table takes part in a draw by SplitMix::Pick, which reduces the random number
// modulo the size. A draw of 13 gives index 1, "Carrera", with these six entries, but index 6 with
// seven. Adding or moving an entry therefore changes the data a seed gives.
constexpr const char* kStreets[] = {"Calle",       "Carrera",  "Avenida",
                                    "Transversal", "Diagonal", "Autopista"};
// An entry may hold a comma of its own, as the shopping centre with its "local 214" does, so an
// address built from these cannot be split at commas again.
constexpr const char* kPlaces[] = {
    "Zona Industrial Montevideo",         "Barrio El Poblado", "Parque Empresarial La Cabaña",
    "Centro Comercial Andino, local 214", "Vereda El Tablazo", "Zona Franca de Occidente",
};

// clang-format off
constexpr const char* kLineNotes[] = {
    "",
    "Entrega en la bodega principal de lunes a viernes de 7:00 a. m. a 3:00 p. m.",
    "Debe incluir certificado de calidad del lote y ficha técnica en español.",
    "Empaque individual resistente a la humedad; rotular cada caja con el número de la orden.",
    "Según especificación técnica adjunta, revisión C. Garantía mínima de doce (12) meses.",
    "Producto nacional; se aceptan marcas equivalentes previa aprobación del área técnica.",
};
// clang-format on

// clang-format off
constexpr const char* kObservations[] = {
    "",
    "Favor confirmar la fecha de entrega por correo electrónico.",
    "La factura debe citar el número de esta orden; de lo contrario será devuelta.",
    "Entregar con remisión firmada. Horario de recibo: lunes a sábado, 6:00 a 14:00.",
    "Proveedor con certificación ISO 9001. El transporte corre por cuenta del proveedor 'puerta "
    "a puerta' hasta la bodega.",
    "Se aplicará retención en la fuente según el régimen tributario del proveedor; anexar el RUT "
    "actualizado, certificación bancaria y póliza de cumplimiento por el 10 % del valor de la "
    "orden con vigencia igual al plazo de entrega y cuatro (4) meses más.",
};
// clang-format on

constexpr const char* kCostCentres[] = {"1010 Administración", "2020 Producción",
                                        "3030 Mantenimiento", "4040 Logística",
                                        "5050 Ventas y mercadeo"};

// The last entry has an en dash, not a hyphen: three bytes in UTF-8, one (0x96) in Windows-1252.
constexpr const char* kContacts[] = {
    "Ing. Carlos Ávila",
    "Sra. Lucía Ñustes",
    "Departamento de Compras",
    "Jefe de Almacén",
    "Dr. Hernán Echeverri – Gerencia Técnica",
};

}  // namespace

// The span takes its length from the array, so a new row needs no count changed. Codes are text
// because of their leading zeros: "05001" as a number would be 5001. In each row the department is
// the first two digits of the code.
std::span<const City> Cities() { return kCities; }
// The order weights add up to 100. SplitMix::Weighted wants plain ints, so they must be gathered
// in row order for its result to be a row index. A draw of 75 passes the first weight, 60, leaving
// 15, which is below 30: index 1, company "02".
std::span<const Company> Companies() { return kCompanies; }
// A warehouse code is unique only within its company; "01" occurs in all three. The weights too
// add up to 100 per company, so a weighted choice has to take the rows of one company, not the
// whole table.
std::span<const Warehouse> Warehouses() { return kWarehouses; }
// The last row gives 31 + 1 + 36 = 68 characters when joined by a space, 9 more than the header
// keeps.
std::span<const Person> Buyers() { return kBuyers; }
// Articles name a unit by its code, not its text: "CJ" finds "CAJA".
std::span<const Unit> Units() { return kUnits; }
// Rates are percentages, and the company decides which one applies. For "IVA16" on a price of
// 187000, the first company's 16 gives 29920 and the others' 19 gives 35530.
std::span<const TaxImputation> TaxImputations() { return kTaxes; }
// These share the row type with the taxes but none of their codes, and no article refers to them.
std::span<const TaxImputation> CostImputations() { return kCostImputations; }
// Each unit and tax code used here has its row in kUnits and kTaxes; a new article must keep to
// that. Some descriptions contain a double quote as the inch sign.
std::span<const Article> Articles() { return kArticles; }
// Text "05" contains single quotes, which need escaping wherever the text goes into a quoted
// literal such as SQL's.
std::span<const Annex> Annexes() { return kAnnexes; }
std::span<const char* const> SupplierKinds() { return kSupplierKinds; }
std::span<const char* const> SupplierCores() { return kSupplierCores; }
std::span<const char* const> SupplierForms() { return kSupplierForms; }
std::span<const char* const> Streets() { return kStreets; }
// Mixed on purpose: long and short words, accents, capitals and digits, as
// names, addresses and terms are written.
constexpr const char* kProseWords[] = {
    "Comercializadora",
    "de",
    "Suministros",
    "Industriales",
    "MANTENIMIENTO",
    "y",
    "Logística",
    "Integral",
    "del",
    "Occidente",
    "bodega",
    "12,",
    "entrada",
    "por",
    "la",
    "portería",
    "sur,",
    "frente",
    "a",
    "estación",
    "El",
    "Cóndor,",
    "Dosquebradas",
    "pago",
    "treinta",
    "días",
    "después",
    "radicación",
    "factura",
    "anticipo",
    "40%",
    "contra",
    "entrega",
    "ÚNICAMENTE",
    "Ángela",
    "Echeverri",
    "Kilómetro",
    "7",
    "vía",
    "Pereira",
};
// The pieces are digit groups and marks, not whole numbers: "(606) 322 4455 ext. 118" takes five
// of them and 23 characters.
constexpr const char* kPhoneWords[] = {
    "-", "(606)", "322", "4455", "315", "1234567", "300", "7654321", "ext.", "118",
};

std::span<const char* const> Places() { return kPlaces; }
std::span<const char* const> LineNotes() { return kLineNotes; }
// Adjacent literals without a comma form one entry, so the nine literals make six observations.
// The space that ends a piece keeps the words apart, as inside 'puerta a puerta'.
std::span<const char* const> Observations() { return kObservations; }
// Number and name share one string; the number is the four digits before the first space.
std::span<const char* const> CostCentres() { return kCostCentres; }
std::span<const char* const> Contacts() { return kContacts; }
// Commas belong to their words, as in "sur,", so joining with single spaces is enough.
// One-character words such as "y" and "7" can still fill a gap of two characters, space included.
std::span<const char* const> ProseWords() { return kProseWords; }
std::span<const char* const> PhoneWords() { return kPhoneWords; }

}  // namespace eoc::demo
