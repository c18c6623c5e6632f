// SCROLL: the kit's pick list.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kit {

// `items[k]` is item k, for k = 1 to `count`; items[0] is not used.
void PickList(std::span<const std::string> items, const int16_t& count, const std::string& options,
              int16_t& choice, const int16_t& hot_colour);

}  // namespace kit
