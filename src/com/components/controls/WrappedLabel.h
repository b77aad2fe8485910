#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <array>

// A word-wrapped plain-text label that keeps its height for the last few
// widths it was asked about. Layouts ask a list row's height many times over
// while the list is built, and a plain QLabel lays its whole text out again
// for each answer. The kept heights hold only while everything the height
// depends on (text, font, margins, alignment, wrapping, direction) is as it
// was when they were measured.
class WrappedLabel : public QLabel
{
public:
    explicit WrappedLabel(QWidget *parent = nullptr);

    int heightForWidth(int width) const override;

private:
    struct Look
    {
        QString text;
        QFont font;
        QMargins contents;
        int frame = 0;
        int margin = 0;
        int indent = 0;
        Qt::Alignment alignment;
        bool wordWrap = false;
        Qt::TextFormat format = Qt::PlainText;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool picture = false;

        bool operator==(const Look &other) const = default;
    };
    struct Kept
    {
        int width = -1;
        int height = 0;
    };

    Look look() const;

    mutable Look m_measured;
    mutable std::array<Kept, 4> m_kept;
    mutable size_t m_next = 0;
};
