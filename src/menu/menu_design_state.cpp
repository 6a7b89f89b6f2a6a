// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/menu_design_state.h"

#include <utility>

#include "menu/background_folder.h"

namespace tavrel::menu {

// Turns each choice made on the design page into a change of the one MenuSettings held here and a
// PreviewUpdate telling the caller what to do with the preview. The background rules meet in
// backgroundPath, the picture to load, while backgroundIndex and otherBackgroundPath remember both
// sources so that the toggle can return to either. Final slashes are stripped because
// toggleUseOther adds its own "/" between folder and name; a lone "/" stays.
MenuDesignState::MenuDesignState(MenuSettings settings, std::string backgroundFolder)
    : m_settings(std::move(settings)), m_folder(std::move(backgroundFolder)) {
    while (m_folder.size() > 1 && m_folder.back() == '/') m_folder.pop_back();
}

PreviewUpdate MenuDesignState::chooseBuiltIn(int position, const std::string& path) {
    // Position alone decides, path is not compared. With the other image in use, a click on the
    // remembered position still counts, as it switches back.
    if (position == m_settings.backgroundIndex && !m_settings.useOtherBackground)
        return PreviewUpdate::None;
    m_settings.useOtherBackground = false;
    m_settings.backgroundIndex = position;
    m_settings.backgroundPath = path;
    return PreviewUpdate::LoadBackground;
}

PreviewUpdate MenuDesignState::chooseOtherFile(const std::string& path) {
    m_settings.otherBackgroundPath = path;
    m_settings.useOtherBackground = true;
    m_settings.backgroundPath = path;
    return PreviewUpdate::LoadBackground;
}

PreviewUpdate MenuDesignState::toggleUseOther() {
    m_settings.useOtherBackground = !m_settings.useOtherBackground;
    if (!m_settings.useOtherBackground) {
        // The folder is listed again at each toggle, so after files were added or removed the same
        // position can name a different file.
        const std::vector<std::string> names = listBackgroundFolder(m_folder);
        if (!names.empty()) {
            const int index = m_settings.backgroundIndex;
            // With 5 names, index 2 gives 2, while -1 (the default of loadMenuSettings) and 7 both
            // give 4. backgroundIndex itself is left as it was.
            const std::size_t chosen = index < 0 || std::size_t(index) >= names.size()
                                           ? names.size() - 1
                                           : std::size_t(index);
            m_settings.backgroundPath = m_folder + "/" + names[chosen];
        }
        return PreviewUpdate::LoadBackground;
    }
    // The flag stays on, and backgroundPath keeps the previous picture until chooseOtherFile
    // supplies one.
    if (m_settings.otherBackgroundPath.empty()) return PreviewUpdate::None;
    m_settings.backgroundPath = m_settings.otherBackgroundPath;
    return PreviewUpdate::LoadBackground;
}

PreviewUpdate MenuDesignState::acceptFontDialog(const FontDescription& font, std::uint32_t colour) {
    m_settings.font = drawableFont(font);
    m_settings.textColour = colour & 0x00FFFFFF;
    return PreviewUpdate::Redraw;
}

PreviewUpdate MenuDesignState::setTextColour(std::uint32_t colour) {
    // Masked before the comparison, so colours that differ only in the top byte count as the same.
    colour &= 0x00FFFFFF;
    if (colour == m_settings.textColour) return PreviewUpdate::None;
    m_settings.textColour = colour;
    return PreviewUpdate::Redraw;
}

PreviewUpdate MenuDesignState::setPageShape(base::PageShape shape) {
    if (shape == m_settings.pageShape) return PreviewUpdate::None;
    m_settings.pageShape = shape;
    return PreviewUpdate::Redraw;
}

PreviewUpdate MenuDesignState::setAlbumBackgrounds(AlbumBackgrounds backgrounds) {
    if (backgrounds == m_settings.albumBackgrounds) return PreviewUpdate::None;
    m_settings.albumBackgrounds = backgrounds;
    return PreviewUpdate::Redraw;
}

std::string MenuDesignState::fontLabel() const { return "Font : " + m_settings.font.faceName; }

}  // namespace tavrel::menu
