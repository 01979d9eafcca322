#pragma once
// Back-end answers of a busy restaurant for the benchmarks: the table map of
// a large branch and a large catalogue, as JSON text in the shapes the till
// reads.
#include <QByteArray>
#include <QDateTime>

namespace vpos::bench {

// The map data of a branch at `now`: 400 seats in 40 sections (four room
// groups of nine table sections with ten tables each, one table section
// without a room group, and the pre-order, customer and special-booking
// sections with their pseudo seats), 300 open carts of four lines each whose
// ages spread over two and a half hours, 20 staff members and the floor-plan
// lines of every room group. Every table has a place on the floor plan.
// `variant` changes a few carts, as a refresh after some orders would.
QByteArray busyMapAnswer(const QDateTime& now, int variant = 0);

// A catalogue of 3000 products in 60 categories, 300 sides and 8 meta
// categories; a third of the products with sides and two side groups.
QByteArray largeCatalogueAnswer();

}  // namespace vpos::bench
