/*
 * Builds a two-pane browse screen: a shelf of places on the left and, on the right, month rows for
 * the place chosen there. A selection signal from the shelf only stores the place's id and title;
 * runListQuery() then asks LocationDAO for that id's months. The answer comes back through
 * onScreenMessage() to showPlaceItems(), which writes the title and refills AppModel's
 * acMonthWiseData. That list is shared application state, so the constructor empties it before the
 * first answer.
 */
#include "com/views/LocationsView.h"

#include "com/components/ScreenHeader.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/NavigationDropdownMenu.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/renderers/LocationShelveOptions.h"
#include "com/components/renderers/MonthRowPager.h"
#include "com/components/renderers/NoteScrollRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/LocationDAO.h"
#include "com/model/ReadableSize.h"
#include "ui/ListRenderer.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

void LocationsView::registerWithUi()
{
    UiRegistry::registerScreen(NAME, [] { return new LocationsView; });
}

LocationsView::LocationsView(QWidget *parent)
    : BrowseScreen(*BrowseFrameSettings::of(NAME), parent)
    , m_shelf(new LocationShelveOptions(this))
    , m_title(new QLabel(this))
    , m_separator(new QFrame(this))
    , m_list(new ListRenderer(this))
{
    AppModel &model = AppModel::getInstance();
    // The header shows the title "Locations" and no add button.
    scrHead()->screenName = HEADER_NAME;
    navigationDdMenu()->screenName = HEADER_NAME;
    // Another screen's months must not show here before this place's answer.
    MonthRowPager::replaceMonths(model.acMonthWiseData, {});

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_shelf);

    auto *pane = new QVBoxLayout;
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(0);
    m_title->setObjectName(QStringLiteral("lblLocationTitle"));
    m_title->setContentsMargins(8, 6, 8, 6);
    m_title->setStyleSheet(QStringLiteral("color: #333333; font-weight: bold;"));
    DialogLook::setPixelFont(m_title, ReadableSize::textPxFor(model.deviceRes), true);
    pane->addWidget(m_title);
    m_separator->setFixedHeight(1);
    m_separator->setStyleSheet(QStringLiteral("background: #0094A7;"));
    pane->addWidget(m_separator);
    m_list->setItemRenderer(NoteScrollRenderer::markedRowsFor(m_list));
    m_list->setItemExtent(NoteScrollRenderer::rowHeightFor(model.deviceRes));
    // The list gets the address of the shared model list, the same one hasListRows() tests and
    // showPlaceItems() refills.
    m_list->setList(&model.acMonthWiseData);
    m_list->hide();
    pane->addWidget(m_list, 1);
    // The frame's no-data label stands where the month rows would.
    column()->removeWidget(labNoData());
    // The stretch of 1 equals the list's, so whichever of the two is visible takes the height left
    // under the title.
    pane->addWidget(labNoData(), 1);
    body->addLayout(pane, 1);
    column()->addLayout(body, 1);

    childrenBuilt();

    connect(m_shelf, &LocationShelveOptions::placesArrived, this, [this](bool any) {
        hgLoading()->hide();
        m_separator->setVisible(any);
        // Without places there is nothing to select, so no months answer would follow and the
        // label has to be shown from here.
        if (!any)
            labNoData()->show();
    });
    // The id must be stored before runListQuery() runs, because that method reads it and sends
    // nothing while it is empty.
    connect(m_shelf, &LocationShelveOptions::placeSelected, this,
        [this](const QString &id, const QString &name) {
            currentLocationID = id;
            currentLocationTitle = name;
        });
    connect(m_shelf, &LocationShelveOptions::placeQueryFailed, hgLoading(), &QWidget::hide);
    hgLoading()->show();
    hgLoading()->raise();
    // Started last, after the three connections, so a signal sent while start() is still running
    // already reaches this screen.
    m_shelf->start();
}

LocationsView::~LocationsView() = default;

void LocationsView::runListQuery()
{
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    if (!currentLocationID.isEmpty())
        LocationDAO().getMonths(currentLocationID);
    // Cleared whether or not a query went out, so an empty id does not leave the loading flag set.
    AppModel::getInstance().isScreenLoading = false;
}

bool LocationsView::hasListRows() const
{
    return !AppModel::getInstance().acMonthWiseData.isEmpty();
}

void LocationsView::onScreenMessage(const OptionDataClass &data)
{
    if (data.Mode == LocationDAO::GET_ALL_NOTES_OF_LOCATION)
        showPlaceItems(data);
}

void LocationsView::showPlaceItems(const OptionDataClass &data)
{
    // A place chosen before the one selected now may answer last.
    if (data.selContextID != currentLocationID)
        return;
    AppModel &model = AppModel::getInstance();
    // Reached only for the current place's answer; an outdated one has returned above and leaves
    // the indicator as it was.
    hgLoading()->hide();
    if (data.resultArr.isEmpty()) {
        m_title->setText(currentLocationTitle + QStringLiteral(" (0)"));
        MonthRowPager::replaceMonths(model.acMonthWiseData, {});
        m_list->hide();
    } else {
        // The count is not summed over the months. It is read from the first entry of the first
        // month's "Data" list: an EventReminderCount of 12 there titles the place "Park (12)", and
        // an empty "Data" list gives "(0)".
        const QVariantList firstMonth
            = data.resultArr.first().toMap().value(QStringLiteral("Data")).toList();
        const QString count = firstMonth.isEmpty()
            ? QStringLiteral("0")
            : firstMonth.first().toMap().value(QStringLiteral("EventReminderCount")).toString();
        // Both values go into one arg() call, which substitutes in a single pass, so a place name
        // that itself contains "%2" stays as it is.
        m_title->setText(QStringLiteral("%1 (%2)").arg(currentLocationTitle, count));
        MonthRowPager::replaceMonths(model.acMonthWiseData, data.resultArr);
        m_list->show();
    }
    model.isScreenLoading = false;
}

void LocationsView::onLeaving()
{
    m_shelf->unLoadListener();
}

void LocationsView::resizeEvent(QResizeEvent *event)
{
    BrowseScreen::resizeEvent(event);
    // At a width of 1280 the shelf gets int(243.2) = 243 pixels; qMax keeps it at least 1 for a
    // very narrow screen. It is set before placeBusyIndicator(), which reads the shelf's width.
    m_shelf->setFixedWidth(qMax(1, int(width() * SHELF_SHARE)));
    placeBusyIndicator();
}

void LocationsView::placeBusyIndicator()
{
    BusyIndicator *busy = hgLoading();
    const QSize side = busy->sizeHint();
    // The indicator is centred on the area right of the shelf, over the screen's full height. With
    // a 1280 x 700 screen, a 243 pixel shelf and a 44 pixel indicator, the centre is (761, 349)
    // and the top left corner (739, 327).
    const QRect pane(m_shelf->width(), 0, width() - m_shelf->width(), height());
    busy->setGeometry(QRect(QPoint(0, 0), side)
                          .translated(pane.center() - QPoint(side.width() / 2, side.height() / 2)));
}
