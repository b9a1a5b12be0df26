// Finding effects of a kind in what a match or observer flow returned.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "rules/match_flow.h"

namespace qv::match {

template <typename T>
int countOf(const std::vector<Effect>& effects) {
  int n = 0;
  for (const Effect& e : effects) n += std::holds_alternative<T>(e) ? 1 : 0;
  return n;
}
template <typename T>
std::optional<T> lastOf(const std::vector<Effect>& effects) {
  std::optional<T> found;
  for (const Effect& e : effects)
    if (const T* t = std::get_if<T>(&e)) found = *t;
  return found;
}

}  // namespace qv::match
