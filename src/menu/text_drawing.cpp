// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/text_drawing.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tavrel::menu {

namespace {

// No page is taller; larger sizes from a damaged settings file would only waste memory.
constexpr int kMaxPixelSize = 1000;
constexpr int kDefaultPixelSize = 16;

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int cellHeight(const QFont& font) {
    const QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent();
}

}  // namespace

std::string cutFaceName(const std::string& name) {
    if (name.size() <= kMaxFaceNameLength) return name;
    std::size_t end = kMaxFaceNameLength;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

bool guiApplicationExists() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QFont toQFont(const FontDescription& d) {
    QFont font;
    // fontconfig's sans serif comes after the face, so a face that is not installed still gives
    // a plain readable font; the family bits would pick script or decorative faces instead.
    const std::string face = cutFaceName(d.faceName);
    QStringList families;
    if (!face.empty()) families << fromUtf8(face);
    families << QStringLiteral("sans-serif");
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setFixedPitch((d.pitchAndFamily & 0x03) == 1);  // FIXED_PITCH
    font.setWeight(static_cast<QFont::Weight>(d.weight <= 0 ? 400 : std::min(d.weight, 1000)));
    font.setItalic(d.italic != 0);
    font.setUnderline(d.underline != 0);
    font.setStrikeOut(d.strikeOut != 0);
    if (d.quality == 3)  // NONANTIALIASED_QUALITY
        font.setStyleStrategy(QFont::NoAntialias);

    if (d.height < 0) {
        font.setPixelSize(std::clamp(-static_cast<long long>(d.height), 1LL,
                                     static_cast<long long>(kMaxPixelSize)));
    } else if (d.height == 0) {
        font.setPixelSize(kDefaultPixelSize);
    } else {
        // A positive height is the whole cell; scale the character size to fit it.
        const int wanted = std::min(d.height, kMaxPixelSize);
        font.setPixelSize(wanted);
        const int cell = cellHeight(font);
        if (cell > 0 && cell != wanted) {
            const int scaled = static_cast<int>(std::lround(double(wanted) * wanted / cell));
            font.setPixelSize(std::clamp(scaled, 1, kMaxPixelSize));
            if (cellHeight(font) > wanted && font.pixelSize() > 1)
                font.setPixelSize(font.pixelSize() - 1);
        }
    }
    if (d.width > 0) {
        const int natural = QFontMetrics(font).averageCharWidth();
        if (natural > 0)
            font.setStretch(static_cast<int>(
                std::clamp(static_cast<long long>(d.width) * 100 / natural, 1LL, 4000LL)));
    }
    return font;
}

TextFont::TextFont(const FontDescription& description)
    : m_font(toQFont(description)), m_escapement(description.escapement) {}

TextSize TextFont::measure(const std::string& text) const {
    const QFontMetrics metrics(m_font);
    return {metrics.horizontalAdvance(fromUtf8(text)), metrics.ascent() + metrics.descent()};
}

std::string TextFont::shortened(const std::string& text, int maxWidth) const {
    const QFontMetrics metrics(m_font);
    const QString whole = fromUtf8(text);
    if (metrics.horizontalAdvance(whole) <= maxWidth) return text;
    // Cut only between characters as a reader sees them, never inside one.
    std::vector<qsizetype> cuts;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, whole);
    for (qsizetype at = characters.toNextBoundary(); at > 0 && at < whole.size();
         at = characters.toNextBoundary())
        cuts.push_back(at);
    auto withDots = [&](std::size_t count) {
        QString start = count == 0 ? QString() : whole.left(cuts[count - 1]);
        while (!start.isEmpty() && start.back().isSpace()) start.chop(1);
        return start + QStringLiteral("...");
    };
    std::size_t low = 0, high = cuts.size();  // withDots(low) fits or low is 0
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(withDots(middle)) <= maxWidth)
            low = middle;
        else
            high = middle - 1;
    }
    return withDots(low).toStdString();
}

void TextFont::draw(const SurfaceView& surface, int x, int y, const std::string& text,
                    std::uint32_t colour) const {
    if (!surface.pixels || surface.width <= 0 || surface.height <= 0 || text.empty()) return;
    const QString qtext = fromUtf8(text);
    const QFontMetrics metrics(m_font);
    const TextSize size{metrics.horizontalAdvance(qtext), metrics.ascent() + metrics.descent()};

    // Where the glyphs can reach: the text box with room for overhangs, turned by the escapement
    // around the top-left corner as the Windows text output does.
    const int margin = size.height;
    QTransform turn;
    turn.translate(x, y);
    turn.rotate(-m_escapement / 10.0);
    const QRect reach = turn.mapRect(QRectF(-margin, -margin, size.width + 2.0 * margin,
                                            size.height + 2.0 * margin))
                            .toAlignedRect()
                            .intersected(QRect(0, 0, surface.width, surface.height));
    if (reach.isEmpty()) return;

    // Only the part of the page the text can touch is painted, so a huge font or a long title
    // never costs more than the page itself.
    QImage coverage(reach.size(), QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    {
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::TextAntialiasing,
                              !(m_font.styleStrategy() & QFont::NoAntialias));
        painter.translate(-reach.left(), -reach.top());
        painter.setTransform(turn, true);
        painter.setFont(m_font);
        painter.setPen(QColor(255, 255, 255));
        painter.drawText(0, metrics.ascent(), qtext);
    }

    const int red = int(colour & 0xFF);
    const int green = int((colour >> 8) & 0xFF);
    const int blue = int((colour >> 16) & 0xFF);
    for (int row = 0; row < reach.height(); ++row) {
        const auto* cover = reinterpret_cast<const QRgb*>(coverage.constScanLine(row));
        std::uint8_t* target = surface.rowFromTop(reach.top() + row) + 3 * reach.left();
        for (int column = 0; column < reach.width(); ++column, target += 3) {
            const int alpha = qAlpha(cover[column]);
            if (alpha == 0) continue;
            const int keep = 255 - alpha;
            target[0] = std::uint8_t((blue * alpha + target[0] * keep + 127) / 255);
            target[1] = std::uint8_t((green * alpha + target[1] * keep + 127) / 255);
            target[2] = std::uint8_t((red * alpha + target[2] * keep + 127) / 255);
        }
    }
}

}  // namespace tavrel::menu
