/*
 * Shows a modal list of places and sends the chosen one out as an event. Opening registers for the
 * list answer, asks the DAO for the saved places and starts the glide; the answer fills m_rows,
 * from which row widgets are made page by page. A tap on a saved row broadcasts its name and id
 * and closes the picker, while a tap on the capture entry starts a request that lives apart from
 * the picker and ends in a static handler. The button and a tap outside go through a fade, during
 * which m_dismissing shuts out further input.
 */
#include "com/components/popups/LocationPopup.h"

#include "caret/CaretCodec.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/renderers/LocationOptionsRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/LocationDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/LocationSearch.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/PopupManager.h"
#include "ui/ScrollNearEnd.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace {

// Rows made at a time: a screenful and more; the rest as the list nears
// its end.
constexpr qsizetype kRowsPerPage = 40;

// One capture request. It is not the picker's: a reply that comes after the
// picker closed is still handled. It goes once the native side answered,
// whatever the answer's code, or with the application when the app quits
// first.
class LocationCapture : public LocationSearch
{
public:
    // The application is the parent and the listener calls a static method, so the request holds
    // no pointer to a picker that may be gone by the time the reply comes.
    LocationCapture()
        : LocationSearch(QCoreApplication::instance())
    {
        addEventListener(LocationEvent::LOCATION_FOUND, this,
            [](const LocationEvent &e) { LocationPopup::handleCaptureReply(e.data); });
    }

protected:
    // The base class handles the status first. Deletion is left to the event loop, so the object
    // is still whole while this call and its callers unwind.
    void handleStatus(const QString &code, const QString &level) override
    {
        LocationSearch::handleStatus(code, level);
        deleteLater();
    }
};

// Heights and font sizes, in pixels, of the heading and of the button bar.
struct Chrome
{
    int heading;
    int headingFont;
    int bar;
    int barFont;
};

// Picks the sizes by density class. A class not listed here, an empty string included, gets the
// smallest set.
Chrome chromeFor(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 110, 40, 95, 32 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 90, 34, 75, 28 };
    if (density == ResolutionManager::HIGH)
        return { 80, 30, 65, 26 };
    return { 64, 26, 52, 24 };
}

using DialogLook::setPixelFont;

// Broadcasts one answer on TIME_EVENT. The button passes just an action, which leaves mode and id
// as null strings.
void answer(const QString &action, const QString &mode = QString(), const QString &id = QString())
{
    OptionDataClass data;
    data.Action = action;
    data.Mode = mode;
    data.selContextID = id;
    TovraEvent::getInstance().broadcast(TovraEvent::TIME_EVENT, data);
}

// A choice closes the picker at once, but only when it is the top pop-up:
// a picker already gone leaves whatever lies on top alone.
void closeTopPicker()
{
    // qobject_cast gives null both for an empty stack and for a top widget that is no Popup, so
    // neither case needs a test of its own. This path closes without the fade of dismiss().
    QWidget *top = AppModel::getInstance().topPopup();
    if (auto *popup = qobject_cast<Popup *>(top);
        popup && popup->popupName() == LocationPopup::NAME)
        popup->close();
}

} // namespace

LocationPopup::LocationPopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_heading(new QLabel(QStringLiteral("Select Location"), this))
    , m_list(new QScrollArea(this))
    , m_rowsHost(new QWidget)
    , m_rowsLayout(new QVBoxLayout(m_rowsHost))
    , m_bar(new QWidget(this))
    , m_btnDone(new QPushButton(QStringLiteral("Done"), m_bar))
{
    // The base class must not close the picker by itself: outsideTapped is connected to dismiss()
    // below, so that a tap outside fades it out first.
    setClosesOnOutsideTap(false);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral(
        "LocationPopup { background: #FFFFFF; }"
        "QLabel#heading { background: #33475B; color: #FFFFFF; padding-left: 20px; }"
        "QWidget#locationRow { border-bottom: 1px solid #E1E5E9; background: #FFFFFF; }"
        "QWidget#rowsHost { background: #FFFFFF; }"
        "QLabel#rowTitle { color: #222222; }"
        "QLabel#rowDetail { color: #777777; }"
        "QWidget#buttonBar { border-top: 1px solid #C8CED4; background: #FFFFFF; }"
        "QWidget#buttonBar QPushButton { border: none; background: #FFFFFF; color: #1C6FB8; }"
        "QWidget#buttonBar QPushButton:pressed { background: #D5E5F4; }"));
    m_heading->setObjectName(QStringLiteral("heading"));
    m_heading->setTextFormat(Qt::PlainText);
    // Lets the label shrink below the width of its text, so a large heading font cannot force the
    // picker wider than sizeFor() allows.
    m_heading->setMinimumWidth(1);

    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsHost->setObjectName(QStringLiteral("rowsHost"));
    m_rowsHost->setAttribute(Qt::WA_StyledBackground);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // The stretch stays the last item of the layout. It takes up the spare height, which keeps a
    // short list at the top, and addRows() inserts in front of it.
    m_rowsLayout->addStretch(1);
    m_list->setWidget(m_rowsHost);

    m_bar->setObjectName(QStringLiteral("buttonBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    // A tap on the bar stays in the picker.
    m_bar->setAttribute(Qt::WA_NoMousePropagation);
    m_btnDone->setObjectName(QStringLiteral("Done"));
    m_btnDone->setFocusPolicy(Qt::NoFocus);
    // The button's width comes from the layout, not from its text.
    m_btnDone->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    auto *bar = new QHBoxLayout(m_bar);
    // One pixel at the top keeps the bar's border line from being covered by the button.
    bar->setContentsMargins(0, 1, 0, 0);
    bar->setSpacing(0);
    bar->addWidget(m_btnDone, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_heading);
    column->addWidget(m_list, 1);
    column->addSpacing(20);
    column->addWidget(m_bar);

    const Chrome c = chromeFor(AppModel::getInstance().deviceRes);
    m_heading->setFixedHeight(c.heading);
    setPixelFont(m_heading, c.headingFont, true);
    m_bar->setFixedHeight(c.bar);
    setPixelFont(m_btnDone, c.barFont);

    connect(m_btnDone, &QPushButton::clicked, this, &LocationPopup::onDone);
    // Makes the next page of rows when the scroll bar nears its end.
    growNearScrollEnd(m_list->verticalScrollBar(), this, [this] { addRows(); });
    // Only while it is the top pop-up does the stage report taps outside.
    connect(this, &Popup::outsideTapped, this, &LocationPopup::dismiss);
}

void LocationPopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &) -> Popup * { return new LocationPopup; });
}

// Reads name and id from the fields of a reply. "Office^12" gives Office and 12; with the
// already-registered marker as the first field, reading starts one field later, so
// "LOCATION_ALREADY_REGISTERED^Office^12" gives the same place with alreadySaved set.
// QStringList::value() returns an empty string past the end, so a reply with too few fields ends
// in nullopt instead of a failed index.
std::optional<LocationPopup::Place> LocationPopup::placeOf(const QString &reply)
{
    const QStringList fields = CaretCodec::split(reply);
    const bool saved = reply.contains(LocationSearch::LOCATION_ALREADY_REGISTERED);
    const qsizetype first = saved ? 1 : 0;
    Place place { fields.value(first), fields.value(first + 1), saved };
    // An item must never be bound to a place without a name or an id.
    if (place.name.isEmpty() || place.id.isEmpty())
        return std::nullopt;
    return place;
}

// The two known failures are matched whole before the reply is parsed; otherwise they would fall
// through to placeOf() and show the general "not captured" message. A failure shows a toast and
// leaves an open picker open, so the user can tap again.
void LocationPopup::handleCaptureReply(const QString &reply)
{
    AppModel &model = AppModel::getInstance();
    if (reply == LocationSearch::NO_INTERNET_CONNECTION) {
        ToastNotification::ShowToastMessage(NO_INTERNET);
        return;
    }
    if (reply == LocationSearch::GPS_IS_OFF) {
        model.isGpsOn = false;
        ToastNotification::ShowToastMessage(GPS_OFF);
        return;
    }
    const std::optional<Place> place = placeOf(reply);
    if (!place) {
        ToastNotification::ShowToastMessage(NOT_CAPTURED);
        return;
    }
    // A usable place proves that location services work, so the flag cleared by an earlier
    // GPS_IS_OFF reply is set again here.
    model.isGpsOn = true;
    model.strSelectedLocation = place->name;
    if (place->alreadySaved)
        ToastNotification::ShowToastMessage(ALREADY_SAVED);
    answer(GET_LOCATION, place->name, place->id);
    closeTopPicker();
}

// Takes 80% of the stage width, held between fixed bounds, and 85% of its height under a cap. A
// 1080 x 1920 stage gives 864, cut to 680, and 1632, cut to 850 when complete or 700 before. A 480
// x 800 stage gives 384, raised to 450, and 680, which is under both caps. On a stage 400 wide the
// raised 450 is cut back to 400.
QSize LocationPopup::sizeFor(const QSize &stageSize, bool complete)
{
    int width = stageSize.width() * 80 / 100;
    if (width < 450)
        width = 450;
    else if (width > 650)
        width = 680;
    // Never wider than the screen, or it would hang off a narrow one.
    width = qMin(width, stageSize.width());
    const int height
        = std::min({ stageSize.height() * 85 / 100, complete ? 850 : 700, stageSize.height() });
    return { width, height };
}

void LocationPopup::updateLayout(const QSize &stageSize)
{
    setFixedSize(sizeFor(stageSize, m_complete));
}

// Removing the listener before adding it keeps a single registration. It must be in place before
// getAllLocation() is called, so that an answer is not missed however soon it comes.
void LocationPopup::onOpened()
{
    TovraEvent &bus = TovraEvent::getInstance();
    bus.removeEventListener(TovraEvent::DATE_SELECTED, this, &LocationPopup::onListAnswer);
    bus.addEventListener(TovraEvent::DATE_SELECTED, this, &LocationPopup::onListAnswer);
    LocationDAO().getAllLocation();
    complete();
}

void LocationPopup::complete()
{
    if (AppModel::getInstance().deviceRes == ResolutionManager::VERY_VERY_HIGH) {
        m_heading->setFixedHeight(110);
        m_bar->setFixedHeight(95);
    }
    // updateLayout() reads this flag, so it is set before the pop-up is laid out again; otherwise
    // the lower height cap would still apply.
    m_complete = true;
    if (Stage *s = stage())
        s->popups()->layoutPopup(this);
    glide();
}

// Runs the scroll position down to 0, so the rows seem to slide into place. With a list 600 high
// it starts at 700. QScrollBar clamps values to its range, so a list too short to scroll just
// stays still. The bar is the context object of the connection, which therefore ends with the bar.
void LocationPopup::glide()
{
    QScrollBar *bar = m_list->verticalScrollBar();
    if (!bar)
        return;
    auto *move = new QVariantAnimation(this);
    move->setDuration(GLIDE_MS);
    move->setStartValue(m_list->height() + 100);
    move->setEndValue(0);
    move->setEasingCurve(QEasingCurve::OutCubic);
    connect(move, &QVariantAnimation::valueChanged, bar,
        [bar](const QVariant &value) { bar->setValue(value.toInt()); });
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

// Also reached without dismiss(), when a choice closes the picker directly, so the listeners are
// dropped here as well. After onDone() the picker is already off the stack and the test leaves the
// entry now on top alone.
void LocationPopup::onClosed()
{
    TovraEvent::getInstance().removeEventListeners(this);
    if (Stage *s = stage())
        s->clearKeyboardFocus();
    AppModel &model = AppModel::getInstance();
    if (model.topPopup() == this)
        model.removePopup(this);
}

// Builds the rows afresh, with the capture entry first even when the event carries no
// OptionDataClass. That entry has no ULocationID key, which is how tapRow() tells it from a saved
// place. Answers that arrive during the fade or after closing are dropped.
void LocationPopup::onListAnswer(const TovraAbstractEvent &event)
{
    if (!isOpen() || m_dismissing)
        return;
    QList<QVariantMap> rows { QVariantMap {
        { QStringLiteral("LocationName"), QString(CAPTURE_ENTRY) },
        { QStringLiteral("Status"), false } } };
    if (const auto *data = event.dataAs<OptionDataClass>()) {
        for (const QVariant &row : data->resultArr)
            rows.append(row.toMap());
    }
    showRows(rows);
}

// Replaces the whole list. Deleting a row widget also takes it out of the layout, and m_rowWidgets
// must be empty before addRows(), which uses its size as the starting index.
void LocationPopup::showRows(const QList<QVariantMap> &rows)
{
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    m_rows = rows;
    addRows();
}

// Adds the next page. The number of widgets made so far is the position in m_rows, so both lists
// share their indexes. With 95 rows, successive calls make 0 to 39, 40 to 79 and 80 to 94; one
// more call finds nothing left and does nothing.
void LocationPopup::addRows()
{
    const qsizetype from = m_rowWidgets.size();
    const qsizetype to = std::min(m_rows.size(), from + kRowsPerPage);
    for (qsizetype i = from; i < to; ++i) {
        auto *widget = new LocationOptionsRenderer(m_rowsHost);
        widget->setData(m_rows.at(i));
        // The index is looked up at the time of the tap. A widget no longer in the list gives -1,
        // which tapRow() rejects.
        connect(widget, &LocationOptionsRenderer::tapped, this,
            [this, widget] { tapRow(int(m_rowWidgets.indexOf(widget))); });
        // The last item is the stretch, so count() - 1 puts the row after the earlier rows and
        // before the stretch.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, widget);
        m_rowWidgets.append(widget);
    }
    // A page shorter than the viewport leaves nothing to scroll, so the scroll-bar trigger alone
    // would not bring the remaining rows.
    if (to < m_rows.size())
        growWhileUnfilled(m_list, Qt::Vertical, this, [this] { addRows(); });
}

// The capture entry is known by its position and its missing id together. It starts a request and
// leaves the picker open until the reply; a saved row answers and closes at once.
void LocationPopup::tapRow(int index)
{
    if (m_dismissing || index < 0 || index >= m_rows.size())
        return;
    const QVariantMap &row = m_rows.at(index);
    if (index == 0 && !row.contains(QStringLiteral("ULocationID"))) {
        capture();
        return;
    }
    answer(GET_LOCATION, row.value(QStringLiteral("LocationName")).toString(),
        row.value(QStringLiteral("ULocationID")).toString());
    closeTopPicker();
}

void LocationPopup::capture()
{
    // Every tap sends a request of its own.
    auto *request = new LocationCapture;
    request->getCurrentLocation();
}

// Comes off the stack before the answer goes out, so listeners that look at the top pop-up do not
// find a picker that is about to fade.
void LocationPopup::onDone()
{
    if (m_dismissing)
        return;
    AppModel &model = AppModel::getInstance();
    if (model.topPopup() == this)
        model.removePopup(this);
    answer(LOCATION_CHANGED);
    dismiss();
}

// Sets m_dismissing before the fade, so a second tap or call returns early. The rows stay in place
// while the picker fades and are freed just before close().
void LocationPopup::dismiss()
{
    if (m_dismissing || !isOpen())
        return;
    m_dismissing = true;
    // No more answers or taps while it fades.
    TovraEvent::getInstance().removeEventListeners(this);
    setEnabled(false);
    fadeOutThen(FADE_MS, [this] {
        qDeleteAll(m_rowWidgets);
        m_rowWidgets.clear();
        m_rows.clear();
        close();
    });
}
