/*
 * Shows a note, or the entry for a new one, as an icon beside a title and an optional time, and
 * reports taps through a signal. setData stores the record, and whether it has an id decides the
 * font, the picture and the second line. The title is cut to the width it gets, while the time
 * wraps, so the row's height depends on its width. heightForWidth asks the layout for that height,
 * and resizeEvent requests a new measurement when the given height does not match.
 */
#include "com/components/renderers/voice/SelectNoteOptionsRenderer.h"

#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/ShelveIconModel.h"
#include "com/utils/DateUtils.h"
#include "ui/TapFilter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <mutex>

namespace {

const QString UNOTE_ID = QStringLiteral("UNoteID");

// A title stays on one line: too long, it ends in an ellipsis at the row's
// edge rather than running under it.
class OneLineLabel : public QLabel
{
public:
    using QLabel::QLabel;

    // The whole text is kept apart from the drawn one, so a label that grows wider can show more
    // of it again.
    void setFullText(const QString &text)
    {
        m_full = text;
        elide();
    }

    // A plain QLabel asks for at least the width of its text, which would stop the row from
    // shrinking and the title from being cut.
    QSize minimumSizeHint() const override { return { 1, QLabel::minimumSizeHint().height() }; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide()
    {
        // With no width yet the whole text goes in; the first resize cuts it.
        const int room = contentsRect().width();
        setText(room > 0 ? fontMetrics().elidedText(m_full, Qt::ElideRight, room) : m_full);
    }

    QString m_full;
};

int marginFor(const QString &deviceRes)
{
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        return 22;
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return 18;
    if (deviceRes == ResolutionManager::HIGH)
        return 14;
    // LOW, MEDIUM and unknown classes share this value.
    return 10;
}

Qt::Alignment iconAlignment(const QString &align)
{
    if (align == QLatin1String("top"))
        return Qt::AlignTop;
    if (align == QLatin1String("bottom"))
        return Qt::AlignBottom;
    return Qt::AlignVCenter;
}

// Line breaks of a stored title would make it two lines.
QString oneLine(QString text)
{
    // Each character is replaced on its own, so the length stays the same and a "\r\n" pair leaves
    // two blanks.
    for (QChar &c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return text;
}

} // namespace

SelectNoteOptionsRenderer::SelectNoteOptionsRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_icon(new QLabel(this))
    , m_label(new OneLineLabel(this))
    , m_detail(new QLabel(this))
    , m_layout(new QHBoxLayout(this))
{
    registerFontSubstitutions();
    setObjectName(QStringLiteral("SelectNoteOptionsRenderer"));
    // Without this attribute a QWidget subclass does not paint the background and border of its
    // style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("SelectNoteOptionsRenderer { background: %1;"
                                 " border-bottom: 1px solid #B7CC94; }"
                                 "QLabel#rowTitle { color: #2E3B1F; }"
                                 "QLabel#rowDetail { color: #5E6B4E; }")
                      .arg(BACKGROUND));
    // The style sheet's QLabel rules find the title and the time by these object names.
    m_icon->setObjectName(QStringLiteral("rowIcon"));
    m_label->setObjectName(QStringLiteral("rowTitle"));
    m_detail->setObjectName(QStringLiteral("rowDetail"));
    for (QLabel *l : { m_label, m_detail }) {
        // A title that looks like markup is shown as typed.
        l->setTextFormat(Qt::PlainText);
        l->setMinimumWidth(1);
        // The texts' own width is ignored, so a long title cannot widen the row; the layout's
        // stretch gives them what the icon leaves.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    m_label->setWordWrap(false);
    m_detail->setWordWrap(true);
    m_icon->setAlignment(Qt::AlignCenter);
    TapFilter::install(this, [this] { Q_EMIT tapped(); });

    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    const int margin = marginFor(AppModel::getInstance().deviceRes);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    // A row taller than its texts (beside a large icon) keeps them together.
    texts->addStretch(1);
    texts->addWidget(m_label);
    texts->addWidget(m_detail);
    texts->addStretch(1);
    m_layout->setContentsMargins(margin, margin, margin, margin);
    m_layout->setSpacing(margin);
    m_layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_layout->addLayout(texts, 1);
}

void SelectNoteOptionsRenderer::registerFontSubstitutions()
{
    static std::once_flag once;
    // The substitution table belongs to the whole process, so the first row registers for all
    // later ones.
    std::call_once(once, [] {
        QFont::insertSubstitution(QString(NEW_NOTE_FONT), QStringLiteral("Carlito"));
        QFont::insertSubstitution(QString(NOTE_FONT), QStringLiteral("Comic Neue"));
    });
}

int SelectNoteOptionsRenderer::fontSize(const QString &deviceRes)
{
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        return 34;
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return 30;
    if (deviceRes == ResolutionManager::LOW)
        return 24;
    return 26;
}

bool SelectNoteOptionsRenderer::isNewNoteRow() const
{
    // The key's presence counts, not its value: a record with an empty id is still a note, and an
    // empty record counts as the new-note row.
    return !m_row.contains(UNOTE_ID);
}

void SelectNoteOptionsRenderer::setData(const QVariant &data)
{
    m_row = data.toMap();
    const bool newNote = isNewNoteRow();
    m_title = oneLine(m_row.value(QStringLiteral("NoteTitle")).toString());
    m_detail->setText(newNote ? QString()
                              : DateUtils::GetDateTimeDetails(
                                  m_row.value(QStringLiteral("CreatedDateTime")).toDateTime()));
    m_detail->setVisible(!newNote && !m_row.isEmpty());

    QFont font(QString(newNote ? NEW_NOTE_FONT : NOTE_FONT));
    font.setPixelSize(fontSize(AppModel::getInstance().deviceRes));
    // Fonts go in before the title, because setFullText measures the cut with the label's current
    // font.
    m_label->setFont(font);
    m_detail->setFont(font);
    static_cast<OneLineLabel *>(m_label)->setFullText(m_title);

    const QImage &picture = ShelveIconModel::getInstance().getIcon(
        newNote ? QLatin1StringView("CreateNote") : QLatin1StringView("AttachNote"));
    // An empty record draws no picture but keeps the picture's space, so its texts line up with
    // those of other rows. A missing picture shrinks the icon to a single pixel.
    m_icon->setPixmap(
        picture.isNull() || m_row.isEmpty() ? QPixmap() : QPixmap::fromImage(picture));
    m_icon->setFixedSize(picture.isNull() ? QSize(1, 1) : picture.size());
    updateGeometry();
}

// Until a host calls this, the middle placement from the constructor holds.
void SelectNoteOptionsRenderer::setVerticalAlign(const QString &align)
{
    m_verticalAlign = align;
    placeIcon();
}

void SelectNoteOptionsRenderer::placeIcon()
{
    m_layout->setAlignment(m_icon, iconAlignment(m_verticalAlign));
    m_layout->invalidate();
}

int SelectNoteOptionsRenderer::heightForWidth(int width) const
{
    // Without a wrapping line (the new-note row) the layout has no
    // width-dependent height and answers -1: its plain height holds.
    const int measured = m_layout->totalHeightForWidth(width);
    return measured >= 0 ? measured : m_layout->totalSizeHint().height();
}

QSize SelectNoteOptionsRenderer::sizeHint() const
{
    // The height is measured at the present width, with 400 standing in while that is zero.
    const int w = width() > 0 ? width() : 400;
    return { w, heightForWidth(w) };
}

void SelectNoteOptionsRenderer::resizeEvent(QResizeEvent *event)
{
    ListItemRenderer::resizeEvent(event);
    // The time wraps by the width the row was given: a row whose lines came
    // out otherwise than measured asks its list to measure again.
    const int measured = heightForWidth(width());
    // The last measurement is remembered so that each new result asks only once. A row measured at
    // 70 but held at 50 asks for 70 one time; further resizes that again measure 70 stay quiet,
    // even if the list keeps its height.
    if (measured != m_measuredHeight) {
        m_measuredHeight = measured;
        if (measured != height())
            updateGeometry();
    }
}
