// Share Central around its lists: menu targets, the chats view's buttons,
// the download-again dialog, the first-use hints and the layout passes.

#include "com/components/HeaderHeight.h"
#include "com/components/ScreenHeader.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/model/AppModel.h"
#include "com/views/SharedNoteView.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QTimer>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

const QString kShowAllView = u"ShowAllView"_s;

// The match is exact and case-sensitive, and the list is built once, on the first call. A target
// listed here opens the shared show-all screen, which learns which list is meant from the Mode
// that modeData sets.
bool isShowAllTarget(const QString &target)
{
    static const QStringList targets { u"SHOW_ALL_NOTE"_s, u"SHOW_ALL_TODO"_s,
        u"SHOW_ALL_PICTURE"_s, u"SHOW_ALL_AUDIO"_s, u"SHOW_ALL_REMINDER"_s, u"SHOW_ALL_EVENT"_s,
        u"SHOW_RECOMMENDATION"_s, u"SHOW_ALL_VIDEO"_s };
    return targets.contains(target);
}

// Only Mode is set; every other field keeps the value a new OptionDataClass has.
QVariant modeData(const QString &mode)
{
    OptionDataClass data;
    data.Mode = mode;
    return QVariant::fromValue(data);
}

} // namespace

int SharedNoteView::pictureSet(const QString &density)
{
    if (density == u"LOW" || density == u"MEDIUM")
        return 160;
    if (density == u"VERY_VERY_HIGH")
        return 320;
    // Every other class, an empty or unknown one included, gets the middle set.
    return 240;
}

// The side is a fifth of the set, so the sets 160, 240 and 320 give squares of 32, 48 and 64
// pixels. Any key but "NewGroup" draws the find-user picture.
QPixmap SharedNoteView::buttonPicture(const QString &key, const QString &density)
{
    const QString file = key == u"NewGroup" ? u":/icons/shareCentral/newGroup.svg"_s
                                            : u":/icons/shareCentral/findUser.svg"_s;
    // 32 px at 160 dpi, scaled with the set.
    const int side = pictureSet(density) / 5;
    QPixmap picture(side, side);
    // A new pixmap holds undefined pixels until filled. The fill also means that a drawing that
    // fails to load yields an empty picture of the right size.
    picture.fill(Qt::transparent);
    QSvgRenderer drawing(file);
    if (drawing.isValid()) {
        // The painter lives in this block only, so it has finished with the picture before the
        // return.
        QPainter painter(&picture);
        drawing.render(&painter);
    }
    return picture;
}

// Any mode but SHOW_CONTACTS gets the notes hints. The address of the AppModel member is handed
// over, not its value.
CoachOverlay::Hints SharedNoteView::coachHintsFor(const QString &mode)
{
    using C = CoachOverlay;
    const C::Mark title { { u"ScreenHeader/lblNav"_s }, { u"Tap the title"_s, u"for the menu"_s },
        C::upright(200, 349), C::turned(220, 299) };
    if (mode == SHOW_CONTACTS) {
        // Turned, the chat picture's first line reaches under the title's caption.
        C::Mark chatTitle = title;
        chatTitle.landscape = C::turned(220, 230);
        return { u"Chat"_s, &AppModel::coachChat, u"CoachChatScreen"_s,
            {
                chatTitle,
                { { u"ScreenHeader/Done"_s }, { u"New note"_s }, C::upright(384, 268),
                    C::turned(900, 238) },
                { { u"ScreenHeader/AddContact"_s }, { u"Add a buddy"_s }, C::upright(540, 408),
                    C::turned(1090, 308) },
                { { u"btnProfile"_s }, { u"Your profile"_s }, C::upright(130, 988),
                    C::turned(200, 458) },
                { { u"btnBroadcast"_s }, { u"New group"_s }, C::upright(500, 898),
                    C::turned(1000, 488) },
                { { u"btnFindUser"_s }, { u"Find users"_s }, C::upright(640, 818),
                    C::turned(1185, 408) },
            } };
    }
    return { u"Share"_s, &AppModel::coachShare, u"CoachShareScreen"_s,
        {
            title,
            { { u"ScreenHeader/Done"_s }, { u"New note"_s }, C::upright(500, 328),
                C::turned(1025, 278) },
        } };
}

// --- Navigation ---

void SharedNoteView::navigateTo(const QString &target)
{
    if (isShowAllTarget(target)) {
        // Set before the call because popBackAndPush clears it again when the screen can't be
        // opened; on success it stays set here.
        AppModel::getInstance().isScreenLoading = true;
        popBackAndPush(kShowAllView, modeData(target));
    } else if (target == u"SHOW_LOCATIONS") {
        popBackAndPush(u"LocationsView"_s, modeData(target));
    } else if (target == u"SHOW_ALL_NOTEBOOK") {
        popBackAndPush(u"NotebookContextView"_s, modeData(target));
    } else if (target == u"SHOW_ALL_TAG") {
        popBackAndPush(u"ContextClueView"_s, modeData(target));
    } else if (target == u"SHOW_WEEK_SCHEDULE") {
        popBackAndPush(u"DayWeekView"_s, QVariant());
    } else if (target == SHOW_CONTACTS || target == u"SHOW_SHARED_NOTE") {
        // Both targets are faces of this same class. "SHOW_SHARED_NOTE" differs from SHARED_NOTES,
        // but chatsData and coachHintsFor compare with SHOW_CONTACTS only, so it counts as the
        // notes view.
        replaceByNewInstance(target);
    }
}

// Both failure paths, no stack and an exception, clear isScreenLoading for the show-all screen
// alone, as navigateTo sets it for no other target.
void SharedNoteView::popBackAndPush(const QString &screen, const QVariant &data)
{
    ScreenStack *stack = screenStack();
    if (!stack) {
        if (screen == kShowAllView)
            AppModel::getInstance().isScreenLoading = false;
        return;
    }
    try {
        // From here on only locals, parameters and globals are used, no member of this screen,
        // since the pop may take this screen off the stack.
        stack->popToFirstScreen();
        stack->pushScreen(UiRegistry::screen(screen), data);
    } catch (const std::exception &) {
        // A screen that cannot be built leaves the stack as it is.
        if (screen == kShowAllView)
            AppModel::getInstance().isScreenLoading = false;
    }
}

// The new instance discards the bus as it is built; this one lets go of
// everything first, so nothing of it hears the new screen's traffic.
void SharedNoteView::replaceByNewInstance(const QString &mode)
{
    removeHandlers();
    ScreenStack *stack = screenStack();
    if (!stack)
        return;
    QPointer<ScreenStack> guarded(stack);
    // The zero timer lets the running handler return before the stack changes. With the stack as
    // context, the call is dropped if the stack is destroyed first. Mode is captured by copy, as
    // the reference may be gone by then, and this screen is not captured at all.
    QTimer::singleShot(0, stack, [guarded, mode] {
        if (!guarded)
            return;
        // Qt doesn't support exceptions passing through its event loop, so none may leave this
        // callback.
        try {
            guarded->popToFirstScreen();
            guarded->pushScreen(UiRegistry::screen(QString(NAME)), modeData(mode));
        } catch (const std::exception &) {
        }
    });
}

void SharedNoteView::openDownloadAgainDialog()
{
    openPopup(u"AlertPopup"_s,
        QVariantMap { { u"labHead"_s, u"Download Shared Note"_s },
            { u"labMessage"_s,
                u"This note may have been deleted..\nDo you want to download it ..??"_s },
            { u"itemType"_s, u"DOWNLOAD_DELETED_SHARED_NOTE"_s } });
}

// --- Buttons ---

void SharedNoteView::onProfileClicked()
{
    pushScreen(u"ProfileView"_s,
        QVariantMap { { u"profileEmailID"_s, AppModel::getInstance().gcmRegisteredEmailID } });
}

void SharedNoteView::onNewGroupClicked()
{
    pushScreen(u"BroadcastListView"_s, QVariantMap {});
}

void SharedNoteView::onFindUserClicked()
{
    openPopup(u"FindUserPopup"_s);
}

// --- Hints ---

void SharedNoteView::showCoachIfDue()
{
    // The pointer is guarded: once the overlay is destroyed it reads as null, and
    // followFaceWithCoach does nothing.
    m_coach = CoachOverlay::showIfDue(this, coachHintsFor(m_data.Mode));
}

// After a face switch the hints shown are the new face's, and so is the
// dismissal a double tap stores.
void SharedNoteView::followFaceWithCoach()
{
    // The hints follow m_data, not m_screenMode, so m_data must hold the new mode before this is
    // called.
    if (m_coach)
        m_coach->setHints(coachHintsFor(m_data.Mode));
}

// --- Layout ---

void SharedNoteView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    const AppModel &model = AppModel::getInstance();
    const Stage *stage = Stage::of(this);
    if (!stage)
        stage = Stage::current();
    // Without any stage the screen's own size stands in, and the dpi below is passed as 0.
    const QSize stageSize = stage ? stage->size() : size();
    // The header keeps at least one pixel, even if the computed height is 0 or less.
    m_scrHead->setFixedHeight(qMax(1,
        HeaderHeight::of(stageSize, model.deviceType, model.deviceRes, stage ? stage->dpi() : 0)));
    if (m_labNoData->isVisible()) {
        // The label takes its text's size first because the centring uses it: 200 wide on a 480
        // wide screen puts it at x = 140.
        m_labNoData->adjustSize();
        m_labNoData->move(
            (width() - m_labNoData->width()) / 2, (height() - m_labNoData->height()) / 2);
    }
    // Unlike the notice, the indicator is moved even while hidden, so it is already centred when
    // shown.
    m_hgLoading->move((width() - m_hgLoading->width()) / 2, (height() - m_hgLoading->height()) / 2);
}
