#pragma once

#include "com/components/NoteScreenHeader.h"
#include "com/components/controls/context/CluePanelHost.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/DataModel/NoteAttachmentDAO.h"
#include "com/views/NoteFileList.h"
#include "ui/Screen.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class AttachDropdownMenu;
class CameraActivity;
class CameraEvent;
class CreateNoteDropdownMenu;
class GCM;
class GCMEvent;
class BusyIndicator;
class ListItemRenderer;
class NoteItemList;
class NoteOptionHeader;
class OpenPDF;
class OptionDataClass;
class QTimer;
class NoteTitleRenderer;
class NotesDAO;
class RecordingView;
class SoundClipEvent;
class ScreenStack;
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
class NoteView : public Screen, public NoteHeaderHost, public CluePanelHost
{
    Q_OBJECT
    // Read by the controls on the screen (the event and to-do editors, the
    // to-do rows), which do not include it.
    Q_PROPERTY(QString currentState READ currentState)
    Q_PROPERTY(QString componentType READ componentType)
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

    // Inline editors and panels, made by name through UiRegistry. An editor
    // tells its state through the properties "title" (text) and "itemCount"
    // (int, the to-do list's entries).
    static constexpr QLatin1StringView EVENT_REMINDER_EDITOR { "AddEventReminder" };
    static constexpr QLatin1StringView TODO_EDITOR { "AddTodoList" };
    static constexpr QLatin1StringView CLUE_PANEL { "ClueComponent" };
    static constexpr QLatin1StringView REMINDER_STATE { "reminder" };

    static constexpr QLatin1StringView NO_NETWORK {
        "Not connected to any Wifi or data connection..."
    };
    // An address of a scheme other than http(s) is not opened.
    static constexpr QLatin1StringView LINK_REFUSED { "Only web addresses can be opened..." };
    static constexpr QLatin1StringView SAVE_FIRST { "\nPlease save the note...\n" };

    using ClueSourceFactory = std::function<std::unique_ptr<NoteClueSource>()>;
    // The clue store of the screens made from now on; empty: the built-in
    // source. The application sets the clue panel's store.
    static void setClueSource(ClueSourceFactory factory);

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
    NoteItemList *leftScroller() const { return m_leftDg; }
    // One widget per display row, in display order.
    QList<ListItemRenderer *> itemRows() const;
    // The loading mark shown while an opened note's items are read.
    BusyIndicator *biLoading() const { return m_biLoading; }
    AttachDropdownMenu *attachDdMenu() const { return m_attachDdMenu; }
    CreateNoteDropdownMenu *cnDdMenu() const { return m_cnDdMenu; }
    // "Reminder", "Event", "Todo List" while an inline editor is open.
    QString componentType() const { return m_componentType; }
    QWidget *addEvtRem() const { return m_addEvtRem; }
    QWidget *addTodo() const { return m_addTodo; }
    QWidget *clueComp() const { return m_clueComp; }
    bool isRecorderShown() const { return m_recorderShown; }
    // The inline voice recorder; made when "Audio" first opens it.
    RecordingView *recordComponent() const;
    // Capture words asked for, in order.
    const QStringList &captureRequests() const { return m_captureRequests; }
    int mailRequests() const { return m_mailRequests; }

    // The clue panel's calls.
    void AttachRecommendation() override;
    void unloadClueComp() override;
    int headerHeight() const override;

    // What an item's or clue's address opens as: http(s) as written, no
    // scheme with "http://" in front; anything else (another scheme,
    // blank) is invalid.
    static QUrl browserUrl(const QString &address);
    // The viewer's start: the first picture row whose name, without a
    // leading "th_", is the name, without one; the row count when none.
    static int pictureIndex(const QVariantList &notePics, const QString &fileName);
    // The delete dialog's heading for the title.
    static QString deleteHeading(const QString &title, const QString &deviceRes);

    void onBackClicked() override;
    void onEditClicked() override;
    void onCancelPress() override;
    void onDoneClicked() override;

    // The title a note without one gets from its display rows.
    static QString autoTitle(const QVariantList &displayRows);
    // The card a display row is drawn with.
    static ListItemRenderer *makeRow(const QVariant &row, QWidget *parent);
    // The keyword tags of a saved note: the title's keywords, then today's
    // weekday and full month name.
    static QStringList tagWords(const QString &title, const QStringList &stopWords);

protected:
    void onDataChanged() override;
    void onActivated() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onTovraEvent(const TovraAbstractEvent &event);
    void onError(const TovraAbstractEvent &event);
    void onPushText(const QString &text);
    void onGcmRetrieve(const GCMEvent &event);
    void applyOption(const QString &word);
    void leaveFor(const QString &screen, const OptionDataClass &data, bool keepNote);

    void openInlineEditor(const QString &componentType);
    void onEditorAnswer(const OptionDataClass &data, bool saved, bool todo);
    void removeEditor();
    void enterReminderState();
    void leaveReminderState();
    QWidget *openEditor() const;
    // The open editor's height, bounded by the room above the note's title.
    void fitEditor();

    void webLink(const OptionDataClass &data);
    void colorChanged(const OptionDataClass &data);
    void scrollBy(double delta);
    void showItem(const OptionDataClass &data);
    void openAddress(const QString &address);
    void deleteItem(const OptionDataClass &data);
    void deleteNote();
    void moveToNotebook();
    void shareNote();
    void exportPdf();
    void placeMenu(QWidget *menu, int x);
    void openPopup(const QString &name, const QVariantMap &fields);

    void recommendation();
    void openCluePanel();
    void attachStep();

    // Hooks the capture, recorder and mail work takes over.
    void requestCapture(const QString &word);
    void openRecorder();
    void closeRecorder();
    void onRecordingEnd(const SoundClipEvent &event);
    void mailNote();
    CameraActivity &camera();
    void onCaptured(const CameraEvent &event);

    void showItems(const QVariantList &items, double totalSize);
    void rebuildRows();
    void setState(const QString &state);
    void save(bool fromDialog);
    void onSaved();
    void onSaveFailed(bool editLost);
    void discard();
    void leaveDroppedEdit();
    void pop();
    ScreenStack *screenStack() const;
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

    NoteScreenHeader *m_scrHead = nullptr;
    NoteOptionHeader *m_optionHead = nullptr;
    NoteTitleRenderer *m_title = nullptr;
    NoteItemList *m_leftDg = nullptr;
    BusyIndicator *m_biLoading = nullptr;
    bool m_landscape = false;
    bool m_laidOut = false;
    QVBoxLayout *m_vvg = nullptr;
    AttachDropdownMenu *m_attachDdMenu = nullptr;
    CreateNoteDropdownMenu *m_cnDdMenu = nullptr;

    QString m_componentType;
    QPointer<QWidget> m_addEvtRem;
    QPointer<QWidget> m_addTodo;
    // Holds the open editor: on a turned phone it is taller than the room
    // it has, and scrolls.
    QPointer<QScrollArea> m_editorScroll;
    bool m_xAdded = false;
    bool m_recorderShown = false;
    QPointer<RecordingView> m_recordComponent;
    QStringList m_captureRequests;
    int m_mailRequests = 0;

    std::unique_ptr<NoteClueSource> m_recDAO;
    QPointer<QWidget> m_clueComp;
    QTimer *m_attachTimer = nullptr;
    int m_attachRow = 0;
    int m_attached = 0;
    // The running attach walk's success toast.
    std::optional<ClueAttachOutcome> m_attachOutcome;

    QPointer<GCM> m_gcm;
    CameraActivity *m_cam = nullptr;
    quint64 m_captureListener = 0; // 0: no capture outstanding
    OpenPDF *m_openPdf = nullptr;
};
