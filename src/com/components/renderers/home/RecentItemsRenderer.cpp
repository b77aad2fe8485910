#include "com/components/renderers/home/RecentItemsRenderer.h"

#include "com/components/controls/TextColour.h"
#include "com/components/renderers/MultimediaItemRenderer.h"
#include "com/components/renderers/NotesListRenderer.h"
#include "com/components/renderers/home/HomeImageRenderer.h"
#include "com/components/renderers/noteItems/EventReminderItemRenderer.h"
#include "com/components/renderers/noteItems/ToDoListRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ReadableSize.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/StageFollower.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The "LOW" row keeps the button as high as the smallest target a finger
// hits; elsewhere its text and padding make it large enough.
struct Metrics
{
    int margin;
    int titleFont;
    int buttonFont;
    int listGap;
    int buttonHeight;
};

Metrics metricsFor(const QString &density)
{
    if (density == QLatin1String("LOW"))
        return { 6, 16, 13, 4, ReadableSize::LOW_TARGET_PX };
    if (density == QLatin1String("MEDIUM"))
        return { 8, 18, 14, 5, 0 };
    if (density == QLatin1String("VERY_HIGH"))
        return { 12, 26, 20, 8, 0 };
    if (density == QLatin1String("VERY_VERY_HIGH"))
        return { 16, 34, 26, 10, 0 };
    return { 10, 22, 17, 6, 0 };
}

// The card's "Show All": white text on the accent colour, grey while the
// finger is on it. Painted here: a style sheet on each card's button had
// every card parse and polish a sheet of its own. A face lower than a
// finger's target grows a clear margin above and below it, tapped like the
// face.
class ShowAllButton : public QPushButton
{
public:
    ShowAllButton(const QString &text, const Metrics &m, QWidget *parent)
        : QPushButton(text, parent)
        , m_padding(m.margin, m.margin / 2)
        , m_target(m.buttonHeight)
    {
        QFont f = font();
        f.setPixelSize(m.buttonFont);
        setFont(f);
    }

    QSize sizeHint() const override
    {
        const QSize face = faceSize();
        return { face.width(), qMax(face.height(), m_target) };
    }

    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

    void paintEvent(QPaintEvent *) override
    {
        const int spare = qMax(0, m_target - faceSize().height());
        const QRect face = rect().adjusted(0, spare / 2, 0, -(spare - spare / 2));
        QPainter painter(this);
        painter.fillRect(face,
            QColor::fromRgb(
                isDown() ? RecentItemsRenderer::PRESSED_COLOR : RecentItemsRenderer::ACCENT_COLOR));
        painter.setPen(Qt::white);
        painter.drawText(face.adjusted(m_padding.width(), m_padding.height(), -m_padding.width(),
                             -m_padding.height()),
            Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }

private:
    QSize faceSize() const
    {
        return fontMetrics().size(Qt::TextShowMnemonic, text()) + 2 * m_padding;
    }

    QSize m_padding; // each side's: across, then up and down
    int m_target;
};

} // namespace

void RecentItemsRenderer::registerWithUi()
{
    // Both factories fill the widget before returning it and give it no parent, so whoever calls
    // them has to take it over.
    UiRegistry::registerWidget(QString(NAME), [](const QVariant &data) -> QWidget * {
        auto *card = new RecentItemsRenderer(nullptr);
        card->setData(data);
        return card;
    });
    UiRegistry::registerWidget(QString(HomeImageRenderer::NAME), [](const QVariant &data) {
        auto *banner = new HomeImageRenderer(nullptr);
        banner->setData(data);
        return static_cast<QWidget *>(banner);
    });
}

// Types are compared exactly, letter case included. setData takes a record only if it gets a
// section here, so a new kind of card starts with an entry in this chain.
std::optional<RecentItemsRenderer::Section> RecentItemsRenderer::sectionFor(const QString &type)
{
    const QString showAll(SHOW_ALL_SCREEN);
    if (type == QLatin1String("NOTE"))
        return Section { QStringLiteral("Recent Notes"), Item::Note, showAll,
            QStringLiteral("SHOW_ALL_NOTE") };
    // There is no listing of events and reminders together: the reminders'.
    if (type == QLatin1String("EVENT_REMINDER"))
        return Section { QStringLiteral("Events / Reminders"), Item::EventReminder, showAll,
            QStringLiteral("SHOW_ALL_REMINDER") };
    if (type == QLatin1String("TODO_LIST"))
        return Section { QStringLiteral("To-do Lists"), Item::Todo, showAll,
            QStringLiteral("SHOW_ALL_TODO") };
    if (type == QLatin1String("RECOMMENDATIONS"))
        return Section { QStringLiteral("Clues"), Item::Multimedia, showAll,
            QStringLiteral("SHOW_RECOMMENDATION") };
    if (type == QLatin1String("CURRENT_LOCATION_ITEMS"))
        return Section { QStringLiteral("Nearby Location Items"), Item::EventReminder,
            QString(LOCATIONS_SCREEN), QString() };
    return std::nullopt;
}

// Hands back a factory instead of a widget, so setData chooses once and then calls it for each
// row. Every Item needs its own case, because setData calls the result without testing it.
ListRenderer::RendererFactory RecentItemsRenderer::rendererFor(Item item)
{
    switch (item) {
    case Item::Note:
        return [](QWidget *parent) { return new NotesListRenderer(parent); };
    case Item::EventReminder:
        return [](QWidget *parent) { return new EventReminderItemRenderer(parent); };
    case Item::Todo:
        return [](QWidget *parent) { return new ToDoListRenderer(parent); };
    case Item::Multimedia:
        return [](QWidget *parent) { return new MultimediaItemRenderer(parent); };
    }
    return {};
}

int RecentItemsRenderer::separatorThickness(const QString &deviceRes)
{
    return deviceRes == QLatin1String("VERY_VERY_HIGH") ? 2 : 1;
}

RecentItemsRenderer::RecentItemsRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_title(new QLabel(this))
    , m_showAll(new ShowAllButton(
          QString(SHOW_ALL_TEXT), metricsFor(AppModel::getInstance().deviceRes), this))
    , m_separator(new QFrame(this))
    , m_list(new QVBoxLayout)
{
    // The width follows the stage (turning the device) while shown.
    m_stageFollower = new StageFollower(this, [this] { applyWidth(); });
    setObjectName(QString(NAME));
    // As tall as its rows: a short column overflows rather than squeezing them.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QString density = AppModel::getInstance().deviceRes;
    const Metrics m = metricsFor(density);

    m_title->setObjectName(QStringLiteral("title"));
    m_title->setTextFormat(Qt::PlainText);
    QFont tf(QStringLiteral("calibri"));
    tf.setPixelSize(m.titleFont);
    tf.setBold(true);
    m_title->setFont(tf);
    TextColour::keep(m_title, QColor::fromRgb(0x464646));

    m_showAll->setObjectName(QStringLiteral("showAll"));
    m_showAll->setFocusPolicy(Qt::NoFocus);
    m_showAll->setCursor(Qt::PointingHandCursor);
    connect(m_showAll, &QPushButton::clicked, this, &RecentItemsRenderer::showAll);

    m_separator->setObjectName(QStringLiteral("separator"));
    m_separator->setFrameShape(QFrame::NoFrame);
    m_separator->setFixedHeight(separatorThickness(density));
    m_separator->setAutoFillBackground(true);
    QPalette sp = m_separator->palette();
    sp.setColor(QPalette::Window, QColor::fromRgb(ACCENT_COLOR));
    m_separator->setPalette(sp);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(m.margin, m.margin, m.margin, m.margin / 2);
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(m_showAll, 0, Qt::AlignVCenter);

    m_list->setContentsMargins(m.margin, m.listGap, m.margin, m.margin);
    m_list->setSpacing(m.listGap);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(m_separator);
    layout->addLayout(m_list);
    clear();
}

RecentItemsRenderer::~RecentItemsRenderer() { }

void RecentItemsRenderer::clear()
{
    m_type.clear();
    m_section.reset();
    m_title->clear();
    // Deleting a widget also removes it from the layout and from its parent, so only the list of
    // pointers is left to empty. The deletion is immediate, so clear() must not be reached from an
    // item's own event handler.
    for (ListItemRenderer *item : std::as_const(m_items))
        delete item;
    m_items.clear();
    m_showAll->setEnabled(false);
}

void RecentItemsRenderer::setData(const QVariant &data)
{
    if (!data.isValid()) {
        clear();
        return;
    }
    // A value that is no map turns into an empty one, whose empty Type has no section. The return
    // comes before clear(), so the card keeps what it showed.
    const QVariantMap record = data.toMap();
    const QString type = record.value(QStringLiteral("Type")).toString();
    const std::optional<Section> section = sectionFor(type);
    if (!section)
        return;
    clear();
    m_type = type;
    m_section = section;
    m_title->setText(section->title);
    m_showAll->setEnabled(true);
    const ListRenderer::RendererFactory make = rendererFor(section->item);
    // A record without arrRecentItems gives an empty list: the card then has its title and an
    // enabled button but no rows.
    for (const QVariant &row : record.value(QStringLiteral("arrRecentItems")).toList()) {
        ListItemRenderer *item = make(this);
        // The card's row is the answer's row itself, so edits made through a
        // pop-up show on every holder.
        item->setData(ItemRow::of(row).toVariant());
        m_list->addWidget(item, 0, Qt::AlignHCenter);
        m_items << item;
    }
    // The items get their width before the new size is announced, since the heights of wrapped
    // rows, and so the card's own, depend on it.
    applyWidth();
    updateGeometry();
}

QString RecentItemsRenderer::titleText() const
{
    return m_title->text();
}

void RecentItemsRenderer::showAll()
{
    // The disabled button already stops taps on an empty card, but showAll is public and can be
    // called directly.
    if (!m_section)
        return;
    Stage *stage = Stage::of(this);
    if (!stage || !stage->screens())
        return;
    // Stays invalid when the section has no mode, which is how the locations screen is pushed
    // without data.
    QVariant data;
    if (!m_section->mode.isEmpty()) {
        OptionDataClass option;
        option.Mode = m_section->mode;
        data = QVariant::fromValue(option);
    }
    stage->screens()->pushScreen(UiRegistry::screen(m_section->target), data);
}

int RecentItemsRenderer::heightForWidth(int width) const
{
    // The layout is missing while the constructor is still at work, and a height asked for then is
    // 0.
    return layout() ? layout()->totalHeightForWidth(width) : 0;
}

QSize RecentItemsRenderer::sizeHint() const
{
    const QWidget *stage = Stage::of(this);
    // Multiplying before dividing keeps the integer result close: a stage 1080 wide gives 993.
    // Without a stage width the base class's hint is used.
    const int w = stage && stage->width() > 0 ? stage->width() * WIDTH_PERCENT / 100
                                              : ListItemRenderer::sizeHint().width();
    return { w, heightForWidth(w) };
}

void RecentItemsRenderer::applyWidth()
{
    const QWidget *stage = Stage::of(this);
    if (m_applying || !stage || stage->width() <= 0)
        return;
    const int w = stage->width() * WIDTH_PERCENT / 100;
    m_applying = true;
    if (minimumWidth() != w || maximumWidth() != w)
        setFixedWidth(w);
    // Every item is as wide as the card's inside.
    const QMargins inner = m_list->contentsMargins();
    const int itemWidth = qMax(1, w - inner.left() - inner.right());
    for (ListItemRenderer *item : std::as_const(m_items)) {
        if (item->minimumWidth() != itemWidth || item->maximumWidth() != itemWidth)
            item->setFixedWidth(itemWidth);
    }
    // The home list asks a card's height for the list's own width, not the
    // card's: fixed at its own width, a row that wraps there is not cut.
    if (const int h = heightForWidth(w); h > 0 && (minimumHeight() != h || maximumHeight() != h))
        setFixedHeight(h);
    m_applying = false;
}

bool RecentItemsRenderer::event(QEvent *event)
{
    // Changes to the rows or their sizes arrive as layout requests, so the widths are checked
    // again before the base class handles the event.
    if (event->type() == QEvent::LayoutRequest)
        applyWidth();
    return ListItemRenderer::event(event);
}

void RecentItemsRenderer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // A soft edge in place of a shadow: black at 40/255 over the white, set
    // opaque. A translucent pen sends each tall edge through Qt's fill
    // threads, a hand-off per card on every paint.
    p.setPen(QColor(215, 215, 215));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void RecentItemsRenderer::showEvent(QShowEvent *event)
{
    ListItemRenderer::showEvent(event);
    // A card filled before it had a stage could not be sized then, so it catches up here.
    applyWidth();
}

bool RecentItemsRenderer::followsStage() const
{
    return m_stageFollower->isFollowing();
}
