// Conditions and order keys evaluated on a row: one object (or none) of
// each kind, related to each other.
#pragma once

#include "Catalogue.h"
#include "MatchExpression.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace catalogue {

struct Row {
    std::array<const Object*, TypeCount> bound{};

    const Object* operator[](int type) const { return bound[static_cast<std::size_t>(type)]; }
    const Object*& operator[](int type) { return bound[static_cast<std::size_t>(type)]; }
};

// The value of a reference, string or word; nullopt for a reference to an
// attribute that the row's object lacks, or to a kind the row has none of.
std::optional<std::string> operandValue(const Catalogue& cat, const Expr& operand, const Row& row);

// A condition of parseMatch. Comparisons with a missing operand are false.
bool matches(const Catalogue& cat, const Expr& condition, const Row& row);

// Negative, 0 or positive as the value x of an order key sorts before,
// with or after its value y.
int compareKeyValues(const OrderKey& key, const std::string& x, const std::string& y);

// The kinds of object that an expression refers to, added to `types`.
void collectTypes(const Expr& e, std::vector<int>& types);

} // namespace catalogue
