#include "com/components/popups/GCM_Share/ShareNotePopup.h"

#include "com/components/popups/GCM_Share/ChatShareSend.h"
#include "com/components/popups/GCM_Share/NoteShareSend.h"

// Being written.

ShareNotePopup::ShareNotePopup(QWidget *parent)
    : Popup(QString(NAME), parent)
{
}
ShareNotePopup::~ShareNotePopup() = default;
void ShareNotePopup::registerWithUi() { }
QString ShareNotePopup::txtShareEmailID() const { return ShareMessageCodec::emailList(m_recipients); }
QString ShareNotePopup::strShareFriendNames() const { return ShareMessageCodec::nameList(m_recipients); }
ObservableList<QVariant> &ShareNotePopup::pickRecords() { return m_records; }
void ShareNotePopup::setPicked(const QList<ShareRecipient> &picked) { m_recipients = picked; }
void ShareNotePopup::shareSelectedChats() { }
void ShareNotePopup::setStripShown(bool) { }
void ShareNotePopup::setListEnabled(bool) { }
void ShareNotePopup::setHeaderButtonEnabled(bool) { }
void ShareNotePopup::setShareEnabled(bool) { }
void ShareNotePopup::closeShare() { }
