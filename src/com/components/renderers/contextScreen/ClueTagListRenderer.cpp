/*
 * Shows tag records as chips on a line or grid, and turns a tap into a changed selection plus a
 * follow-up by the host, the app model or a search. The list owns the records and a chip keeps
 * only its position in them, so names and states are read afresh from there. A tap picks its
 * behaviour from the app model and the ancestor widgets, edits the records, redraws the chips and
 * only then tells the host or runs a query. That order matters, as the host may give the list new
 * rows meanwhile.
 */
#include "com/components/renderers/contextScreen/ClueTagListRenderer.h"

#include "com/model/AppModel.h"
#include "com/model/DataModel/ContextDAO.h"
#include "com/model/DataModel/Search/NewSearchDAO.h"
#include "com/model/icon/IconModel.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/Screen.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>
#include <array>

namespace {

using L = QLatin1StringView;

const QString kTagName = QStringLiteral("TagName");
const QString kTagId = QStringLiteral("UTagID");
const QString kStatus = QStringLiteral("Status");

int fontSizeFor(const QString &res)
{
    if (res == L("LOW"))
        return 21;
    if (res == L("MEDIUM"))
        return 22;
    if (res == L("VERY_VERY_HIGH"))
        return 30;
    return 24;
}

// A record without the key, or a variant that is no map, counts as unselected.
bool statusOf(const QVariant &row)
{
    return row.toMap().value(kStatus).toBool();
}

// The map taken from the list is a copy, so a change must be stored back at the index. A record
// lacking the key gets it written even when the new value is false.
void setStatus(QVariantList &rows, qsizetype i, bool status)
{
    QVariantMap row = rows.at(i).toMap();
    if (row.value(kStatus).toBool() == status && row.contains(kStatus))
        return;
    row.insert(kStatus, status);
    rows[i] = row;
}

// Names follow the order of the records, not the order of tapping.
QStringList selectedNames(const QVariantList &rows)
{
    QStringList names;
    for (const QVariant &row : rows)
        if (statusOf(row))
            names << row.toMap().value(kTagName).toString();
    return names;
}

ClueTagListRenderer::Queries defaultQueries()
{
    return {
        [](const QString &text) { NewSearchDAO().getSearchResult(text); },
        [](const QString &id, const QString &filter) {
            ContextDAO().getTagsRelatedItem(id, filter);
        },
        [](const QString &word, const QString &filter) {
            ContextDAO().getTagSearchResult(word, filter);
        },
    };
}

} // namespace

TagChipList::TagChipList(QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(8, 4, 8, 4);
    m_grid->setHorizontalSpacing(14);
    m_grid->setVerticalSpacing(8);
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TagChipList::setRows(const QVariantList &rows)
{
    m_rows = rows;
    rebuild();
}

void TagChipList::setColumns(int columns)
{
    // A negative count is treated as 0, and an unchanged count keeps the present chips.
    if (m_columns == qMax(0, columns))
        return;
    m_columns = qMax(0, columns);
    rebuild();
}

void TagChipList::rebuild()
{
    // A chip may be running its own tap when its host lists anew.
    for (ClueTagListRenderer *chip : std::as_const(m_chips)) {
        m_grid->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        auto *chip = new ClueTagListRenderer(this, i);
        const int n = int(i);
        if (m_columns > 0)
            m_grid->addWidget(chip, n / m_columns, n % m_columns);
        else
            m_grid->addWidget(chip, 0, n);
        // Shown now, not at the layout's next pass, so the list's size
        // counts it at once for a host that sizes itself by it.
        chip->show();
        m_chips << chip;
    }
}

// Redraws the existing chips only. Records added or removed through the mutable rows() need a
// setRows() call to get matching chips.
void TagChipList::refresh()
{
    for (ClueTagListRenderer *chip : std::as_const(m_chips))
        if (chip)
            chip->refresh();
}

TagChipHost *TagChipList::host() const
{
    // The host interface is no QObject, so qobject_cast cannot find it and dynamic_cast is needed.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *h = dynamic_cast<TagChipHost *>(w))
            return h;
    return nullptr;
}

// The order of the tests sets precedence: the two pop-ups win over the screen below them, and the
// note editor is recognised before the clues flag is looked at, which then has no effect.
ClueTagListRenderer::Behaviour ClueTagListRenderer::behaviourFor(const QString &topPopupName,
    bool searchSelected, bool cluePopOpen, const QString &hostScreenName)
{
    if (topPopupName == DELETE_TAGS_POPUP)
        return Behaviour::DeletionChoice;
    if (topPopupName == LISTEN_IN_SEARCH_POPUP)
        return searchSelected ? Behaviour::ListenInSearch : Behaviour::ListenInClueChoice;
    if (hostScreenName == NOTE_VIEW)
        return Behaviour::PanelOverNoteEditor;
    return cluePopOpen ? Behaviour::PanelOverTagScreen : Behaviour::TagScreenChoice;
}

ClueTagListRenderer::Tap ClueTagListRenderer::applyTap(
    Behaviour behaviour, QVariantList &rows, qsizetype index)
{
    Tap tap;
    // A stale index changes nothing and returns an empty selection.
    if (index < 0 || index >= rows.size())
        return tap;
    const bool wasSelected = statusOf(rows.at(index));
    switch (behaviour) {
    case Behaviour::DeletionChoice:
        setStatus(rows, index, !wasSelected);
        break;
    case Behaviour::ListenInSearch:
    case Behaviour::TagScreenChoice: {
        const QString id = rows.at(index).toMap().value(kTagId).toString();
        // Single choice: the tapped record is set and those with another id are cleared, so
        // tapping the selected tag again leaves it selected. Records sharing the id are selected
        // together.
        for (qsizetype i = 0; i < rows.size(); ++i)
            setStatus(rows, i, rows.at(i).toMap().value(kTagId).toString() == id);
        break;
    }
    case Behaviour::ListenInClueChoice:
    case Behaviour::PanelOverTagScreen:
    case Behaviour::PanelOverNoteEditor:
        // The limit stops additions only. With five selected, tapping a sixth is refused, while
        // tapping one of the five leaves four.
        if (!wasSelected && selectedNames(rows).size() >= MAX_CLUE_TAGS)
            tap.refused = true;
        else
            setStatus(rows, index, !wasSelected);
        break;
    }
    // Filled after a refusal too, with the unchanged selection.
    tap.selected = selectedNames(rows);
    return tap;
}

// Compares whole names: "May" matches, "Mayor" does not.
bool ClueTagListRenderer::isCalendarWord(const QString &tagName)
{
    static const std::array<L, 19> words { L("january"), L("february"), L("march"), L("april"),
        L("may"), L("june"), L("july"), L("august"), L("september"), L("october"), L("november"),
        L("december"), L("sunday"), L("monday"), L("tuesday"), L("wednesday"), L("thursday"),
        L("friday"), L("saturday") };
    const QString lower = tagName.toLower();
    for (L word : words)
        if (lower == word)
            return true;
    return false;
}

// Built on first use and handed out by reference, so assigning to a member redirects later
// searches of all chips.
ClueTagListRenderer::Queries &ClueTagListRenderer::queries()
{
    static Queries q = defaultQueries();
    return q;
}

void ClueTagListRenderer::resetQueries()
{
    queries() = defaultQueries();
}

void ClueTagListRenderer::queryTagItems(
    const QString &tagId, const QString &tagName, const QString &filter)
{
    if (isCalendarWord(tagName))
        queries().relatedItems(tagId, filter);
    else
        queries().wordItems(tagName, filter);
}

ClueTagListRenderer::ClueTagListRenderer(TagChipList *list, qsizetype index)
    : QWidget(list)
    , m_list(list)
    , m_index(index)
    , m_icon(new QLabel(this))
    , m_name(new QLabel(this))
{
    const AppModel &model = AppModel::getInstance();
    m_icon->setAlignment(Qt::AlignCenter);
    m_name->setObjectName(QStringLiteral("tagName"));
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setTextFormat(Qt::PlainText);
    // Without text interaction the label ignores mouse events, which then pass on to the chip.
    m_name->setTextInteractionFlags(Qt::NoTextInteraction);
    m_name->setStyleSheet(QStringLiteral("color: #464646;"));
    QFont font = m_name->font();
    font.setPixelSize(fontSizeFor(model.deviceRes));
    m_name->setFont(font);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    column->addWidget(m_icon);
    column->addWidget(m_name);
    // Read once, here: a chip built before the pop-up is on top does not get this height.
    if (model.topPopupName() == DELETE_TAGS_POPUP)
        setMinimumHeight(120);
    refresh();
}

// An index past the end yields an empty name rather than a failure.
QString ClueTagListRenderer::tagName() const
{
    return m_list->rows().value(m_index).toMap().value(kTagName).toString();
}

bool ClueTagListRenderer::isSelected() const
{
    return statusOf(m_list->rows().value(m_index));
}

void ClueTagListRenderer::refresh()
{
    m_name->setText(tagName());
    const QImage &icon = IconModel::getInstance().getIcon(
        isSelected() ? QStringLiteral("ClueSelected") : QStringLiteral("ClueNormal"));
    m_icon->setPixmap(QPixmap::fromImage(icon));
    // The 8 pixels are the column's left and right margins, 4 each, so the name is not cut.
    setMinimumWidth(m_name->sizeHint().width() + 8);
}

QString ClueTagListRenderer::hostScreenName() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *screen = qobject_cast<Screen *>(w))
            return screen->screenName();
    return {};
}

void ClueTagListRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Sliding off the chip before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void ClueTagListRenderer::tap()
{
    AppModel &model = AppModel::getInstance();
    const Behaviour behaviour = behaviourFor(
        model.topPopupName(), model.boolSearchSelected, model.isCluePopOpen, hostScreenName());
    // A reference to the list's own records, so applyTap() edits them in place. The tapped record
    // is copied out first, for use after the host has been called.
    QVariantList &rows = m_list->rows();
    const QVariantMap tapped = rows.value(m_index).toMap();
    const Tap result = applyTap(behaviour, rows, m_index);
    // The list may be rebuilt by what the host does next; take what is needed first.
    TagChipHost *host = m_list->host();
    m_list->refresh();
    if (result.refused)
        ToastNotification::ShowToastMessage(MAX_TAGS_TOAST);

    switch (behaviour) {
    case Behaviour::DeletionChoice:
        if (host)
            host->setTagsName(result.selected.join(QLatin1Char(';')));
        break;
    case Behaviour::ListenInSearch:
        queries().search(tapped.value(kTagName).toString());
        break;
    case Behaviour::ListenInClueChoice:
        // Selecting A and B stores "A + B" here, while the panel cases below store "A,B" and show
        // the host "A + B".
        model.strRecommendationTag = result.selected.join(L(" + "));
        break;
    case Behaviour::PanelOverNoteEditor:
        // A refused tap leaves the stored tags and the host's search text untouched.
        if (result.refused)
            break;
        [[fallthrough]];
    case Behaviour::PanelOverTagScreen:
        model.strRecommendationTag = result.selected.join(QLatin1Char(','));
        if (host)
            host->setClueSearchText(result.selected.join(L(" + ")));
        break;
    case Behaviour::TagScreenChoice: {
        const QString id = tapped.value(kTagId).toString();
        const QString name = tapped.value(kTagName).toString();
        // Read before the host learns of the new tag, so the query uses the filter as it stood at
        // the tap.
        const QString filter = host ? host->filterText() : QString();
        if (host)
            host->setSelectedTag(id, name);
        queryTagItems(id, name, filter);
        break;
    }
    }
}
