// The words the demo data is made of: Spanish names of companies, people,
// streets, articles and payment forms, with their accents, as data tables.
#pragma once

#include <span>

namespace eoc::demo {

struct City {
  const char* code;        // CIU.CODIGO, 5 digits
  const char* department;  // CIU.DEPARTAMENTO
  const char* name;
};

struct Company {
  const char* code;  // EPR.COMPANIA
  const char* name;
  const char* nit;
  const char* address;  // at most 40 characters
  const char* phone;
  const char* fax;
  const char* city;  // CIU.CODIGO; one names no city on purpose
  int order_weight;  // share of the generated orders
};

struct Warehouse {
  const char* company;
  const char* code;
  const char* description;
  int order_weight;
};

struct Person {
  const char* given;     // FUN.NOMBRE1
  const char* surnames;  // FUN.NOMBRE2
};

struct Unit {
  const char* code;  // UNC.UNDCIAL
  const char* text;  // UNC.UNIDAD; some longer than the 3 characters printed
};

struct TaxImputation {
  const char* code;  // IPF.IMPUTACION
  const char* description;
  double rate_01;     // rate in the first company, in percent
  double rate_other;  // rate in the other companies
};

struct Article {
  const char* description;
  const char* unit;  // UNC.UNDCIAL
  const char* tax;   // IPF.IMPUTACION
  double price;      // typical unit price in pesos
};

struct Annex {
  const char* code;  // ANX.ANEXO
  const char* text;
};

std::span<const City> Cities();
std::span<const Company> Companies();
std::span<const Warehouse> Warehouses();
std::span<const Person> Buyers();
std::span<const Unit> Units();
std::span<const TaxImputation> TaxImputations();
std::span<const TaxImputation> CostImputations();  // rates 0; used by the imputation lines
std::span<const Article> Articles();
std::span<const Annex> Annexes();

// Parts of supplier names, addresses and free texts.
std::span<const char* const> SupplierKinds();  // "Distribuidora", ...
std::span<const char* const> SupplierCores();  // "El Cóndor", ...
std::span<const char* const> SupplierForms();  // "S.A.S.", ...
std::span<const char* const> Streets();        // "Calle", "Carrera", ...
std::span<const char* const> Places();         // "Zona Industrial Montevideo", ...
std::span<const char* const> LineNotes();      // text appended to line descriptions
std::span<const char* const> Observations();   // order observations
std::span<const char* const> CostCentres();    // OCPI.CCOSTO
std::span<const char* const> Contacts();       // OCP.CONTACTO
// Words that extend descriptive texts to their full width, and phone numbers.
std::span<const char* const> ProseWords();
std::span<const char* const> PhoneWords();

}  // namespace eoc::demo
