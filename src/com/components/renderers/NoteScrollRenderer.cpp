/*
 * Shows one month of rows as a heading, a count and a horizontal strip of tiles. The first row of
 * a record settles the kind, and the kind settles the tile factory, the tile width, the strip
 * height and the database reader for further pages. setData() hands the record to the pager, which
 * holds the rows; each later page is requested through the callback set in the constructor.
 * Changes to the held rows, the row's size, its visibility or AppModel's two loading flags lead to
 * a delayed check, which asks for another page while the tiles do not fill the strip. To-do cards
 * differ in height, so their strip is also measured against the rows held.
 */
#include "com/components/renderers/NoteScrollRenderer.h"

#include "com/components/controls/ScrollEdgeHint.h"
#include "com/components/renderers/MonthRowPager.h"
#include "com/components/renderers/MultimediaItemRenderer.h"
#include "com/components/renderers/NoteTileRenderer.h"
#include "com/components/renderers/noteItems/EventReminderItemRenderer.h"
#include "com/components/renderers/noteItems/PictureItemRenderer.h"
#include "com/components/renderers/noteItems/ToDoListRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/EventReminderDAO.h"
#include "com/model/DataModel/LocationDAO.h"
#include "com/model/DataModel/NewNotesDAO.h"
#include "com/model/DataModel/NoteAttachmentDAO.h"
#include "com/model/DataModel/NotebookDAO.h"
#include "com/model/DataModel/TodoListDAO.h"
#include "com/utils/DateClass.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// These columns both tell a strip's kind and supply the argument its reader is called with.
const QString ATTACHMENT_TYPE = QStringLiteral("AttachmentType");
const QString EVENT_REMINDER_TYPE = QStringLiteral("EventReminderType");

// Strip height and heading font by density class, in pixels.
struct Sizes
{
    int stripHeight;
    int fontPixels;
};

// A density class not named here, an empty one included, gets the 160 pixel strip and the 18 pixel
// font.
Sizes sizesFor(const QString &deviceRes)
{
    if (deviceRes == QLatin1String("LOW"))
        return { 90, 12 };
    if (deviceRes == QLatin1String("MEDIUM"))
        return { 120, 14 };
    if (deviceRes == QLatin1String("VERY_HIGH"))
        return { 210, 24 };
    if (deviceRes == QLatin1String("VERY_VERY_HIGH"))
        return { 280, 32 };
    return { 160, 18 };
}

// Room between two note tiles of a strip.
constexpr int kNoteTileGap = 8;

// The live stage wins over the sizes kept in AppModel; those serve only while there is no stage or
// its width or height is not positive.
QSize currentStageSize()
{
    if (const Stage *stage = Stage::current(); stage && !stage->size().isEmpty())
        return stage->size();
    const AppModel &model = AppModel::getInstance();
    return { model.stageWidth, model.stageHeight };
}

// The width one tile takes along the strip, gap included. Where a kind has a least width of its
// own, twice the strip height is the other bound: at "LOW" that is 180, so a card needing 200 gets
// 200 and one needing 150 gets 180.
int tileWidthFor(NoteScrollRenderer::Kind kind, const QString &deviceRes)
{
    using Kind = NoteScrollRenderer::Kind;
    const int stripHeight = sizesFor(deviceRes).stripHeight;
    switch (kind) {
    case Kind::Pictures:
        // The tile's own width follows the stage; the strip makes room for it.
        return PictureItemRenderer::stripTileSize(currentStageSize(), deviceRes).width();
    case Kind::Notes:
        return NoteTileRenderer::metricsFor(deviceRes).tile.width() + kNoteTileGap;
    case Kind::Voice:
    case Kind::Clues:
        // Narrower cards leave their texts a sliver beside the type tile.
        return qMax(stripHeight * 2, MultimediaItemRenderer::minimumWidthFor(deviceRes));
    case Kind::EventsReminders:
        // A narrower card would break its date line.
        return qMax(stripHeight * 2, EventReminderItemRenderer::widthForOneLineDate(deviceRes));
    case Kind::Todos:
        // A narrower card would squeeze its item rows below their least
        // width, which follows the stage.
        return qMax(
            stripHeight * 2, ToDoListRenderer::leastWidth(currentStageSize().width(), deviceRes));
    default:
        return stripHeight * 2;
    }
}

// Stands in for the tiles of kinds that have none of their own yet: the
// row's title on a card.
class PlainItemTile : public ListItemRenderer
{
public:
    explicit PlainItemTile(QWidget *parent)
        : ListItemRenderer(parent)
        , m_title(new QLabel(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        m_title->setWordWrap(true);
        m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_title->setStyleSheet(QStringLiteral(
            "background: #FEFEFE; border: 1px solid #AFAAAA; color: #333333; padding: 4px;"));
        layout->addWidget(m_title);
    }

    void setData(const QVariant &data) override
    {
        const ItemRow row = ItemRow::of(data);
        QString title;
        // The first column with text wins; a row with none of them leaves the card blank.
        for (const char *column : { "NoteTitle", "TodoTitle", "AttachmentTitle" }) {
            title = row.value(QString::fromLatin1(column)).toString();
            if (!title.isEmpty())
                break;
        }
        m_title->setText(title);
    }

private:
    QLabel *m_title;
};

// Null when there is no stage, no screen stack or no active screen, so callers must test it.
const Screen *activeScreen()
{
    const Stage *stage = Stage::current();
    return stage && stage->screens() ? stage->screens()->activeScreen() : nullptr;
}

} // namespace

NoteScrollRenderer::Kind NoteScrollRenderer::kindOf(const QVariantMap &firstRow)
{
    const QString attachment = firstRow.value(ATTACHMENT_TYPE).toString();
    if (attachment == QLatin1String("PICTURE") || attachment == QLatin1String("VIDEO"))
        return Kind::Pictures;
    if (attachment == QLatin1String("VOICE"))
        return Kind::Voice;
    const QString eventType = firstRow.value(EVENT_REMINDER_TYPE).toString();
    if (eventType == QLatin1String("Reminder") || eventType == QLatin1String("Event"))
        return Kind::EventsReminders;
    if (firstRow.value(QStringLiteral("ItemType")).toString() == QLatin1String("Todo"))
        return Kind::Todos;
    if (attachment == QLatin1String("RECOMMENDATION"))
        return Kind::Clues;
    return Kind::Notes;
}

// Picks the reader by the kind of the first row and, for events and notes, by the screen in front.
// The screen's properties and data are read only once its name has matched, which is what keeps a
// null `active` from being followed.
NoteScrollRenderer::PageSource NoteScrollRenderer::pageSourceFor(
    const QVariantMap &firstRow, const Screen *active)
{
    const QString screen = active ? active->screenName() : QString();
    switch (kindOf(firstRow)) {
    case Kind::Pictures:
    case Kind::Voice:
        // The argument is the first row's own type: a strip that opens with a "VIDEO" row asks for
        // "VIDEO", although pictures and videos share one kind.
        return { QStringLiteral("getAllAttachmentByType"),
            { firstRow.value(ATTACHMENT_TYPE).toString() } };
    case Kind::Clues:
        return { QStringLiteral("getAllRecommendation"), {} };
    case Kind::EventsReminders:
        if (screen == LOCATIONS_SCREEN)
            return { QStringLiteral("getEvtRemOfLocation"),
                { active->property("currentLocationID").toString() } };
        return { QStringLiteral("getAllEventReminders"),
            { firstRow.value(EVENT_REMINDER_TYPE).toString() } };
    case Kind::Todos:
        return { QStringLiteral("getAllTodos"), {} };
    // Notes leave the switch because their reader depends on the screen, which the tests below
    // sort out.
    case Kind::Notes:
        break;
    }
    if (screen == NOTEBOOK_SCREEN)
        return { QStringLiteral("getNoteOfNotebook"),
            { active->property("currentNotebookID").toString() } };
    if (screen == SHOW_ALL_SCREEN) {
        // Pushed with an OptionDataClass by the app, or with a record.
        const QVariant data = active->data();
        QString mode, notebook;
        // The exact type is tested first because value() on a variant that cannot convert gives a
        // default-made object, which would hide the mode and notebook of a plain record.
        if (data.metaType() == QMetaType::fromType<OptionDataClass>()) {
            const auto option = data.value<OptionDataClass>();
            mode = option.Mode;
            notebook = option.selContextID;
        } else {
            const QVariantMap map = data.toMap();
            mode = map.value(QStringLiteral("Mode")).toString();
            notebook = map.value(QStringLiteral("selContextID")).toString();
        }
        if (mode == SHOW_NOTEBOOKS_CONTENT)
            return { QStringLiteral("getNoteOfNotebook"), { notebook } };
    }
    return { QStringLiteral("getAllNotes"), {} };
}

// Turns the reader's name into the call. Nothing is returned, and a name not listed ends in the
// plain reading of all notes. Only the two note readers take the last held row besides the offset,
// so a new name from pageSourceFor() needs a branch here too.
void NoteScrollRenderer::readPage(
    const PageSource &source, const QString &monthText, int offset, const QVariantMap &lastHeld)
{
    // value(0) gives an empty string for the readers that have no argument, where at(0) would be
    // out of range.
    const QString first = source.arguments.value(0);
    if (source.reader == QLatin1String("getAllAttachmentByType"))
        NoteAttachmentDAO().getAllAttachmentByType(first, monthText, offset);
    else if (source.reader == QLatin1String("getAllRecommendation"))
        NoteAttachmentDAO().getAllRecommendation(monthText, offset);
    else if (source.reader == QLatin1String("getEvtRemOfLocation"))
        LocationDAO().getEvtRemOfLocation(first, monthText, offset);
    else if (source.reader == QLatin1String("getAllEventReminders"))
        EventReminderDAO().getAllEventReminders(first, monthText, offset);
    else if (source.reader == QLatin1String("getAllTodos"))
        TodoListDAO().getAllTodos(monthText, offset);
    else if (source.reader == QLatin1String("getNoteOfNotebook"))
        NotebookDAO().getNoteOfNotebook(first, monthText, offset, lastHeld);
    else
        NewNotesDAO().getAllNotes(monthText, offset, lastHeld);
}

// Months in a record count from 1, the name table from 0: "3" and "2024" look up index 2 and
// append " 2024". Text that is no number, or a number outside 1 to 12, leaves the name empty but
// keeps the blank and the year.
QString NoteScrollRenderer::headingFor(const QString &month, const QString &year)
{
    bool ok = false;
    const int number = month.toInt(&ok);
    const QString name
        = ok && number >= 1 && number <= 12 ? DateClass::GetFullMonthName(number - 1) : QString();
    return name + QLatin1Char(' ') + year;
}

int NoteScrollRenderer::separatorThickness(const QString &deviceRes)
{
    return deviceRes == QLatin1String("VERY_VERY_HIGH") ? 2 : 1;
}

// The height a kind needs before any row is known. For to-dos this is only a lower bound, which
// the overload taking rows and measureCards() raise.
int NoteScrollRenderer::stripHeightFor(const QString &deviceRes, Kind kind)
{
    // Tiles taller than the generic strip get a strip of their own height, so
    // none is cut at the strip's bottom.
    switch (kind) {
    case Kind::Notes:
        return NoteTileRenderer::metricsFor(deviceRes).tile.height() + kNoteTileGap;
    case Kind::Pictures:
        return PictureItemRenderer::stripTileSize(currentStageSize(), deviceRes).height();
    case Kind::Todos:
        return qMax(sizesFor(deviceRes).stripHeight,
            ToDoListRenderer::stripCardHeight(tileWidthFor(kind, deviceRes)));
    default:
        return sizesFor(deviceRes).stripHeight;
    }
}

// Only to-do cards vary with their texts, so for other kinds the rows and the host make no
// difference.
int NoteScrollRenderer::stripHeightFor(
    const QString &deviceRes, Kind kind, const QVariantList &rows, QWidget *host)
{
    const int least = stripHeightFor(deviceRes, kind);
    if (kind != Kind::Todos || rows.isEmpty())
        return least;
    return qMax(
        least, ToDoListRenderer::tallestCardHeight(rows, tileWidthFor(kind, deviceRes), host));
}

int NoteScrollRenderer::rowHeightFor(const QString &deviceRes, Kind kind)
{
    return rowHeightFor(deviceRes, kind, {}, nullptr);
}

// Must agree with the constructor's layout: its margins of 4 above and below give the 8, its two
// spacings of 2 give the 4. At the default density a voice strip comes to 8 + 27 + 4 + 1 + 160 =
// 200, with 27 being one and a half times the 18 pixel font.
int NoteScrollRenderer::rowHeightFor(
    const QString &deviceRes, Kind kind, const QVariantList &rows, QWidget *host)
{
    const Sizes sizes = sizesFor(deviceRes);
    // Margins, the heading line, two gaps, the separator and the strip.
    return 8 + sizes.fontPixels * 3 / 2 + 4 + separatorThickness(deviceRes)
        + stripHeightFor(deviceRes, kind, rows, host);
}

// One height that suits every month given: the to-dos of all months are pooled, since the single
// tallest card decides. Months without a "Data" list add nothing, and with no rows at all the
// kind's least height remains.
int NoteScrollRenderer::tallestRowHeight(
    const QString &deviceRes, Kind kind, const QVariantList &months, QWidget *host)
{
    if (kind != Kind::Todos)
        return rowHeightFor(deviceRes, kind);
    QVariantList rows;
    for (const QVariant &month : months)
        rows += month.toMap().value(QStringLiteral("Data")).toList();
    return rowHeightFor(deviceRes, kind, rows, host);
}

// The switch has no default, so a compiler that warns about unhandled enumerators points out a
// kind without a tile; such a kind gets the plain title card.
ListRenderer::RendererFactory NoteScrollRenderer::tileFactoryFor(Kind kind)
{
    switch (kind) {
    case Kind::Pictures:
        return [](QWidget *parent) { return new PictureItemRenderer(parent); };
    case Kind::Voice:
    case Kind::Clues:
        return [](QWidget *parent) { return new MultimediaItemRenderer(parent); };
    case Kind::EventsReminders:
        return [](QWidget *parent) { return new EventReminderItemRenderer(parent); };
    case Kind::Todos:
        return [](QWidget *parent) { return new ToDoListRenderer(parent); };
    case Kind::Notes:
        return [](QWidget *parent) { return new NoteTileRenderer(parent); };
    }
    return [](QWidget *parent) { return new PlainItemTile(parent); };
}

NoteScrollRenderer::NoteScrollRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_heading(new QLabel(this))
    , m_count(new QLabel(this))
    , m_separator(new QFrame(this))
    , m_strip(new ListRenderer(Qt::Horizontal, this))
    , m_fitCheck(new QTimer(this))
{
    AppModel &model = AppModel::getInstance();
    const Sizes sizes = sizesFor(model.deviceRes);

    // A request left open by a row that is gone, or by the chat screen,
    // would keep every new row from paging; an open one of a live row stays.
    if (!MonthRowPager::isAnyRowWaiting())
        model.loadingMoreData = false;

    auto *layout = new QVBoxLayout(this);
    // These margins and the spacing are counted in rowHeightFor(); change them together, or hosts
    // reserve the wrong height.
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(6, 0, 6, 0);
    QFont font = m_heading->font();
    font.setPixelSize(sizes.fontPixels);
    font.setBold(true);
    m_heading->setFont(font);
    m_heading->setStyleSheet(QStringLiteral("color: #0094A7;"));
    // setFont() has already copied the bold font into the heading, so this affects the count label
    // only.
    font.setBold(false);
    m_count->setFont(font);
    m_count->setStyleSheet(QStringLiteral("color: #666666;"));
    head->addWidget(m_heading);
    head->addStretch(1);
    head->addWidget(m_count);
    layout->addLayout(head);

    m_separator->setFrameShape(QFrame::NoFrame);
    m_separator->setFixedHeight(separatorThickness(model.deviceRes));
    m_separator->setStyleSheet(QStringLiteral("background: #0094A7;"));
    layout->addWidget(m_separator);

    // A starting height only; setData() fits the strip to its kind once a list of rows arrives.
    m_strip->setFixedHeight(sizes.stripHeight);
    m_strip->setOverscan(2);
    layout->addWidget(m_strip);
    m_strip->hide();

    // The reader is chosen at each request: the screen may show another
    // notebook or place since the row was made.
    m_pager = MonthRowPager::install(m_strip, [this](const QString &monthText, int offset) {
        // The callback goes through m_pager, which is assigned when install() returns, so it must
        // not run before then. The first held row chooses the reader, and the last one is handed
        // on as the point already reached.
        const ObservableList<QVariant> &held = m_pager->rows();
        const QVariantMap first = held.isEmpty() ? QVariantMap() : held.first().toMap();
        const QVariantMap last = held.isEmpty() ? QVariantMap() : held.last().toMap();
        readPage(pageSourceFor(first, activeScreen()), monthText, offset, last);
    });

    // With an interval of 0 the check runs when control is back in the event loop, and starting a
    // pending timer just restarts it. Several triggers in one turn therefore end in one check.
    m_fitCheck->setSingleShot(true);
    m_fitCheck->setInterval(0);
    connect(m_fitCheck, &QTimer::timeout, this, &NoteScrollRenderer::askIfAllFit);
    // askIfAllFit() gives up while either flag is on, so the moment a flag goes off is when a
    // check that was turned away has to be repeated.
    const auto onFlag = [this](bool on) {
        if (!on)
            scheduleFitCheck();
    };
    model.loadingData.observe(this, onFlag);
    model.loadingMoreData.observe(this, onFlag);
    m_pager->rows().observe(this, [this](const ListChange &change) {
        if (change.kind == ListChange::Kind::Gone)
            return;
        // For example, 10 rows inserted at index 20 that bring the list to 30 satisfy 20 + 10 ==
        // 30, so measuring starts at 20. The same 10 inserted at index 0 do not, and everything is
        // measured from 0, as it is after a removal, which may have taken the tallest card.
        if (m_kind == Kind::Todos) {
            // A page appended is measured alone; any other change anew.
            measureCards(change.kind == ListChange::Kind::Inserted
                        && change.index + change.count == m_pager->rows().size()
                    ? change.index
                    : 0);
        }
        scheduleFitCheck();
    });
}

// The observers capture this row, while the flags belong to the shared model and outlive it, so
// they must be dropped here.
NoteScrollRenderer::~NoteScrollRenderer()
{
    AppModel &model = AppModel::getInstance();
    model.loadingData.unobserve(this);
    model.loadingMoreData.unobserve(this);
    // The strip and its rows go after this body; nothing may reschedule then.
    m_pager->rows().unobserve(this);
    m_fitCheck->stop();
}

// Anything but a map clears the whole row. A map whose "Data" is not a list keeps its heading but
// shows neither count nor strip. An empty list still shows the strip, as notes.
void NoteScrollRenderer::setData(const QVariant &data)
{
    const QVariantMap record = data.toMap();
    const bool isRecord = data.isValid() && data.canConvert<QVariantMap>();
    if (!isRecord) {
        m_pager->setRecord(QVariant());
        m_heading->clear();
        m_count->clear();
        m_strip->hide();
        // No row count equals -1, so the next record may ask for a page whatever number of rows it
        // holds.
        m_fitAskedAt = -1;
        return;
    }
    const QString month = record.value(QStringLiteral("Month")).toString();
    const QString year = record.value(QStringLiteral("Year")).toString();
    // Must run before setRecord(), while the pager still knows the former month. The same month
    // handed over again keeps its mark, so a page already asked for at this count is not asked for
    // again.
    if (month != m_pager->month() || year != m_pager->year())
        m_fitAskedAt = -1;
    m_heading->setText(headingFor(month, year));

    const QVariant rows = record.value(QStringLiteral("Data"));
    if (rows.metaType() != QMetaType::fromType<QVariantList>()) {
        m_pager->setRecord(QVariant());
        m_count->clear();
        m_strip->hide();
        return;
    }
    const QVariantList list = rows.toList();
    const Kind kind = list.isEmpty() ? Kind::Notes : kindOf(list.first().toMap());
    // The second condition sets up the tiles of a strip that has none yet, even when the kind
    // equals the one m_kind already has.
    if (kind != m_kind || m_strip->rendererCount() == 0) {
        m_kind = kind;
        // Measurements of the former kind must not stretch the new strip. A tallest card of 0 lets
        // the kind's own height win, and a measured width of 0 makes fitStripToTiles() measure
        // to-do cards afresh.
        m_tallestCard = m_measuredWidth = 0;
        fitStripToTiles();
        m_strip->setItemRenderer(tileFactoryFor(kind));
    }
    m_pager->setRecord(record);
    // The total comes from the pager, so it is read after the record is handed over; it is not the
    // length of the list received.
    m_count->setText(QString::number(m_pager->total()));
    m_strip->show();
    scheduleFitCheck();
}

// Adds only what the tallest measured card needs beyond the kind's least strip: with a least strip
// of 160 in a row of 200, a card of 200 gives 200 + 40 = 240. A lower card adds nothing.
QSize NoteScrollRenderer::sizeHint() const
{
    const QString &deviceRes = AppModel::getInstance().deviceRes;
    return { ListItemRenderer::sizeHint().width(),
        rowHeightFor(deviceRes, m_kind)
            + qMax(0, m_tallestCard - stripHeightFor(deviceRes, m_kind)) };
}

QString NoteScrollRenderer::heading() const
{
    return m_heading->text();
}

QString NoteScrollRenderer::countText() const
{
    return m_count->text();
}

bool NoteScrollRenderer::hasStrip() const
{
    // isHidden() tells whether the strip itself was hidden; isVisible() would also be false while
    // the row or a parent is not on screen.
    return !m_strip->isHidden();
}

// Checks that ran while the row was out of sight ended without asking, so showing it has to start
// a new one.
void NoteScrollRenderer::showEvent(QShowEvent *event)
{
    ListItemRenderer::showEvent(event);
    scheduleFitCheck();
}

void NoteScrollRenderer::resizeEvent(QResizeEvent *event)
{
    ListItemRenderer::resizeEvent(event);
    // A turned stage gives picture tiles another size.
    if (m_strip->rendererCount() > 0)
        fitStripToTiles();
    scheduleFitCheck();
}

// Measures the held rows from index `from` on and keeps the greatest height so far: with 180 known
// and new cards of up to 210, the strip goes to 210. A lower result is possible only when
// measuring starts again from 0.
void NoteScrollRenderer::measureCards(qsizetype from)
{
    const QList<QVariant> &held = m_pager->rows().items();
    const int width = tileWidthFor(m_kind, AppModel::getInstance().deviceRes);
    // Cards of another width wrap otherwise: all are measured again.
    if (from <= 0 || width != m_measuredWidth)
        from = m_tallestCard = 0;
    // Stored before fitStripToTiles() is called: that method comes back here while the two widths
    // differ, so setting it later would make them call each other without end.
    m_measuredWidth = width;
    m_tallestCard
        = qMax(m_tallestCard, ToDoListRenderer::tallestCardHeight(held.mid(from), width, this));
    fitStripToTiles();
}

void NoteScrollRenderer::fitStripToTiles()
{
    const QString &deviceRes = AppModel::getInstance().deviceRes;
    const int extent = tileWidthFor(m_kind, deviceRes);
    // measureCards() ends by calling this method again with the width up to date, so that inner
    // call does the fitting and this one returns.
    if (m_kind == Kind::Todos && extent != m_measuredWidth) {
        measureCards(0);
        return;
    }
    // A to-do card is as tall as its wrapped texts: the strip follows the
    // tallest, so none is cut at the strip's bottom.
    const int height = qMax(stripHeightFor(deviceRes, m_kind), m_tallestCard);
    // Stopping when nothing changed also ends the cycle in which updateGeometry() leads to a new
    // layout, a resize event and another call here.
    if (m_strip->height() == height && m_strip->itemExtent() == extent)
        return;
    m_strip->setFixedHeight(height);
    m_strip->setItemExtent(extent);
    // sizeHint() depends on the tallest card, so the layout around the row has to ask for it
    // again.
    updateGeometry();
}

void NoteScrollRenderer::scheduleFitCheck()
{
    // After the change under way: the reader may answer while it is called,
    // and the strip lays out its new width first.
    m_fitCheck->start();
}

// Tiles that all fit leave no scroll range, so the user could not scroll to the end to get more.
// With 3 rows held this asks once; if 3 more arrive, the check runs again at 6 and may ask again,
// until the strip scrolls or the pager has no more.
void NoteScrollRenderer::askIfAllFit()
{
    if (!isVisible() || m_strip->isHidden() || m_strip->scrollBar()->maximum() > 0)
        return;
    const AppModel &model = AppModel::getInstance();
    if (model.loadingData || model.loadingMoreData || m_strip->isPageRequestOpen())
        return;
    const int held = int(m_pager->rows().size());
    if (held == m_fitAskedAt || !m_pager->hasMore(held))
        return;
    // One request per row count: a page that brings nothing leaves the count equal to this mark,
    // and the asking stops there.
    m_fitAskedAt = held;
    m_strip->requestNextPage();
}

ListRenderer::RendererFactory NoteScrollRenderer::markedRowsFor(const ListRenderer *list)
{
    // The list keeps the factory: it outlives no list.
    return [list](QWidget *parent) {
        auto *row = new NoteScrollRenderer(parent);
        // The colour is read from the list each time a row is made, so later rows take up a
        // palette changed in the meantime.
        const QWidget *ground = list->viewport();
        row->markCutEnds(ground->palette().color(ground->backgroundRole()));
        return row;
    };
}

// At the default density the mark is sized for 160 pixels, however far tall to-do cards have
// stretched the strip.
void NoteScrollRenderer::markCutEnds(const QColor &ground)
{
    // Sized as for a strip of the density's lowest cards: over tall tiles a
    // mark of the strip's own height would hide a third of the last one.
    ScrollEdgeHint::attach(m_strip, ground, QColor::fromRgb(0x0094A7),
        sizesFor(AppModel::getInstance().deviceRes).stripHeight);
}
