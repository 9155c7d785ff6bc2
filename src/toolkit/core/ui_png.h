#pragma once

#include <cstdint>
#include <string>
#include <vector>

// PNG encoding of 0xAARRGGBB pixels (top-down), for pictures the toolkit's
// tools and tests write. straight: the pixels are not premultiplied.
namespace UiPng {

std::vector<uint8_t> Encode(const uint32_t* pixels, int width, int height);

}  // namespace UiPng
