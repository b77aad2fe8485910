#pragma once

#include "com/components/popups/recurrence/RecurrencePopupFrame.h"

#include <QColor>
#include <QLatin1StringView>
#include <QList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class QGridLayout;
class QLabel;
class TovraAbstractEvent;

// One colour of the colour search: a disc of the colour with its note count
// in the middle (faint at 0) inside a ring that shows the choice: near-white
// while unchosen, black while chosen. A tap reports itself; the pop-up
// decides, since a colour without notes cannot be chosen.
class SearchColorPopupInnerClass0 : public QWidget
{
    Q_OBJECT
public:
    static const QColor PLAIN_RING;
    static const QColor CHOSEN_RING;

    explicit SearchColorPopupInnerClass0(QWidget *parent = nullptr);

    // An entry {colorID, color, count, status}.
    void setData(const QVariantMap &entry);
    QVariantMap entry() const { return m_entry; }
    int count() const;
    bool isChosen() const;
    QColor ringColor() const { return isChosen() ? CHOSEN_RING : PLAIN_RING; }
    QLabel *countLabel() const { return m_count; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QVariantMap m_entry;
    QLabel *m_count = nullptr;
    int m_side;
    int m_ring;
    bool m_pressed = false;
};

// The twelve note colours with the number of notes of each, for a search by
// colour. The counts are asked for as it is made and the swatches show once
// they arrive ("SET_COLOR_COUNT" on "TIME_EVENT"); colours with notes can be
// chosen, several at once. Search sends every entry, the chosen ones with
// `status` true, as "SEARCH_COLOR"; with none chosen it refuses and stays.
class SearchColorPopup : public RecurrencePopupFrame
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "SearchColorPopup" };
    static constexpr QLatin1StringView HEADING { "Search by Color" };
    static constexpr QLatin1StringView SEARCH { "Search" };
    static constexpr QLatin1StringView CANCEL { "Cancel" };
    static constexpr QLatin1StringView NO_COLOR { "Please select a color to search note..." };
    static constexpr QLatin1StringView SET_COLOR_COUNT { "SET_COLOR_COUNT" };
    static constexpr QLatin1StringView SEARCH_COLOR { "SEARCH_COLOR" };
    static constexpr int COLUMNS = 4;

    // How the pop-up asks for the colour counts when it opens (the search's
    // data access by default); tests answer in its place.
    static std::function<void()> &countsRequest();

    explicit SearchColorPopup(QWidget *parent = nullptr);
    ~SearchColorPopup() override;

    static void registerWithUi();

    // In palette order, each {colorID, color, count, status}.
    const QVariantList &colorEntries() const { return m_entries; }
    // Empty until the counts arrive.
    QList<SearchColorPopupInnerClass0 *> swatches() const { return m_swatches; }

    void toggle(int index);
    void search();

protected:
    void completeCreation() override;
    void buttonTapped(int index) override;
    int maxHeight() const override { return 0; }
    void onClosed() override;

private:
    void onTimeEvent(const TovraAbstractEvent &event);
    void fillGrid();

    QVariantList m_entries;
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    QList<SearchColorPopupInnerClass0 *> m_swatches;
};
