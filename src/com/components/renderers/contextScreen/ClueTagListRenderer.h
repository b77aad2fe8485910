#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QWidget>
#include <functional>

class ClueTagListRenderer;
class QGridLayout;
class QLabel;

// What a chip needs of the pop-up or screen whose list holds it (for the
// clues panel: the panel itself). The nearest ancestor of the chip list that
// implements it is the host.
class TagChipHost
{
public:
    virtual ~TagChipHost() = default;
    // The deletion pop-up: the chosen names joined by ";".
    virtual void setTagsName(const QString &) { }
    // The tag screen: the tag now selected, and the text of its filter label.
    virtual void setSelectedTag(const QString &, const QString &) { }
    virtual QString filterText() const { return {}; }
    // A clues panel: its search text box.
    virtual void setClueSearchText(const QString &) { }
};

// A row of tag chips over a list of tag records ({TagName, UTagID, Status,
// ...}). The records live here; chips write Status into them and the list
// repaints every chip to match. Tapping never reorders the list.
class TagChipList : public QWidget
{
    Q_OBJECT
public:
    explicit TagChipList(QWidget *parent = nullptr);

    void setRows(const QVariantList &rows);
    const QVariantList &rows() const { return m_rows; }
    QVariantList &rows() { return m_rows; }
    QList<ClueTagListRenderer *> chips() const { return m_chips; }
    // Redraws the chips from the records.
    void refresh();
    // Chips per line; 0 puts them all on one line.
    void setColumns(int columns);

    TagChipHost *host() const;

private:
    void rebuild();

    QVariantList m_rows;
    QList<ClueTagListRenderer *> m_chips;
    QGridLayout *m_grid = nullptr;
    int m_columns = 0;
};

// One tag as a chip: its name under an icon telling whether it is selected.
// A tap decides at that moment, from the top pop-up and the host, what it
// means, changes the selection of its list and tells its host.
class ClueTagListRenderer : public QWidget
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView DELETE_TAGS_POPUP { "DeleteTagsPopup" };
    static constexpr QLatin1StringView LISTEN_IN_SEARCH_POPUP { "ListenInSearchPopup" };
    static constexpr QLatin1StringView NOTE_VIEW { "CreateNoteView" };
    static constexpr QLatin1StringView MAX_TAGS_TOAST { "Maximum 5 Tags can be selected" };
    static constexpr int MAX_CLUE_TAGS = 5;

    enum class Behaviour {
        DeletionChoice,
        ListenInSearch,
        ListenInClueChoice,
        PanelOverTagScreen,
        TagScreenChoice,
        PanelOverNoteEditor,
    };
    static Behaviour behaviourFor(const QString &topPopupName, bool searchSelected,
        bool cluePopOpen, const QString &hostScreenName);

    // What a tap did to the records.
    struct Tap
    {
        bool refused = false; // the limit of 5 kept the chip unselected
        QStringList selected; // the selected names, in list order
    };
    // Applies a tap on the record at `index` to the records.
    static Tap applyTap(Behaviour behaviour, QVariantList &rows, qsizetype index);

    // The twelve month names and seven weekday names, any letter case.
    static bool isCalendarWord(const QString &tagName);

    // Where the chips' searches go; tests replace them.
    struct Queries
    {
        std::function<void(const QString &text)> search;
        std::function<void(const QString &tagId, const QString &filter)> relatedItems;
        std::function<void(const QString &word, const QString &filter)> wordItems;
    };
    static Queries &queries();
    static void resetQueries();
    // The items of a tag: calendar words through the tag links, other tags by
    // the whole word in titles.
    static void queryTagItems(const QString &tagId, const QString &tagName, const QString &filter);

    ClueTagListRenderer(TagChipList *list, qsizetype index);

    qsizetype index() const { return m_index; }
    QString tagName() const;
    bool isSelected() const;
    QLabel *nameLabel() const { return m_name; }
    // Repaints from the record.
    void refresh();
    // Runs the click behaviour.
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString hostScreenName() const;

    TagChipList *m_list = nullptr;
    qsizetype m_index;
    QLabel *m_icon = nullptr;
    QLabel *m_name = nullptr;
};
