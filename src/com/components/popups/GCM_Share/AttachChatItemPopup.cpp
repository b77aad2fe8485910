/*
 * Sends one picture, video, voice recording or file to a buddy or a group, in two exchanges with
 * the server: the upload, then the message that names the uploaded file. onOpened fills the view,
 * send() checks the input, and uploadStep and onUploadReply move the upload on until sendMessage
 * can use the server's file id. onMessageReply hands a good answer to acceptMessage, which writes
 * the local history and closes through finish. Both exchanges are answered on the same REGISTER
 * event, so one reply handler has to come off before the next goes on. m_state decides which user
 * actions are accepted.
 */
#include "com/components/popups/GCM_Share/AttachChatItemPopup.h"

#include "bitmap/PictureFormat.h"
#include "caret/CaretCodec.h"
#include "com/components/controls/ButtonBar.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/popups/GCM_Share/ShareMessageCodec.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/FileTransferProtocol.h"
#include "com/model/DataModel/GroupDAO.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/CardIconModel.h"
#include "com/model/icon/DDIconModel.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/utils/MediaFolder.h"
#include "com/utils/PushedFields.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMRequestText.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/LayoutCheck.h"
#include "ui/SoftKeyboardEvent.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <optional>

namespace {

using Self = AttachChatItemPopup;
using L = QLatin1StringView;

// Status text while the file itself goes up; uploadStep appends the size in brackets.
constexpr L kUploadingFile { "Uploading file " };
// First word of the group message; a message to a single buddy is built by GCMRequestText::message
// instead.
constexpr L kSendGroupFiles { "SEND_GROUP_FILES" };

// The share of the pop-up's width the voice/file label may take.
constexpr int CARD_LABEL_PERCENT = 77;
// Greatest height of the pop-up in percent of the stage's height. On a stage 800 high in portrait
// this gives 800 * 75 / 100 = 600.
constexpr int MAX_HEIGHT_PORTRAIT = 75;
constexpr int MAX_HEIGHT_LANDSCAPE = 90;
// What the preview may take of the pop-up's height.
constexpr int PREVIEW_PERCENT = 55;

// Ties a density word to its sizes. The inner braces fill Self::Sizes by position, so reordering
// that struct's fields changes the meaning of each row below.
struct DensityRow
{
    L density;
    Self::Sizes sizes;
};

// sizesFor searches this from the top. The HIGH row also serves densities that are not listed, so
// it has to stay.
const DensityRow DENSITY_SIZES[] {
    { ResolutionManager::LOW, { 15, 36, 14, 32, 8 } },
    { ResolutionManager::MEDIUM, { 18, 44, 16, 40, 10 } },
    { ResolutionManager::HIGH, { 22, 56, 20, 48, 12 } },
    { ResolutionManager::VERY_HIGH, { 28, 70, 26, 64, 16 } },
    { ResolutionManager::VERY_VERY_HIGH, { 36, 96, 34, 88, 22 } },
};

// The words that depend on the kind of file. headStart is left open at its bracket and onOpened
// closes it with the size and " )"; sending is the busy text; groupType and groupKind go into the
// group message as they stand.
struct KindTexts
{
    L kind;
    L headStart;
    L sending;
    L groupType;
    L groupKind;
};

// A kind without a row here cannot be sent: send() refuses it. The last two columns are read by
// the receiving side of the message, so they are not display texts; note "FILES" beside the
// singular words.
const KindTexts KIND_TEXTS[] {
    { Self::PICTURE, L("Send picture ( "), L("Sending picture..."), L("GROUP_PICTURE"),
        L("PICTURE") },
    { Self::VIDEO, L("Send video ( "), L("Sending video..."), L("GROUP_VIDEO"), L("VIDEO") },
    { Self::VOICE, L("Send audio via chat ( "), L("Sending audio file..."), L("GROUP_VOICE"),
        L("VOICE") },
    { Self::FILE, L("Send file via chat ( "), L("Sending file..."), L("GROUP_FILE"), L("FILES") },
};

// Returns a pointer into the static table, so it stays valid, or null for an unknown kind.
// onOpened then shows the bare size as heading, and send() stops before sendMessage would use the
// pointer.
const KindTexts *textsOf(const QString &kind)
{
    for (const KindTexts &t : KIND_TEXTS)
        if (kind == t.kind)
            return &t;
    return nullptr;
}

// The server file id of "FILE_UPLOADED^n": n must be a positive whole number;
// anything else is a failed upload, never an id 0 sent to the buddy.
std::optional<qint32> uploadedFileId(const QString &field)
{
    // For "FILE_UPLOADED^57" the caller passes field 1, "57", and gets the id 57; "0" or "-3"
    // gives no id, and the caller gives up.
    const qint32 id = ShareMessageCodec::wholeNumber(field);
    if (id <= 0)
        return std::nullopt;
    return id;
}

// Deletes the file when it is there; a file already gone is no error.
void removeIfPresent(const QString &path)
{
    // The MediaFolder look-ups give an empty path when they find nothing, so callers can pass
    // their result straight in. The result of the removal is ignored on purpose of the rule above.
    if (!path.isEmpty())
        QFile::remove(path);
}

// Plain text format matters for labels that show a title from outside: with Qt's automatic
// detection, a title containing markup would be rendered instead of shown literally.
QLabel *plainLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// An unknown density falls back to HIGH through a second call. That call ends only because HIGH
// has a row in the table; without the row it would recurse without end.
AttachChatItemPopup::Sizes AttachChatItemPopup::sizesFor(const QString &density)
{
    for (const DensityRow &row : DENSITY_SIZES)
        if (density == row.density)
            return row.sizes;
    return sizesFor(QString(ResolutionManager::HIGH));
}

// Percent of the stage's width. Any device type other than TABLET gets the wider values, so a
// stage 480 wide in portrait gives 480 * 95 / 100 = 456.
int AttachChatItemPopup::widthPercent(const QString &deviceType, bool landscape)
{
    if (deviceType == ResolutionManager::TABLET)
        return landscape ? 65 : 75;
    return landscape ? 80 : 95;
}

// C++ initialises members in the order the class declares them, not in the order of this list.
// m_previewBox and m_cardRow therefore have to be declared before the labels that take them as
// parent.
AttachChatItemPopup::AttachChatItemPopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_imgIcon(plainLabel(QStringLiteral("imgIcon"), this))
    , m_labHead(plainLabel(QStringLiteral("labHead"), this))
    , m_previewBox(new QWidget(this))
    , m_imgPreview(plainLabel(QStringLiteral("imgPreview"), m_previewBox))
    , m_imgPlay(plainLabel(QStringLiteral("imgPlay"), m_previewBox))
    , m_txtComment(new QLineEdit(this))
    , m_cardRow(new QWidget(this))
    , m_imgCard(plainLabel(QStringLiteral("imgCard"), m_cardRow))
    , m_labCard(plainLabel(QStringLiteral("labCard"), m_cardRow))
    , m_btnBar(new ButtonBar(this))
    , m_working(new WorkingLabel(this))
{
    buildView();
}

// Covers a pop-up destroyed without having been closed: the handlers are members of this object,
// and a reply must not reach it after it is gone.
AttachChatItemPopup::~AttachChatItemPopup()
{
    detach(&Self::onUploadReply);
    detach(&Self::onMessageReply);
}

void AttachChatItemPopup::buildView()
{
    // A tap outside does nothing: only the two buttons and the abort end it.
    setClosesOnOutsideTap(false);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("AttachChatItemPopup { background: #FFFFFF; }"
                                 "QLabel#labHead { color: #33475B; }"
                                 "QLabel#labCard { color: #222222; }"
                                 "QLineEdit#txtComment { padding: 4px 8px; border: 1px solid "
                                 "#AAB4BE; border-radius: 3px; color: #222222; }"));
    m_previewBox->setObjectName(QStringLiteral("previewBox"));
    m_txtComment->setObjectName(QStringLiteral("txtComment"));
    m_txtComment->setPlaceholderText(COMMENT_PROMPT);
    m_cardRow->setObjectName(QStringLiteral("cardRow"));
    m_btnBar->setObjectName(QStringLiteral("btnBar"));
    m_working->setObjectName(QStringLiteral("workingLabel"));
    m_labHead->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    m_imgPreview->setAlignment(Qt::AlignCenter);
    // Both preview labels are centred because updateLayout gives them the same rectangle, which
    // puts the play mark in the middle of the picture.
    m_imgPlay->setAlignment(Qt::AlignCenter);
    // A mark on the preview.
    LayoutCheck::markOverlay(m_imgPlay);
    m_labCard->setWordWrap(true);
    m_imgIcon->setPixmap(QPixmap::fromImage(HeaderIconModel::getInstance().getIcon(
        AppModel::getInstance().deviceRes == ResolutionManager::MEDIUM ? "TovraIconMed"
                                                                       : "TovraIcon")));

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(m_imgIcon);
    head->addWidget(m_labHead, 1);

    auto *card = new QHBoxLayout(m_cardRow);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(12);
    card->addWidget(m_imgCard, 0, Qt::AlignVCenter);
    card->addWidget(m_labCard, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, so the icon and its text stay together at the left.
    card->addStretch(1);

    auto *column = new QVBoxLayout(this);
    column->addLayout(head);
    column->addWidget(m_previewBox, 0, Qt::AlignHCenter);
    column->addWidget(m_txtComment);
    column->addWidget(m_cardRow);
    column->addWidget(m_btnBar);

    // The order is a contract with onBarPressed, which takes index 0 as send and index 1 as
    // cancel.
    m_btnBar->setItems({ { QString(SEND), {} }, { QString(CANCEL), {} } });
    connect(m_btnBar, &ButtonBar::selectedIndexChanged, this, &Self::onBarPressed);
    m_working->hide();

    const Sizes s = sizesFor(AppModel::getInstance().deviceRes);
    column->setContentsMargins(s.gap, s.gap, s.gap, 0);
    column->setSpacing(s.gap);
    DialogLook::setPixelFont(m_labHead, s.headFont, true);
    m_labHead->setMinimumHeight(s.headHeight);
    DialogLook::setPixelFont(m_txtComment, s.textFont);
    DialogLook::setPixelFont(m_labCard, s.textFont);
    m_imgIcon->setFixedSize(s.icon, s.icon);
    m_imgIcon->setScaledContents(true);
    // Never lower than its buttons' own height, which on "LOW" is a finger's.
    m_btnBar->setFixedHeight(qMax(s.headHeight, m_btnBar->sizeHint().height()));
}

void AttachChatItemPopup::registerWithUi()
{
    // A missing key yields an empty string. An empty groupID is meaningful: it makes this a
    // message to the single buddy in friendName and friendEmailID.
    UiRegistry::registerPopup(NAME, [](const QVariant &data) -> Popup * {
        auto *popup = new AttachChatItemPopup;
        const QVariantMap map = data.toMap();
        popup->fileName = map.value(QStringLiteral("fileName")).toString();
        popup->fileType = map.value(QStringLiteral("fileType")).toString();
        popup->fileSize = FileTransferProtocol::int32Field(map.value(QStringLiteral("fileSize")));
        popup->fileTitle = map.value(QStringLiteral("fileTitle")).toString();
        popup->friendName = map.value(QStringLiteral("friendName")).toString();
        popup->friendEmailID = map.value(QStringLiteral("friendEmailID")).toString();
        popup->groupID = map.value(QStringLiteral("groupID")).toString();
        return popup;
    });
    // The working label knows nothing of this class, so the abort reaches the pop-up through this
    // hook. The cast lets the call pass without effect when the top widget is another kind of
    // pop-up or null.
    WorkingLabel::abortChatFileUpload = [](QWidget *top) {
        if (auto *popup = qobject_cast<AttachChatItemPopup *>(top))
            popup->abortFileUpload();
    };
}

bool AttachChatItemPopup::hasSafeName() const
{
    // The separator is refused because fileName is put into the caret-separated message without
    // CaretCodec::userField; a caret in it would shift the fields that follow.
    return MediaFolder::isSafeName(fileName) && !fileName.contains(CaretCodec::FieldSeparator)
        && !MediaFolder::pathForNew(fileName).isEmpty();
}

QString AttachChatItemPopup::videoThumbnailUploadName() const
{
    // Only the last extension is replaced: "clip.final.mp4" becomes "clip.final.jpg", and "clip"
    // without a dot becomes "clip.jpg".
    QString stem = fileName;
    const qsizetype dot = stem.lastIndexOf(u'.');
    if (dot >= 0)
        stem.truncate(dot);
    return stem + QStringLiteral(".jpg");
}

QString AttachChatItemPopup::sizeText() const
{
    return FileTransferProtocol::sizeText(fileSize);
}

// --- Opening ----------------------------------------------------------------

void AttachChatItemPopup::onOpened()
{
    // The content is filled in once, at the first opening; only the registration with AppModel at
    // the end runs at each call.
    if (!m_started) {
        m_started = true;
        // The name is reduced first because hasSafeName and the look-ups below work on the result.
        fileName = MediaFolder::mediaNameOf(fileName);
        const QString size = sizeText();
        const KindTexts *texts = textsOf(fileType);
        m_labHead->setText(texts ? texts->headStart + size + QStringLiteral(" )") : size);
        const bool safe = hasSafeName();
        const QString density = AppModel::getInstance().deviceRes;
        // A picture is previewed from its own file, with the stored thumbnail as a fallback. A
        // video has only its thumbnail to show. With a refused name no path is looked up and the
        // preview stays empty.
        if (fileType == PICTURE && safe) {
            QString path = MediaFolder::find(fileName);
            if (path.isEmpty())
                path = MediaFolder::findThumbnail(MediaFolder::pictureThumbnailName(fileName));
            if (!path.isEmpty())
                m_previewImage = PictureFormat::read(path);
        } else if (fileType == VIDEO && safe) {
            const QString path
                = MediaFolder::findThumbnail(MediaFolder::videoThumbnailName(fileName));
            if (!path.isEmpty())
                m_previewImage = PictureFormat::read(path);
        }
        if (fileType == VIDEO) {
            const DDIconModel &icons = DDIconModel::getInstance();
            const QImage &mark = density == ResolutionManager::LOW ? icons.play160()
                : (density == ResolutionManager::VERY_HIGH
                      || density == ResolutionManager::VERY_VERY_HIGH)
                ? icons.play320()
                : icons.play240();
            m_imgPlay->setPixmap(QPixmap::fromImage(mark));
            m_imgPlay->adjustSize();
        } else {
            m_imgPlay->hide();
        }
        // Pictures and videos show the preview and a comment field; the other kinds show a card
        // with icon, title and size in their place.
        const bool media = isMediaKind();
        m_previewBox->setVisible(media);
        m_txtComment->setVisible(media);
        m_cardRow->setVisible(!media);
        if (!media) {
            m_imgCard->setPixmap(QPixmap::fromImage(CardIconModel::getInstance().getIcon(
                fileType == VOICE ? "Card_Audio" : "Card_Attach")));
            m_labCard->setText(fileTitle + u'\n' + size);
        }
        if (Stage *s = stage()) {
            // The keyboard neither lifts nor shrinks this pop-up; closing it
            // only takes the focus off the comment.
            m_keyboardListener = s->softKeyboardNotice().addEventListener(
                QString(SoftKeyboardEvent::CLOSED), this, [this](const SoftKeyboardEvent &) {
                    if (m_txtComment->hasFocus())
                        m_txtComment->clearFocus();
                });
            // The texts, the picture and the visible rows have only now been settled, so the size
            // is worked out from them here.
            updateLayout(s->size());
        }
    }
    AppModel::getInstance().pushPopup(this);
}

void AttachChatItemPopup::onClosed()
{
    // Leaving has its own flag because finish() sets State::Closed before it closes; a test of
    // m_state here would skip the clean-up below on that path.
    if (m_left)
        return;
    m_left = true;
    m_state = State::Closed;
    detach(&Self::onUploadReply);
    detach(&Self::onMessageReply);
    AppModel &model = AppModel::getInstance();
    // Takes the pop-up off the model's list only while it is the top one, so that another pop-up
    // above it is not removed by mistake.
    if (model.topPopup() == this)
        model.removePopup(this);
    Stage *s = stage();
    if (s && m_keyboardListener)
        s->softKeyboardNotice().removeEventListener(m_keyboardListener);
    m_keyboardListener = 0;
    // Only a focus inside this pop-up is cleared; a field elsewhere keeps its own.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    if (s)
        s->clearKeyboardFocus();
}

// The stage calls this on opening and on every resize, then centres it.
void AttachChatItemPopup::updateLayout(const QSize &stageSize)
{
    if (stageSize.isEmpty())
        return;
    // A square stage counts as portrait.
    const bool landscape = stageSize.width() > stageSize.height();
    const int width
        = stageSize.width() * widthPercent(AppModel::getInstance().deviceType, landscape) / 100;
    const int maxHeight
        = stageSize.height() * (landscape ? MAX_HEIGHT_LANDSCAPE : MAX_HEIGHT_PORTRAIT) / 100;
    setFixedWidth(width);
    m_labCard->setMaximumWidth(width * CARD_LABEL_PERCENT / 100);
    // Scaling is repeated only for a new stage size. The test for a null pixmap covers a layout
    // that ran before the preview image was loaded: the stage size is then unchanged, but the
    // picture still has to be placed.
    if (m_stageSize != stageSize || m_imgPreview->pixmap().isNull()) {
        m_stageSize = stageSize;
        const QMargins m = layout()->contentsMargins();
        // On a phone stage of 480 x 800 the width is 456 and the height limit 600. With side
        // margins of 12 the room is 432 x 330, and a picture of 1000 x 500 is scaled to 432 x 216.
        const QSize room(width - m.left() - m.right(), maxHeight * PREVIEW_PERCENT / 100);
        // isVisibleTo asks whether the mark would show if the pop-up did, so it also works before
        // the pop-up is on screen. A video without a thumbnail thus still gets a box as large as
        // the mark.
        QSize box = m_imgPlay->isVisibleTo(this) ? m_imgPlay->sizeHint() : QSize(0, 0);
        if (!m_previewImage.isNull()) {
            const QPixmap shown = QPixmap::fromImage(
                m_previewImage.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            m_imgPreview->setPixmap(shown);
            box = box.expandedTo(shown.size());
        }
        // The play mark is not scaled, so its size could exceed the room; this holds the box to
        // the limit.
        box = box.boundedTo(room);
        m_previewBox->setFixedSize(box);
        m_imgPreview->setGeometry(QRect(QPoint(), box));
        m_imgPlay->setGeometry(QRect(QPoint(), box));
    }
    // The word-wrapped card text makes the height depend on the width, so the plain size hint
    // would be wrong while that row is shown.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                     : layout()->sizeHint().height();
    setFixedHeight(qMin(height, maxHeight));
}

// --- The two buttons ----------------------------------------------------------

void AttachChatItemPopup::onBarPressed(int index)
{
    // -1 means no selection and is what this handler sets itself below; clearing the bar must not
    // count as a press.
    if (index < 0)
        return;
    // Momentary: the same button can be pressed again.
    m_btnBar->setSelectedIndex(-1);
    if (index == 0)
        send();
    else if (index == 1)
        cancel();
}

void AttachChatItemPopup::send()
{
    // Ready is the only state that may start a send, which keeps a second press from starting
    // another upload.
    if (m_state != State::Ready || !isOpen())
        return;
    const AppModel &model = AppModel::getInstance();
    // Either kind of connection is enough. This and the next check return with the state still
    // Ready, so the user can try again or cancel.
    if (!model.bWIFIConnected && !model.bNetConnected) {
        ToastNotification::ShowToastMessage(OFFLINE);
        return;
    }
    // These checks carry the later steps: sendMessage uses the kind's texts without a null test,
    // and acceptMessage turns groupID into a number.
    if (!hasSafeName() || !textsOf(fileType)
        || (!groupID.isEmpty() && !PushedFields::isGroupId(groupID))) {
        ToastNotification::ShowToastMessage(NOT_ATTACHED);
        return;
    }
    setEditable(false);
    m_working->startUpload(UPLOADING);
    m_working->show();
    m_working->raise();
    fileName = MediaFolder::mediaNameOf(fileName);
    // Reset only here, so the thumbnail and the file share one allowance of repeats within a send.
    m_errorRepeats = 0;
    uploadStep();
}

void AttachChatItemPopup::cancel()
{
    // Cancelling deletes the local copy, so it is limited to Ready; while an upload is running,
    // the way out is abortFileUpload.
    if (m_state != State::Ready)
        return;
    // An unsafe name deletes nothing: it could point anywhere.
    if (hasSafeName()) {
        removeIfPresent(MediaFolder::find(fileName));
        if (fileType == PICTURE)
            removeIfPresent(
                MediaFolder::findThumbnail(MediaFolder::pictureThumbnailName(fileName)));
        else if (fileType == VIDEO)
            removeIfPresent(MediaFolder::findThumbnail(MediaFolder::videoThumbnailName(fileName)));
    }
    finish();
}

void AttachChatItemPopup::abortFileUpload()
{
    if (m_state == State::Closed)
        return;
    GCM *gcm = AppModel::getInstance().gcmLib;
    if (!gcm)
        return;
    // onUploadReply takes its listener off after a word it does not know. Without a new one, the
    // answer to the abort would reach nobody and the pop-up would stay disabled.
    if (!gcm->hasEventListener(GCMEvent::REGISTER))
        listen(&Self::onUploadReply);
    gcm->FileTransfer(QString(FileTransferProtocol::CANCEL_UPLOAD));
}

// --- Upload -----------------------------------------------------------------

GCM *AttachChatItemPopup::listen(Handler handler)
{
    GCM *gcm = AppModel::getInstance().gcmLib;
    if (!gcm)
        return nullptr;
    // The wrapper is remembered so that detach works on the object that holds the listener, even
    // if AppModel.gcmLib has changed since. The return value is null only when there is no wrapper
    // at all.
    if (gcm->listenForAnswer(this, handler))
        m_gcm = gcm;
    return gcm;
}

void AttachChatItemPopup::detach(Handler handler)
{
    if (m_gcm)
        m_gcm->removeEventListener(GCMEvent::REGISTER, this, handler);
}

void AttachChatItemPopup::uploadStep()
{
    GCM *gcm = listen(&Self::onUploadReply);
    if (!gcm) {
        giveUp();
        return;
    }
    const QString &email = AppModel::getInstance().gcmRegisteredEmailID;
    // Pictures and videos take two passes: the first sends the thumbnail and returns, and the
    // THUMB_UPLOADED reply sets the flag and calls this again for the file. Voice and file kinds
    // go straight to the second part.
    if (isMediaKind() && !m_thumbUploaded) {
        m_state = State::UploadingThumbnail;
        const QString name = fileType == PICTURE ? fileName : videoThumbnailUploadName();
        gcm->FileTransfer(
            GCMRequestText::fileTransfer(name, name, email, GCMRequestText::UPLOAD_THUMB));
        return;
    }
    m_state = State::UploadingFile;
    m_working->labStatus()->setText(
        kUploadingFile + QStringLiteral(" (") + sizeText() + QStringLiteral(")"));
    // A later repeat of a picture or a video starts with its thumbnail.
    m_thumbUploaded = false;
    gcm->FileTransfer(
        GCMRequestText::fileTransfer(fileName, fileName, email, GCMRequestText::UPLOAD_ALL_FILES));
}

void AttachChatItemPopup::onUploadReply(const GCMEvent &event)
{
    const QString &text = event.data;
    // The listener is still on here, and uploadStep repeats the pass. For a picture or video whose
    // file failed, that means starting at the thumbnail, as its flag was cleared when the file was
    // sent.
    if (text.contains(GCMAnswer::ERROR)) {
        if (m_errorRepeats >= MAX_ERROR_REPEATS) {
            giveUp();
            return;
        }
        ++m_errorRepeats;
        uploadStep();
        return;
    }
    if (text == GCMAnswer::NO_INTERNET_CONNECTION) {
        detach(&Self::onUploadReply);
        backToReady();
        return;
    }
    if (text == FileTransferProtocol::ABORT_SUCCESSFUL) {
        ToastNotification::ShowToastMessage(ABORTED);
        finish();
        return;
    }
    // Progress can come many times, so it has to return before the detach below; otherwise the
    // final reply would be lost.
    if (text.contains(GCMAnswer::TRANSFER_PROGRESS)) {
        m_working->showTransferProgress(text);
        return;
    }
    detach(&Self::onUploadReply);
    if (text == FileTransferProtocol::THUMB_UPLOADED) {
        m_thumbUploaded = true;
        uploadStep();
        return;
    }
    if (text.contains(FileTransferProtocol::FILE_UPLOADED)) {
        // The id is kept both as text and as number: the buddy message sends the text, while the
        // group message and the local tables use the number.
        m_serverFileIdField = ShareMessageCodec::field(text, 1);
        const std::optional<qint32> id = uploadedFileId(m_serverFileIdField);
        if (!id) {
            giveUp();
            return;
        }
        m_serverFileId = *id;
        sendMessage();
        return;
    }
    // Any other word: the pop-up waits, disabled, until the user aborts.
}

// --- Message ----------------------------------------------------------------

void AttachChatItemPopup::sendMessage()
{
    const KindTexts *texts = textsOf(fileType);
    // For a picture or video the comment becomes the title that is sent and stored; the other
    // kinds keep the title set by the opener.
    if (isMediaKind())
        fileTitle = m_txtComment->text();
    m_state = State::Sending;
    m_working->showBusy(texts->sending);
    GCM *gcm = listen(&Self::onMessageReply);
    if (!gcm) {
        giveUp();
        return;
    }
    const AppModel &model = AppModel::getInstance();
    const QString size = QString::number(fileSize);
    if (!groupID.isEmpty()) {
        // The fields are positional. Words such as "NOTE_ID" and "FILE_PATH" are sent literally
        // and hold their places; dropping one would shift each field after it. Names and titles
        // typed by people go through CaretCodec::userField.
        gcm->GroupMessage(GCMRequestText::verbFirst(kSendGroupFiles,
            { groupID, model.gcmRegisteredUserID, model.gcmRegisteredEmailID,
                CaretCodec::userField(model.gcmRegisteredUsername), model.gcmRegistrationID,
                texts->groupType, texts->groupKind, QStringLiteral("NOTE_ID"),
                QStringLiteral("NOTE_TITLE"), CaretCodec::userField(fileTitle), fileName,
                QStringLiteral("FILE_PATH"), size, QStringLiteral("GROUP_TITLE"),
                QStringLiteral("GMID"), QString::number(m_serverFileId) }));
        return;
    }
    gcm->SendMessage(GCMRequestText::message(
        { m_serverFileIdField, model.gcmRegisteredEmailID,
            CaretCodec::userField(model.gcmRegisteredUsername), friendEmailID,
            model.gcmRegisteredUserID, CaretCodec::userField(fileTitle), fileName,
            model.gcmRegistrationID },
        fileType, { size, CaretCodec::userField(friendName) }));
}

void AttachChatItemPopup::onMessageReply(const GCMEvent &event)
{
    const GCMAnswer answer(event.data);
    // A late progress report of the upload is no answer to the message.
    if (answer.isProgress())
        return;
    // Any other reply ends the exchange, so the handler comes off before the outcome is examined.
    // After a failure the user can press send again, which uploads the file anew.
    detach(&Self::onMessageReply);
    m_working->hide();
    if (answer.text() == GCMAnswer::NO_INTERNET_CONNECTION) {
        backToReady();
        ToastNotification::ShowToastMessage(CONNECTION_LOST);
        return;
    }
    if (answer.text().contains(GCMAnswer::ERROR)) {
        backToReady();
        ToastNotification::ShowToastMessage(NETWORK_ERROR);
        return;
    }
    acceptMessage(answer.text());
}

void AttachChatItemPopup::acceptMessage(const QString &reply)
{
    // The server's file id, as text, is the name under which both tables record the file.
    const QString dbName = QString::number(m_serverFileId);
    const QString comment = m_txtComment->text();
    if (!groupID.isEmpty()) {
        GroupDAO groups;
        groups.insertGroupMessage(groupID.toLongLong(), comment, QString(), QString(), fileTitle,
            dbName, fileType, fileName, QString(), fileSize);
        groups.updateGroupLastMessage(comment, QStringLiteral("FILE"),
            AppModel::getInstance().gcmRegisteredUsername, groupID);
    } else {
        // Field 1 of the reply is the message's number for the history: a reply ending in "^57"
        // with one caret is stored as 57.
        NotesDAO().insertShareIntoHistory(
            ShareMessageCodec::wholeNumber(ShareMessageCodec::field(reply, 1)), fileTitle,
            friendEmailID, friendName, dbName, fileType, fileName, fileSize);
    }
    finish();
}

// --- States -----------------------------------------------------------------

void AttachChatItemPopup::setEditable(bool editable)
{
    m_btnBar->setEnabled(editable);
    m_txtComment->setEnabled(editable);
}

void AttachChatItemPopup::backToReady()
{
    m_state = State::Ready;
    m_working->hide();
    setEditable(true);
}

// Common exit for failures of either exchange, hence both handlers are detached without asking
// which is on. The local file is kept and the controls come back, so the user can send again or
// cancel.
void AttachChatItemPopup::giveUp()
{
    detach(&Self::onUploadReply);
    detach(&Self::onMessageReply);
    backToReady();
    ToastNotification::ShowToastMessage(NETWORK_ERROR);
}

void AttachChatItemPopup::finish()
{
    // Set before close() so that an abort arriving from here on is ignored; onClosed then does the
    // rest of the clean-up.
    m_state = State::Closed;
    detach(&Self::onUploadReply);
    detach(&Self::onMessageReply);
    close();
}
