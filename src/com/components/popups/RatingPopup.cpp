/*
 * Serves as two dialogs with one set of widgets: a request to rate the app and, when type is
 * EXPORT_PDF, the notice that a note was exported. Opening picks the texts for the mode, and
 * buttonTapped() maps the same three buttons to rating or to PDF actions by their object names.
 * The rating answers are written to the config table and to AppModel, which isRatePromptDue()
 * reads. The PDF actions pass the note's name through pdfPathInside() before anything is opened or
 * shared.
 */
#include "com/components/popups/RatingPopup.h"

#include "caret/CaretCodec.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/vemtik/nativeExtension/Android/OpenPDF.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "storage/StorageLocations.h"
#include "ui/PopupManager.h"
#include "ui/Stage.h"
#include "ui/SystemBrowser.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString RATE_HEAD = QStringLiteral("Rate Tovra");
const QString RATE_MESSAGE = QStringLiteral(
    "If you like Tovra, would you mind taking a moment to rate it? It will not take more "
    "than a minute.\n\nThanks for your support...");
const QString PDF_HEAD = QStringLiteral("Note's Pdf exported...");
const QString PDF_TITLE = QStringLiteral("Pdf Title: ");
const QString PDF_SAVED
    = QStringLiteral("\n\nThe exported pdf file has been saved in Tovra folder");

constexpr int CLOSE_BUTTON_WIDTH = 80;
constexpr int MIN_WIDTH = 460;
// Counts UTF-8 bytes, not characters, with the ".pdf" ending included.
constexpr int MAX_FILE_NAME_BYTES = 255;

// Heights and font sizes, in pixels, for one density class.
struct DensitySizes
{
    int headerHeight;
    int headFont;
    int messageFont;
    int buttonHeight;
    int buttonFont;
};

DensitySizes sizesFor(const QString &density)
{
    if (density == ResolutionManager::LOW)
        return { 60, 24, 21, 55, 20 };
    if (density == ResolutionManager::MEDIUM)
        return { 70, 26, 23, 60, 24 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 80, 32, 29, 80, 24 };
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 90, 40, 36, 90, 28 };
    return { 80, 30, 26, 70, 24 }; // HIGH, and any class not known yet
}

void setPixelFont(QWidget *w, int px, bool bold = false)
{
    // The family is set on every control: a style sheet above stops the
    // dialog's own font from reaching its children.
    QFont f = w->font();
    f.setFamily(RatingPopup::FONT_FAMILY);
    f.setPixelSize(px);
    f.setBold(bold);
    w->setFont(f);
}

// Both kinds of slash count as separators whatever the platform. The category test adds the
// control characters from 0x80 to 0x9F, which the numeric tests miss.
bool isUnsafeChar(QChar c)
{
    return c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F
        || c.category() == QChar::Other_Control;
}

// canonicalFilePath() is empty for a folder that does not exist; the cleaned absolute path then
// stands in, so the result is still usable as a prefix.
QString realFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

} // namespace

RatingPopup::RatingPopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_header(new QWidget(this))
    , m_labHead(new QLabel(m_header))
    , m_btnClose(new QPushButton(m_header))
    , m_labMsg(new QLabel(this))
    , m_buttonRow(new QWidget(this))
    , m_btnRate(new QPushButton(m_buttonRow))
    , m_btnLater(new QPushButton(m_buttonRow))
    , m_btnNever(new QPushButton(m_buttonRow))
{
    // A tap outside does nothing; the dialog goes by its buttons, its close icon or the unload
    // event.
    setClosesOnOutsideTap(false);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral(
        "RatingPopup { background: #FFFFFF; }"
        "QWidget#headerBand { background: #33475B; }"
        "QLabel#labHead { color: #FFFFFF; padding-left: 18px; }"
        "QPushButton#close { border: none; background: transparent; }"
        "QPushButton#close:pressed { background: #4A6178; }"
        "QLabel#labMsg { color: #222222; padding: 22px 20px; }"
        "QWidget#buttonRow { border-top: 1px solid #C8CED4; }"
        "QWidget#buttonRow QPushButton { border: none; border-left: 1px solid #C8CED4;"
        " background: #FFFFFF; color: #1C6FB8; }"
        "QWidget#buttonRow QPushButton#NOW { border-left: none; }"
        "QWidget#buttonRow QPushButton:pressed { background: #D5E5F4; }"));

    m_header->setObjectName(QStringLiteral("headerBand"));
    m_header->setAttribute(Qt::WA_StyledBackground);
    m_labHead->setObjectName(QStringLiteral("labHead"));
    m_labHead->setTextFormat(Qt::PlainText);
    // Lets a long heading shrink, so it does not push the close button out of the header.
    m_labHead->setMinimumWidth(1);
    m_btnClose->setObjectName(CLOSE);
    m_btnClose->setFocusPolicy(Qt::NoFocus);
    m_labMsg->setObjectName(QStringLiteral("labMsg"));
    // The export message contains the note's own name, and plain text keeps markup characters in
    // it from being interpreted.
    m_labMsg->setTextFormat(Qt::PlainText);
    m_labMsg->setWordWrap(true);
    m_labMsg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_buttonRow->setObjectName(QStringLiteral("buttonRow"));
    m_buttonRow->setAttribute(Qt::WA_StyledBackground);

    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    header->addWidget(m_labHead, 1);
    header->addWidget(m_btnClose);

    auto *row = new QHBoxLayout(m_buttonRow);
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);
    // The object names do double duty: the style sheet selects by them and buttonTapped() decides
    // by them. Changing one means changing all of these places.
    const std::pair<QPushButton *, QLatin1StringView> buttons[] = {
        { m_btnRate, NOW },
        { m_btnLater, LATER },
        { m_btnNever, NEVER },
    };
    for (const auto &[button, name] : buttons) {
        button->setObjectName(name);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        // Equal stretch and an ignored width hint: three equal buttons.
        row->addWidget(button, 1);
        // The init-capture copies the pointer; before C++20 a structured binding cannot be
        // captured by its plain name.
        connect(button, &QPushButton::clicked, this,
            [this, button = button] { buttonTapped(button); });
    }
    connect(m_btnClose, &QPushButton::clicked, this, [this] { buttonTapped(m_btnClose); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_labMsg);
    column->addWidget(m_buttonRow);
}

void RatingPopup::registerWithUi()
{
    // A missing "type" keeps the default of the field. A missing "notePdfName" leaves it empty,
    // which pdfPathInside() refuses.
    UiRegistry::registerPopup(NAME, [](const QVariant &data) -> Popup * {
        auto *popup = new RatingPopup;
        const QVariantMap fields = data.toMap();
        if (fields.contains(QStringLiteral("type")))
            popup->type = fields.value(QStringLiteral("type")).toString();
        popup->notePdfName = fields.value(QStringLiteral("notePdfName")).toString();
        return popup;
    });
}

// Needs rating to be switched on, the app not yet rated and enough launches. With ratingPopupAt at
// 5, the fourth launch gives false and the fifth gives true.
bool RatingPopup::isRatePromptDue()
{
    const AppModel &model = AppModel::getInstance();
    return model.bDoRating && !model.bAppRated && model.LaunchCount >= model.ratingPopupAt;
}

// Looks for the maker's name anywhere in the device name, ignoring case. An empty or unknown name
// leads to the Play Store page.
QUrl RatingPopup::storePageFor(const QString &deviceName)
{
    const QString device = deviceName.toLower();
    if (device.contains(QLatin1String("amazon")))
        return QUrl(AMAZON_STORE_URL);
    if (device.contains(QLatin1String("nook")))
        return QUrl(NOOK_STORE_URL);
    return QUrl(PLAY_STORE_URL);
}

// Builds the path of the exported file, or returns an empty string when the name is refused. In
// folder "/data/Tovra" the name "Trip" gives "/data/Tovra/Trip.pdf", while "../Trip" fails on its
// slash. A file that does not exist is not refused, so a caller that needs the file itself has to
// test for it.
QString RatingPopup::pdfPathInside(const QString &folder, const QString &notePdfName)
{
    if (folder.isEmpty() || notePdfName.isEmpty() || notePdfName == QLatin1String(".")
        || notePdfName == QLatin1String(".."))
        return QString();
    if (std::any_of(notePdfName.cbegin(), notePdfName.cend(), isUnsafeChar))
        return QString();
    const QString fileName = notePdfName + QStringLiteral(".pdf");
    // ".pdf" takes 4 bytes, leaving 251 for the name. 125 two-byte letters make 254 bytes and
    // pass; 126 make 256 and are refused.
    if (fileName.toUtf8().size() > MAX_FILE_NAME_BYTES)
        return QString();
    // The folder is resolved first because the target below is canonical too. If the folder were
    // itself reached through a link, the two would not compare equal.
    const QString inside = realFolder(folder);
    const QString path = inside + QLatin1Char('/') + fileName;
    const QFileInfo info(path);
    if (info.isDir())
        return QString();
    // exists() follows a link and is false for a broken one, so isSymLink() is asked as well. A
    // broken link then has an empty canonical path and is refused.
    if (info.isSymLink() || info.exists()) {
        // A link counts only when it ends inside the folder.
        const QString target = info.canonicalFilePath();
        if (target.isEmpty() || QFileInfo(target).absolutePath() != inside)
            return QString();
    }
    return path;
}

bool RatingPopup::isPdfDialog() const
{
    return type == EXPORT_PDF;
}

// Sets the rating texts first and replaces them for the PDF dialog. The texts and fonts must be in
// place before the layout pass at the end, since the height is worked out from them.
void RatingPopup::onOpened()
{
    m_labHead->setText(RATE_HEAD);
    m_labMsg->setText(RATE_MESSAGE);
    m_btnRate->setText(QStringLiteral("Rate Now"));
    m_btnLater->setText(QStringLiteral("Later"));
    m_btnNever->setText(QStringLiteral("Never"));
    applyDensity(AppModel::getInstance().deviceRes);
    if (isPdfDialog()) {
        m_labHead->setText(PDF_HEAD);
        m_labMsg->setText(PDF_TITLE + notePdfName + PDF_SAVED);
        m_btnRate->setText(QStringLiteral("View"));
        m_btnLater->setText(QStringLiteral("Mail"));
        m_btnNever->setText(QStringLiteral("Send via chat"));
        // The PDF dialog goes by another object name. The style sheet matches the dialog by class,
        // so its look does not change.
        setObjectName(PDF_POPUP_NAME);
    }
    // Matched by removeEventListeners() in onClosed(), so a closed dialog no longer reacts to the
    // event.
    AppModel::getInstance().addEventListener(
        AppModelEvent::UNLOAD_PDF_POPUP, this, &RatingPopup::onUnloadPdfPopup);
    m_btnClose->setIcon(QPixmap::fromImage(HeaderIconModel::getInstance().getIcon("Cancel")));
    // The texts came after the opening pass.
    if (Stage *s = stage())
        s->popups()->layoutPopup(this);
}

void RatingPopup::onClosed()
{
    AppModel::getInstance().removeEventListeners(this);
}

void RatingPopup::onUnloadPdfPopup(const AppModelEvent &)
{
    close();
}

// Returns early for the density last applied, which lets the opening and each layout pass call it
// freely. The close icon is three fifths of the header: 48 for a header of 80.
void RatingPopup::applyDensity(const QString &density)
{
    if (density == m_appliedDensity)
        return;
    m_appliedDensity = density;
    const DensitySizes s = sizesFor(density);
    m_header->setFixedHeight(s.headerHeight);
    m_btnClose->setFixedSize(CLOSE_BUTTON_WIDTH, s.headerHeight);
    const int iconSide = s.headerHeight * 3 / 5;
    m_btnClose->setIconSize(QSize(iconSide, iconSide));
    setPixelFont(m_labHead, s.headFont, true);
    setPixelFont(m_labMsg, s.messageFont);
    m_buttonRow->setFixedHeight(s.buttonHeight);
    for (QPushButton *b : { m_btnRate, m_btnLater, m_btnNever })
        setPixelFont(b, s.buttonFont);
}

// Takes a share of the stage width by orientation and density. At HIGH, a portrait stage 800 wide
// gives 640 and a landscape one 1280 wide gives 832; a portrait stage 480 wide gives 384, raised
// to 460.
void RatingPopup::updateLayout(const QSize &stageSize)
{
    const QString &density = AppModel::getInstance().deviceRes;
    // Comes first, because the fonts decide how tall the content is.
    applyDensity(density);
    const bool low = density == ResolutionManager::LOW;
    const bool portrait = stageSize.height() > stageSize.width();
    const int percent = portrait ? (low ? 85 : 80) : (low ? 70 : 65);
    const int width = qMax(MIN_WIDTH, stageSize.width() * percent / 100);
    setFixedWidth(width);
    // The message wraps, so its height depends on the width, which has to be settled before this.
    // The result is capped at the stage height.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                     : sizeHint().height();
    setFixedHeight(qMin(height, stageSize.height()));
}

// In the PDF dialog NOW views the file, LATER mails it and NEVER sends it by chat. Mailing closes
// the dialog; viewing and chat leave it open, so another action can follow.
void RatingPopup::buttonTapped(const QPushButton *button)
{
    const QString name = button->objectName();
    if (name == CLOSE) {
        close();
        return;
    }
    if (isPdfDialog()) {
        if (name == NOW)
            openPdf(OpenPDF::OPEN);
        else if (name == LATER) {
            openPdf(OpenPDF::Email);
            close();
        } else if (name == NEVER)
            sendViaChat();
        return;
    }
    if (name == NOW)
        rateNow();
    else if (name == LATER)
        rateLater();
    else if (name == NEVER)
        rateNever();
}

// Writes the answer twice: the config entry keeps it for later starts, and the model fields make
// isRatePromptDue() false for the rest of this run.
void RatingPopup::rateNow()
{
    AppModel &model = AppModel::getInstance();
    SystemBrowser::openUrl(storePageFor(model.deviceName));
    ConfigDAO().UpdateConfig(QStringLiteral("true"), QStringLiteral("AppRated"));
    model.bDoRating = false;
    model.bAppRated = true;
    close();
}

// Clears bDoRating in memory alone, which silences the prompt for this run. What is stored is the
// launch count to wait for: at launch 7 it is 7 + LATER_STARTS.
void RatingPopup::rateLater()
{
    AppModel &model = AppModel::getInstance();
    model.bDoRating = false;
    ConfigDAO().UpdateConfig(
        QString::number(model.LaunchCount + LATER_STARTS), QStringLiteral("RatingAt"));
    close();
}

// Stores the switch itself as off, unlike rateLater(), which stores a later launch count.
void RatingPopup::rateNever()
{
    ConfigDAO().UpdateConfig(QStringLiteral("false"), QStringLiteral("DoRating"));
    AppModel::getInstance().bDoRating = false;
    close();
}

// The path serves here as a check and is then dropped: the request carries the file name with its
// ending, not the folder. A refused name ends without a message.
void RatingPopup::openPdf(QLatin1StringView action)
{
    // A name that could reach outside the media folder never goes out; the
    // viewer's own failures are not ours to report either.
    if (pdfPathInside(StorageLocations::mediaFolder(), notePdfName).isEmpty())
        return;
    OpenPDF().open(OpenPDF::openRequest(
        CaretCodec::userField(notePdfName + QStringLiteral(".pdf")), QString(action)));
}

// Without a registered email id the sign-in pop-up is opened instead and nothing is shared. The
// dialog itself is not closed on any path here.
void RatingPopup::sendViaChat()
{
    const AppModel &model = AppModel::getInstance();
    if (model.gcmRegisteredEmailID.isEmpty()) {
        Popup *signIn = UiRegistry::createPopup(
            SIGN_IN_POPUP, QVariantMap { { QStringLiteral("noteTitle"), QString(PDF_VIA_CHAT) } });
        signIn->open(owner(), true);
        return;
    }
    // A refused name gives an empty path and a file deleted since the export fails isFile(); both
    // end in the same toast.
    const QFileInfo file(pdfPathInside(StorageLocations::mediaFolder(), notePdfName));
    if (file.filePath().isEmpty() || !file.isFile()) {
        ToastNotification::ShowToastMessage(PDF_MISSING);
        return;
    }
    // Describes the file in the form of a selected chat entry. FileName has the ending, Title does
    // not, and the size is read from the disk at this moment.
    const QVariantMap item {
        { QStringLiteral("FileName"), notePdfName + QStringLiteral(".pdf") },
        { QStringLiteral("FileSize"), file.size() },
        { QStringLiteral("ServerFileID"), QStringLiteral("0") },
        { QStringLiteral("Title"), notePdfName },
        { QStringLiteral("Type"), QStringLiteral("FILE") },
    };
    // The share pop-up takes a list, so the single file is wrapped in one.
    Popup *share = UiRegistry::createPopup(SHARE_POPUP,
        QVariantMap {
            { QStringLiteral("isPdfChatShare"), true },
            { QStringLiteral("isChatSelectionShare"), true },
            { QStringLiteral("selectedChatArr"), QVariantList { item } },
        });
    share->open(owner(), true);
}
