/*
 * Looks up clues for the ticked words and attaches ticked results to a note. The look-up keeps its
 * words and type in AppModel: startLookUp sets them, FetchRecommendations sends the request,
 * onResultFound has the stored results read, and onRecommendations shows them. Attaching starts
 * with attachTapped, which opens the note chooser; onSelectedNote then creates a Walk that handles
 * one row per timer step. Ticks live both in the pop-up's list and in the model's, and the walk
 * clears both.
 */
#include "com/components/popups/voice/ListenInClueTab.h"

#include "com/components/controls/ScrollEdgeHint.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/voice/ListenInSearchPopup.h"
#include "com/components/renderers/contextScreen/ClueTagListRenderer.h"
#include "com/components/renderers/voice/ListenInClueOptionRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/NoteAttachmentDAO.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/RecommendationDAO.h"
#include "com/vemtik/nativeExtension/Android/GetRecommendation.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/ListRenderer.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QTimer>
#include <memory>

namespace {

// The key of a clue row's tick. The walk attaches rows where it is true, and sameClue leaves it
// out of the comparison.
const QString kSelected = QStringLiteral("Selected");

// How a look-up type is asked for: the toast while fetching, the type kept
// in AppModel and the kind after the words.
struct Lookup
{
    QLatin1StringView toast;
    QLatin1StringView storedType;
    QLatin1StringView kind;
};

// Takes both chip labels and stored types, since strRecommendationType can hold either: tapping
// "Video" puts that label there, and the look-up replaces it with "Videos", which must be
// understood next time. An unknown type gives null. The results are statics, so the pointer stays
// valid.
const Lookup *lookupFor(const QString &type)
{
    static const Lookup web { QLatin1StringView(
                                  "\nTovra went fetching clues from related websites\n"),
        QLatin1StringView("Web"), GetRecommendation::Web };
    static const Lookup images { QLatin1StringView(
                                     "\nTovra went fetching clues from related images\n"),
        QLatin1StringView("Images"), GetRecommendation::Image };
    static const Lookup videos { QLatin1StringView(
                                     "\nTovra went fetching clues from related videos\n"),
        QLatin1StringView("Videos"), GetRecommendation::Video };
    static const Lookup news { QLatin1StringView("\nTovra went fetching clues from news\n"),
        QLatin1StringView("News"), GetRecommendation::News };
    static const Lookup related { QLatin1StringView(
                                      "\nTovra went fetching clues for relevant search\n"),
        QLatin1StringView("RelatedSearch"), GetRecommendation::RelatedSearch };
    if (type == QLatin1String("Web"))
        return &web;
    if (type == QLatin1String("Images"))
        return &images;
    if (type == QLatin1String("Video") || type == QLatin1String("Videos"))
        return &videos;
    if (type == QLatin1String("News"))
        return &news;
    if (type == QLatin1String("Related Search") || type == QLatin1String("RelatedSearch"))
        return &related;
    return nullptr;
}

// Compares two rows apart from their ticks. The parameters are copies, so removing the key leaves
// the callers' rows as they were. Without this, a row just unticked would not match its still
// ticked copy in the model.
bool sameClue(QVariantMap a, QVariantMap b)
{
    a.remove(kSelected);
    b.remove(kSelected);
    return a == b;
}

// The list shows copies of the model's rows: untick the model's copy too,
// at the same place when it still holds that clue.
void untickInModel(qsizetype position, const QVariantMap &row)
{
    ObservableList<QVariant> &rows = AppModel::getInstance().acRecommendations;
    qsizetype at = -1;
    // The same position is tried first, so that of two equal clues the right one is unticked; the
    // search below takes the first equal row.
    if (position < rows.size() && sameClue(rows.at(position).toMap(), row))
        at = position;
    // The test of `at` skips the search when the position matched and ends it at the first hit.
    for (qsizetype i = 0; at < 0 && i < rows.size(); ++i)
        if (sameClue(rows.at(i).toMap(), row))
            at = i;
    if (at < 0)
        return;
    QVariantMap stored = rows.at(at).toMap();
    if (!stored.value(kSelected).toBool())
        return;
    stored.insert(kSelected, false);
    rows.replace(at, stored);
}

} // namespace

// One attach walk. It is no child of the pop-up: a walk that has begun ends
// its rows after the pop-up went, over the rows the list showed last.
class ListenInClueTab::Walk : public QObject
{
public:
    // Takes its own copy of the screen name because end() needs it after the pop-up may have gone.
    // The tab and the pop-up are held by QPointer and turn null when deleted.
    Walk(ListenInClueTab &tab, ListenInSearchPopup &popup, int position)
        : m_tab(&tab)
        , m_popup(&popup)
        , m_screenName(popup.screenName)
        , m_position(position)
        , m_outcome(QString(ATTACHED))
    {
        // Single shot: step() starts the timer again after each row, so the pause is counted from
        // the end of one row to the start of the next.
        m_timer.setSingleShot(true);
        m_timer.setInterval(ATTACH_STEP_MS);
        connect(&m_timer, &QTimer::timeout, this, &Walk::step);
    }

    bool isRunning() const { return !m_ended; }

    // Handles one row, or ends the walk when none is left. Three rows take four steps: the first
    // runs at once from onSelectedNote, the next two follow at 10 ms pauses, and the fourth finds
    // position 3 past the rows and ends.
    void step()
    {
        // A step may also come by hand through stepAttach; stopping the timer drops the pending
        // timeout, so that call replaces the timed step instead of adding one.
        m_timer.stop();
        // A finished walk exists until its deferred deletion, and a step in that time must do
        // nothing.
        if (m_ended)
            return;
        // Read anew at each step while the pop-up is open, so ticks changed ahead of the walk
        // still count. Once it has closed, the last copy is used.
        if (ListenInSearchPopup *popup = shown())
            m_rows = popup->items().items();
        if (m_position >= m_rows.size()) {
            end();
            return;
        }
        AppModel &model = AppModel::getInstance();
        QVariantMap row = m_rows.at(m_position).toMap();
        if (row.value(kSelected).toBool()) {
            ++m_count;
            // Unticked before the insert is sent, in the walk's copy, in the shown list and in the
            // model, so the three agree.
            row.insert(kSelected, false);
            m_rows[m_position] = row;
            if (ListenInSearchPopup *popup = shown())
                popup->items().replace(m_position, row);
            untickInModel(m_position, row);
            // insertNoteRecommendation is not given the row, so it is placed in AppModel just
            // before the call.
            model.oRecommendationData = row;
            NoteAttachmentDAO().insertNoteRecommendation(model.noteID, m_outcome.onStored());
        }
        ++m_position;
        m_timer.start();
    }

private:
    // The pop-up while it is still open; a closed one is gone for the walk,
    // also before it is deleted.
    ListenInSearchPopup *shown() const
    {
        return m_popup && m_popup->isOpen() ? m_popup.data() : nullptr;
    }

    void end()
    {
        // Set first, so isAttaching() is false for whatever the calls below set off.
        m_ended = true;
        const bool attached = m_count > 0;
        // A walk that attached something leaves 0; one that found no tick leaves the position it
        // reached. attachTapped sets 0 again before it opens the chooser.
        if (m_tab)
            m_tab->m_attachPosition = attached ? 0 : m_position;
        if (attached) {
            m_outcome.end();
            if (m_screenName == NOTE_EDITOR_HOST)
                NotesDAO().getNoteItems();
            // The list is filled again from the model's rows. This is why untickInModel has to
            // clear the ticks there: otherwise the attached rows would come back ticked.
            if (ListenInSearchPopup *popup = shown())
                popup->showClueRows(AppModel::getInstance().acRecommendations.items());
        }
        // Deferred, because step() is still running on this object and its caller may be the
        // object's own timer.
        deleteLater();
    }

    QPointer<ListenInClueTab> m_tab;
    QPointer<ListenInSearchPopup> m_popup;
    const QString m_screenName;
    QVariantList m_rows;
    int m_position;
    // Ticked rows sent for storing, counted without waiting for their answers.
    int m_count = 0;
    bool m_ended = false;
    // The inserts answer after the walk has gone on.
    ClueAttachOutcome m_outcome;
    QTimer m_timer;
};

ListenInClueTab::ListenInClueTab(ListenInSearchPopup &popup)
    : m_popup(&popup)
    , m_sourceRow(new ListRenderer(Qt::Horizontal, &popup))
    , m_recommender(new GetRecommendation(this))
{
    // The list is empty just for the first label, so "Web" starts out selected.
    for (const char *label : { "Web", "Images", "Video", "News", "Related Search" })
        m_sources.append({ QString::fromLatin1(label), m_sources.isEmpty() });

    m_sourceRow->setObjectName(QStringLiteral("clueSourceRow"));
    m_sourceRow->setFrameShape(QFrame::NoFrame);
    m_sourceRow->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sourceRow->setFixedHeight(
        ListenInClueOptionRenderer::sizesFor(AppModel::getInstance().deviceRes).height);
    // The chip width depends on the stage size; without a stage the list keeps the extent it has.
    if (const Stage *stage = Stage::of(&popup))
        m_sourceRow->setItemExtent(ListenInClueOptionRenderer::chipWidth(stage->size()));
    m_sourceRow->setItemRenderer(
        [](QWidget *parent) { return new ListenInClueOptionRenderer(parent); });
    m_sourceRow->setList(&m_sourceItems);
    // Upright the five chips run past the pop-up's edge; the cut end tells
    // that the row goes on.
    ScrollEdgeHint::attach(m_sourceRow, QColor::fromRgb(ListenInClueOptionRenderer::SELECTED_TEXT),
        QColor::fromRgb(ListenInClueOptionRenderer::SELECTED_BACKGROUND));
    m_sourceRow->hide();
    showSources();
}

ListenInClueTab::~ListenInClueTab()
{
    // The recommender is a child of this object and is deleted later, in the QObject destructor,
    // so it can still be reached here to drop the listeners.
    m_recommender->removeEventListeners(this);
    m_recommender->removeListener();
}

QWidget *ListenInClueTab::sourceRow() const
{
    return m_sourceRow;
}

void ListenInClueTab::showSources()
{
    QVariantList records;
    for (const Source &source : std::as_const(m_sources))
        records.append(QVariantMap { { QStringLiteral("label"), source.label },
            { QStringLiteral("selected"), source.selected } });
    // Chip by chip: the row keeps its scroll and the tapped chip its widget.
    if (m_sourceItems.size() != records.size()) {
        m_sourceItems = records;
        return;
    }
    // Going from "Web" to "News" replaces chips 0 and 3 and leaves the other three alone.
    for (qsizetype i = 0; i < records.size(); ++i)
        if (m_sourceItems.at(i) != records.at(i))
            m_sourceItems.replace(i, records.at(i));
}

void ListenInClueTab::clearResults()
{
    RecommendationDAO().ClearAllRecommendations();
    if (m_popup)
        m_popup->clearItems();
}

// Collects the ticked words, so "sun" and "moon" become "sun + moon", which FetchRecommendations
// tightens to "sun+moon" for the request. With no word ticked the tag is empty and the look-up
// ends there with a notice.
void ListenInClueTab::startLookUp()
{
    AppModel &model = AppModel::getInstance();
    model.voiceRecHorPos = 0;
    QStringList words;
    if (m_popup && m_popup->clueWords()) {
        for (const QVariant &word : m_popup->clueWords()->rows()) {
            const QVariantMap record = word.toMap();
            if (record.value(QStringLiteral("Status")).toBool())
                words << record.value(QStringLiteral("TagName")).toString();
        }
    }
    model.strRecommendationTag = words.join(QStringLiteral(" + "));
    // A type of an earlier look-up stays, even from another pop-up.
    if (model.strRecommendationType.isEmpty())
        model.strRecommendationType = QStringLiteral("Web");
    FetchRecommendations();
}

void ListenInClueTab::FetchRecommendations()
{
    AppModel &model = AppModel::getInstance();
    if (model.strRecommendationTag.isEmpty()) {
        ToastNotification::ShowToastMessage(NO_TAG);
        return;
    }
    // The strip also blocks attaching, as attachTapped returns while it shows. onResultFound hides
    // it when nothing was found, onRecommendations once the rows are in the list.
    if (m_popup && m_popup->busyStrip())
        m_popup->busyStrip()->show();
    // One listener for the pop-up's life: each answer is handled once.
    if (!m_listening) {
        m_recommender->addEventListener(
            RecommendEvent::RESULT_FOUND, this, &ListenInClueTab::onResultFound);
        m_listening = true;
    }
    RecommendationDAO().ClearAllRecommendations();
    // Changes the tag in the model itself. A later look-up from a source chip finds it already
    // tightened, and the replacement then does nothing.
    model.strRecommendationTag.replace(QStringLiteral(" + "), QStringLiteral("+"));
    const Lookup *lookup = lookupFor(model.strRecommendationType);
    if (!lookup)
        return;
    ToastNotification::ShowToastMessage(lookup->toast);
    model.strRecommendationType = lookup->storedType;
    m_recommender->recommend(
        GetRecommendation::recommendRequest(model.strRecommendationTag, lookup->kind));
}

void ListenInClueTab::onResultFound(const RecommendEvent &event)
{
    // An answer without a usable count is treated like one with no results. With results the strip
    // stays on, since the rows have yet to be read and shown.
    if (GetRecommendation::resultCount(event.data).value_or(0) > 0) {
        RecommendationDAO().getSearchResult(true);
        return;
    }
    ToastNotification::ShowToastMessage(NOTHING_FOUND);
    if (m_popup && m_popup->busyStrip())
        m_popup->busyStrip()->hide();
}

void ListenInClueTab::onRecommendations()
{
    if (!m_popup)
        return;
    m_popup->showClueRows(AppModel::getInstance().acRecommendations.items());
    if (m_popup->busyStrip())
        m_popup->busyStrip()->hide();
}

// Selects the chip with this label and unselects the others. The label goes into the model as it
// is; FetchRecommendations turns it into the stored type and uses the words collected by the last
// startLookUp.
void ListenInClueTab::onOptionSelected(const QString &label)
{
    for (Source &source : m_sources)
        source.selected = source.label == label;
    showSources();
    AppModel::getInstance().strRecommendationType = label;
    FetchRecommendations();
}

void ListenInClueTab::attachTapped()
{
    if (!m_popup)
        return;
    const WorkingLabel *busy = m_popup->busyStrip();
    // isHidden() asks whether the strip itself was hidden, whatever the state of its parents.
    // Ticks are not checked here; a walk over unticked rows simply ends without attaching.
    if ((busy && !busy->isHidden()) || m_popup->items().isEmpty())
        return;
    m_attachPosition = 0;
    Popup *chooser = UiRegistry::createPopup(NOTE_CHOOSER,
        QVariantMap { { QStringLiteral("mode"), QStringLiteral("NOTE") },
            { QStringLiteral("screenName"), m_popup->screenName },
            { QStringLiteral("strHeading"), QStringLiteral("Select Note") },
            { QStringLiteral("strNotebookID"), QStringLiteral("0") } });
    chooser->open(m_popup, true);
}

void ListenInClueTab::onSelectedNote()
{
    // A walk under way keeps its rows; a second pick does not restart it.
    if (!m_popup || isAttaching())
        return;
    m_walk = new Walk(*this, *m_popup, m_attachPosition);
    // The first row is handled right away, not after a pause. The walk starts the timer for the
    // next one itself.
    m_walk->step();
}

bool ListenInClueTab::isAttaching() const
{
    // Both tests are needed: m_walk turns null once the walk is deleted, and isRunning() covers
    // the time between its end and that deletion.
    return m_walk && m_walk->isRunning();
}

bool ListenInClueTab::stepAttach()
{
    if (!isAttaching())
        return false;
    m_walk->step();
    return true;
}
