/*
 * Joins the chapters' tables into one list and finds a suite in it by exact name.
 */
#include "cases.hpp"

namespace cases {

std::vector<Table> all() {
    std::vector<Table> tables;
    for (auto chapter :
         {frame, calculations, decisions, fixed_loops, bounded_loops, sentinel_loops}) {
        const std::vector<Table> more = chapter();
        tables.insert(tables.end(), more.begin(), more.end());
    }
    return tables;
}

std::span<const Dialogue> suite(std::string_view name) {
    for (const Table &table : all()) {
        if (table.suite == name) {
            // The span outlives the list: it views the chapter's static array, not the vector.
            return table.cases;
        }
    }
    return {};
}

} // namespace cases
