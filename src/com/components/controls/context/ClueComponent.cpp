/*
 * Builds the clue panel: a row of tag chips and a search field yield a query, a row of sources
 * says where to look, and the found rows can be attached to a note. Chip taps rewrite the field;
 * the go button, the return key or a source tap sends the query through m_lookUp. The answer comes
 * back to onResultFound, which has m_dao load the rows, and showRecommendations then binds
 * AppModel::acRecommendations to the list. Tags, query, result kind and rows live in AppModel,
 * shared with the panel's host. Attaching walks the marked rows one timer step at a time.
 */
#include "com/components/controls/context/ClueComponent.h"

#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/ScrollEdgeHint.h"
#include "com/components/controls/context/CluePanelHost.h"
#include "com/components/renderers/recommendation/ReccomOptionRenderer.h"
#include "com/components/renderers/recommendation/RecommendationItemRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/NoteAttachmentDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/model/icon/IconModel.h"
#include "com/vemtik/nativeExtension/Android/GetRecommendation.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/ListItemRenderer.h"
#include "ui/ListRenderer.h"
#include "ui/Popup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace {

const QColor kAccent(0x00, 0x94, 0xA7);
const QColor kLight(0xFE, 0xFE, 0xFE);
// Used twice in layoutParts: as the width of the close label and as the space the title leaves
// free for it.
constexpr int kCloseWidth = 100;
constexpr int kChipWidth = 150;
constexpr double kPressedOpacity = 0.4;
constexpr double kIdleOpacity = 0.75;

// Keys of the tag and result records. QVariantMap::value answers a missing key with an invalid
// QVariant, so a key that differs from the record's reads as an empty name or as unselected,
// without an error.
const QString kTagName = QStringLiteral("TagName");
const QString kStatus = QStringLiteral("Status");
const QString kSelected = QStringLiteral("Selected");

QFont fontOf(int pixels)
{
    // Pixels rather than points: the panel's geometry is laid out in pixels too, so text and boxes
    // keep their proportion whatever the screen's DPI.
    QFont font(QStringLiteral("calibri"));
    font.setPixelSize(pixels);
    return font;
}

// Replaces every match of pattern, left to right.
QString replaced(QString text, const char *pattern, const QString &with)
{
    return text.replace(QRegularExpression(QString::fromLatin1(pattern)), with);
}

// One tag of the panel's chip row: the selection mark above the name.
class ClueChip : public ListItemRenderer
{
public:
    ClueChip(ClueComponent *panel, QWidget *parent)
        : ListItemRenderer(parent)
        , m_panel(panel)
    {
        setObjectName(QStringLiteral("ClueTagChip"));
        setFont(fontOf(20));
    }

    // Copies what painting needs out of the record, so paintEvent doesn't depend on the list. A
    // record without the keys shows an empty name and the unselected icon.
    void setData(const QVariant &data) override
    {
        const QVariantMap record = data.toMap();
        m_name = record.value(kTagName).toString();
        m_selected = record.value(kStatus).toBool();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kAccent);
        const QImage &icon = IconModel::getInstance().getIcon(
            m_selected ? QStringLiteral("ClueSelected") : QStringLiteral("ClueNormal"));
        const int textHeight = fontMetrics().height();
        // The icon gets a square that leaves 8 pixels of margin and the text line free. For a 150
        // x 70 chip with 20 pixel text, side is min(142, 42) = 42; a 100 x 50 icon is then drawn
        // 42 x 21 at x = 54. The lower bound of 1 keeps a very low chip from asking for a negative
        // size.
        const int side = qMax(1, qMin(width() - 8, height() - textHeight - 8));
        const QSizeF fitted = QSizeF(icon.size()).scaled(side, side, Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(
            QRectF((width() - fitted.width()) / 2, 4, fitted.width(), fitted.height()), icon);
        painter.setPen(kLight);
        painter.drawText(QRect(2, height() - textHeight - 2, width() - 4, textHeight),
            Qt::AlignCenter, fontMetrics().elidedText(m_name, Qt::ElideRight, width() - 4));
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // A finger that slid off the chip before lifting cancels the tap.
        if (!rect().contains(event->position().toPoint()))
            return;
        // The chip doesn't store its row number; it finds it by looking for itself among the
        // list's renderers. That index is valid for shownTags too, since the list shows exactly
        // those records.
        const ListRenderer *list = m_panel->clueList;
        for (qsizetype i = 0; i < m_panel->shownTags().size(); ++i)
            if (list->rendererAt(i) == this)
                m_panel->chipTapped(int(i));
    }

private:
    ClueComponent *m_panel;
    QString m_name;
    bool m_selected = false;
};

} // namespace

// One row per source: option label, request kind, result kind stored in
// AppModel::strRecommendationType, and the toast shown when the look-up starts. Web must stay
// first, because firstLookUp takes sources().first() while marking the "Web" option. The list is
// static, so pointers and references to its rows stay valid after the call.
const QList<ClueComponent::Source> &ClueComponent::sources()
{
    static const QList<Source> list {
        { QLatin1StringView("Web"), GetRecommendation::Web, QLatin1StringView("Web"),
            QLatin1StringView("\nTovra went fetching clues from related websites\n") },
        { QLatin1StringView("Images"), GetRecommendation::Image, QLatin1StringView("Images"),
            QLatin1StringView("\nTovra went fetching clues from related images\n") },
        { QLatin1StringView("Video"), GetRecommendation::Video, QLatin1StringView("Videos"),
            QLatin1StringView("\nTovra went fetching clues from related videos\n") },
        { QLatin1StringView("News"), GetRecommendation::News, QLatin1StringView("News"),
            QLatin1StringView("\nTovra went fetching clues from news\n") },
        { QLatin1StringView("Related Search"), GetRecommendation::RelatedSearch,
            QLatin1StringView("RelatedSearch"),
            QLatin1StringView("\nTovra went fetching clues for relevant search\n") },
    };
    return list;
}

// Pixel sizes by device resolution; the last row serves whatever string matches none of the four.
// The leading 0 in the VERY_VERY_HIGH row is no height: layoutParts replaces it with the note
// editor's header height, or with 100 under another parent.
ClueComponent::Sizes ClueComponent::sizesFor(const QString &deviceRes)
{
    if (deviceRes == ResolutionManager::LOW)
        return { 60, 24, 55, 120, 55, 23, 85, 36, 26 };
    if (deviceRes == ResolutionManager::MEDIUM)
        return { 70, 24, 60, 120, 60, 24, 90, 38, 26 };
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return { 90, 32, 80, 120, 80, 28, 110, 42, 28 };
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        return { 0, 40, 90, 160, 100, 34, 140, 50, 34 };
    return { 80, 30, 70, 120, 70, 26, 100, 38, 26 };
}

// Cleans the typed text for showing it again in the field: runs of plus signs, blanks and commas
// shrink to one, and a separator at the end goes. "milk  ++ bread ," becomes "milk + bread".
// Separators between words stay, as queryFrom needs them.
QString ClueComponent::tidy(const QString &text)
{
    QString out = replaced(text, "\\++", QStringLiteral("+"));
    out = replaced(out, "\\s+", QStringLiteral(" "));
    out = replaced(out, ",+", QStringLiteral(","));
    out = replaced(out, "\\s?\\+$", QString());
    out = replaced(out, "\\s?,$", QString());
    return out.trimmed();
}

// Turns the tidied field text into the words to send. Plus signs first become commas and commas
// then become blanks, so both separators end alike: "milk + bread" goes through "milk, bread" and
// "milk  bread" to "milk bread". A separator still standing at the end is dropped before that.
QString ClueComponent::queryFrom(const QString &tidied)
{
    QString out = replaced(tidied, "\\s\\+", QStringLiteral(","));
    out = replaced(out, "\\+\\s", QStringLiteral(","));
    out.replace(QLatin1Char('+'), QLatin1Char(','));
    out = replaced(out, ",+", QStringLiteral(","));
    out = replaced(out, "\\s?[+,]$", QString());
    out.replace(QLatin1Char(','), QLatin1Char(' '));
    out = replaced(out, "\\s\\s", QStringLiteral(" "));
    return out.trimmed();
}

// Keeps the order of the remaining tags. firstLookUp compares the size of the result with that of
// the input to learn whether a tag was dropped.
QVariantList ClueComponent::withoutCalendarWords(const QVariantList &tags)
{
    QVariantList out;
    for (const QVariant &tag : tags)
        if (!RecommendationDAO::isCalendarWord(tag.toMap().value(kTagName).toString()))
            out.append(tag);
    return out;
}

// The names of the marked tags in list order, joined by commas, at most MAX_TAGS of them; further
// marked tags are left out. An empty string means that nothing is marked, or that the marked names
// are empty.
QString ClueComponent::selectedNames(const QVariantList &tags)
{
    QStringList names;
    for (const QVariant &tag : tags) {
        const QVariantMap record = tag.toMap();
        if (!record.value(kStatus).toBool())
            continue;
        names << record.value(kTagName).toString();
        if (names.size() == MAX_TAGS)
            break;
    }
    return names.join(QLatin1Char(','));
}

// Lets the panel be created by NAME through UiRegistry. The factory ignores its argument and
// creates the panel without a parent.
void ClueComponent::registerWithUi()
{
    UiRegistry::registerWidget(NAME, [](const QVariant &) { return new ClueComponent; });
}

// Wraps a RecommendationDAO of its own behind the NoteClueSource interface, so a caller can clear
// and load a note's clues without a panel. The caller owns the store.
std::unique_ptr<NoteClueSource> ClueComponent::clueStore()
{
    struct Store : NoteClueSource
    {
        void ClearAllRecommendations() override { dao.ClearAllRecommendations(); }
        void getTagsForRecommendations(const QString &noteID) override
        {
            dao.getTagsForRecommendations(noteID);
        }
        RecommendationDAO dao;
    };
    return std::make_unique<Store>();
}

// m_title and m_close are created as children of m_header. C++ initialises members in the order of
// their declaration in the class, not of this list, so m_header has to be declared before both.
ClueComponent::ClueComponent(QWidget *parent)
    : QWidget(parent)
    , clueList(new ListRenderer(Qt::Horizontal, this))
    , tiRecSearch(new QLineEdit(this))
    , optionList(new ListRenderer(Qt::Horizontal, this))
    , rList(new ListRenderer(this))
    , btnRecommendationAction(new QPushButton(QStringLiteral("Attach to Note"), this))
    , hgLoading(new BusyIndicator(this))
    , m_header(new QWidget(this))
    , m_title(new QLabel(QStringLiteral("Clues"), m_header))
    , m_close(new QLabel(m_header))
    , m_go(new QPushButton(QStringLiteral("go"), this))
    , m_lookUp(std::make_unique<GetRecommendation>())
    , m_stepGuard(new QObject(this))
{
    setObjectName(NAME);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kAccent);
    setPalette(p);

    AppModel &model = AppModel::getInstance();
    // Cleared again in the destructor, so the flag tells of a panel that exists, even if it is
    // hidden at the moment.
    model.isCluePopOpen = true;
    const Sizes s = sizesFor(model.deviceRes);

    clueList->setObjectName(QStringLiteral("clueList"));
    tiRecSearch->setObjectName(QStringLiteral("tiRecSearch"));
    optionList->setObjectName(QStringLiteral("optionList"));
    rList->setObjectName(QStringLiteral("rList"));
    btnRecommendationAction->setObjectName(QStringLiteral("btnRecommendationAction"));
    hgLoading->setObjectName(QStringLiteral("hgLoading"));
    m_close->setObjectName(QStringLiteral("btnClose"));
    m_go->setObjectName(QStringLiteral("btnGo"));

    m_title->setFont(fontOf(s.titleFont));
    QPalette light = m_title->palette();
    light.setColor(QPalette::WindowText, kLight);
    m_title->setPalette(light);
    m_close->setAlignment(Qt::AlignCenter);
    m_close->setPixmap(QPixmap::fromImage(HeaderIconModel::getInstance().getIcon("Cancel")));
    // setGraphicsEffect hands ownership to the label. eventFilter fetches the effect back with a
    // static_cast, so the label must keep an effect of exactly this type.
    auto *opacity = new QGraphicsOpacityEffect(m_close);
    opacity->setOpacity(kIdleOpacity);
    m_close->setGraphicsEffect(opacity);
    // A QLabel has no clicked signal; eventFilter makes a button of it.
    m_close->installEventFilter(this);

    tiRecSearch->setPlaceholderText(QStringLiteral("text to search"));
    tiRecSearch->setFont(fontOf(s.textFont));
    m_go->setFont(fontOf(s.buttonFont));
    btnRecommendationAction->setFont(fontOf(s.buttonFont));
    hgLoading->setSide(s.busySide);

    // The chips stand on the panel's accent, like the header above them.
    QPalette accent = clueList->viewport()->palette();
    accent.setColor(QPalette::Base, kAccent);
    accent.setColor(QPalette::Window, kAccent);
    clueList->viewport()->setPalette(accent);
    // The skin's polish would paint the row white past the last chip.
    clueList->viewport()->setStyleSheet(QStringLiteral("background: %1;").arg(kAccent.name()));
    clueList->setFrameShape(QFrame::NoFrame);
    clueList->setItemExtent(kChipWidth);
    clueList->setItemRenderer([this](QWidget *parent) { return new ClueChip(this, parent); });
    // The row is bound once to the address of m_shownTags; later code assigns to that member and
    // never binds the row again.
    clueList->setList(&m_shownTags);
    optionList->setItemRenderer([this](QWidget *parent) {
        return new ReccomOptionRenderer(
            [this](const QString &label) { optionTapped(label); }, parent);
    });
    optionList->setList(&m_options);
    // Both rows keep their items' own widths, so on a narrow phone they run
    // past the panel: the cut end shows that the row goes on.
    ScrollEdgeHint::attach(clueList, kAccent, kLight);
    ScrollEdgeHint::attach(optionList, kLight, kAccent);
    // No list is bound yet: showRecommendations does that once there are rows to show.
    rList->setItemRenderer([](QWidget *parent) { return new RecommendationItemRenderer(parent); });

    connect(m_go, &QPushButton::clicked, this,
        [this] { getSelectedRecommendation(selectedRecommOption, true); });
    connect(tiRecSearch, &QLineEdit::returnPressed, this,
        [this] { getSelectedRecommendation(selectedRecommOption, true); });
    connect(btnRecommendationAction, &QPushButton::clicked, this, &ClueComponent::attachTapped);
    // Registered before firstLookUp sends the first request, so that its answer finds a listener.
    m_lookUp->addEventListener(RecommendEvent::RESULT_FOUND, this, &ClueComponent::onResultFound);

    // The soft keyboard covers the panel instead of shrinking the screen.
    if (Stage *stage = Stage::current())
        stage->setResizesForSoftKeyboard(false);

    layoutParts();
    // Comes last, because it writes to the field, the options and the busy sign and may send a
    // request; all of these and the listener must be set up by then.
    firstLookUp();
}

// The listener calls back into this object, so it is taken off before the members go.
ClueComponent::~ClueComponent()
{
    m_lookUp->removeListener();
    m_lookUp->removeEventListeners(this);
    AppModel::getInstance().isCluePopOpen = false;
}

// Rebuilds all option records with at most one selected, which makes the row behave like radio
// buttons. A label that is no source leaves none selected.
void ClueComponent::fillOptions(const QString &selectedLabel)
{
    QVariantList records;
    for (const Source &source : sources())
        records.append(QVariantMap { { QStringLiteral("label"), QString(source.label) },
            { QStringLiteral("selected"), source.label == selectedLabel } });
    m_options = records;
}

// Starts a web look-up with the tags already marked, without a tap from the user. It resets the
// query and result kind in AppModel, so nothing from an earlier panel is left in them.
void ClueComponent::firstLookUp()
{
    AppModel &model = AppModel::getInstance();
    btnRecommendationAction->setEnabled(false);
    hgLoading->show();
    const QVariantList all = model.strAllRecomTags.value_or(QVariantList());
    model.acAllRecomTags = all;
    QVariantList shown = withoutCalendarWords(all);
    fillOptions(QStringLiteral("Web"));
    model.strRecommendationTag.clear();
    model.strRecommendationType.clear();

    QString query = selectedNames(shown);
    if (query.isEmpty()) {
        // With nothing marked, the first shown tag is chosen only if calendar words were taken out
        // of the row. Of five tags with two calendar words, the first of the remaining three is
        // marked and searched; if none was dropped, the user gets the NO_TAG message and no
        // request goes out.
        if (shown.isEmpty() || shown.size() == all.size()) {
            ToastNotification::ShowToastMessage(NO_TAG);
            return;
        }
        QVariantMap first = shown.first().toMap();
        first.insert(kStatus, true);
        shown[0] = first;
        query = first.value(kTagName).toString();
        // `shown` is a copy, so the mark is also carried into AppModel, where a later rebuild of
        // the row will find it.
        setTagStatus(query, true);
    }
    tiRecSearch->setText(query);
    m_shownTags = shown;
    m_dao.ClearAllRecommendations();
    const Source &web = sources().first();
    ToastNotification::ShowToastMessage(web.toast);
    model.strRecommendationType = web.resultKind;
    m_lookUp->recommend(GetRecommendation::recommendRequest(query, web.requestKind));
}

// Searches the source named by optionKey for the field's text. The tidied text goes back into the
// field, while the form without separators goes to AppModel and into the request. fromGo tells the
// go button and the return key from an option tap, where optionTapped has already disabled the
// attach button.
void ClueComponent::getSelectedRecommendation(const QString &optionKey, bool fromGo)
{
    AppModel &model = AppModel::getInstance();
    const QString tidied = tidy(tiRecSearch->text());
    tiRecSearch->setText(tidied);
    QString query = queryFrom(tidied);
    model.strRecommendationTag = query;
    if (fromGo)
        btnRecommendationAction->setEnabled(false);
    // Either kind of connection is enough; the search stops only when both flags are false.
    if (!model.bWIFIConnected && !model.bNetConnected) {
        ToastNotification::ShowToastMessage(OFFLINE);
        return;
    }
    // An empty field falls back on the marked tags. The row is rebuilt from AppModel, and the
    // comma-joined names serve both as field text and as query.
    if (query.isEmpty()) {
        const QVariantList shown
            = withoutCalendarWords(model.strAllRecomTags.value_or(QVariantList()));
        m_shownTags = shown;
        query = selectedNames(shown);
        if (query.isEmpty()) {
            ToastNotification::ShowToastMessage(NO_KEYWORDS);
            return;
        }
        tiRecSearch->setText(query);
    }
    const Source *source = nullptr;
    for (const Source &s : sources())
        if (s.key() == optionKey)
            source = &s;
    // An unknown key ends here, before the old results are cleared, so the list on screen stays.
    if (!source)
        return;
    m_lookUp->listen();
    // The old results leave the store and the view before the request goes out, so they don't
    // stand under the new search's busy sign.
    m_dao.ClearAllRecommendations();
    rList->setList(nullptr);
    hgLoading->show();
    ToastNotification::ShowToastMessage(source->toast);
    model.strRecommendationType = source->resultKind;
    m_lookUp->recommend(GetRecommendation::recommendRequest(query, source->requestKind));
}

// A positive count has the DAO load the rows, and the busy sign stays up until showRecommendations
// hides it. A missing count is treated like zero: message shown, busy sign hidden.
void ClueComponent::onResultFound(const RecommendEvent &event)
{
    const std::optional<int> count = GetRecommendation::resultCount(event.data);
    if (count && *count > 0) {
        m_dao.getSearchResult(false);
        return;
    }
    ToastNotification::ShowToastMessage(NOTHING_FOUND);
    hgLoading->hide();
}

void ClueComponent::showRecommendations()
{
    rList->setList(&AppModel::getInstance().acRecommendations);
    rList->setItemExtent(resultExtent());
    hgLoading->hide();
}

// The list has one extent for all its rows, so the tallest decides: rows of 40, 65 and 52 pixels
// give 65. The result kind is added to a copy of the record for measuring, and the model's rows
// stay as they are. With no rows the extent is 1.
int ClueComponent::resultExtent() const
{
    int extent = 1;
    const int width = qMax(1, rList->viewport()->width());
    for (const QVariant &item : AppModel::getInstance().acRecommendations) {
        QVariantMap record = item.toMap();
        record.insert(
            QStringLiteral("RecommendationType"), AppModel::getInstance().strRecommendationType);
        extent = qMax(extent, RecommendationItemRenderer::rowHeight(record, width));
    }
    return extent;
}

void ClueComponent::optionTapped(const QString &label)
{
    btnRecommendationAction->setEnabled(false);
    fillOptions(label);
    // Upper case is the form in which the choice is compared with Source::key(). It is stored so
    // that a later go or return searches the same source again.
    selectedRecommOption = label.toUpper();
    getSelectedRecommendation(selectedRecommOption, false);
}

void ClueComponent::setTagStatus(const QString &name, bool status)
{
    // The records are the host's too: a later rebuild from
    // AppModel.strAllRecomTags keeps the marks.
    AppModel &model = AppModel::getInstance();
    // Works on a copy and returns it, so the caller assigns a whole list back. Every record with
    // the name is marked, duplicates included; a name that isn't found changes nothing.
    const auto mark = [&](QVariantList rows) {
        for (QVariant &row : rows) {
            QVariantMap record = row.toMap();
            if (record.value(kTagName).toString() == name) {
                record.insert(kStatus, status);
                row = record;
            }
        }
        return rows;
    };
    // An unset optional stays unset rather than turning into an empty list.
    if (model.strAllRecomTags)
        model.strAllRecomTags = mark(*model.strAllRecomTags);
    model.acAllRecomTags = mark(model.acAllRecomTags.items());
}

// Toggles one tag and rewrites the field from all marked tags; no search starts until the user
// asks for one. The limit applies to marking alone: with MAX_TAGS marked, another tag is refused,
// but a marked one can still be cleared.
void ClueComponent::chipTapped(int index)
{
    if (index < 0 || index >= m_shownTags.size())
        return;
    QVariantMap record = m_shownTags.at(index).toMap();
    const bool selected = record.value(kStatus).toBool();
    if (!selected) {
        int count = 0;
        for (const QVariant &tag : m_shownTags)
            count += tag.toMap().value(kStatus).toBool() ? 1 : 0;
        if (count >= MAX_TAGS) {
            ToastNotification::ShowToastMessage(TOO_MANY_TAGS);
            return;
        }
    }
    record.insert(kStatus, !selected);
    m_shownTags.replace(index, record);
    // The shown row leaves out calendar words, so its indexes don't fit the model's lists; the
    // mark is carried over by name.
    setTagStatus(record.value(kTagName).toString(), !selected);
    QStringList names;
    for (const QVariant &tag : m_shownTags)
        if (tag.toMap().value(kStatus).toBool())
            names << tag.toMap().value(kTagName).toString();
    // The same names in two forms: "milk,bread" for the model, "milk + bread" for the field. A
    // search later replaces the model's text with the form queryFrom makes of the field.
    AppModel::getInstance().strRecommendationTag = names.join(QLatin1Char(','));
    tiRecSearch->setText(names.join(QStringLiteral(" + ")));
}

// An empty name stands for no stage or no screen stack.
QString ClueComponent::activeScreenName() const
{
    const Stage *stage = Stage::current();
    return stage && stage->screens() ? stage->screens()->activeScreenName() : QString();
}

// Inside the note editor the note is known, so the editor attaches the rows itself. Elsewhere a
// chooser popup asks for the note first, and the rows are stored by AddRecommendations.
void ClueComponent::attachTapped()
{
    if (auto *editor = dynamic_cast<CluePanelHost *>(parentWidget());
        editor && activeScreenName() == NOTE_EDITOR) {
        editor->AttachRecommendation();
        return;
    }
    // Nothing to attach while a search runs or the list is empty. isHidden() asks whether the busy
    // sign itself was hidden, regardless of whether its parents are on screen.
    if (!hgLoading->isHidden() || !rList->list() || rList->list()->itemCount() == 0)
        return;
    // Starts from the first row; AddRecommendations opens a new outcome only at cursor 0.
    m_attachCursor = 0;
    Popup *chooser = UiRegistry::createPopup(NOTE_CHOOSER,
        QVariantMap { { QStringLiteral("mode"), QStringLiteral("NOTE") },
            { QStringLiteral("strHeading"), QStringLiteral("Select Note") },
            { QStringLiteral("strNotebookID"), QStringLiteral("0") } });
    chooser->open(this, true);
}

// Starts the walk over the result rows. The note to attach to is read from AppModel::noteID at
// each insert, so it must be set before this call and stay unchanged until the walk ends.
void ClueComponent::AddRecommendations()
{
    if (m_attachCursor == 0)
        m_outcome.emplace(QString(ATTACHED));
    attachStep();
}

// Handles one row per call and schedules the next, so the event loop runs between inserts. For
// rows A (marked), B and C (marked), the calls store A, skip B and store C, and a fourth call
// finds the cursor at the end and finishes. The size is read afresh on each call.
void ClueComponent::attachStep()
{
    AppModel &model = AppModel::getInstance();
    ObservableList<QVariant> &rows = model.acRecommendations;
    if (m_attachCursor < rows.size()) {
        QVariantMap row = rows.at(m_attachCursor).toMap();
        if (row.value(kSelected).toBool()) {
            ++m_attachCount;
            // The mark is cleared before the insert, so a second walk doesn't attach the row
            // again.
            row.insert(kSelected, false);
            rows.replace(m_attachCursor, row);
            // Set before the insert, which is itself handed just the note id and the callback.
            model.oRecommendationData = row;
            // A failed insert shows the store's own toast and no success.
            NoteAttachmentDAO().insertNoteRecommendation(
                model.noteID, m_outcome ? m_outcome->onStored() : DataAccess::Then {});
        }
        ++m_attachCursor;
        // m_stepGuard is the timer's context object and a child of the panel: when the panel is
        // destroyed, a pending step is dropped instead of running on a dead object.
        QTimer::singleShot(ATTACH_STEP_MS, m_stepGuard, [this] { attachStep(); });
        return;
    }
    if (m_attachCount == 0)
        return;
    m_attachCursor = 0;
    m_attachCount = 0;
    // Called after the last onStored() callback has been handed out, so the outcome knows that no
    // further insert will follow.
    if (m_outcome)
        m_outcome->end();
    rList->setList(nullptr);
    showRecommendations();
}

// Closes the panel in the way its surroundings need: the tag screen unloads itself, the note
// editor unloads the panel, and under any other parent or screen the panel just hides and can be
// shown again.
void ClueComponent::UnLoad()
{
    const QString screen = activeScreenName();
    QWidget *host = parentWidget();
    if (screen == TAG_SCREEN && host) {
        // Called by name, so the host's method must be a slot or Q_INVOKABLE. A name that doesn't
        // match is noticed at run time only, not by the compiler.
        QMetaObject::invokeMethod(host, "unloadScreen");
    } else if (auto *editor = dynamic_cast<CluePanelHost *>(host);
               editor && screen == NOTE_EDITOR) {
        editor->unloadClueComp();
    } else {
        hide();
    }
}

bool ClueComponent::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_close)
        return QWidget::eventFilter(watched, event);
    auto *opacity = static_cast<QGraphicsOpacityEffect *>(m_close->graphicsEffect());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        opacity->setOpacity(kPressedOpacity);
        return true;
    case QEvent::MouseButtonRelease: {
        // Restored before UnLoad, so a panel that is merely hidden doesn't come back with its
        // close sign still dimmed. UnLoad runs last: no member is used after it.
        opacity->setOpacity(kIdleOpacity);
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_close->rect().contains(mouse->position().toPoint()))
            UnLoad();
        return true;
    }
    // Undoes the pressed look when the pointer leaves; false lets the label handle the event as
    // well.
    case QEvent::Leave:
        opacity->setOpacity(kIdleOpacity);
        return false;
    default:
        return false;
    }
}

// Listens again on each show, so a panel that was hidden and comes back can receive results. The
// layout is repeated because the parent's header height may differ by then.
void ClueComponent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_lookUp->listen();
    layoutParts();
}

void ClueComponent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

// Stacks header, chips, search row and options from the top, pins the attach button to the bottom
// and gives the results what is left between them. Runs on construction, show and resize, and has
// no state of its own, so it can be repeated at will.
void ClueComponent::layoutParts()
{
    const AppModel &model = AppModel::getInstance();
    const Sizes s = sizesFor(model.deviceRes);
    const int w = width();
    int header = s.header;
    if (header == 0) {
        const auto *editor = dynamic_cast<const CluePanelHost *>(parentWidget());
        header = editor ? editor->headerHeight() : 100;
    }
    m_header->setGeometry(0, 0, w, header);
    m_title->setGeometry(10, 0, qMax(0, w - kCloseWidth - 10), header);
    m_close->setGeometry(w - kCloseWidth, 0, kCloseWidth, header);
    int y = header;
    clueList->setGeometry(0, y, w, s.chipRow);
    y += s.chipRow;
    // Five pixels are kept at both edges and between field and button: with w = 320 and goWidth =
    // 70 the field covers 5 to 240 and the button 245 to 315.
    tiRecSearch->setGeometry(5, y + 5, qMax(0, w - s.goWidth - 15), s.goHeight - 10);
    m_go->setGeometry(w - s.goWidth - 5, y, s.goWidth, s.goHeight);
    y += s.goHeight;
    const ReccomOptionRenderer::Sizes option = ReccomOptionRenderer::sizesFor(model.deviceRes);
    const Stage *stage = Stage::current();
    // Option width follows the whole stage, not the panel; without a stage the panel's own size
    // stands in.
    const QSize stageSize = stage ? stage->size() : size();
    optionList->setItemExtent(qMax(1, qRound(ReccomOptionRenderer::optionWidth(stageSize))));
    optionList->setGeometry(0, y, w, option.height);
    y += option.height;
    // The 10 are two gaps of 5, above and below the list. At height 800, with 300 taken above and
    // an attach button of 50, the list starts at 305, is 440 high and ends at 745, just over the
    // button at 750. On a panel too low for all parts it shrinks to 0.
    const int listHeight
        = height() - header - option.height - s.chipRow - s.goHeight - s.attachHeight - 10;
    rList->setGeometry(0, y + 5, w, qMax(0, listHeight));
    btnRecommendationAction->setGeometry(0, height() - s.attachHeight, w, s.attachHeight);
    hgLoading->setGeometry(
        (w - s.busySide) / 2, (height() - s.busySide) / 2, s.busySide, s.busySide);
    // Keeps the busy sign above the result list, whose area it overlaps.
    hgLoading->raise();
}
