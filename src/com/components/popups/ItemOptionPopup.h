#pragma once

#include "ui/Popup.h"

#include <QLatin1StringView>
#include <QList>
#include <QStringList>
#include <QVariantMap>

class ItemOptionRenderer;
class QLabel;
class QVBoxLayout;
class TovraAbstractEvent;

// What can be done with one item of a note (picture, video, voice recording,
// file, web link, quick text or clue): a head naming the item above one row
// per option. A chosen option becomes an answer on "Tovra_Event", a
// follow-up pop-up, an address opened in the browser or the item's note
// opened. The pop-up leaves the pop-up stack before any answer that can
// open a dialog and before any follow-up, so that one becomes the top.
//
// Stored file names come from rows another user may have filled: one is
// passed on only as a safe base name free of "^"; a show or download of any
// other name does nothing, and a delete goes without the name.
class ItemOptionPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "ItemOptionPopup" };
    static constexpr QLatin1StringView DELETE_ONLY { "DELETE_ONLY" };
    static constexpr QLatin1StringView NOTE_SCREEN { "CreateNoteView" };
    static constexpr QLatin1StringView SHOW_ATTACHMENT_ITEM { "SHOW_ATTACHMENT_ITEM" };
    static constexpr QLatin1StringView DELETE_ATTACHMENT_ITEM { "DELETE_ATTACHMENT_ITEM" };
    static constexpr QLatin1StringView DELETE_RECOMMENDATION { "DELETE_RECOMMENDATION" };
    static constexpr QLatin1StringView ATTACH_RECOMMENDATION { "ATTACH_RECOMMENDATION" };
    static constexpr QLatin1StringView ATTACH_COMMENT_POPUP { "AttachCommentPopup" };
    static constexpr QLatin1StringView ADD_WEB_LINK_POPUP { "AddWebLinkPopup" };
    static constexpr QLatin1StringView DOWNLOAD_POPUP { "DownloadingServerFilePopup" };
    static constexpr int HEAD_LIMIT = 55;
    static constexpr int QUICK_TEXT_LIMIT = 150;

    // The data is a map with "dataObj" (the item row), and optionally
    // "optType" and "mode".
    explicit ItemOptionPopup(const QVariantMap &fields, QWidget *parent = nullptr);
    ~ItemOptionPopup() override;

    static void registerWithUi();

    // " (1023 bytes)", " (1 KB)", " (1 MB)".
    static QString sizeText(qint64 bytes);
    // The head before the 55-character cut.
    static QString headFor(const QVariantMap &row);
    // A head of more than 55 characters: its first 55 and "...".
    static QString cutHead(const QString &head);
    static QStringList optionsFor(const QVariantMap &row, const QString &optType, bool inEditor);
    // The address a clue's "View" opens, "http://" put in front when it
    // holds no scheme; empty when the clue has none.
    static QString clueAddress(const QVariantMap &clue);

    QVariant dataObj;
    QString optType;
    QString mode;

    QString headText() const;
    QStringList options() const { return m_options; }
    QList<ItemOptionRenderer *> optionRows() const { return m_rows; }

    // What a chosen label does.
    void select(const QString &label);
    void updateLayout(const QSize &stageSize) override;

protected:
    void onClosed() override;

private:
    void onSelected(const TovraAbstractEvent &event);
    void selectClue(const QString &label);
    void selectQuickText(const QString &label);
    void selectItem(const QString &label);
    void showItem();
    void openNote();
    // Takes this pop-up off the pop-up stack when it is the top.
    void leaveStack();
    void openFollowUp(const QString &name, const QVariantMap &fields);
    QVariantMap row() const;

    QLabel *m_head = nullptr;
    QString m_headText;
    QVBoxLayout *m_rowsLayout = nullptr;
    QStringList m_options;
    QList<ItemOptionRenderer *> m_rows;
    bool m_done = false;
};
