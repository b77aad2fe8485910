/*
 * Fills a card from a notebook row and turns a finished left-button tap into an event. The stored
 * row is the shared state: the texts and picture are set from it, the tap takes its id and title
 * from it, and while it is empty the card stays blank and taps do nothing. Font sizes are fixed at
 * construction, while the tile and its picture are sized again on each resize.
 */
#include "com/components/renderers/NotebookRenderer.h"

#include "com/components/popups/DialogLook.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/CardIconModel.h"
#include "ui/UiRegistry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// The card's title grows with the density class, as the other cards of the
// month rows do, a step above the plain text of its date.
int titlePxFor(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return 32;
    if (density == ResolutionManager::VERY_HIGH)
        return 24;
    if (density == ResolutionManager::HIGH)
        return 18;
    if (density == ResolutionManager::MEDIUM)
        return 16;
    // Any other density string, an empty one included, gets the smallest size.
    return 14;
}

} // namespace

void NotebookRenderer::registerWithUi()
{
    // The card is made without a parent, so whoever receives it must give it one or delete it.
    UiRegistry::registerWidget(QString(NAME), [](const QVariant &data) -> QWidget * {
        auto *card = new NotebookRenderer;
        card->setData(data);
        return card;
    });
}

QString NotebookRenderer::titleLine(const QString &title, const QVariant &count)
{
    // A missing or non-numeric count converts to 0, so the line then reads "Trip (0) ".
    return title + QStringLiteral(" (") + QString::number(count.toLongLong())
        + QStringLiteral(") ");
}

QString NotebookRenderer::dateLine(const QDateTime &modified)
{
    // A null or invalid date leaves the bare prefix rather than a broken date.
    if (!modified.isValid())
        return QString(DATE_PREFIX);
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return DATE_PREFIX + english.toString(modified.date(), QStringLiteral("ddd MMM d yyyy"));
}

NotebookRenderer::NotebookRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_tile(new QLabel(this))
    , m_title(new QLabel(this))
    , m_date(new QLabel(this))
{
    setObjectName(QString(NAME));
    // Without this attribute a QWidget subclass does not paint the background its style sheet
    // sets.
    setAttribute(Qt::WA_StyledBackground);
    // The class selector keeps the white off the child labels, which would inherit a bare rule.
    setStyleSheet(QStringLiteral("NotebookRenderer { background: white; }"));
    m_tile->setObjectName(QStringLiteral("tile"));
    m_tile->setAlignment(Qt::AlignCenter);
    m_tile->setStyleSheet(QStringLiteral("background: #0094A7; border-radius: 6px;"));
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("color: #D5DADF;"));
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setWordWrap(true);
    m_title->setStyleSheet(QStringLiteral("color: #22313F; font-weight: bold;"));
    m_date->setObjectName(QStringLiteral("date"));
    m_date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_date->setStyleSheet(QStringLiteral("color: #7A8590;"));
    const QString &density = AppModel::getInstance().deviceRes;
    DialogLook::setPixelFont(m_title, titlePxFor(density), true);
    DialogLook::setPixelFont(m_date, ReadableSize::textPxFor(density));

    auto *texts = new QVBoxLayout;
    texts->addWidget(m_title, 1);
    texts->addWidget(m_date);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    row->addWidget(m_tile);
    row->addWidget(divider);
    row->addLayout(texts, 1);
}

void NotebookRenderer::setData(const QVariant &data)
{
    // Everything is emptied before the data is checked, so a rejected value cannot leave parts of
    // the previous notebook on a reused card.
    m_row.clear();
    m_title->clear();
    m_date->clear();
    m_tile->clear();
    if (!data.isValid() || !(ItemRow::holdsRow(data) || data.canConvert<QVariantMap>()))
        return;
    m_row = data.toMap();
    if (m_row.isEmpty())
        return;
    m_title->setText(titleLine(m_row.value(QStringLiteral("NotebookTitle")).toString(),
        m_row.value(QStringLiteral("NotebooksNoteCount"))));
    m_date->setText(dateLine(m_row.value(QStringLiteral("LastModifiedDateTime")).toDateTime()));
    // Must follow the storing of the row: with an empty row the picture is skipped.
    showIcon();
}

QString NotebookRenderer::titleText() const
{
    return m_title->text();
}

QString NotebookRenderer::dateText() const
{
    return m_date->text();
}

void NotebookRenderer::showIcon()
{
    // The 12 is the row layout's top and bottom margins, 6 each. A height of 60 gives a side of 48
    // and a picture box of 36; a height of 30 would give 18 and is raised to 24; a height of 100
    // is held at 72.
    const int side = qMax(24, qMin(height() - 12, 72));
    m_tile->setFixedSize(side, side);
    if (m_row.isEmpty())
        return;
    const QImage &icon = CardIconModel::getInstance().getIcon("Card_Notebook");
    if (!icon.isNull())
        m_tile->setPixmap(QPixmap::fromImage(icon.scaled(
            side * 3 / 4, side * 3 / 4, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void NotebookRenderer::resizeEvent(QResizeEvent *event)
{
    ListItemRenderer::resizeEvent(event);
    showIcon();
}

void NotebookRenderer::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button clears the flag, so it also cancels a left press still held.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void NotebookRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the card cancels the tap.
    const bool tapped = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // A card off the screen answers no tap.
    if (!tapped || !isVisible() || m_row.isEmpty())
        return;
    OptionDataClass data;
    data.Mode = QStringLiteral("SHOW_NOTEBOOKS_CONTENT");
    data.Action = QStringLiteral("OPEN");
    data.selContextID = m_row.value(QStringLiteral("UBookID")).toString();
    data.selContextName = m_row.value(QStringLiteral("NotebookTitle")).toString();
    // The event carries its own copies of the id and title, so a listener that rebinds this card
    // does not change them.
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}
