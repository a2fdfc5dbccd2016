// The declarations match the records: fields in record order without gaps
// (so "SELECT *" fills the buffer column by column), keys on real fields.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "eoc/records.h"

namespace eoc::host {
namespace {

TEST(RecordsTest, FieldsTileEveryRecordInOrder) {
  std::set<std::string> labels;
  for (const TableDecl* t : AllTables()) {
    SCOPED_TRACE(t->label);
    EXPECT_TRUE(labels.insert(t->label).second);
    // Where the next field has to start. If a field of 4 bytes begins at 0, the next must have
    // offset 4, so a gap, an overlap or two swapped entries fail at the first field out of place.
    std::size_t end = 0;
    std::set<std::string> names;
    for (const FieldDecl& f : t->fields) {
      EXPECT_EQ(f.offset, end) << f.name;
      EXPECT_TRUE(names.insert(f.name).second) << f.name;
      end = f.offset + f.size;
    }
    EXPECT_EQ(end, t->record_size);
    for (const KeyDecl& k : t->keys) {
      EXPECT_EQ(std::string(k.name).rfind(std::string(t->label) + ":", 0), 0u) << k.name;
      // Compares addresses, so a second key with the same name fails: KeyOf would return the
      // first.
      EXPECT_EQ(&KeyOf(*t, k.name), &k);
      for (int i : k.fields) EXPECT_LT(static_cast<std::size_t>(i), t->fields.size()) << k.name;
    }
  }
  // Goes up with each table added to AllTables.
  EXPECT_EQ(labels.size(), 18u);
  EXPECT_TRUE(kWdumDecl.keys.empty());
}

// Turns key positions back into column names, so that a shifted number shows up as the wrong
// column: 0, 1, 3 of UNC must read "COMPANIA,BODEGA,UNDCIAL".
TEST(RecordsTest, KeysSpanTheirFields) {
  struct Case {
    const TableDecl* table;
    const char* key;
    std::string fields;
  } const kCases[] = {
      {&kEprDecl, "EPR:EPRLLAVE", "COMPANIA"},
      {&kCiuDecl, "CIU:CIULLAVE", "CODIGO"},
      {&kFunDecl, "FUN:FUNLLAVE", "CODIGO"},
      {&kBdgDecl, "BDG:BDGLLAVE", "BODEGA"},
      {&kIpfDecl, "IPF:IPFLLAVE", "COMPANIA,IMPUTACION"},
      {&kUncDecl, "UNC:UNCLLAVE", "COMPANIA,BODEGA,UNDCIAL"},
      {&kOcpiDecl, "OCPI:OCPILLAVE", "CNSOCP,ITEM_OC"},
      {&kCtzcDecl, "CTZC:CTZCLLAVE", "CNSCTZ,IMPUTACION"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    std::string fields;
    for (int i : KeyOf(*c.table, c.key).fields) {
      if (!fields.empty()) fields += ",";
      fields += c.table->fields[static_cast<std::size_t>(i)].name;
    }
    EXPECT_EQ(fields, c.fields);
  }
}

}  // namespace
}  // namespace eoc::host
