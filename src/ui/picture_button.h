// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A button that draws one of three pictures by its state (normal; hovered or focused;
// pressed), with magenta as the transparent colour, an optional text beside the picture and
// a tooltip, which is also the name screen readers read. Pictures are named "<name>-normal", "<name>-hover" and "<name>-pressed".
#include <QAbstractButton>
#include <QPixmap>

class QPainter;

namespace tavrel::ui {

class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    PictureButton(const QString& pictureName, const QString& toolTip, QWidget* parent = nullptr);

    void setPictureName(const QString& name);
    const QString& pictureName() const { return m_name; }
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The keyboard focus as a frame in the text colour, which shows on the blue pictures too.
    void paintFocusFrame(QPainter& painter) const;

    QString m_name;
    QPixmap m_normal, m_hover, m_pressed;
};

}  // namespace tavrel::ui
