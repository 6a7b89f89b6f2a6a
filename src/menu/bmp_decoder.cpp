#include "menu/bmp_decoder.h"

#include "menu/image.h"

namespace tavrel::menu {

bool decodeBmp(std::span<const std::uint8_t>, Image& image) {
    image.setLastError("Unsupported operation for this format");
    return false;
}

}  // namespace tavrel::menu
