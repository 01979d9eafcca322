#pragma once
// The demo restaurant made as large as the benchmarks' busy branch: Graz
// gets the 400 tables of its 37 table sections (in four room groups, with
// their floor plan) and its 300 open carts, the catalogue the 3000 products
// of the large catalogue beside the demo's own. Everything else stays the
// demo's, so a till can take orders, print, pay by voucher and by card.
#include "demo_data.h"

#include <QDateTime>

namespace vpos::bench {

void enlargeDemoSeed(demo::DemoData& data, const QDateTime& now);

}  // namespace vpos::bench
