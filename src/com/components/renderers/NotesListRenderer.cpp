#include "com/components/renderers/NotesListRenderer.h"

#include "bitmap/PictureFormat.h"
#include "caret/CaretCodec.h"
#include "com/components/controls/TextColour.h"
#include "com/components/controls/WrappedLabel.h"
#include "com/components/renderers/MultimediaItemRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/icon/IconModel.h"
#include "com/utils/DateUtils.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "storage/StorageLocations.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/StageFollower.h"
#include "ui/UiRegistry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

// The screen the row is on; a row outside any screen goes by the active one.
Screen *screenOf(const QWidget *widget)
{
    // The search begins at the parent and takes the nearest screen above the row.
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto *screen = qobject_cast<Screen *>(w))
            return screen;
    const Stage *stage = Stage::of(widget);
    return stage && stage->screens() ? stage->screens()->activeScreen() : nullptr;
}

QString hostScreenName(const QWidget *widget)
{
    const Screen *screen = screenOf(widget);
    return screen ? screen->screenName() : QString();
}

QString text(const QVariantMap &row, const char *column)
{
    return row.value(QLatin1String(column)).toString();
}

// Keeps the low 24 bits as red, green and blue, so a signed code works as well: -1 becomes
// 0xFFFFFF, white.
QColor colorOf(const QVariantMap &row)
{
    return QColor::fromRgb(QRgb(row.value(QStringLiteral("ColorCode")).toLongLong() & 0xFFFFFF));
}

QString readableIn(const QString &folder, const QString &name)
{
    const QString path = MediaFolder::existingFileIn(folder, name);
    if (path.isEmpty())
        return {};
    // A media folder also holds the videos themselves, which are no picture.
    return PictureFormat::canRead(path) ? path : QString();
}

QString firstReadable(const QList<std::pair<QString, QString>> &candidates)
{
    for (const auto &[folder, file] : candidates) {
        if (const QString path = readableIn(folder, file); !path.isEmpty())
            return path;
    }
    return {};
}

// A few threads of their own: the shared pool may be busy drawing the
// catalogues' pictures when a row is first painted. The application owns
// them, so a read still running ends before it does.
QThreadPool *thumbnailReaders()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(4);
    }
    return pool;
}

// The first readable candidate, decoded on a reader thread.
std::shared_future<QImage> readThumbnail(QList<std::pair<QString, QString>> candidates)
{
    auto promise = std::make_shared<std::promise<QImage>>();
    std::shared_future<QImage> result = promise->get_future().share();
    thumbnailReaders()->start([promise, candidates = std::move(candidates)] {
        const QString path = firstReadable(candidates);
        promise->set_value(path.isEmpty() ? QImage() : PictureFormat::read(path));
    });
    return result;
}

void setFontPx(QLabel *label, int px)
{
    QFont f(QStringLiteral("calibri"));
    f.setPixelSize(px);
    label->setFont(f);
}

// The time line: the colour square, the time at its indent and the item
// icons at the line's end. Where the time and the icons do not fit side by
// side, the icons take a line of their own under the time, at the same end,
// so neither is cut.
class TimeLineLayout : public QLayout
{
public:
    TimeLineLayout(QWidget *parent, int indent, int lineGap)
        : QLayout(parent)
        , m_indent(indent)
        , m_lineGap(lineGap)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~TimeLineLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    // In this order: the square, the time, the icons.
    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return fits(width) ? qMax(lineHeight(), hint(Icons).height())
                           : lineHeight() + m_lineGap + hint(Icons).height();
    }
    QSize sizeHint() const override
    {
        const int w = m_indent + hint(Time).width() + hint(Icons).width();
        return { w, heightForWidth(w) };
    }
    QSize minimumSize() const override
    {
        const int w = qMax(hint(Square).width(), hint(Icons).width());
        return { w, heightForWidth(w) };
    }

    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        const bool oneLine = fits(rect.width());
        // On one line every part gets the line's whole height, as a box
        // layout gives it; the labels centre their text in it.
        const int line = oneLine ? rect.height() : lineHeight();
        const QSize icons = hint(Icons);
        if (QLayoutItem *square = live(Square))
            square->setGeometry(QRect(rect.x(), rect.y(), hint(Square).width(), line));
        if (QLayoutItem *time = live(Time)) {
            const int room = rect.width() - m_indent - (oneLine ? icons.width() : 0);
            time->setGeometry(
                QRect(rect.x() + m_indent, rect.y(), qBound(0, hint(Time).width(), room), line));
        }
        if (QLayoutItem *icon = live(Icons)) {
            const int top = oneLine ? rect.y() : rect.y() + line + m_lineGap;
            icon->setGeometry(QRect(rect.right() + 1 - icons.width(), top, icons.width(),
                oneLine ? line : icons.height()));
        }
    }

private:
    enum Part { Square, Time, Icons };

    // A hidden part takes no room.
    QLayoutItem *live(Part part) const
    {
        QLayoutItem *item = m_items.value(part);
        return item && !item->isEmpty() ? item : nullptr;
    }
    QSize hint(Part part) const
    {
        const QLayoutItem *item = live(part);
        return item ? item->sizeHint() : QSize(0, 0);
    }
    int lineHeight() const { return qMax(hint(Square).height(), hint(Time).height()); }
    bool fits(int width) const
    {
        return !live(Icons) || m_indent + hint(Time).width() + hint(Icons).width() <= width;
    }

    QList<QLayoutItem *> m_items;
    int m_indent;
    int m_lineGap;
};

// The order of this table is the order of the icons from left to right. Each key names both the
// picture in IconModel and the label that shows it.
constexpr struct
{
    const char *key;
    const char *count;
} kIcons[] = {
    { "Note_Event", "EventCount" },
    { "Note_Audio", "AudioCount" },
    { "Note_Attach", "FileCount" },
    { "Note_Reminder", "ReminderCount" },
    { "Note_Video", "VideoCount" },
    { "Note_Todo", "TodoCount" },
};

} // namespace

// The note's colour as a rounded square, drawn as its one-rule style sheet
// drew it: a sheet on every row's square was parsed and polished per row.
class NotesListRenderer::TimeSquare : public QWidget
{
public:
    using QWidget::QWidget;

    void setColour(const QColor &colour)
    {
        if (colour == m_colour)
            return;
        m_colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_colour.isValid())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_colour);
        p.drawRoundedRect(QRectF(rect()), 5, 5);
    }

private:
    QColor m_colour;
};

// The values are matched to the fields of Metrics by position, so reordering those fields means
// reordering every set here. An unlisted density class gets the last set.
NotesListRenderer::Metrics NotesListRenderer::metricsFor(const QString &density)
{
    if (density == QLatin1String("LOW"))
        return { 7, 10, 15, 60, 22, 20, 20, 52, 45, 4, 8, 2, 5 };
    if (density == QLatin1String("MEDIUM"))
        return { 9, 10, 15, 75, 26, 22, 25, 64, 45, 5, 10, 2, 5 };
    if (density == QLatin1String("VERY_HIGH"))
        return { 12, 15, 20, 100, 28, 24, 30, 64, 55, 5, 10, 2, 7.5 };
    if (density == QLatin1String("VERY_VERY_HIGH"))
        return { 12, 20, 25, 140, 37, 28, 40, 88, 65, 6, 12, 3, 10 };
    return { 12, 13, 18, 85, 26, 22, 30, 64, 45, 5, 10, 2, 5 };
}

// Shortens the text from DateUtils: "Sun Apr 2 2023 at 10:15" first becomes "Sun Apr 2 2023,
// 10:15" and then "Apr 2 2023, 10:15". Text without " at " or a weekday passes through unchanged.
QString NotesListRenderer::timeText(const QDateTime &modified)
{
    QString t = DateUtils::GetDateTimeDetails(modified);
    const qsizetype at = t.indexOf(QLatin1String(" at "));
    if (at >= 0)
        t.replace(at, 4, QStringLiteral(", "));
    for (const char *day : { "Sun ", "Mon ", "Tue ", "Wed ", "Thu ", "Fri ", "Sat " }) {
        const qsizetype i = t.indexOf(QLatin1String(day));
        if (i >= 0)
            t.remove(i, 4);
    }
    return t;
}

QStringList NotesListRenderer::iconKeys(const QVariantMap &row)
{
    QStringList keys;
    for (const auto &icon : kIcons) {
        if (row.value(QLatin1String(icon.count)).toInt() > 0)
            keys << QLatin1String(icon.key);
    }
    return keys;
}

bool NotesListRenderer::isSample(const QVariantMap &row)
{
    return text(row, "UNoteID").contains(SAMPLE_MARK);
}

QList<std::pair<QString, QString>> NotesListRenderer::thumbnailCandidates(const QVariantMap &row)
{
    const QString name = text(row, "PicName");
    if (!MediaFolder::isSafeName(name))
        return {};
    if (isSample(row))
        return { { MultimediaItemRenderer::sampleFolder(), name } };

    const QString prefix = MediaFolder::THUMBNAIL_PREFIX;
    const QString bare = MediaFolder::mediaNameOf(name);
    const QString thumbs = MediaFolder::thumbnailFolder();
    return {
        { thumbs, name.contains(prefix) ? name : prefix + name },
        { StorageLocations::externalMediaFolder(), bare },
        { StorageLocations::internalMediaFolder(), bare },
        { thumbs, bare },
        // A video's thumbnail drops the video's extension.
        { thumbs, MediaFolder::videoThumbnailName(bare) },
    };
}

QString NotesListRenderer::thumbnailPath(const QVariantMap &row)
{
    return firstReadable(thumbnailCandidates(row));
}

// The result is a pair of limits, not an area: width() is for the title column, height() for the
// time text. A home row on a 1000 by 600 stage gets 690 and 644; another row on a 600 by 1000
// stage gets 390 for both. A square stage counts as upright.
QSize NotesListRenderer::textWidthsFor(QSize stage, bool home)
{
    const double w = stage.width();
    const double card = home ? 0.92 : 1.0;
    if (stage.width() > stage.height())
        return { qRound(card * 0.75 * w), qRound(card * 0.7 * w) };
    return { qRound(card * 0.65 * w), qRound(card * 0.65 * w) };
}

NotesListRenderer::NotesListRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_metrics(metricsFor(AppModel::getInstance().deviceRes))
    , m_slot(new QWidget(this))
    , m_rule(new QWidget(this))
    , m_text(new QWidget(this))
    , m_title(new WrappedLabel(m_text))
    , m_timeLine(new QWidget(m_text))
    , m_timeSquare(new TimeSquare(m_timeLine))
    , m_time(new QLabel(m_timeLine))
    , m_icons(new QWidget(m_timeLine))
    , m_iconLayout(new QHBoxLayout(m_icons))
    , m_check(new QCheckBox(this))
{
    // The width follows the stage (turning the device) while shown.
    m_stageFollower = new StageFollower(this, [this] { updateWidths(); });
    setObjectName(QStringLiteral("NotesListRenderer"));
    // Its height follows its width (a wrapped title, icons on a line of
    // their own): a fixed policy would cap it at the height of its hint's
    // width, whatever width the list gives it.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_home = hostScreenName(this) == HOME_SCREEN;
    build();
    clear();
}

NotesListRenderer::~NotesListRenderer() { }

void NotesListRenderer::build()
{
    const Metrics &m = m_metrics;
    m_slot->setFixedSize(m.square, m.square);
    m_slot->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_rule->setObjectName(QStringLiteral("rule"));
    m_rule->setFixedWidth(m.ruleWidth);
    m_rule->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_title->setObjectName(QStringLiteral("title"));
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    TextColour::keep(m_title, QColor::fromRgb(TITLE_COLOR));
    setFontPx(m_title, m.titleFont);
    m_time->setObjectName(QStringLiteral("time"));
    m_time->setTextFormat(Qt::PlainText);
    TextColour::keep(m_time, QColor::fromRgb(TIME_COLOR));
    setFontPx(m_time, m.timeFont);
    m_timeSquare->setObjectName(QStringLiteral("timeSquare"));
    m_timeSquare->setFixedSize(m.timeSquare, m.timeSquare);
    m_icons->setObjectName(QStringLiteral("icons"));
    m_iconLayout->setContentsMargins(m.iconSide, 0, m.iconSide, 0);
    m_iconLayout->setSpacing(m.iconGap);
    for (QWidget *w :
        std::initializer_list<QWidget *> { m_title, m_timeLine, m_timeSquare, m_time, m_icons })
        w->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *timeLayout = new TimeLineLayout(m_timeLine, m.timeIndent, m.vertical / 2);
    timeLayout->addWidget(m_timeSquare);
    timeLayout->addWidget(m_time);
    timeLayout->addWidget(m_icons);

    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Wrapping is measured at the width the text really gets.
    auto *column = new QVBoxLayout(m_text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m.vertical / 2);
    column->addWidget(m_title);
    column->addWidget(m_timeLine);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(m.horizontal, m.vertical, m.horizontal, m.vertical);
    layout->setSpacing(m.gap);
    layout->addWidget(m_slot, 0, Qt::AlignVCenter);
    layout->addWidget(m_rule);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_check, 0, Qt::AlignVCenter);

    m_check->setObjectName(QStringLiteral("shareCheck"));
    // A click on the box has flipped it already; the row then only follows.
    connect(m_check, &QCheckBox::clicked, this, [this] { onCheckBox_Click(true); });
    applyForm();
}

void NotesListRenderer::applyForm()
{
    // The home form never shows the box: its look is set when it first shows.
    // Only the size (as wide as the earlier box with its border): the
    // check-box look draws the box and its tick.
    if (!m_home && m_check->styleSheet().isEmpty())
        m_check->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: %1px; height: %1px; }")
                                   .arg(m_metrics.checkBox - 4));
    m_check->setVisible(!m_home);
    update();
}

void NotesListRenderer::clear()
{
    m_row = ItemRow();
    m_reading = {};
    m_thumbnail = QImage();
    m_iconKeys.clear();
    m_title->clear();
    m_time->clear();
    m_check->setChecked(false);
    while (QLayoutItem *item = m_iconLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_icons->hide();
    update();
}

void NotesListRenderer::setData(const QVariant &data)
{
    clear();
    if (!data.isValid())
        return;
    m_row = ItemRow::of(data);
    const QVariantMap &row = m_row.columns();
    m_home = hostScreenName(this) == HOME_SCREEN;
    applyForm();
    // A row bound again shows the tick its record keeps.
    m_check->setChecked(row.value(QStringLiteral("Selected")).toBool());
    m_title->setText(text(row, "NoteTitle").trimmed());
    m_time->setText(timeText(row.value(QStringLiteral("LastModifiedDateTime")).toDateTime()));
    m_timeSquare->setColour(colorOf(row));
    if (auto candidates = thumbnailCandidates(row); !candidates.isEmpty())
        m_reading = readThumbnail(std::move(candidates));
    m_iconKeys = iconKeys(row);
    for (const QString &key : std::as_const(m_iconKeys)) {
        auto *icon = new QLabel(m_icons);
        icon->setObjectName(key);
        icon->setPixmap(QPixmap::fromImage(IconModel::getInstance().getIcon(key)));
        m_iconLayout->addWidget(icon);
    }
    m_icons->setVisible(!m_iconKeys.isEmpty());
    updateWidths();
    updateGeometry();
}

QString NotesListRenderer::titleText() const
{
    return m_title->text();
}

QString NotesListRenderer::timeLineText() const
{
    return m_time->text();
}

QImage NotesListRenderer::thumbnail() const
{
    if (m_reading.valid()) {
        m_thumbnail = m_reading.get();
        m_reading = {};
    }
    return m_thumbnail;
}

QColor NotesListRenderer::noteColor() const
{
    return m_row.isNull() ? QColor() : colorOf(m_row.columns());
}

void NotesListRenderer::updateWidths()
{
    m_home = hostScreenName(this) == HOME_SCREEN;
    const QWidget *stage = Stage::of(this);
    if (!stage || stage->width() <= 0)
        return;
    // The widths bound the two texts, not the column: the time starts past
    // its colour square and the icons sit at the column's end, so a column
    // as narrow as the title cut a long time ("Nov 25 2025, 10:34 am").
    const QSize widths = textWidthsFor(stage->size(), m_home);
    m_title->setMaximumWidth(qMax(1, widths.width()));
    m_time->setMaximumWidth(qMax(1, widths.height()));
}

// The flag tells where the tap came from: true for the check box, false for the rest of the row.
// It matters only for sharing; on the home screen both open the note.
void NotesListRenderer::onCheckBox_Click(bool onCheckBox)
{
    if (m_row.isNull())
        return;
    m_home = hostScreenName(this) == HOME_SCREEN;
    if (m_home)
        openNote();
    else
        shareTap(onCheckBox);
}

void NotesListRenderer::openNote()
{
    Stage *stage = Stage::of(this);
    if (!stage || !stage->screens())
        return;
    const QVariantMap &row = m_row.columns();
    // The note's columns are copied into a value of its own, so the opened screen does not depend
    // on this row staying alive.
    NoteNavigationDataClass nav;
    nav.Action = QStringLiteral("OPEN_NOTE");
    nav.Type = QStringLiteral("OLD_NOTE");
    nav.noteColorCode = row.value(QStringLiteral("ColorCode")).toDouble();
    nav.noteID = text(row, "UNoteID");
    nav.noteTitle = text(row, "NoteTitle");
    nav.notebookID = text(row, "NotebookID");
    nav.notebookName = text(row, "NotebookName");
    nav.createDate = row.value(QStringLiteral("CreatedDateTime")).toDateTime();
    nav.modifiedDate = row.value(QStringLiteral("LastModifiedDateTime")).toDateTime();
    // A failed push shows nothing.
    try {
        stage->screens()->pushScreen(
            UiRegistry::screen(QString(NOTE_EDITOR)), QVariant::fromValue(nav));
    } catch (...) {
    }
}

void NotesListRenderer::shareTap(bool onCheckBox)
{
    // A click on the box has ticked it by now, so the refusal also has to take the tick away.
    if (isSample(m_row.columns())) {
        ToastNotification::ShowToastMessage(QString(SAMPLE_REFUSED));
        m_check->setChecked(false);
        return;
    }
    // A tap beside the box flips it here. After a click on the box itself, a second flip would
    // undo the user's choice.
    if (!onCheckBox)
        m_check->setChecked(!m_check->isChecked());
    // Stored before the list is gathered, because the loop below chooses entries by their
    // "Selected" column.
    m_row.setValue(QStringLiteral("Selected"), m_check->isChecked());

    Screen *screen = screenOf(this);
    if (!screen)
        return;
    // The list is reached by property name, so this row needs no knowledge of the screen's class.
    // A screen without "dg" gets no selection written.
    const QVariant list = screen->property("dg");
    if (!list.isValid())
        return;
    QStringList ids;
    QStringList titles;
    // The selection is rebuilt from the whole list at each tap instead of being added to or cut,
    // so it follows the list's order and not the order of the taps.
    for (const QVariant &entry : list.toList()) {
        const QVariantMap row
            = ItemRow::holdsRow(entry) ? ItemRow::of(entry).columns() : entry.toMap();
        if (!row.value(QStringLiteral("Selected")).toBool())
            continue;
        ids << text(row, "UNoteID");
        // A title's own "^" must not split the list the share pop-up reads.
        titles << CaretCodec::userField(text(row, "NoteTitle"));
    }
    // Both lists are filled in the same pass, so an id and its title share the same position: ids
    // "a" and "b" give "a^b". With nothing selected both properties become empty.
    screen->setProperty("selectedShareNoteIDs", ids.join(u'^'));
    screen->setProperty("selectedShareNoteTitles", titles.join(u'^'));
}

// The row is at least as high as the square with its margins, even with a short title. A square of
// 75 and a vertical margin of 10 give at least 95.
int NotesListRenderer::heightForWidth(int width) const
{
    const int byLayout = layout() ? layout()->totalHeightForWidth(width) : 0;
    return qMax(byLayout, m_metrics.square + 2 * m_metrics.vertical);
}

QSize NotesListRenderer::sizeHint() const
{
    // The floor of 200 keeps the wrapped title from being measured at a very small width, which
    // would make the hint far too high.
    const int w = qMax(200, ListItemRenderer::sizeHint().width());
    return { w, heightForWidth(w) };
}

void NotesListRenderer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor::fromRgb(m_home ? HOME_BACKGROUND : BACKGROUND));
    if (m_row.isNull())
        return;
    const QRectF square = m_slot->geometry();
    p.setPen(Qt::NoPen);
    p.setBrush(noteColor());
    p.drawRoundedRect(square, 10, 10);
    if (const QImage picture = thumbnail(); !picture.isNull()) {
        QPainterPath clip;
        clip.addRoundedRect(square, m_metrics.clipRadius, m_metrics.clipRadius);
        p.setClipPath(clip);
        // Zoomed to fill the square, the overflow cut evenly.
        const QSizeF scaled
            = QSizeF(picture.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(square.center().x() - scaled.width() / 2,
            square.center().y() - scaled.height() / 2, scaled.width(), scaled.height());
        p.drawImage(target, picture);
        p.setClipping(false);
    }
    // The rule spans 80 % of the row's height, so it is drawn rather than laid out.
    const QRect rule = m_rule->geometry();
    p.fillRect(QRectF(rule.x(), height() * 0.1, rule.width(), height() * 0.8),
        QColor::fromRgb(RULE_COLOR));
}

void NotesListRenderer::mousePressEvent(QMouseEvent *event)
{
    // Only a press with the left button can become a tap; the release decides.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void NotesListRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    // Reset before the tap is acted on, since that may push another screen.
    m_pressed = false;
    event->accept();
    if (tap)
        onCheckBox_Click(false);
}

// By now the row has its place among its parents, so the form chosen during construction is
// corrected if the screen turned out to be a different one.
void NotesListRenderer::showEvent(QShowEvent *event)
{
    ListItemRenderer::showEvent(event);
    m_home = hostScreenName(this) == HOME_SCREEN;
    applyForm();
    updateWidths();
}

void NotesListRenderer::resizeEvent(QResizeEvent *event)
{
    ListItemRenderer::resizeEvent(event);
    // The limits depend on the stage and not on the row's own width, so setting them again at the
    // same stage size changes nothing and starts no chain of resizes.
    updateWidths();
}
