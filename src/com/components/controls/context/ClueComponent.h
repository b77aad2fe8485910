#pragma once

#include "com/model/DataModel/NoteAttachmentDAO.h"
#include "com/model/DataModel/RecommendationDAO.h"
#include "model/ObservableList.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class BusyIndicator;
class GetRecommendation;
class ListRenderer;
class NoteClueSource;
class QLineEdit;
class QPushButton;
class RecommendEvent;

// The clues panel, laid over the note editor or the tag screen: up to five
// keywords (tag chips or typed words), one of five sources, the web results
// of the native look-up with a tick each, and "Attach to Note".
//
// The host keeps it as its clueComp and, on "SHOW_RECOMMENDATIONS", calls
// showRecommendations(). The panel runs its first look-up (tag keywords,
// source Web) as it is built.
class ClueComponent : public QWidget
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "ClueComponent" };
    static constexpr QLatin1StringView NOTE_EDITOR { "CreateNoteView" };
    static constexpr QLatin1StringView TAG_SCREEN { "ContextClueView" };
    static constexpr QLatin1StringView NOTE_CHOOSER { "ShowNotebookPopup" };

    static constexpr QLatin1StringView NO_TAG { "No Tag is selected to fetch clues" };
    static constexpr QLatin1StringView NO_KEYWORDS {
        "Select a Tag or type in text box to fetch clues"
    };
    static constexpr QLatin1StringView OFFLINE {
        "Not connected to any Wifi or data connection..."
    };
    static constexpr QLatin1StringView NOTHING_FOUND {
        "\nAah..Tovra couldn't find any clues for your tags..try with other tags\n"
    };
    static constexpr QLatin1StringView ATTACHED {
        "\nCool.. Tovra attached the clue to your note\n"
    };
    static constexpr QLatin1StringView TOO_MANY_TAGS { "Maximum 5 Tags can be selected" };
    static constexpr int MAX_TAGS = 5;
    static constexpr int ATTACH_STEP_MS = 10;

    // One source: the option's label, its key (the label in upper case), the
    // kind asked of the native side, the kind stamped on the results and the
    // toast shown while fetching.
    struct Source
    {
        QLatin1StringView label;
        QLatin1StringView requestKind;
        QLatin1StringView resultKind;
        QLatin1StringView toast;
        QString key() const { return QString(label).toUpper(); }
    };
    static const QList<Source> &sources();

    struct Sizes
    {
        int header; // 0: the host header's
        int titleFont;
        int goHeight;
        int goWidth;
        int attachHeight;
        int buttonFont;
        int chipRow;
        int busySide;
        int textFont;
    };
    static Sizes sizesFor(const QString &deviceRes);

    // The text box as it is shown again before a look-up.
    static QString tidy(const QString &text);
    // The query sent for a tidied text box: the words separated by single
    // spaces.
    static QString queryFrom(const QString &tidied);
    // Tag records without the month and weekday names, in order.
    static QVariantList withoutCalendarWords(const QVariantList &tags);
    // TagName of the records whose Status is true, joined by ",", up to the
    // fifth of them.
    static QString selectedNames(const QVariantList &tags);

    static void registerWithUi();
    // The store the note editor asks for a note's tags and clears the
    // results with (NoteView::setClueSource).
    static std::unique_ptr<NoteClueSource> clueStore();

    explicit ClueComponent(QWidget *parent = nullptr);
    ~ClueComponent() override;

    ListRenderer *clueList;
    QLineEdit *tiRecSearch;
    ListRenderer *optionList;
    ListRenderer *rList;
    QPushButton *btnRecommendationAction;
    BusyIndicator *hgLoading;
    QString selectedRecommOption = QStringLiteral("WEB");

    // A look-up with the text box's words from the source of that key.
    Q_INVOKABLE void getSelectedRecommendation(const QString &optionKey, bool fromGo = false);
    // The host's answer to "SHOW_RECOMMENDATIONS": the results of
    // AppModel.acRecommendations in the list, the busy indicator hidden.
    Q_INVOKABLE void showRecommendations();
    // Attaches the ticked rows to AppModel.noteID, one row per step,
    // ATTACH_STEP_MS apart.
    Q_INVOKABLE void AddRecommendations();
    // Closes the panel through its host.
    Q_INVOKABLE void UnLoad();

    // What a source option's tap does.
    void optionTapped(const QString &label);
    // What a tag chip's tap does.
    void chipTapped(int index);
    // What "Attach to Note" does.
    void attachTapped();

    ObservableList<QVariant> &shownTags() { return m_shownTags; }
    ObservableList<QVariant> &options() { return m_options; }
    int attachCursor() const { return m_attachCursor; }
    QWidget *closeControl() const { return m_close; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void firstLookUp();
    void fillOptions(const QString &selectedLabel);
    void request(const QString &query, const Source &source);
    void onResultFound(const RecommendEvent &event);
    void attachStep();
    void setTagStatus(const QString &name, bool status);
    void layoutParts();
    int resultExtent() const;
    QString activeScreenName() const;

    QWidget *m_header = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_close = nullptr;
    QPushButton *m_go = nullptr;
    ObservableList<QVariant> m_shownTags;
    ObservableList<QVariant> m_options;
    RecommendationDAO m_dao;
    std::unique_ptr<GetRecommendation> m_lookUp;
    int m_attachCursor = 0;
    int m_attachCount = 0;
    // The running walk's success toast.
    std::optional<ClueAttachOutcome> m_outcome;
    QPointer<QObject> m_stepGuard;
};
