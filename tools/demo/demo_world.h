// What the master data of one demo database holds, as the order generator
// needs it: the keys it may refer to. Private to tools/demo.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "eoc/status.h"
#include "tools/demo/row_writer.h"
#include "tools/demo/splitmix.h"

namespace eoc::demo {

struct SupplierKey {
  std::string id;  // PRO.IDTERCERO
  std::string name;
};

struct ArticleKey {
  std::string code;  // ART.ARTICULO
  std::size_t kind;  // index into Articles()
  double price;
};

struct DemoWorld {
  std::vector<SupplierKey> suppliers;
  std::vector<SupplierKey> delivery_parties;
  std::vector<ArticleKey> articles;
  // Keys planted for the awkward cases.
  std::string quoted_supplier;  // an id with a single quote
  std::string long_supplier;    // name of 80 characters, address over 160
  std::string quoted_article;   // a code with a single quote
  std::string untaxed_article;  // its tax imputation has no IPF row
};

// Key forms shared by master data and orders.
std::string BuyerCode(const char* company, std::size_t index);

platform::Status WriteMasterData(RowWriter& out, SplitMix& rng, DemoWorld& world);
platform::Status WriteOrders(RowWriter& out, SplitMix& rng, const DemoWorld& world, long orders,
                             const std::function<void(long)>& progress);

}  // namespace eoc::demo
