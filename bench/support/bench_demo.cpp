/*
 * Appends the generated busy map and large catalogue to a demo seed. Table sections, tables and
 * floor-plan lines get new ids through inGraz, and the references to them pass through the same
 * function, so they still match. Catalogue entries keep their ids, because the cart lines name
 * products by them. A second call on the same seed would append the same ids again.
 */
#include "bench_demo.h"

#include "bench_answers.h"

namespace vpos::bench {

namespace {

using demo::Json;

// "/section/12" -> "/section/graz-big12"; "/room-group/3" -> "/room-group/graz-big3"; and so on.
std::string inGraz(const std::string& id)
{
    // Without a slash, npos + 1 wraps to 0 and the prefix goes before the whole id.
    const std::size_t slash = id.rfind('/');
    return id.substr(0, slash + 1) + "graz-big" + id.substr(slash + 1);
}

}  // namespace

void enlargeDemoSeed(demo::DemoData& d, const QDateTime& now)
{
    const Json map = Json::parse(busyMapAnswer(now).toStdString());
    for (Json section : map.at("sections")) {
        const std::string id = section.at("id").get<std::string>();
        if (id.find("bookings") != std::string::npos)
            continue;  // the demo has Graz's own pseudo sections
        section["id"] = inGraz(id);
        section["branch"] = "/branch/graz";
        if (section.contains("roomGroup"))
            section["roomGroup"] = inGraz(section.at("roomGroup").get<std::string>());
        d.sections.push_back(section);
    }
    for (Json seat : map.at("seats")) {
        const std::string id = seat.at("id").get<std::string>();
        // Tests for a prefix, which drops the special, customer and pre-order seats. The generated
        // carts sit at "/seat/tisch-" tables only, so none loses its seat.
        if (id.rfind("/seat/tisch-", 0) != 0)
            continue;
        seat["id"] = inGraz(id);
        seat["section"] = inGraz(seat.at("section").get<std::string>());
        d.seats.push_back(seat);
    }
    // Replaces the generated staff ids, since the map's staff list is not copied. A cart and its
    // lines get the same member, chosen by n % 3.
    const char* staff[] = {"/staff/2001", "/staff/2002", "/staff/2003"};
    int n = 0;
    for (const Json& cart : map.at("carts")) {
        Json items = cart.at("items");
        for (Json& line : items)
            line["addedByStaffId"] = staff[n % 3];
        d.carts.push_back({QString::fromStdString(inGraz(cart.at("seatId").get<std::string>())),
                           QStringLiteral("/branch/graz"), QString::fromLatin1(staff[n % 3]), items,
                           QString::fromStdString(cart.at("status").get<std::string>())});
        ++n;
    }
    for (Json line : map.at("floorPlanLines")) {
        line["id"] = inGraz(line.at("id").get<std::string>());
        line["roomGroup"] = inGraz(line.at("roomGroup").get<std::string>());
        d.floorPlanLines.push_back(line);
    }

    const Json catalogue = Json::parse(largeCatalogueAnswer().toStdString());
    auto append = [](Json& to, const Json& from) {
        for (const Json& entry : from)
            to.push_back(entry);
    };
    append(d.categories, catalogue.at("categories"));
    append(d.metaCategories, catalogue.at("metaCategories"));
    append(d.sides, catalogue.at("sides"));
    append(d.products, catalogue.at("products"));
}

}  // namespace vpos::bench
