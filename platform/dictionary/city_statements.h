// Statements on the cities (CIU) and annexes (ANX) of the dictionary's
// tests, whose fixtures hold the cities 05001 and 11001 and the annexes A1
// and A2.
#pragma once

namespace eoc::host::test_statements {

constexpr const char* kCity1 = "SELECT * FROM CIU  WHERE  CODIGO =  '05001'";
constexpr const char* kCity2 = "SELECT * FROM CIU  WHERE  CODIGO =  '11001'";
constexpr const char* kAnnex = "SELECT * FROM ANX  WHERE  ANEXO =  'A2'";
constexpr const char* kRefused = "SELECT * FROM CIU  WHERE  NO_HAY =  'x'";
constexpr const char* kAllCities = "SELECT * FROM CIU ORDER BY CODIGO";

}  // namespace eoc::host::test_statements
