// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/link_label.h"

#include <QDesktopServices>
#include <QUrl>

namespace tavrel::ui {

// Shows escaped text as a link with a placeholder href; activating it asks the target for the
// address, then opens that through the desktop.
LinkLabel::LinkLabel(const QString& text, Target target, QWidget* parent)
    : QLabel(parent), m_target(std::move(target)) {
    setObjectName("Link");
    setText(QStringLiteral("<a href=\"link\">%1</a>").arg(text.toHtmlEscaped()));
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With this off, Qt emits linkActivated instead of opening the placeholder href itself.
    setOpenExternalLinks(false);
    connect(this, &QLabel::linkActivated, this, [this] { follow(); });
}

void LinkLabel::follow() {
    std::optional<std::string> address = m_target ? m_target() : std::nullopt;
    if (!address || address->empty()) return;
    QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(*address)));
}

}  // namespace tavrel::ui
