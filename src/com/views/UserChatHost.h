#pragma once

#include "com/components/renderers/sharedNotes/ChatBubbleHost.h"
#include "com/model/Class/OptionDataClass.h"

#include <QList>
#include <QString>
#include <QVariant>

class Popup;
class QWidget;

// What the chat screen's traffic (sending, replies, pushed notices) and its
// actions (menus, selection, confirmed actions) reach on the screen. The
// screen implements it; their tests give a recorder.
class ChatScreenHost : public ChatBubbleHost
{
public:
    // The data the screen was pushed with, as it stands: Mode ("GROUP" or
    // empty), Type (address or group id), Action (name or title), Option
    // (group picture name).
    virtual OptionDataClass chatData() const = 0;
    // Writes back into the screen's data, which the stack entry keeps.
    virtual void setChatData(const OptionDataClass &data) = 0;

    // userIsActiveStatus. Setting it true shows the attach button (outside
    // selection mode) and enables the message area; false hides the button
    // and disables the area.
    virtual bool userIsActiveStatus() const = 0;
    virtual void setUserActiveStatus(bool active) = 0;
    // The open partner unfriended this user: userIsActiveStatus false and
    // the attach button hidden, the message area left as it is, so the next
    // send says why nothing goes.
    virtual void setPartnerUnfriended() = 0;

    // Header: the title and subtitle labels, the picture.
    virtual void setHeaderTexts(const QString &title, const QString &subtitle) = 0;
    virtual void setTitle(const QString &title) = 0;
    // The picture rule for the current data (group or one-to-one).
    virtual void applyPictureRule() = 0;
    virtual void clearHeaderPicture() = 0;
    // A file shown as the header picture ("" when it cannot be read).
    virtual void showHeaderPictureFile(const QString &path) = 0;

    // History. The refresh step: rows after the last shown one, or page 0
    // of an empty list.
    virtual void refreshStep() = 0;
    // The list emptied, the page position back to the start, page 0 read.
    virtual void reloadFromNewest() = 0;
    // One-to-one: the partner's rows marked read; group:
    // "UPDATE_GROUP_TABLE^" + id to the native side.
    virtual void markRead() = 0;
    // getusersFriendStatus or getUsersGroupActiveStatus; the answer comes
    // back through the screen's bus handler before the call returns.
    virtual void askStatus() = 0;
    // Removes rows from the list (indexes into chatRows(), any order).
    virtual void removeRows(const QList<int> &indexes) = 0;
    // A new empty list (rows and bubbles gone, page position back to 0).
    virtual void clearRows() = 0;
    // isSelected false on that row, and its bubble's plain look.
    virtual void deselectRow(int index) = 0;

    // Selection state. Off: "chatSelectionOff", AppModel flag false, attach
    // button shown only while userIsActiveStatus.
    virtual bool isSelectionModeOn() const = 0;
    virtual void setSelectionStateOff() = 0;

    // Message input (its text, trimmed by the caller) and its reset to the
    // minimum height plus 20.
    virtual QString messageText() const = 0;
    virtual void setMessageText(const QString &text) = 0;
    virtual void clearMessageInput() = 0;
    virtual void clearFocus() = 0;

    // Drop-downs of the header (chat menu and attach menu) close.
    virtual void closeMenus() = 0;
    // Anchors and the overlay parent of the drop-downs.
    virtual QWidget *menuButton() = 0;
    virtual QWidget *attachButton() = 0;
    virtual QWidget *headerButtonRow() = 0;
    virtual QWidget *overlayParent() = 0;
    virtual int headerBottom() const = 0;

    // Wallpaper behind the list ("" path hides it).
    virtual void showWallpaper(const QString &path) = 0;

    // The busy strip with a text, or hidden.
    virtual void showBusyStrip(const QString &text) = 0;
    virtual void hideBusyStrip() = 0;

    // Navigation. popScreen at once; popAfterLayout after the next layout
    // pass; popToFirstAndPush; replaceWith pops this screen and pushes.
    virtual void popScreen() = 0;
    virtual void popAfterLayout() = 0;
    virtual void popToFirstAndPush(const QString &name, const QVariant &data) = 0;
    virtual void replaceWith(const QString &name, const QVariant &data) = 0;
    virtual void pushScreen(const QString &name, const QVariant &data) = 0;
    // A pop-up by name, opened modally over the screen.
    virtual Popup *openPopup(const QString &name, const QVariant &data = {}) = 0;
};
