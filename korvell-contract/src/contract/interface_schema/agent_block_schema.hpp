// The block schema that agent tools accept when they create or place blocks:
// the known block kinds without "id" and "position", with a grid column and
// width, a size word and the block to follow instead.
#pragma once

#include "platform/json/value.hpp"

namespace korvell::contract {

platform::json::Value agent_block_schema();

}  // namespace korvell::contract
