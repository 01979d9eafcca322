#pragma once
// Back-end answers of a busy restaurant for the benchmarks: the table map of
// a large branch and a large catalogue, as JSON text in the shapes the till
// reads.
#include <QByteArray>
#include <QDateTime>

namespace vpos::bench {

// The map data of a branch at `now`: at 400 seats, 40 sections (four room
// groups of nine table sections with ten tables each, one table section
// without a room group, and the pre-order, customer and special-booking
// sections with their pseudo seats), 300 open carts of four lines each whose
// ages spread over two and a half hours, 20 staff members and the floor-plan
// lines of every room group. Every table has a place on the floor plan.
// Other sizes keep that shape (1600 seats: 157 table sections in 18 room
// groups, 1272 open carts). `variant` changes a few carts, as a refresh after
// some orders would.
QByteArray busyMapAnswer(const QDateTime& now, int variant = 0, int seats = 400);

// A catalogue of `products` products in 60 categories, 300 sides and 8 meta
// categories; a third of the products with sides and two side groups.
QByteArray largeCatalogueAnswer(int products = 3000);

}  // namespace vpos::bench
