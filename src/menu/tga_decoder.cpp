#include "menu/tga_decoder.h"

#include "menu/image.h"

namespace tavrel::menu {

bool decodeTga(std::span<const std::uint8_t>, Image& image) {
    image.setLastError("Unsupported operation for this format");
    return false;
}

}  // namespace tavrel::menu
