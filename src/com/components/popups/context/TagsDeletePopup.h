#pragma once

#include "com/components/renderers/contextScreen/ClueTagListRenderer.h"
#include "ui/Popup.h"

#include <QLatin1StringView>
#include <QStringList>
#include <QVariantList>
#include <functional>

class AppModelEvent;
class QLabel;
class QPushButton;
class QScrollArea;
class WorkingLabel;

// Offers the tags as chips and deletes the chosen ones by name, strictly one
// after another in list order: the next name goes only once the store raised
// "oneTagDeleted" for the one before. At the end the tag screen is told to
// read its tags again. Closing during a run stops it after the name in
// progress.
class TagsDeletePopup : public Popup, public TagChipHost
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "DeleteTagsPopup" };
    static constexpr QLatin1StringView NOTHING_SELECTED {
        "\nPlease select one or more tags to delete\n"
    };
    static constexpr QLatin1StringView DELETED { "\nSelected tags deleted successfully\n" };
    static constexpr QLatin1StringView REFRESH_ACTION { "REFRESH_DATA_TAG_DELETE" };
    static constexpr QLatin1StringView REFRESH_MODE { "ITEM_DELETED_UPDATED_TAG_DELETE" };

    explicit TagsDeletePopup(QWidget *parent = nullptr);
    ~TagsDeletePopup() override;

    // "DeleteTagsPopup" by name; the data is tagArr.
    static void registerWithUi();
    // Deletes one tag name; TagDAO's by default, replaced in tests.
    static std::function<void(const QString &)> &deleteTagFunction();

    // Set by the opener before open().
    QVariantList tagArr;
    QString tagsName;

    TagChipList *rList() const { return m_rList; }
    QLabel *labHead() const { return m_labHead; }
    QPushButton *btnDelete() const { return m_btnDelete; }
    QPushButton *btnCancel() const { return m_btnCancel; }
    WorkingLabel *hgLoading() const { return m_hgLoading; }
    QStringList selTagArr() const { return m_selTagArr; }
    int tagDeletedCount() const { return m_tagDeletedCount; }

    void setTagsName(const QString &names) override { tagsName = names; }
    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    void startDeletion();
    void oneTagDeleted(const AppModelEvent &event);

    QLabel *m_labHead = nullptr;
    QScrollArea *m_scroll = nullptr;
    TagChipList *m_rList = nullptr;
    QWidget *m_btnBar = nullptr;
    QPushButton *m_btnDelete = nullptr;
    QPushButton *m_btnCancel = nullptr;
    WorkingLabel *m_hgLoading = nullptr;
    QStringList m_selTagArr;
    int m_selTagCount = 0;
    int m_tagDeletedCount = 0;
    bool m_listening = false;
};
