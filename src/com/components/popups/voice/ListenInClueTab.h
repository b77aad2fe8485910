#pragma once

#include "model/ObservableList.h"

#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <memory>

class GetRecommendation;
class ListRenderer;
class ListenInSearchPopup;
class QTimer;
class QWidget;
class RecommendEvent;

// The Clue tab of the ListenIn result pop-up: the five sources, the look-up
// for the chosen clue words through the native recommendation service, and
// attaching ticked results to a note chosen in the note chooser, one row
// every 10 ms.
//
// Owned by its pop-up. An attach walk that has begun runs to its end even
// when the pop-up goes: from then on it goes over the rows the list showed
// last and touches no widget.
class ListenInClueTab : public QObject
{
    Q_OBJECT
public:
    struct Source
    {
        QString label;
        bool selected = false;
    };
    static constexpr int ATTACH_STEP_MS = 10;
    static constexpr QLatin1StringView NO_TAG { "\nAah.. Please select a tag...\n" };
    static constexpr QLatin1StringView NOTHING_FOUND {
        "\nAah..Tovra couldn't find any clues for your tags..try with other tags\n"
    };
    static constexpr QLatin1StringView ATTACHED {
        "\nCool.. Tovra attached the clue to your note\n"
    };
    static constexpr QLatin1StringView NOTE_CHOOSER { "ShowNotebookPopup" };
    static constexpr QLatin1StringView NOTE_EDITOR_HOST { "Notes" };

    explicit ListenInClueTab(ListenInSearchPopup &popup);
    ~ListenInClueTab() override;

    // The five source chips, hidden at first; the pop-up places it.
    QWidget *sourceRow() const;
    const QList<Source> &sources() const { return m_sources; }

    // The Clue tab was tapped: the table and the list emptied ...
    void clearResults();
    // ... then, once the tab shows, the look-up for the selected words.
    void startLookUp();
    void FetchRecommendations();

    // The pop-up's AppModel and bus listeners hand these in.
    void onRecommendations(); // "voiceTagRecommendation"
    void onOptionSelected(const QString &label); // CLUE_OPTION_SELECTED
    void onSelectedNote(); // "getSelectedNote"
    // "Attach to Note".
    void attachTapped();

    // The attach walk: whether it runs, and its next step now (tests step
    // it instead of waiting); false when no step was due.
    bool isAttaching() const;
    bool stepAttach();

private:
    class Walk;
    void onResultFound(const RecommendEvent &event);
    void showSources();

    QPointer<ListenInSearchPopup> m_popup;
    ListRenderer *m_sourceRow = nullptr;
    QList<Source> m_sources;
    ObservableList<QVariant> m_sourceItems;
    GetRecommendation *m_recommender = nullptr;
    bool m_listening = false;
    int m_attachPosition = 0;
    QPointer<Walk> m_walk;
};
