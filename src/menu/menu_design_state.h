// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules of the menu design page without its widgets: which background a thumbnail click,
// the "..." file choice and the "Use other image" toggle choose, what the font dialog and the
// colour button change, and the font label's text. The page gathers input, calls these and
// reloads or redraws the preview as the results say. Plain values; nothing here throws.
#include <cstdint>
#include <string>

#include "menu/menu_settings.h"

namespace tavrel::menu {

// What the page does after a rule ran.
enum class PreviewUpdate {
    None,            // nothing changed
    Redraw,          // same background, new font or colour
    LoadBackground,  // load settings().backgroundPath into the preview, then redraw
};

class MenuDesignState {
public:
    // backgroundFolder: the folder the thumbnails come from (with or without a final "/").
    MenuDesignState(MenuSettings settings, std::string backgroundFolder);

    const MenuSettings& settings() const { return m_settings; }
    const std::string& backgroundFolder() const { return m_folder; }

    // A click on a thumbnail: position is the file's place among listBackgroundFolder's entries
    // (so that the toggle finds the same file again), path its full path. A click on the
    // background already chosen while "Use other image" is off changes nothing.
    PreviewUpdate chooseBuiltIn(int position, const std::string& path);
    // The file the "..." dialog returned (the caller does nothing on cancel).
    PreviewUpdate chooseOtherFile(const std::string& path);
    // The "Use other image" check box was clicked: the flag flips. Off: the built-in background
    // at the remembered position (the last entry when the position is out of range, unchanged
    // when the folder has none). On: the other file, or nothing when none was chosen yet.
    PreviewUpdate toggleUseOther();
    // The font dialog's OK: its font and its colour choice (which starts at black) are taken.
    PreviewUpdate acceptFontDialog(const FontDescription& font, std::uint32_t colour);
    // The colour button committed a colour; the same colour changes nothing.
    PreviewUpdate setTextColour(std::uint32_t colour);
    // "Page shape" chose 4:3 or 16:9; the same shape changes nothing.
    PreviewUpdate setPageShape(base::PageShape shape);
    // "Album backgrounds" chose the chosen background or the albums' covers.
    PreviewUpdate setAlbumBackgrounds(AlbumBackgrounds backgrounds);

    // "Font : " and the face name.
    std::string fontLabel() const;

private:
    MenuSettings m_settings;
    std::string m_folder;
};

// The colour the font dialog's colour choice starts with.
inline constexpr std::uint32_t kFontDialogStartColour = 0;

}  // namespace tavrel::menu
