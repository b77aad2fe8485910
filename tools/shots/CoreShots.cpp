// The app's first screen, the error dialog's forms and the list renderer.

#include "Shots.h"
#include "com/components/popups/ErrorPopup.h"
#include "model/ObservableList.h"
#include "ui/ListItemRenderer.h"
#include "ui/ListRenderer.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// A plain text row, sized for the profile's density.
class TextRow : public ListItemRenderer
{
public:
    // The scale is 1 at 160 dpi. At 240 dpi it is 1.5, so the padding and the font are both 24
    // pixels.
    TextRow(QWidget *parent, qreal scale)
        : ListItemRenderer(parent)
        , m_label(new QLabel(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_label);
        // The marker %1 appears twice, and a single arg() replaces both, which keeps padding and
        // font size equal.
        m_label->setStyleSheet(QStringLiteral("QLabel { padding-left: %1px; font-size: %1px; }")
                                   .arg(qRound(16 * scale)));
    }
    // May be called again when a row is recycled. It replaces the whole text, so nothing of the
    // former entry remains.
    void setData(const QVariant &data) override { m_label->setText(data.toString()); }

protected:
    // Draws a separator one pixel high on the row's last line, height() - 1; one pixel lower would
    // fall outside the widget and be clipped.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(0, height() - 1, width(), 1, QColor(0xD6, 0xD6, 0xD6));
    }

private:
    QLabel *m_label;
};

// The list renderer as the browse screens use it, scrolled into the middle of
// a long list so the recycled rows show.
class ListDemoScreen : public Screen
{
public:
    // Fills the list with 120 months and sets up row height, renderer and data, in that order.
    // Scrolling is left to scrollToMiddle(), since the list has no final size here.
    explicit ListDemoScreen(const DeviceProfile &profile)
        : Screen(QStringLiteral("ListDemo"))
        , m_list(new ListRenderer(this))
    {
        QVariantList rows;
        for (int i = 0; i < 120; ++i) {
            // Starting from the first of the month, addMonths() never has to shorten a day. The
            // rows run from December 2026 back to January 2017.
            const QDate month = QDate(2026, 12, 1).addMonths(-i);
            // The C locale gives English month names on any machine. The count stays between 1 and
            // 23: row 0 has 1, row 1 has 8, and row 4 has 1 + 28 % 23 = 6.
            rows << QStringLiteral("%1 %2 · %3 notes")
                        .arg(QLocale::c().monthName(month.month()))
                        .arg(month.year())
                        .arg(1 + (i * 7) % 23);
        }
        m_items = rows;
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_list);
        // Row height and text use the same factor, so they grow together: at 320 dpi the scale is
        // 2 and a row is 96 pixels high.
        const qreal scale = profile.dpi / 160.0;
        m_list->setItemExtent(qRound(48 * scale));
        // Captures the scale by value, because rows may be made after this constructor has ended.
        m_list->setItemRenderer([scale](QWidget *parent) { return new TextRow(parent, scale); });
        // The list is given an address, so m_items has to be a member; a local would be gone when
        // the constructor returns.
        m_list->setList(&m_items);
    }
    // Works only once the scroll range is known. Before the layout has run the maximum can still
    // be 0, which would leave the list at its top.
    void scrollToMiddle() { m_list->scrollBar()->setValue(m_list->scrollBar()->maximum() / 2); }

private:
    ObservableList<QVariant> m_items;
    ListRenderer *m_list;
};

const QString PlayServicesMessage
    = QStringLiteral("Google Play Services not found on your device.\nPlease install it...");

// The "homescreen" entry does nothing because the app's first screen is itself the picture. The
// dialogs open over whichever screen is active.
const ShotRegistration registration { [] {
    return QList<Shot> {
        { "homescreen", Qt::Vertical, [](Stage &) {} },
        { "error-ok", Qt::Vertical,
            [](Stage &s) {
                ErrorPopup::showError(QStringLiteral("Notes DAO Error... database is locked"),
                    s.screens()->activeScreen());
            },
            { "ErrorPopup" } },
        { "error-play-services", Qt::Vertical,
            [](Stage &s) {
                ErrorPopup::showError(PlayServicesMessage, s.screens()->activeScreen());
            },
            { "ErrorPopup" } },
        { "error-long-heading", Qt::Vertical,
            [](Stage &s) {
                // showError() returns the dialog it has opened, so the long heading can be put on
                // it afterwards, beside a message that also wraps.
                ErrorPopup *p = ErrorPopup::showError(
                    QStringLiteral("Sync failed while uploading the database copy. The "
                                   "connection was lost; please try again when you are "
                                   "back online."),
                    s.screens()->activeScreen());
                p->setHeading(QStringLiteral("Dropbox sync could not finish uploading all of "
                                             "your notes today"));
            },
            { "ErrorPopup" } },
        { "error-ok-landscape", Qt::Horizontal,
            [](Stage &s) {
                ErrorPopup::showError(QStringLiteral("Notes DAO Error... database is locked"),
                    s.screens()->activeScreen());
            },
            { "ErrorPopup" } },
        { "error-play-services-landscape", Qt::Horizontal,
            [](Stage &s) {
                ErrorPopup::showError(PlayServicesMessage, s.screens()->activeScreen());
            },
            { "ErrorPopup" } },
        { "list-renderer", Qt::Vertical,
            [](Stage &s) {
                const DeviceProfile profile = s.profile();
                s.screens()->pushScreen([profile] { return new ListDemoScreen(profile); });
                // Runs the pending layout so that the scroll bar has its range before
                // scrollToMiddle() halves it.
                QCoreApplication::processEvents();
                static_cast<ListDemoScreen *>(s.screens()->activeScreen())->scrollToMiddle();
            } },
    };
} };

} // namespace
