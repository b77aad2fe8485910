/*
 * Builds and sizes the header and the bottom bar that list pop-ups share. The builders create the
 * widgets under the caller's parent and hand back a plain struct of pointers, which owns nothing;
 * the other functions take that struct and adjust the widgets. A header is built once and then
 * sized with applySizes(); fitTitle() follows, since it measures the widths set there.
 * showSearch() switches between title and search field and refits the back area.
 */
#include "com/components/popups/ListPopupParts.h"

#include "com/components/popups/DialogLook.h"
#include "com/model/icon/DDIconModel.h"
#include "com/model/icon/HeaderIconModel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ListPopupParts {

// The object name is what style sheets such as HEADER_STYLE select by, so renaming a label here
// drops its look. Plain text stops Qt from guessing that a text is rich text.
QLabel *plainLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The highlight is a child of the button, which therefore owns it. It lets the mouse through, so
// showing it under the finger doesn't take the release away from the button.
QWidget *pressedHighlight(QPushButton *button, const char *name)
{
    auto *rect = new QWidget(button);
    rect->setObjectName(QLatin1String(name));
    rect->setAttribute(Qt::WA_StyledBackground);
    rect->setAttribute(Qt::WA_TransparentForMouseEvents);
    rect->hide();
    // Keeps it beneath the button's other children, such as the arrow and the logo in the back
    // area.
    rect->lower();
    QObject::connect(button, &QPushButton::pressed, rect, [rect, button] {
        // Sized at each press, because the button may have been resized since the last one.
        rect->setGeometry(button->rect());
        rect->show();
    });
    QObject::connect(button, &QPushButton::released, rect, &QWidget::hide);
    return rect;
}

// The width follows in proportion: 100 by 200 fitted to 50 gives 25 by 50. An image already low
// enough, or a null one, is passed through unscaled.
QPixmap fitted(const QImage &image, int height)
{
    return QPixmap::fromImage(
        image.height() > height ? image.scaledToHeight(height, Qt::SmoothTransformation) : image);
}

// The struct has no default values, so a member added to it must be set here before the return.
SearchHeader searchHeader(QWidget *parent, const QString &searchPrompt)
{
    SearchHeader h;
    h.header = new QWidget(parent);
    h.header->setObjectName(QStringLiteral("header"));
    h.header->setAttribute(Qt::WA_StyledBackground);

    h.backArea = new QPushButton(h.header);
    h.backArea->setObjectName(QStringLiteral("backArea"));
    h.backArea->setFocusPolicy(Qt::NoFocus);
    h.rectBack = pressedHighlight(h.backArea, "rectBack");
    h.bckImg = plainLabel("bckImg", h.backArea);
    // The pictures cover part of the back button; a tap on them has to reach the button itself.
    h.bckImg->setAttribute(Qt::WA_TransparentForMouseEvents);
    h.bckImg->hide();
    h.imgLogo = plainLabel("imgLogo", h.backArea);
    h.imgLogo->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *backRow = new QHBoxLayout(h.backArea);
    backRow->setContentsMargins(8, 0, 8, 0);
    backRow->setSpacing(4);
    backRow->addWidget(h.bckImg, 0, Qt::AlignVCenter);
    backRow->addWidget(h.imgLogo, 0, Qt::AlignVCenter);

    h.label1 = plainLabel("label1", h.header);
    h.label1->setMinimumWidth(1);
    // The title's own text width is ignored, so a long title can't force the header wider than the
    // stage.
    h.label1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    h.searchBox = new QWidget(h.header);
    h.searchBox->setObjectName(QStringLiteral("searchBox"));
    h.txtSearch = new QLineEdit(h.searchBox);
    h.txtSearch->setObjectName(QStringLiteral("txtSearch"));
    h.txtSearch->setPlaceholderText(searchPrompt);
    auto *searchRow = new QHBoxLayout(h.searchBox);
    searchRow->setContentsMargins(0, 0, 8, 0);
    searchRow->addWidget(h.txtSearch, 1, Qt::AlignVCenter);
    h.searchBox->hide();

    h.btnSearch = new QPushButton(h.header);
    h.btnSearch->setObjectName(QStringLiteral("btnSearch"));
    h.btnSearch->setFocusPolicy(Qt::NoFocus);
    h.rectSearch = pressedHighlight(h.btnSearch, "rectSearch");

    auto *headerRow = new QHBoxLayout(h.header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    headerRow->addWidget(h.backArea);
    // Title and search box have the same stretch, but only one of them is shown at a time, so that
    // one fills the middle.
    headerRow->addWidget(h.label1, 1);
    headerRow->addWidget(h.searchBox, 1);
    headerRow->addWidget(h.btnSearch);
    return h;
}

void applySizes(const SearchHeader &h, const SearchHeaderSizes &s)
{
    h.header->setFixedHeight(s.height);
    DialogLook::setPixelFont(h.label1, s.titleFont, true);
    DialogLook::setPixelFont(h.txtSearch, s.titleFont);
    h.txtSearch->setFixedHeight(s.searchHeight);
    h.searchBox->setMaximumHeight(s.searchMaxHeight);

    // A header 50 high gives pictures up to 30 high.
    const int pictureHeight = s.height * 3 / 5;
    h.imgLogo->setPixmap(fitted(HeaderIconModel::getInstance().getIcon(s.logoKey), pictureHeight));
    h.bckImg->setPixmap(
        fitted(DDIconModel::getInstance().getIcon(QStringLiteral("Back")), pictureHeight));
    h.btnSearch->setFixedSize(s.buttonWidth, s.height);
    h.btnSearch->setIcon(
        QIcon(fitted(HeaderIconModel::getInstance().getIcon(s.buttonIconKey), pictureHeight)));
    h.btnSearch->setIconSize(QSize(pictureHeight, pictureHeight));
    h.backArea->setFixedHeight(s.height);
    // Has to come after the pictures are set, as their widths decide the back area's.
    fitBackArea(h);
}

void fitTitle(const SearchHeader &h, int px, int headerWidth)
{
    // Whatever the back area and the header button leave, less a margin.
    const int room = headerWidth - h.backArea->width() - h.btnSearch->width() - kTitleMargin;
    const int size
        = DialogLook::fittingPixelSize(h.label1, h.label1->text(), room, px, kSmallestTitleFont);
    // The font is left alone when the size is already right, so repeated layout passes don't set
    // it again.
    if (h.label1->font().pixelSize() != size)
        DialogLook::setPixelFont(h.label1, size, true);
}

// A layout leaves hidden widgets out of its size hint, so with the arrow hidden only the logo and
// the margins count. Call this again whenever the arrow or a picture changes.
void fitBackArea(const SearchHeader &h)
{
    h.backArea->setFixedWidth(h.backArea->layout()->sizeHint().width());
}

// Only visibility and the back area's width change; the text in the search field stays.
void showSearch(const SearchHeader &h, bool shown)
{
    h.label1->setVisible(!shown);
    h.btnSearch->setVisible(!shown);
    h.searchBox->setVisible(shown);
    h.bckImg->setVisible(shown);
    fitBackArea(h);
}

ActionBar actionBar(QWidget *parent, const char *barName, const char *buttonName)
{
    ActionBar b;
    b.bar = new QWidget(parent);
    b.bar->setObjectName(QLatin1String(barName));
    b.bar->setAttribute(Qt::WA_StyledBackground);
    b.button = new QPushButton(b.bar);
    b.button->setObjectName(QLatin1String(buttonName));
    b.button->setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout(b.bar);
    row->setContentsMargins(kBarMargin, kBarMargin, kBarMargin, kBarMargin);
    row->addWidget(b.button, 0, Qt::AlignCenter);
    return b;
}

// A pop-up 400 wide leaves 380 for the button, or 266 when narrow. The lower bound of 1 covers a
// pop-up narrower than its margins.
void placeActionButton(const ActionBar &b, int popupWidth, bool narrow)
{
    const int barWidth = popupWidth - 2 * kBarMargin;
    b.button->setFixedWidth(qMax(1, narrow ? barWidth * kNarrowPercent / 100 : barWidth));
    // Lays the bar out at once, so the button is centred at its new width without waiting for the
    // event loop.
    b.bar->layout()->activate();
}

} // namespace ListPopupParts
