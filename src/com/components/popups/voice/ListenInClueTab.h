#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <memory>

class GetRecommendation;
class ListenInSearchPopup;
class QTimer;
class QWidget;

// The Clue tab of the ListenIn result pop-up: the five sources, the look-up
// for the chosen clue words through the native recommendation service, and
// attaching ticked results to a note chosen in the note chooser, one row
// every 10 ms.
//
// Owned by its pop-up; the attach walk touches no widget once the pop-up is
// gone.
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

    explicit ListenInClueTab(ListenInSearchPopup &popup);
    ~ListenInClueTab() override;

    // The five source chips, hidden at first; the pop-up places it.
    QWidget *sourceRow() const { return m_sourceRow; }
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
    QPointer<ListenInSearchPopup> m_popup;
    QWidget *m_sourceRow = nullptr;
    QList<Source> m_sources;
    GetRecommendation *m_recommender = nullptr;
    struct Walk;
    std::unique_ptr<Walk> m_walk;
};
