#pragma once

#include "com/components/renderers/contextScreen/ClueTagListRenderer.h"
#include "com/views/BrowseFrame.h"
#include "com/views/PushRouter.h"
#include "model/ObservableList.h"

#include <QPointer>
#include <QVariantList>
#include <functional>
#include <memory>

class StoredItemOpener;
class ListRenderer;
class OptionDropdownMenu;
class QLabel;
class QPushButton;
class QScrollArea;

// The tag screen: every tag as a chip, the items of the selected tag in
// month groups, newest first, a kind filter, tag deletion and the clues
// panel. Pushed with Mode "SHOW_ALL_TAG", or "SHOW_ALL_CLUES" to open the
// clues panel as soon as the tags are in; leaving that panel then leaves the
// screen. Every arrival of the tag list selects the first tag again; the
// filter keeps its text. Answers carry no request id: each is shown as it
// comes.
class ContextClueView : public BrowseScreen, public TagChipHost
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "ContextClueView" };
    static constexpr QLatin1StringView HEADER_NAME { "Tags" };
    static constexpr QLatin1StringView CLUE_COMPONENT { "ClueComponent" };
    static constexpr QLatin1StringView SHOW_ALL_TAG { "SHOW_ALL_TAG" };
    static constexpr QLatin1StringView SHOW_ALL_CLUES { "SHOW_ALL_CLUES" };
    static constexpr QLatin1StringView NO_CLUE_TAGS {
        "Tovra did not find any tag to fetch the Clues"
    };
    static constexpr QLatin1StringView NO_NETWORK {
        "Not connected to any Wifi or data connection..."
    };

    // The pushed texts this screen routes: the shared set, a group message
    // with its group id counting that group's messages, and navigation
    // whatever the sync state.
    static PushTable pushTable();
    static const BrowseFrameSettings &frameSettings();

    // Filter option ("Show Events") to label text ("Events"); empty for none.
    static QString filterLabelFor(const QString &option);

    // Empties the clue results when the panel closes on this screen; the
    // clue data access fills it in.
    static std::function<void()> &clearClueResults();

    explicit ContextClueView(QWidget *parent = nullptr);
    ~ContextClueView() override;

    static void registerWithUi();

    QString mode() const { return m_mode; }
    QString selectedTagID() const { return m_selectedTagID; }
    QString selectedTagName() const { return m_selectedTagName; }
    QLabel *selectedItem() const { return m_selectedItem; }
    QLabel *topTitle() const { return m_topTitle; }
    TagChipList *clueList() const { return m_clueList; }
    QScrollArea *chipScroll() const { return m_chipScroll; }
    QPushButton *btnRecommendation() const { return m_btnRecommendation; }
    QPushButton *btnDelete() const { return m_btnDelete; }
    QPushButton *filterButton() const { return m_filterButton; }
    OptionDropdownMenu *filterMenu() const { return m_filterMenu; }
    ListRenderer *dg() const { return m_dg; }
    const ObservableList<QVariant> &groups() const { return m_groups; }
    QVariantList recomArr() const { return m_recomArr; }
    QWidget *clueComp() const { return m_clueComp; }

    // TagChipHost: a chip tap selects that tag alone.
    void setSelectedTag(const QString &id, const QString &name) override;
    QString filterText() const override;

    // Called by the clues panel when it closes itself.
    Q_INVOKABLE void unloadScreen();

    void btnRecommendation_clickHandler();
    void btnDelete_clickHandler();

protected:
    void onDataChanged() override;
    void runFirstQuery() override;
    void runListQuery() override;
    void onScreenMessage(const OptionDataClass &data) override;
    void onDoneOption() override;
    void onBackClicked() override;
    void onGcmRetrieveHandler(const GCMEvent &event) override;
    void onLeaving() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onFilterOption(const TovraAbstractEvent &event);
    void getAllTags();
    void showTags(const QVariantList &tags);
    void showItems(const QVariantList &rows);
    void queryItems();
    void openCluePanel();
    void closeCluePanel();
    void ShowAttachmentItem_Handler(const OptionDataClass &data);
    void DeleteAttachmentItem_Handler(const OptionDataClass &data);
    void openFilterMenu();
    ScreenStack *stack() const;

    QString m_mode;
    QString m_selectedTagID;
    QString m_selectedTagName;
    QLabel *m_topTitle = nullptr;
    QPushButton *m_filterButton = nullptr;
    QLabel *m_selectedItem = nullptr;
    QPushButton *m_btnRecommendation = nullptr;
    QPushButton *m_btnDelete = nullptr;
    QScrollArea *m_chipScroll = nullptr;
    TagChipList *m_clueList = nullptr;
    ListRenderer *m_dg = nullptr;
    OptionDropdownMenu *m_filterMenu = nullptr;
    ObservableList<QVariant> m_groups;
    QVariantList m_recomArr;
    QPointer<QWidget> m_clueComp;
    StoredItemOpener *m_opener = nullptr;
    std::unique_ptr<StackPushHost> m_pushHost;
};
