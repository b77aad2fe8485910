#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Small parts the full-screen list pop-ups (share, add participants) build
// their headers from.
namespace ListPopupParts {

// A label that shows its text as typed, never as markup.
QLabel *plainLabel(const char *name, QWidget *parent);
// A highlight under a button's picture while a finger is down on it; it goes
// when the finger lifts or slides off.
QWidget *pressedHighlight(QPushButton *button, const char *name);
// The picture scaled down to the height, never up.
QPixmap fitted(const QImage &image, int height);

// The header of a searchable list: a back area (back arrow, hidden, and the
// logo), the title label, the search field (hidden) and the search button,
// with their pressed highlights. Its look is HEADER_STYLE.
struct SearchHeader
{
    QWidget *header;
    QPushButton *backArea;
    QWidget *rectBack;
    QLabel *bckImg;
    QLabel *imgLogo;
    QLabel *label1;
    QWidget *searchBox;
    QLineEdit *txtSearch;
    QPushButton *btnSearch;
    QWidget *rectSearch;
};
SearchHeader searchHeader(QWidget *parent, const QString &searchPrompt);

// The header's sizes for a density class. The pictures take 3/5 of the
// header's height.
struct SearchHeaderSizes
{
    int height;
    int titleFont;
    int searchHeight;
    int searchMaxHeight;
    int buttonWidth;
    QString logoKey; // HeaderIconModel
    QString buttonIconKey; // HeaderIconModel
};
void applySizes(const SearchHeader &header, const SearchHeaderSizes &sizes);
// The back area is as wide as its pictures, not its (empty) text.
void fitBackArea(const SearchHeader &header);
// The search field and the back arrow in place of the title and the search
// button, or the other way round; the back area refits to what it shows.
void showSearch(const SearchHeader &header, bool shown);
// The title at the largest pixel size up to px at which it reads whole on a
// header that wide: on a narrow stage it gets smaller rather than cut.
void fitTitle(const SearchHeader &header, int px, int headerWidth);
inline constexpr int kTitleMargin = 8;
inline constexpr int kSmallestTitleFont = 12;

// The bar under the list: one button, centred, kBarMargin in from every edge.
struct ActionBar
{
    QWidget *bar;
    QPushButton *button;
};
ActionBar actionBar(QWidget *parent, const char *barName, const char *buttonName);
// The button spans the bar of a pop-up that wide, or kNarrowPercent of it
// (the offer to add a buddy when there is nobody to pick).
void placeActionButton(const ActionBar &bar, int popupWidth, bool narrow);
inline constexpr int kBarMargin = 10;
inline constexpr int kNarrowPercent = 70;

inline constexpr const char *HEADER_STYLE
    = "QWidget#header { background: #33475B; }"
      "QLabel#label1 { color: #FFFFFF; }"
      "QPushButton#btnSearch, QPushButton#backArea { border: none; background: transparent; }"
      "QWidget#rectSearch, QWidget#rectBack { background: #4A6178; }"
      "QLineEdit#txtSearch { background: #FFFFFF; color: #222222; border: none;"
      " border-radius: 4px; padding: 0 8px; }";

} // namespace ListPopupParts
