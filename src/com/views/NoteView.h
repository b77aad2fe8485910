#pragma once

#include "com/components/NoteScreenHeader.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/views/NoteFileList.h"
#include "ui/Screen.h"

#include <QList>
#include <QVariantList>
#include <memory>

class ListItemRenderer;
class NoteOptionHeader;
class NoteTitleRenderer;
class NotesDAO;
class QScrollArea;
class QVBoxLayout;
class TovraAbstractEvent;

// The one screen on which a note is created, shown and edited: the note
// header, the tool bar, the title line and the note's items. In "edit" every
// change of an item is written inside the note's one transaction; Done keeps
// it, Cancel and Discard drop it. Once the store reports the note saved, the
// screen goes to "view" and only then writes the keyword links, refreshes
// the alarms and deletes the files of items deleted during the edit; a save
// the store refuses leaves the note in "edit" with its transaction open.
//
// Pushed with a NoteNavigationDataClass. It keeps its widgets while covered
// and leaves (empties the open note and removes untouched placeholder quick
// texts) when it is destroyed.
class NoteView : public Screen, public NoteHeaderHost
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "CreateNoteView" };
    static constexpr QLatin1StringView EDIT_STATE { "edit" };
    static constexpr QLatin1StringView VIEW_STATE { "view" };

    static constexpr QLatin1StringView NEW_NOTE { "New Note" };
    static constexpr QLatin1StringView NOTE_DISCARDED { "Note Discarded..." };
    static constexpr QLatin1StringView CHANGES_DISCARDED { "Note changes Discarded..." };
    static constexpr QLatin1StringView UNSAVED_QUESTION {
        "Note is not saved.. \nDo you want to save it ? "
    };
    static constexpr QLatin1StringView UNTITLED { "untitled note" };
    static constexpr QLatin1StringView NO_TITLE { "[no title]" };
    static constexpr QLatin1StringView NOTES_KIND { "Notes" };
    static constexpr int TITLE_LENGTH = 24;

    static void registerWithUi();

    explicit NoteView(QWidget *parent = nullptr);
    ~NoteView() override;

    QString currentState() const { return m_state; }
    NoteNavigationDataClass &navigationData() { return m_nav; }
    const QVariantList &allNoteItems() const { return m_allNoteItems; }
    const QVariantList &leftNoteItems() const { return m_leftNoteItems; }
    double totalNoteSize() const { return m_totalNoteSize; }
    // Whether Done waits for the store's answer.
    bool isSaving() const { return m_saving; }

    // Files made during this edit, and files of items deleted during it.
    NoteFileList &newNoteFiles() { return m_newFiles; }
    NoteFileList &deletedFiles() { return m_deletedFiles; }

    NoteScreenHeader *scrHead() const { return m_scrHead; }
    NoteOptionHeader *optionHead() const { return m_optionHead; }
    NoteTitleRenderer *titleLine() const { return m_title; }
    QScrollArea *leftScroller() const { return m_leftScroller; }
    // One widget per display row, in display order.
    const QList<ListItemRenderer *> &itemRows() const { return m_rows; }

    void onBackClicked() override;
    void onEditClicked() override;
    void onCancelPress() override;
    void onDoneClicked() override;

    // The title a note without one gets from its display rows.
    static QString autoTitle(const QVariantList &displayRows);
    // The keyword tags of a saved note: the title's keywords, then today's
    // weekday and full month name.
    static QStringList tagWords(const QString &title, const QStringList &stopWords);

protected:
    void onDataChanged() override;
    void onActivated() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onTovraEvent(const TovraAbstractEvent &event);
    void showItems(const QVariantList &items, double totalSize);
    void rebuildRows();
    void setState(const QString &state);
    void save(bool fromDialog);
    void onSaved();
    void discard();
    void pop();
    void clearFocus();

    NoteNavigationDataClass m_nav;
    std::unique_ptr<NotesDAO> m_dao;
    QString m_state { EDIT_STATE };
    QVariantList m_allNoteItems;
    QVariantList m_leftNoteItems;
    double m_totalNoteSize = 0;
    NoteFileList m_newFiles;
    NoteFileList m_deletedFiles;
    bool m_opened = false;
    bool m_viewLoaded = false;
    bool m_saving = false;
    bool m_popAfterSave = false;
    bool m_popped = false;

    NoteScreenHeader *m_scrHead;
    NoteOptionHeader *m_optionHead;
    NoteTitleRenderer *m_title;
    QScrollArea *m_leftScroller;
    QWidget *m_leftDg;
    QVBoxLayout *m_leftLayout;
    QList<ListItemRenderer *> m_rows;
};
