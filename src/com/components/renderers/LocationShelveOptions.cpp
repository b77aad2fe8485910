#include "com/components/renderers/LocationShelveOptions.h"

#include "com/components/renderers/LocationRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/LocationDAO.h"
#include "sqlite/SqliteError.h"
#include "ui/ScrollNearEnd.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kId = QStringLiteral("ULocationID");
const QString kName = QStringLiteral("LocationName");
const QString kStatus = QStringLiteral("Status");

// Rows are made a page at a time as the shelf scrolls: a few dozen show at
// once, and hundreds of rows laid out together held the screen for half a
// second.
constexpr qsizetype kRowsPerPage = 40;

} // namespace

LocationShelveOptions::LocationShelveOptions(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LocationShelveOptions"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("LocationShelveOptions, QScrollArea, #shelfColumn "
                                 "{ background: #0094A7; border: none; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("shelfColumn"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addStretch(1);
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll);
    growNearScrollEnd(m_scroll->verticalScrollBar(), this, [this] { addRows(); });
}

LocationShelveOptions::~LocationShelveOptions()
{
    // The bus holds a pointer to this object, so the subscription must end before the object does.
    unLoadListener();
}

void LocationShelveOptions::start()
{
    TovraEvent &bus = TovraEvent::getInstance();
    // Removing first keeps a second start() from subscribing twice, which would handle each answer
    // twice.
    bus.removeEventListener(
        TovraEvent::DATE_SELECTED, this, &LocationShelveOptions::onDateSelected);
    bus.addEventListener(TovraEvent::DATE_SELECTED, this, &LocationShelveOptions::onDateSelected);
    m_listening = true;
    // Without this the host's busy indicator would turn for good.
    LocationDAO().getAllLocation(
        [self = QPointer<LocationShelveOptions>(this)](const SqliteError &error) {
            DataAccess::Dao(LocationDAO::TOAST_PREFIX).onError()(error);
            if (self)
                Q_EMIT self->placeQueryFailed();
        });
}

void LocationShelveOptions::unLoadListener()
{
    if (!m_listening)
        return;
    m_listening = false;
    TovraEvent::getInstance().removeEventListener(
        TovraEvent::DATE_SELECTED, this, &LocationShelveOptions::onDateSelected);
}

void LocationShelveOptions::onDateSelected(const TovraAbstractEvent &event)
{
    // The location picker lists the places on the same channel.
    if (AppModel::getInstance().topPopupName() == LOCATION_POPUP)
        return;
    const auto *data = event.dataAs<OptionDataClass>();
    // The channel carries other answers too; only the one marked as the full place list is taken.
    if (!data || data->Mode != LocationDAO::GET_ALL_LOCATION)
        return;
    if (data->resultArr.isEmpty()) {
        Q_EMIT placesArrived(false);
        return;
    }
    // Sent before m_places is replaced, so a listener that calls places() here still sees the
    // previous list.
    Q_EMIT placesArrived(true);
    m_places = data->resultArr;
    for (qsizetype i = 0; i < m_places.size(); ++i) {
        QVariantMap place = m_places.at(i).toMap();
        // A new list starts with its first place selected, whatever was selected before or came in
        // Status.
        place.insert(kStatus, i == 0);
        m_places[i] = place;
    }
    rebuildRows();
    // The list is known not to be empty here, so first() is valid. The rows are already in place
    // when the host hears of the selection.
    choose(m_places.first().toMap().value(kId).toString());
}

void LocationShelveOptions::select(const QVariantMap &place)
{
    // The id is copied out first: place may refer to the tapped row's own map, which setData
    // replaces further down.
    const QString id = place.value(kId).toString();
    if (id == selectedId())
        return;
    bool known = false;
    for (QVariant &entry : m_places) {
        QVariantMap row = entry.toMap();
        const bool chosen = row.value(kId).toString() == id;
        known = known || chosen;
        row.insert(kStatus, chosen);
        entry = row;
    }
    if (!known)
        return;
    const QList<LocationRenderer *> shown = rows();
    // Rows and places are paired by index, which holds because rebuildRows inserts them in list
    // order. Refreshing the rows instead of rebuilding them keeps the tapped widget alive.
    for (qsizetype i = 0; i < shown.size() && i < m_places.size(); ++i)
        shown.at(i)->setData(m_places.at(i));
    choose(id);
}

// Looks the id up in the list to get the name, and stops at the first match, so one selection
// sends one signal and one query.
void LocationShelveOptions::choose(const QString &locationId)
{
    for (const QVariant &entry : std::as_const(m_places)) {
        const QVariantMap row = entry.toMap();
        if (row.value(kId).toString() != locationId)
            continue;
        Q_EMIT placeSelected(locationId, row.value(kName).toString());
        LocationDAO().getMonths(locationId);
        return;
    }
}

QString LocationShelveOptions::selectedId() const
{
    for (const QVariant &entry : m_places) {
        const QVariantMap row = entry.toMap();
        if (row.value(kStatus).toBool())
            return row.value(kId).toString();
    }
    return {};
}

QList<LocationRenderer *> LocationShelveOptions::rows() const
{
    QList<LocationRenderer *> out;
    // The stretch item has no widget, so its cast gives null and it is left out.
    for (int i = 0; i < m_column->count(); ++i)
        if (auto *row = qobject_cast<LocationRenderer *>(m_column->itemAt(i)->widget()))
            out.append(row);
    return out;
}

void LocationShelveOptions::rebuildRows()
{
    for (LocationRenderer *row : rows()) {
        m_column->removeWidget(row);
        row->deleteLater();
    }
    addRows();
}

void LocationShelveOptions::addRows()
{
    const qsizetype from = rows().size();
    const qsizetype to = std::min(m_places.size(), from + kRowsPerPage);
    for (qsizetype i = from; i < to; ++i) {
        auto *row = new LocationRenderer(m_column->parentWidget());
        row->setData(m_places.at(i));
        connect(row, &LocationRenderer::tapped, this, &LocationShelveOptions::select);
        m_column->insertWidget(int(i), row);
    }
    if (to < m_places.size())
        growWhileUnfilled(m_scroll, Qt::Vertical, this, [this] { addRows(); });
}
