// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A text that opens a web address when clicked. The address is asked for at the moment of the
// click (the link.ini key is read then, and a missing one is reported by whoever looks it up);
// nothing happens when it gives none.
#include <QLabel>
#include <functional>
#include <optional>
#include <string>

namespace tavrel::ui {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    using Target = std::function<std::optional<std::string>()>;
    LinkLabel(const QString& text, Target target, QWidget* parent = nullptr);

private:
    void follow();
    Target m_target;
};

}  // namespace tavrel::ui
