/*
 * Converts 0xAARRGGBB pixels into the R, G, B, A byte order that the single-header image writer
 * takes. It then lets that writer compress them into memory, gathering every chunk it hands back
 * into one byte vector.
 */
#include "toolkit/core/ui_png.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace UiPng {

std::vector<uint8_t> Encode(const uint32_t* pixels, int width, int height)
{
    // Four bytes per pixel, with the sizes multiplied as size_t rather than int.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
        // Red comes from bits 16 to 23 and alpha from the top byte, so 0x80FF0000 becomes the
        // bytes FF 00 00 80.
        rgba[i * 4 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(pixels[i]);
        rgba[i * 4 + 3] = static_cast<uint8_t>(pixels[i] >> 24);
    }
    std::vector<uint8_t> out;
    stbi_write_png_to_func(
        // The image writer's callback type fixes these parameters.
        // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(context);
            // The writer may call back several times; each call appends, so out ends up holding
            // the whole file in order.
            bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

}  // namespace UiPng
